// The DOS programs' own run-time: there is no C library for 16-bit real mode
// among the packages this project builds with (Debian has no DOS compiler;
// clang's -m16 gives code but no library), so what the programs call of one
// lives in this folder, small and tested on the host (dos/tests):
//   format.h  the printf-style formatting of cprintf, printf and snprintf
//   mem.h     the memory and string calls
//   heap.h    a bump allocator over the program's own segment
// libc.cpp and cxx.cpp give them the C and C++ names for the DOS build only.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace rt {

// vsnprintf as the programs use it: the conversions d, i, u, x, X, c, s and
// %%, the flags -, 0, + and blank, a width and a precision (digits or *),
// and the length modifiers h, hh, l and z (all at most 32 bits wide here).
// Writes at most `cap` bytes including the closing zero and returns the
// length the whole text would have. An unknown conversion is copied as it
// stands.
int vformat(char* buf, size_t cap, const char* fmt, va_list ap);
int format(char* buf, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

}  // namespace rt
