// Writing a whole buffer to a POSIX descriptor: the one loop for standard
// output, the count file and the terminal, on the platforms that have
// descriptors (the terminal's, the page's).
#pragma once

#include <sys/types.h>

#include <string_view>

namespace out {

// How write_all writes: write(2), or a stand-in with its signature (a test's
// failing write); and how it waits while a non-blocking descriptor is full.
using WriteCall = ssize_t (*)(int fd, const void* buf, size_t n);
using WaitCall = void (*)(int fd);

// Sleeps until `fd` takes output again: select(), which every POSIX system
// has for every kind of descriptor (macOS's poll() cannot wait on a
// terminal), poll() beyond FD_SETSIZE.
void wait_writable(int fd);

// Writes every byte of `bytes` to `fd` through `call`, continuing after a
// short write or EINTR, and waiting through `wait` while a non-blocking `fd`
// is full: 0, or the errno of the failure (EIO for a write that makes no
// progress). Async-signal-safe calls only, so a signal handler may use it
// as well. The one loop for standard output, the count file and the
// terminal.
int write_all(int fd, std::string_view bytes, WriteCall call, WaitCall wait = wait_writable);
// The same through write(2).
int write_all(int fd, std::string_view bytes);

}  // namespace out
