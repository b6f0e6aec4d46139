// The count file "leerbau.1": the only thing the scanner and setup share.
//
// One decimal integer per line; only the first one matters. A first value of
// 21 or more means setup has not run yet; 20 or less is the chip count.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

struct stat;

namespace countfile {

inline constexpr const char* kName = "leerbau.1";

// Printed by both programs when the file cannot be opened.
inline constexpr const char* kMissingMessage = "\nKann Datei LEERBAU.1 nicht finden\n";

// Printed instead where the file is there but another program holds it
// open and lets nobody read it (Windows' sharing: the open fails with EBUSY).
inline constexpr const char* kHeldMessage =
    "\nKann Datei LEERBAU.1 nicht lesen: ein anderes Programm hält sie geöffnet\n";

// What to print when open_for_reading failed with `err` (its errno).
inline constexpr const char* open_failure_message(int err) {
    return err == EBUSY ? kHeldMessage : kMissingMessage;
}

// The largest count the scanner accepts; anything above means "not set up".
inline constexpr int16_t kHighestCount = 20;

// Setup writes exactly this many lines, each a value from 0 to kDrawnMax.
inline constexpr int kLines = 400;
inline constexpr int kDrawnMax = 19;

// The file's form: one "%d\n" line per value.
std::string format_lines(std::span<const int16_t> values);

inline constexpr bool is_set_up(int16_t first) {
    return first <= kHighestCount;
}

// Reads the first value the way scanf("%d\n") does: leading white space (line
// ends included) is skipped, then an optional sign and decimal digits. With no
// digits there is no number and the result is 0. A value outside the 16-bit
// range saturates at the nearer end instead of wrapping, so that a huge value
// keeps meaning "not set up" and never turns into an accepted count.
class FirstValueReader {
  public:
    // Feeds one character (or EOF). Returns false once the value is complete
    // and no further characters are wanted.
    bool feed(int c);
    int16_t value() const;

  private:
    enum class State { Space, Sign, Digits, Done };
    State state_ = State::Space;
    bool negative_ = false;
    bool any_digit_ = false;
    int32_t magnitude_ = 0;  // clamped to 32768, enough for both ends
};

int16_t parse_first_value(std::string_view text);

// Opens `name` in directory `dirfd` with `flags` (O_RDONLY, O_WRONLY, and
// O_NOFOLLOW where a symbolic link must not be followed), but only if it is
// a regular file: its type is looked at before the open, so that a device,
// a pipe or a socket of that name (or behind a link of that name) is never
// opened, and after it, so that a file swapped in between is closed again.
// Returns the descriptor, blocking as usual (its status in *st when st is
// given), or -1 with errno set.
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
