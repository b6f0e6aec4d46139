#include "countfile_write.h"

#include <fcntl.h>
#if __has_include(<sys/random.h>)
#include <sys/random.h>  // getentropy, on glibc and macOS
#endif
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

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

const Io kSystemIo = {create_at, ::write, copy_attrs, ::fchmod, flush_to_disk, ::close, rename_at};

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

// Eight random letters and digits after the prefix. The randomness only
// makes a clash with a leftover unlikely; O_EXCL makes one harmless.
std::string new_file_name() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[8];
    if (::getentropy(bytes, sizeof bytes) != 0) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        const auto mix =
            static_cast<unsigned long>(ts.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20);
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    std::string name = std::string(".") + kName + ".neu-";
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

// The group bits allow something the bits for everyone else do not.
bool group_has_more(mode_t mode) {
    return ((mode >> 3) & 07 & ~mode) != 0;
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
    const EndSignalsHeld held;

    std::string name;
    UniqueFd file;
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
    if (err == 0 && !keep_owner_and_group(file.get(), old) && group_has_more(old.st_mode)) {
        // Others who read the count file through its group would lose it
        // for good: the old file stays instead.
        result.outcome = Replaced::GroupLost;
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
        ::unlinkat(dir, name.c_str(), 0);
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
