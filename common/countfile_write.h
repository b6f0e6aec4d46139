// The writing side of the count file: a replacement that leaves under the
// name either the old file untouched or the complete new content (its form:
// countfile.h), whenever the process is killed or the power fails.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

#include "countfile.h"

namespace countfile {

// The system calls of the replacement, so that a test can make one of them
// fail at a chosen moment. Each returns what the system call returns and
// sets errno.
struct Io {
    int (*create)(int dir, const char* name, int flags, mode_t mode);  // openat
    ssize_t (*write)(int fd, const void* buf, size_t n);
    int (*copy_attrs)(int from, int to);  // file_attrs::copy; -1 and errno on failure
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);  // the new file first, then the directory
    int (*close)(int fd);  // the new file, written and flushed
    int (*rename)(int from_dir, const char* from, int to_dir, const char* to);
    // Gives the unnamed file `fd` (Linux's O_TMPFILE) the name `name` in
    // `dir`: linkat.
    int (*link)(int fd, int dir, const char* name);
};
const Io& system_io();

enum class Replaced {
    Yes,           // the name now holds exactly the new content, on the disk
    No,            // the old file is untouched and nothing else is left behind
    NoNewFile,     // as No: the directory does not let a new file be made
    GroupLost,     // as No: the new file cannot have the old one's group, and
                   // the old one let its group do more than everyone else
    GroupWidened,  // as No: the new file cannot have the old one's group, and
                   // the old one let its group do less than everyone else,
                   // whose members would then be let do more
    OwnerLost,     // as No: the new file cannot have the old one's owner,
                   // who would then be let do less
    AttrsLost,     // as No: the old file's ACL or user.* attributes cannot be
                   // given to the new one
    Swapped,       // as No, but the new file's name no longer means the file
                   // written (someone replaced it): it is neither renamed nor
                   // removed
    NotDurable,    // the name holds the new content, but flushing the
                   // directory failed: after a power cut it may be the old
};
struct ReplaceResult {
    Replaced outcome = Replaced::No;
    int error = 0;  // errno of the failure
};

// Replaces the count file in directory `dir` (AT_FDCWD: the current one) by
// `content`: a new file of a name of its own (".leerbau.1.neu-" and random
// letters, made only if no file of that name exists) in the same directory
// is written whole, given what the old file had (`old_fd` open on it, `old`
// its status): its owner where we may set it (root), its group wherever we
// may, its ACL and user.* attributes, and its permission bits; then it is
// flushed, and renamed over the count file once its name has been checked
// to mean still the file written; then the directory is flushed, so that
// the rename is on the disk too. Until the rename the count file is not
// touched, and a rename is whole or not at all. On a failure before it the
// new file is removed again. SIGXFSZ is ignored meanwhile, so that a
// file-size limit gives EFBIG instead of ending the process with a new file
// left behind, and Ctrl-C, TERM, HUP and QUIT are held off until the
// replacement is done or undone, so that they cannot leave it behind either.
ReplaceResult replace(int dir, std::string_view content, int old_fd, const struct stat& old,
                      const Io& io = system_io());

// Whether `name` is of the form replace() gives its new files
// (".leerbau.1.neu-" and eight letters or digits).
bool is_new_file_name(std::string_view name);

}  // namespace countfile
