// Text for standard output, written one way for both programs: --help and
// --version, setup's messages, the scanner's start-up messages and its
// farewell when standard output is not the screen's terminal.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace out {

// The name in the error line below; "leerbau" until set.
void set_program_name(std::string_view name);

// Writes `utf8` to standard output in the locale's encoding: first whatever
// the C library still holds, then every byte, continuing after a short write
// or EINTR. Returns false when it could not be written whole (a full disk, a
// closed descriptor); the first such failure of the run is told in one line
// on standard error ("name: Fehler beim Schreiben: reason"), later ones are
// not repeated. A reader that went away ends the program through SIGPIPE, as
// it does any filter.
bool write(std::string_view utf8);

// Whether a write() of this run has failed: the program's exit code says so.
bool failed();

// While a program's screen holds the terminal, an error line on standard
// error would land on the screen and be painted over by the next frame:
// from hold_errors() on, the lines are kept, and release_errors() writes
// them, after `lead` (a line break where the cursor stands in a line's
// middle), once the screen has been given back.
void hold_errors();
void release_errors(std::string_view lead = {});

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
