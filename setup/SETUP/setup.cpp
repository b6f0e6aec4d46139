// setup's file layer on POSIX (setup.h): the old program file and the
// temp marker, the count file under flock, its replacement
// (countfile_write.h); the run's steps are run_common.cpp's.
#include "setup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

#include "countfile_posix.h"
#include "countfile_write.h"
#include "unique_fd.h"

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
    const int fd =
        ::openat(dir, kTempFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return;
    struct stat ours {};
    const bool known = ::fstat(fd, &ours) == 0;
    // The marker's content matters to nobody; a short write is not looked at.
    [[maybe_unused]] const ssize_t n = ::write(fd, kTempContent.data(), kTempContent.size());
    ::close(fd);
    // Remove it only if the name still means the file made here.
    struct stat now {};
    if (known && ::fstatat(dir, kTempFile, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(ours, now)) {
        ::unlinkat(dir, kTempFile, 0);
    }
}

// If "leerbau#.exe" can be opened for reading, it is deleted (a failure to
// delete is ignored) and the temp marker is written and removed. Only a
// regular file counts (also behind a symbolic link, of which only the link
// is deleted): a device, a pipe, a socket or a directory of that name is
// left alone, and never opened, as some devices act on the open alone.
void remove_old_program(int dir) {
    const int fd = countfile::open_regular(dir, kOldProgram, O_RDONLY);
    if (fd < 0) return;
    ::close(fd);
    ::unlinkat(dir, kOldProgram, 0);
    write_and_remove_temp(dir);
}

// Takes the lock on the open count file, waiting for any other setup (or
// any program) that holds it; after about a second the user is told what
// setup waits for, and Ctrl-C ends the wait as any other, with nothing
// written yet. A file system without locks is no reason to stop: the run
// goes on without one, as it would have before locks were taken at all.
void lock(int fd, const Options& o) {
    using Clock = std::chrono::steady_clock;
    const auto notice_at = Clock::now() + std::chrono::milliseconds(kLockNoticeMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return;  // no locks here
        if (Clock::now() >= notice_at) break;
        sleep_ms(20);
    }
    o.print(kWaitingForLock);
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Opens the count file for reading and locks it. A setup that waited for the
// lock may find the name replaced meanwhile by the file the other one wrote:
// the lock it holds is then on the old file, which nobody reads any more, so
// it starts over with what the name means now. Returns -1 when there is no
// count file (or it keeps being replaced).
int open_locked(int dir, struct stat* st, const Options& o) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = countfile::open_for_reading(dir, st);
        if (fd < 0) return -1;
        lock(fd, o);
        // Its size and mode as they are now that nobody else may change them.
        struct stat now {};
        if (::fstat(fd, st) == 0 && ::fstatat(dir, countfile::kName, &now, 0) == 0 &&
            same_file(*st, now)) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Removes what a setup killed between making its new file and renaming it
// (a kill, a crash, a power cut) left beside the count file: regular files
// of the new files' form, of the user or of the count file's owner. Called
// with the count file locked, when no other setup is between the two.
void remove_leftovers(int dir, const struct stat& locked) {
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (!countfile::is_new_file_name(e->d_name)) continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_nlink != 1 || (st.st_uid != ::geteuid() && st.st_uid != locked.st_uid))
            continue;
        ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(d);
}

// Why the count file may not be replaced, or an empty text when it may.
std::string_view refusal(int dir, const struct stat& locked) {
    // A symbolic link was read through (as the scanner does), but is not
    // written through or replaced: the file it leads to may be anybody's.
    struct stat name {};
    if (::fstatat(dir, countfile::kName, &name, AT_SYMLINK_NOFOLLOW) != 0) return kNotWritten;
    if (S_ISLNK(name.st_mode)) return kSymlink;
    if (locked.st_nlink > 1) return kHardLink;
    if (locked.st_size > kMaxCountFileSize) return kTooLarge;
    // The file is replaced, not written; but one that the user may not write
    // stays unwritable to setup as well. Opened only if it is still the
    // regular file locked, never through a link.
    struct stat opened {};
    const int w = countfile::open_regular(dir, countfile::kName, O_WRONLY | O_NOFOLLOW, &opened);
    if (w < 0) return errno == ELOOP ? kSymlink : kNotWritten;
    ::close(w);
    return same_file(opened, locked) ? std::string_view() : kNotWritten;
}

// The files of a run on POSIX, in the directory `o.dir` (the current one
// where it is -1): the count file locked with flock from its first value
// until the new content has replaced the old.
class PosixFiles : public Files {
  public:
    explicit PosixFiles(const Options& o)
        : dir_(o.dir == kCurrentDir ? AT_FDCWD : o.dir),
          io_(o.io != nullptr ? *o.io : countfile::system_io()) {}

    void remove_old_program() override { setup::remove_old_program(dir_); }

    bool open_locked(const Options& o) override {
        locked_.reset(setup::open_locked(dir_, &st_, o));
        if (locked_.get() < 0) return false;
        remove_leftovers(dir_, st_);
        return true;
    }

    int16_t first_value() override { return countfile::read_first_value(locked_.get()); }

    std::string_view refusal() override { return setup::refusal(dir_, st_); }

    countfile::Replaced replace(std::string_view content) override {
        const countfile::Replaced replaced =
            countfile::replace(dir_, content, locked_.get(), st_, io_).outcome;
        locked_.reset();  // the new content is in place, or the old one stays
        return replaced;
    }

  private:
    int dir_;
    const countfile::Io& io_;
    struct stat st_ {};
    UniqueFd locked_;
};

}  // namespace

int run(const Options& o) {
    PosixFiles files(o);
    return run_with(files, o);
}

void sleep_ms(int ms) {
    // nanosleep, not std::this_thread: libstdc++'s <thread> needs GNU
    // declarations that a build from POSIX alone does not have.
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int main() {
    // A file-size limit makes a write fail with EFBIG, the count file's as
    // well as a message's to a file, instead of ending the run by SIGXFSZ;
    // a reader of the messages that has gone makes it fail with EPIPE
    // instead of SIGPIPE. Either is told, and the exit code still says what
    // became of the count file. sigaction, not signal(): glibc's signal() in
    // a strict POSIX build is a GNU call of its own (__sysv_signal).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    Options o;
    o.seed = static_cast<uint16_t>(std::time(nullptr) & 0xFFFF);
    return run(o);
}

}  // namespace setup
