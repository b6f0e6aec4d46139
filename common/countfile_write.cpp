#include "countfile_write.h"

#include <fcntl.h>
// The Linux build (not the POSIX-only one, which has no _GNU_SOURCE, nor the
// page) can ask the directory for its append-only flag.
#if defined(__linux__) && defined(_GNU_SOURCE) && !defined(__EMSCRIPTEN__)
#define LEERBAU_DIR_FLAGS 1
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#if __has_include(<sys/random.h>)
#include <sys/random.h>  // getentropy, on glibc and macOS
#endif
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "countfile.h"
#include "file_attrs.h"
#include "unique_fd.h"
#include "write_all.h"

namespace countfile {

namespace {

int create_at(int dir, const char* name, int flags, mode_t mode) {
    return ::openat(dir, name, flags, mode);
}
int rename_at(int from_dir, const char* from, int to_dir, const char* to) {
    return ::renameat(from_dir, from, to_dir, to);
}
int link_unnamed([[maybe_unused]] int fd, [[maybe_unused]] int dir,
                 [[maybe_unused]] const char* name) {
#ifdef LEERBAU_DIR_FLAGS
    // AT_EMPTY_PATH needs a privilege on many kernels; the descriptor's
    // link in /proc works for anyone where /proc is there.
    if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return -1;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, dir, name, AT_SYMLINK_FOLLOW);
#else
    errno = ENOTSUP;
    return -1;
#endif
}

// Onto the disk itself: macOS's fsync() only hands the data to the drive,
// whose cache may still lose it; F_FULLFSYNC flushes that too. Where the
// file system cannot do it, fsync() is what there is.
int flush_to_disk(int fd) {
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    return ::fsync(fd);
}

int copy_attrs(int from, int to) {
    const int err = file_attrs::copy(from, to);
    if (err == 0) return 0;
    errno = err;
    return -1;
}

const Io kSystemIo = {create_at,     ::write, copy_attrs, ::fchmod,
                      flush_to_disk, ::close, rename_at,  link_unnamed};

// Ignores SIGXFSZ for as long as it lives and then puts the old handling back.
class FileSizeSignalIgnored {
  public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &old_);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &old_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

  private:
    struct sigaction old_ {};
};

// Holds off the signals a user or the system sends to end a program, for as
// long as it lives; one that came meanwhile takes effect at the end.
class EndSignalsHeld {
  public:
    EndSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

  private:
    sigset_t old_{};
};

constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLetters = 8;

std::string new_file_prefix() {
    return std::string(".") + kName + ".neu-";
}

// Eight random letters and digits after the prefix. The randomness only
// makes a clash with a leftover unlikely; O_EXCL makes one harmless.
std::string new_file_name() {
    unsigned char bytes[kRandomLetters];
    if (::getentropy(bytes, sizeof bytes) != 0) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        const auto mix =
            static_cast<unsigned long>(ts.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20);
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    std::string name = new_file_prefix();
    for (const unsigned char b : bytes) name += kChars[b % (sizeof kChars - 1)];
    return name;
}

// A directory's flush is not supported everywhere; where it is not, there
// is nothing more that could be done to make the rename durable. EROFS is
// not one of these: the rename worked, so the file system was writable, and
// ext4 answers EROFS when it has been shut down after an error since, when
// the rename may well be lost.
bool flush_unsupported(int err) {
    return err == EINVAL || err == ENOTSUP;
}

// Whether the directory keeps every name it holds: append-only (chattr +a)
// or immutable, a new file could be made there but neither renamed over the
// count file nor removed again, and so would stay for good. Only the Linux
// build can tell; elsewhere such a directory leaves the new file behind.
bool names_are_fixed([[maybe_unused]] int dir_fd) {
#ifdef LEERBAU_DIR_FLAGS
    int flags = 0;
    return ::ioctl(dir_fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
    return false;
#endif
}

// The group bits allow something the bits for everyone else do not.
bool group_has_more(mode_t mode) {
    return ((mode >> 3) & 07 & ~mode) != 0;
}

// Whether user `uid` is in group `gid`, as far as the user and group
// databases tell; nullopt for a user they do not know.
std::optional<bool> in_group(uid_t uid, gid_t gid) {
    const passwd* pw = ::getpwuid(uid);
    if (pw == nullptr) return std::nullopt;
    if (pw->pw_gid == gid) return true;
    const std::string name = pw->pw_name;
    const group* gr = ::getgrgid(gid);
    if (gr == nullptr) return false;
    for (char** m = gr->gr_mem; *m != nullptr; ++m) {
        if (name == *m) return true;
    }
    return false;
}

// The old owner, if the new file cannot be his, is let do only what its
// group or everyone else may; whether he would lose something he could do.
// A user the databases do not know is not refused.
bool owner_loses(const struct stat& old, const struct stat& now) {
    if (now.st_uid == old.st_uid) return false;
    const std::optional<bool> member = in_group(old.st_uid, now.st_gid);
    if (!member) return false;
    const mode_t owner_bits = (old.st_mode >> 6) & 07;
    const mode_t then = *member ? (old.st_mode >> 3) & 07 : old.st_mode & 07;
    return (owner_bits & ~then) != 0;
}

// The new file's owner and group as the old file's, as far as we may: the
// owner needs privilege; the group, on a file of our own, only that we are
// in it. Returns false when the group could not be kept.
bool keep_owner_and_group(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    // fchown clears set-id bits; the mode is set after it.
    if (now.st_uid != old.st_uid && ::fchown(fd, old.st_uid, old.st_gid) == 0) return true;
    if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        return false;
    return true;
}

}  // namespace

const Io& system_io() {
    return kSystemIo;
}

bool is_new_file_name(std::string_view name) {
    const std::string prefix = new_file_prefix();
    if (name.size() != prefix.size() + kRandomLetters || !name.starts_with(prefix)) return false;
    const std::string_view letters(kChars, sizeof kChars - 1);
    for (const char c : name.substr(prefix.size())) {
        if (letters.find(c) == std::string_view::npos) return false;
    }
    return true;
}

ReplaceResult replace(int dir, std::string_view content, int old_fd, const struct stat& old,
                      const Io& io) {
    ReplaceResult result;
    // The directory is opened first: without it the rename could not be
    // made durable, and nothing has been made yet that would need removing.
    const UniqueFd dir_fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir_fd.get() < 0) {
        result.error = errno;
        return result;
    }
    if (names_are_fixed(dir_fd.get())) {
        result.error = EPERM;
        return result;
    }
    const EndSignalsHeld held;

    std::string name;
    UniqueFd file;
    bool named = true;
#ifdef LEERBAU_DIR_FLAGS
    // A file without a name until it is whole: a kill before it is named
    // leaves nothing behind. Only a file system that cannot make one gets
    // a named file instead.
    file.reset(io.create(dir, ".", O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0600));
    if (file.get() >= 0) {
        named = false;
    } else if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR && errno != EINVAL) {
        result.error = errno;
        if (errno == EACCES || errno == EPERM) result.outcome = Replaced::NoNewFile;
        return result;
    }
#endif
    for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
        name = new_file_name();
        file.reset(io.create(dir, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                             0600));
        if (file.get() < 0 && errno != EEXIST) break;
    }
    if (file.get() < 0) {
        result.error = errno;
        if (errno == EACCES || errno == EPERM) result.outcome = Replaced::NoNewFile;
        return result;
    }

    int err = 0;
    {
        const FileSizeSignalIgnored no_sigxfsz;
        err = out::write_all(file.get(), content, io.write);
    }
    // Nobody may be let do more or less than before. Where the group cannot
    // be kept and its bits differ from everyone else's, its members would
    // lose the count or gain it; where the owner cannot be kept, he would
    // be let do only what the group or everyone else may: the old file
    // stays instead.
    if (err == 0 && !keep_owner_and_group(file.get(), old)) {
        const mode_t group_bits = (old.st_mode >> 3) & 07, other_bits = old.st_mode & 07;
        if (group_bits != other_bits) {
            result.outcome =
                group_has_more(old.st_mode) ? Replaced::GroupLost : Replaced::GroupWidened;
            err = EPERM;
        }
    }
    struct stat mine {};
    if (err == 0 && ::fstat(file.get(), &mine) == 0 && owner_loses(old, mine)) {
        result.outcome = Replaced::OwnerLost;
        err = EPERM;
    }
    // The attributes while the file is still ours to write (a user.*
    // attribute needs write access), the mode last.
    if (err == 0 && io.copy_attrs(old_fd, file.get()) != 0) {
        err = errno;
        result.outcome = Replaced::AttrsLost;
    }
    if (err == 0 && io.fchmod(file.get(), old.st_mode & 07777) != 0) err = errno;
    if (err == 0 && io.fsync(file.get()) != 0) err = errno;
    struct stat written {};
    if (err == 0 && ::fstat(file.get(), &written) != 0) err = errno;
    // Whole: now it gets a name of its own form, made only where none is.
    for (int attempt = 0; err == 0 && !named && attempt < 100; ++attempt) {
        name = new_file_name();
        if (io.link(file.get(), dir, name.c_str()) == 0) {
            named = true;
        } else if (errno != EEXIST) {
            err = errno;
        }
    }
    if (err == 0 && !named) err = EEXIST;
    // A close can report a write that failed after all (NFS does).
    if (const int fd = file.release(); io.close(fd) != 0 && err == 0) err = errno;
    if (err == 0) {
        // The name must still mean the file written: anyone who may write
        // the directory could have put something else there meanwhile. That
        // is not ours to install, nor to remove.
        struct stat named {};
        if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != written.st_dev || named.st_ino != written.st_ino) {
            result.outcome = Replaced::Swapped;
            result.error = EEXIST;
            return result;
        }
    }
    if (err == 0 && io.rename(dir, name.c_str(), dir, kName) != 0) err = errno;
    if (err != 0) {
        if (named) ::unlinkat(dir, name.c_str(), 0);
        result.error = err;
        return result;
    }

    if (io.fsync(dir_fd.get()) != 0 && !flush_unsupported(errno)) {
        result.outcome = Replaced::NotDurable;
        result.error = errno;
        return result;
    }
    result.outcome = Replaced::Yes;
    return result;
}

}  // namespace countfile
