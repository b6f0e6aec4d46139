// The walk's look at an entry on Linux (the portable one is ../walk_look.cpp).
//
// Every entry is named through openat2() with RESOLVE_NO_XDEV: the kernel
// refuses (EXDEV) to step onto another file system, and it tells so from its
// own table of mounts, without asking the file system beyond. A plain lstat
// of a mount point asks that file system for the attributes of its root,
// and one that never answers (a stale NFS, sshfs or FUSE mount) would hold
// the walk in an uninterruptible sleep. Unlike a list of mount points read
// beforehand, the refusal also covers a mount made during the walk. O_PATH
// opens nothing: the entry is only named, then fstat'ed.
//
// Without openat2 (kernels before 5.6, or a sandbox that forbids it), statx()
// with AT_STATX_DONT_SYNC: the attributes the kernel already holds, so that
// a mount point's device number is read without asking its file system.
// Only without statx too (kernels before 4.11) is it lstat, as on any Unix.
#include "walk_look.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace con::walk_look {

namespace {

// What the kernel lets us use, learnt at the first refusal; a sandbox or
// kernel does not change while the program runs.
bool g_openat2 = true;
bool g_statx = true;

// A refusal that means "not here at all" rather than "not this name".
bool missing(int err) {
    return err == ENOSYS || err == EPERM;
}

// Resolves `path` below `dirfd` on its file system only, through no link.
int open_here(int dirfd, const char* path, uint64_t flags) {
    open_how how{};
    how.flags = flags | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirfd, path, &how, sizeof how));
}

Look kind(bool is_dir, bool same_fs) {
    if (!same_fs) return Look::other_fs;
    return is_dir ? Look::dir : Look::seen;
}

}  // namespace

Look look_at(int dirfd, const char* name, dev_t dev) {
    if (g_openat2) {
        const int fd = open_here(dirfd, name, O_PATH);
        if (fd >= 0) {
            struct stat st {};
            const int r = ::fstat(fd, &st);
            ::close(fd);
            if (r != 0) return Look::gone;
            return S_ISDIR(st.st_mode) && st.st_dev == dev ? Look::dir : Look::seen;
        }
        if (errno == EXDEV) return Look::other_fs;
        if (!missing(errno)) return Look::gone;
        g_openat2 = false;
    }
    if (g_statx) {
        struct statx stx {};
        if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                    STATX_TYPE, &stx) == 0) {
            return kind(S_ISDIR(stx.stx_mode),
                        stx.stx_dev_major == major(dev) && stx.stx_dev_minor == minor(dev));
        }
        // Without the call in the kernel, glibc's stand-in refuses these
        // flags (EINVAL). Any failure is asked again with lstat.
        if (missing(errno) || errno == EINVAL) g_statx = false;
    }
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Look::gone;
    return kind(S_ISDIR(st.st_mode), st.st_dev == dev);
}

int open_dir(int root_fd, const char* path) {
    if (g_openat2) {
        const int fd = open_here(root_fd, path, O_RDONLY | O_DIRECTORY);
        if (fd >= 0 || !missing(errno)) return fd;
        g_openat2 = false;
    }
    return ::openat(root_fd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace con::walk_look
