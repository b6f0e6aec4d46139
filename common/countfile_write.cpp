#include "countfile_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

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

int reserve_space(int fd, off_t len) { return len > 0 ? ::posix_fallocate(fd, 0, len) : 0; }

const Io kSystemIo = {reserve_space, ::pwrite, ::ftruncate, ::fsync};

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

// Writes all of `data` at `at`; `*reached` follows the end of what has gone
// out, so that a failure halfway knows how much to put back.
int write_all(const Io& io, int fd, std::string_view data, off_t at, off_t* reached) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = io.pwrite(fd, data.data() + done, data.size() - done,
                                    at + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress: give up rather than spin
        done += static_cast<size_t>(n);
        if (reached != nullptr) *reached = std::max(*reached, at + static_cast<off_t>(done));
    }
    return 0;
}

int read_all(int fd, std::string& out, off_t len) {
    out.resize(static_cast<size_t>(len));
    off_t done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<size_t>(len - done), done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;  // shorter than fstat said: keep what is there
        done += n;
    }
    out.resize(static_cast<size_t>(done));
    return 0;
}

}  // namespace

const Io& system_io() { return kSystemIo; }

RewriteResult rewrite_in_place(int fd, std::string_view content, const Io& io) {
    RewriteResult result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = EINVAL;
        return result;
    }
    // The old content is kept in memory to be put back; a file far larger
    // than any count file is left alone rather than read whole.
    if (st.st_size > kMaxRewrittenSize) {
        result.error = EFBIG;
        return result;
    }
    std::string old;
    if (const int err = read_all(fd, old, st.st_size); err != 0) {
        result.error = err;
        return result;
    }
    const auto old_len = static_cast<off_t>(old.size());
    const auto new_len = static_cast<off_t>(content.size());

    const FileSizeSignalIgnored no_sigxfsz;
    off_t overwritten = 0;  // bytes from offset 0 that may no longer be the old ones
    int err = io.reserve(fd, new_len);
    if (err == 0) err = write_all(io, fd, content, 0, &overwritten);
    // Flush before the cut, so that a failing device is noticed while the
    // old tail beyond the new length is still there.
    if (err == 0 && io.fsync(fd) != 0) err = errno;
    if (err == 0 && new_len < old_len) {
        overwritten = old_len;
        if (io.ftruncate(fd, new_len) != 0 || io.fsync(fd) != 0) err = errno;
    }
    if (err == 0) {
        result.written = true;
        return result;
    }

    // Put the old length back first (this also drops whatever the
    // reservation added), then the old bytes that were written over.
    result.error = err;
    const std::string_view old_part(old.data(), static_cast<size_t>(std::min(overwritten, old_len)));
    result.restored = io.ftruncate(fd, old_len) == 0 &&
                      write_all(io, fd, old_part, 0, nullptr) == 0 && io.fsync(fd) == 0;
    return result;
}

}  // namespace countfile
