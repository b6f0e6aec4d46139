// The writing side of the count file: its 400-line form, and a replacement
// that leaves under the name either the old file untouched or the complete
// new content, whenever the process is killed or the power fails.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace countfile {

// One "%d\n" line per value.
std::string format_lines(std::span<const int16_t> values);

// The system calls of the replacement, so that a test can make one of them
// fail at a chosen moment. Each returns what the system call returns and
// sets errno.
struct Io {
    int (*create)(int dir, const char* name, int flags, mode_t mode);  // openat
    ssize_t (*write)(int fd, const void* buf, size_t n);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);  // the new file first, then the directory
    int (*rename)(int from_dir, const char* from, int to_dir, const char* to);
};
const Io& system_io();

enum class Replaced {
    Yes,         // the name now holds exactly the new content, on the disk
    No,          // the old file is untouched and nothing else is left behind
    NoNewFile,   // as No: the directory does not let a new file be made
    NotDurable,  // the name holds the new content, but flushing the
                 // directory failed: after a power cut it may be the old
};
struct ReplaceResult {
    Replaced outcome = Replaced::No;
    int error = 0;  // errno of the failure
};

// Replaces the count file in directory `dir` (AT_FDCWD: the current one) by
// `content`: a new file of a name of its own (".leerbau.1.neu-" and random
// letters, made only if no file of that name exists) in the same directory
// is written whole, flushed, given the owner and permission bits of `old`
// (the status of the file it replaces) and renamed over the count file; then
// the directory is flushed, so that the rename is on the disk too. Until the
// rename the count file is not touched, and a rename is whole or not at all.
// On a failure before it the new file is removed again. SIGXFSZ is ignored
// meanwhile, so that a file-size limit gives EFBIG instead of ending the
// process with a new file left behind.
ReplaceResult replace(int dir, std::string_view content, const struct stat& old,
                      const Io& io = system_io());

}  // namespace countfile
