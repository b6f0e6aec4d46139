// DOS's file calls (int 0x21), on handles, in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

inline constexpr int kNoHandle = -1;

// A handle, or kNoHandle. open_read takes files only: a device of that name
// (CON, NUL, ...) is closed again and counts as missing.
int open_read(const char* name);
int create(const char* name);      // a new file or an emptied one (0x3C)
int create_new(const char* name);  // only where none of that name exists (0x5B)
// Bytes read or written, or -1.
int read(int handle, void* buf, size_t n);
int write(int handle, const void* buf, size_t n);
// Writes the file's buffers to the disk (0x68, DOS 3.3); true on success.
bool commit(int handle);
bool close(int handle);
bool remove(const char* name);
bool rename(const char* from, const char* to);
// Whether a file of that name exists (its attributes can be read).
bool exists(const char* name);
// Whether it exists and has the read-only attribute, which keeps DOS from
// deleting it.
bool read_only(const char* name);

}  // namespace dos
