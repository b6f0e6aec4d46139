// The count file "leerbau.1": the only thing the scanner and setup share.
//
// One decimal integer per line; only the first one matters. A first value of
// 21 or more means setup has not run yet; 20 or less is the chip count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace countfile {

inline constexpr const char* kName = "leerbau.1";

// Printed by both programs when the file cannot be opened.
inline constexpr const char* kMissingMessage = "\nKann Datei LEERBAU.1 nicht finden\n";

// Printed instead where the file is there but another program holds it
// open and lets nobody read it (a platform that locks files says so in its
// platform::read_count_file and setup's Files::not_opened_message).
inline constexpr const char* kHeldMessage =
    "\nKann Datei LEERBAU.1 nicht lesen: ein anderes Programm hält sie geöffnet\n";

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

// Reads the first value through `read(buf, n)`, which puts up to `n`
// bytes of the file into `buf` and returns how many (0 at the end, less
// than 0 on an error, which counts as the end too): a few bytes at a time,
// stopping right after the number, so a file of any size costs only its
// first few bytes; and never past kMaxFirstValueBytes: what has not begun
// a number by then (a file of a gigabyte of blank lines, say, which took
// 14 s to read) holds none, and a number is taken as far as it came.
// Each platform reads the count file through this.
inline constexpr long kMaxFirstValueBytes = 64 * 1024;

template <typename Read>
int16_t read_first_value_with(Read&& read) {
    FirstValueReader reader;
    char buf[64];
    for (long total = 0; total < kMaxFirstValueBytes;) {
        const long n = static_cast<long>(read(buf, sizeof buf));
        if (n <= 0) break;
        total += n;
        for (long k = 0; k < n; ++k) {
            if (!reader.feed(static_cast<unsigned char>(buf[k]))) return reader.value();
        }
    }
    reader.feed(EOF);
    return reader.value();
}

}  // namespace countfile
