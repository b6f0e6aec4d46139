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

namespace countfile {

std::string format_lines(std::span<const int16_t> values) {
    std::string out;
    out.reserve(values.size() * 4);
    char line[16];
    for (const int16_t v : values) {
        const int n = std::snprintf(line, sizeof line, "%d\n", v);
        out.append(line, static_cast<size_t>(n));
    }
    return out;
}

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

const Io kSystemIo = {create_at, ::write, ::fchmod, flush_to_disk, rename_at};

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

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; returns close's errno, or 0.
    int reset(int fd = -1) {
        int err = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
        fd_ = fd;
        return err;
    }

  private:
    int fd_;
};

int write_all(const Io& io, int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = io.write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress: give up rather than spin
        done += static_cast<size_t>(n);
    }
    return 0;
}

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
// is nothing more that could be done to make the rename durable.
bool flush_unsupported(int err) {
    return err == EINVAL || err == ENOTSUP || err == EROFS;
}

}  // namespace

const Io& system_io() {
    return kSystemIo;
}

ReplaceResult replace(int dir, std::string_view content, const struct stat& old, const Io& io) {
    ReplaceResult result;
    // The directory is opened first: without it the rename could not be
    // made durable, and nothing has been made yet that would need removing.
    const Fd dir_fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir_fd.get() < 0) {
        result.error = errno;
        return result;
    }

    std::string name;
    Fd file;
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
        err = write_all(io, file.get(), content);
    }
    if (err == 0) {
        // The owner as before where we may set it (root, or our own file);
        // fchown clears set-id bits, so the mode comes after it.
        struct stat now {};
        if (::fstat(file.get(), &now) == 0 &&
            (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
            [[maybe_unused]] const int ignored = ::fchown(file.get(), old.st_uid, old.st_gid);
        }
        if (io.fchmod(file.get(), old.st_mode & 07777) != 0) err = errno;
    }
    if (err == 0 && io.fsync(file.get()) != 0) err = errno;
    if (const int close_err = file.reset(); err == 0) err = close_err;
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
