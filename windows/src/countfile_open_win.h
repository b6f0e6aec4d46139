// The count file on Windows: opened for reading only where it is a file on
// a disk, shared for reading, writing and deleting, so that setup can put a
// new count file in its place while a scanner reads the old one.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win {

// The count file of the current directory opened for reading, or
// INVALID_HANDLE_VALUE where there is none: a directory, a device or a pipe
// of that name is treated as a file that cannot be opened.
HANDLE open_count_file();

// The first value from the current position of `file` (countfile.h); a
// read error counts as the end of the file.
int16_t read_first_value(HANDLE file);

}  // namespace win
