// The scan's disk walk: depth first, one open directory at a time, nothing
// kept but the paths of the directories still to visit.
//
// Every entry is looked at through openat2() with RESOLVE_NO_XDEV: the
// kernel refuses (EXDEV) to step onto another file system, and it tells so
// from its own table of mounts, without asking the file system beyond. A
// plain lstat of a mount point asks that file system for the attributes of
// its root, and one that never answers (a stale NFS, sshfs or FUSE mount)
// would hold the walk in an uninterruptible sleep. Unlike a list of mount
// points read beforehand, the refusal also covers a mount made during the
// walk. O_PATH opens nothing: the entry is only named, then fstat'ed.
#include "walk.h"

#include <dirent.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"

namespace con {

namespace {

// Paths below the root, "" for the root itself.
std::string join(const std::string& dir, const char* name) {
    return dir.empty() ? std::string(name) : dir + '/' + name;
}

bool is_dot_or_dotdot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// How a name below an open directory is resolved: on its file system only,
// through no symbolic link.
int open_here(int dirfd, const char* path, uint64_t flags) {
#if defined(RESOLVE_NO_XDEV) && defined(SYS_openat2)
    open_how how{};
    how.flags = flags | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirfd, path, &how, sizeof how));
#else
    // A C library without the call: the walk falls back to lstat, as on a
    // kernel without it.
    (void)dirfd, (void)path, (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

enum class Look { seen, dir, other_fs, gone };

// Looks at entry `name` of directory `dirfd` as lstat would, but never on
// another file system.
Look look_at(int dirfd, const char* name, dev_t dev, bool& have_openat2) {
    struct stat st {};
    if (have_openat2) {
        const int fd = open_here(dirfd, name, O_PATH);
        if (fd < 0) {
            if (errno == EXDEV) return Look::other_fs;
            // Kernels before 5.6, or a sandbox that forbids the call: from
            // here on lstat, which stays off other file systems below a
            // mount point but not off the mount point's root.
            if (errno != ENOSYS && errno != EPERM) return Look::gone;
            have_openat2 = false;
        } else {
            const int r = ::fstat(fd, &st);
            ::close(fd);
            if (r != 0) return Look::gone;
            return S_ISDIR(st.st_mode) && st.st_dev == dev ? Look::dir : Look::seen;
        }
    }
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Look::gone;
    if (st.st_dev != dev) return Look::other_fs;
    return S_ISDIR(st.st_mode) ? Look::dir : Look::seen;
}

// Opens directory `rel` below the root for reading, refusing links and
// other file systems put in its place since it was seen.
int open_dir(int root_fd, const std::string& rel, bool have_openat2) {
    const char* path = rel.empty() ? "." : rel.c_str();
    if (have_openat2) {
        const int fd = open_here(root_fd, path, O_RDONLY | O_DIRECTORY);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    }
    return ::openat(root_fd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

WalkResult walk_tree(const char* root, const WalkLimits& limits,
                     const std::function<void(const char* path)>& on_entry) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + limits.time;
    WalkResult result;

    // The root is taken as given, even through a link; below it no link is
    // followed and no other file system entered.
    const int root_fd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return result;
    struct stat root_st {};
    if (::fstat(root_fd, &root_st) != 0) {
        ::close(root_fd);
        return result;
    }
    result.opened = true;
    const dev_t dev = root_st.st_dev;
    const std::string prefix = std::string(root) + (std::string(root).ends_with('/') ? "" : "/");
    bool have_openat2 = true;

    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();

        const int fd = open_dir(root_fd, dir, have_openat2);
        if (fd < 0) continue;  // not ours to read, or no longer there: skipped
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != dev) {
            ::close(fd);
            continue;
        }
        DIR* dp = ::fdopendir(fd);
        if (dp == nullptr) {
            ::close(fd);
            continue;
        }
        while (const dirent* e = ::readdir(dp)) {
            if (is_dot_or_dotdot(e->d_name)) continue;
            if (result.entries >= limits.max_entries || clock::now() >= deadline) {
                result.stopped = true;
                ::closedir(dp);
                ::close(root_fd);
                return result;
            }
            ++result.entries;
            const Look look = look_at(::dirfd(dp), e->d_name, dev, have_openat2);
            if (look == Look::gone) continue;
            if (look != Look::dir && !on_entry) continue;
            std::string rel = join(dir, e->d_name);
            if (on_entry) on_entry((prefix + rel).c_str());
            if (look == Look::dir) pending.push_back(std::move(rel));
        }
        ::closedir(dp);
    }
    ::close(root_fd);
    return result;
}

void walk_root(Console& console) {
    // The tests point the walk at a tree of their own.
    const char* root = std::getenv("LEERBAU_WALK_ROOT");
    if (root == nullptr || *root == '\0') root = "/";
    const WalkLimits limits;
    // In a process of its own, given up at the bound: a walk that hangs
    // anyway must not hold up the program, and signals, a hang-up, a resize
    // or a continue are seen to at once while it runs.
    console.run_bounded([&] { walk_tree(root, limits); },
                        static_cast<unsigned>(limits.time.count()));
}

}  // namespace con
