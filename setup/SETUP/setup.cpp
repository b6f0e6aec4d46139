// The setup run, step by step: seed, remove the old program file, check the
// count file, draw 400 values, write them in place, pause, report.
#include "setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "countfile.h"
#include "rand15.h"
#include "text.h"

namespace setup {

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes the marker into "temp.tmp" and removes it again. The file is made
// only when no file of that name exists (and never through a symbolic link),
// so a "temp.tmp" of the user's own is neither overwritten nor deleted; in
// that case, as when it cannot be made, nothing is written or removed.
void write_and_remove_temp(int dir) {
    const int fd = ::openat(dir, kTempFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
    if (fd < 0) return;
    struct stat ours {};
    const bool known = ::fstat(fd, &ours) == 0;
    // The marker's content matters to nobody; a short write is not looked at.
    [[maybe_unused]] const ssize_t n = ::write(fd, kTempContent.data(), kTempContent.size());
    ::close(fd);
    // Remove it only if the name still means the file made here.
    struct stat now {};
    if (known && ::fstatat(dir, kTempFile, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(ours, now)) {
        ::unlinkat(dir, kTempFile, 0);
    }
}

// If "leerbau#.exe" can be opened for reading, it is deleted (a failure to
// delete is ignored) and the temp marker is written and removed.
void remove_old_program(int dir) {
    const int fd = ::openat(dir, kOldProgram, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    const bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);  // as fopen "r" on DOS
    ::close(fd);
    if (!file) return;
    ::unlinkat(dir, kOldProgram, 0);
    write_and_remove_temp(dir);
}

// The first value as "%d\n" reads it; a read error counts as the end.
int16_t read_first_value(int fd) {
    countfile::FirstValueReader reader;
    std::array<char, 64> buf{};
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t k = 0; k < n; ++k) {
            if (!reader.feed(static_cast<unsigned char>(buf[static_cast<size_t>(k)]))) {
                return reader.value();
            }
        }
    }
    reader.feed(EOF);
    return reader.value();
}

std::string draw_lines(Rand15& rng) {
    std::array<int16_t, countfile::kLines> values{};
    for (auto& v : values) v = draw_count(rng);  // the count first, then 399 filler values
    return countfile::format_lines(values);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int run(const Options& o) {
    Rand15 rng(o.seed);  // seeded once, before anything else happens

    remove_old_program(o.dir);

    // The count file must exist as a regular file.
    struct stat read_st {};
    int16_t first = 0;
    {
        const Fd in(countfile::open_for_reading(o.dir, &read_st));
        if (in.get() < 0) {
            o.print(countfile::kMissingMessage);
            return kExitOk;
        }
        first = read_first_value(in.get());
    }
    if (countfile::is_set_up(first)) {
        o.print(kAlreadyDone);
        return kExitOk;
    }

    // Open again for writing, without emptying it: the old content stays
    // until the new one is complete. A symbolic link was read through above
    // (as the scanner does), but is not written through: the file it leads
    // to may be anybody's.
    const Fd out(::openat(o.dir, countfile::kName, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    const int open_error = errno;
    if (out.get() < 0) {
        o.print(open_error == ELOOP ? kSymlink : kNotWritten);
        return kExitNotWritten;
    }
    struct stat write_st {};
    if (::fstat(out.get(), &write_st) != 0 || !same_file(read_st, write_st)) {
        o.print(kNotWritten);  // replaced between the two opens: not the file that was read
        return kExitNotWritten;
    }

    const countfile::RewriteResult written =
        countfile::rewrite_in_place(out.get(), draw_lines(rng), *o.io);
    if (!written.written) {
        o.print(written.restored ? kNotWritten : kNotRestored);
        return written.restored ? kExitNotWritten : kExitNotRestored;
    }

    o.delay(kPauseMs);
    o.print(kSucceeded);
    return kExitOk;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void print_stdout(std::string_view utf8) { text::print(utf8); }

int main() {
    Options o;
    o.seed = static_cast<uint16_t>(std::time(nullptr) & 0xFFFF);
    return run(o);
}

}  // namespace setup
