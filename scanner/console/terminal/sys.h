// The few system calls of the terminal console that Linux does better than
// POSIX alone: sleeping on descriptors, pipes, and the set-up of a child
// that works for the program. sys.cpp has them from POSIX.1-2008 with XSI
// (macOS, the BSDs, any Unix); linux/sys.cpp, used by the Linux build in its
// place, from the Linux calls.
#pragma once

#include <cstdint>

namespace con::sys {

// A pipe whose ends are closed on exec, both non-blocking if asked. False
// (with errno) if none can be made.
bool make_pipe(int fds[2], bool nonblocking);

// Sleeps until one of the `n` descriptors `fds` can be read without
// blocking (data, end of file, a hang-up or an error) or `timeout_ns` have
// passed (-1: no timeout). `ready[i]` says which. Returns the number ready,
// or -1 with errno (EINTR: a signal was handled).
int wait_readable(const int* fds, bool* ready, int n, int64_t timeout_ns);

// Sleeps until `fd` takes output again.
void wait_writable(int fd);

// In a child just forked off to work for the program: where the system can
// do so, the child is killed when the program ends. Elsewhere the work must
// bound itself.
void die_with_parent();

// In that child: closes every descriptor from 3 up, except `keep`.
void close_all_but(int keep);

}  // namespace con::sys
