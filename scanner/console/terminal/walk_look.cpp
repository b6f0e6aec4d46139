// The walk's look at an entry from POSIX alone: lstat (fstatat without
// following a link), its device compared before the walk descends. POSIX
// has no way to learn that a name is a mount point without asking the file
// system mounted there for its root, so a mount that never answers holds
// the walk here; the walk runs in a child that is given up at its bound.
#include "walk_look.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace con::walk_look {

Look look_at(int dirfd, const char* name, dev_t dev) {
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Look::gone;
    if (st.st_dev != dev) return Look::other_fs;
    return S_ISDIR(st.st_mode) ? Look::dir : Look::seen;
}

int open_dir(int root_fd, const char* path) {
    return ::openat(root_fd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace con::walk_look
