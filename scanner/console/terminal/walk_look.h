// How the disk walk looks at a directory entry and opens a directory: the
// part of the walk that depends on what the system offers. walk_look.cpp
// has it from POSIX alone (lstat); linux/walk_look.cpp, used by the Linux
// build in its place, asks the kernel's table of mounts instead, so that a
// mount point is never asked for its root.
#pragma once

#include <sys/types.h>

namespace con::walk_look {

enum class Look { seen, dir, other_fs, gone };

// Looks at entry `name` of directory `dirfd` as lstat would, but never
// further than to tell it is on another file system than `dev`: a
// directory is `dir` only on `dev`.
Look look_at(int dirfd, const char* name, dev_t dev);

// Opens directory `path` below the root for reading, through no symbolic
// link; -1 if it cannot be.
int open_dir(int root_fd, const char* path);

}  // namespace con::walk_look
