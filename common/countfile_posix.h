// The count file on POSIX: opening it, and any other file that must be a
// regular one, in a directory given as a descriptor (AT_FDCWD: the current
// one), and reading its first value from a descriptor (countfile.h).
#pragma once

#include <cstdint>

#include "countfile.h"

struct stat;

namespace countfile {

// Opens `name` in directory `dirfd` with `flags` (O_RDONLY, O_WRONLY, and
// O_NOFOLLOW where a symbolic link must not be followed), but only if it is
// a regular file: its type is looked at before the open, so that a device,
// a pipe or a socket of that name (or behind a link of that name) is never
// opened, and after it, on what was opened. Anything but a regular file
// swapped in between is closed again and the name looked at again; a
// regular file swapped in (a replacement by rename) is taken. Returns the
// descriptor, blocking as usual (its status in *st when st is given), or -1
// with errno set.
int open_regular(int dirfd, const char* name, int flags, struct stat* st = nullptr);

// Opens the count file in directory `dirfd` (AT_FDCWD: the current one) for
// reading, through open_regular: a directory, a device, a socket or a pipe
// of that name is treated as a file that cannot be opened, and none of them
// is opened at all. Returns the descriptor (its status in *st when st is
// given), or -1.
int open_for_reading(int dirfd, struct stat* st = nullptr);

// Reads the first value from the current position of an open descriptor,
// a few bytes at a time, and stops right after the number, so a file of any
// size costs only its first few bytes. A read error counts as the end of the
// file. Both programs read the count file through this.
int16_t read_first_value(int fd);

}  // namespace countfile
