// The writing side of the count file: its 400-line form, and a rewrite in
// place that either leaves the new content whole or puts the old one back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace countfile {

// One "%d\n" line per value.
std::string format_lines(std::span<const int16_t> values);

// The system calls the rewrite makes on the file, so that a test can make one
// of them fail at a chosen moment. Each returns what the system call returns
// and sets errno; `reserve` returns 0 or an error number (like
// posix_fallocate).
struct Io {
    int (*reserve)(int fd, off_t len);
    ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t at);
    int (*ftruncate)(int fd, off_t len);
    int (*fsync)(int fd);
};
const Io& system_io();

struct RewriteResult {
    bool written = false;   // the file now holds exactly the new content
    bool restored = true;   // when not written: the old content and length are back
    int error = 0;          // errno of the first failure
};

// Replaces the whole content of the regular file open on `fd` (read and
// write) by `content`, without a second file: the new length is reserved
// first, so that a full disk or a file-size limit shows before any byte is
// overwritten; then the content goes in place, the file is cut to its exact
// length and flushed to the device. On any failure the old bytes (kept in
// memory) and the old length are put back. SIGXFSZ is ignored meanwhile, so a
// file-size limit gives EFBIG instead of ending the process halfway.
// A file larger than kMaxRewrittenSize is not touched (error EFBIG).
inline constexpr off_t kMaxRewrittenSize = 16 * 1024 * 1024;
RewriteResult rewrite_in_place(int fd, std::string_view content, const Io& io = system_io());

}  // namespace countfile
