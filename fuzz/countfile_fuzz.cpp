// libFuzzer target for the count file's first value. Every input is read by
// countfile::parse_first_value, by countfile::read_first_value from a memory
// file, and by two references of the same rule written for plainness, not
// speed: one by hand on the decimal string, one through strtol. All four must
// agree.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "countfile_posix.h"

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skip white space, take a sign, take the digits; no digits means 0. The
// magnitude is compared as a decimal string, so no number can overflow: more
// significant digits than "32768", or as many and larger, is beyond 16 bits
// and gives the nearer end of the range.
int16_t reference_by_hand(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string digits;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') digits += s[i++];
    if (digits.empty()) return 0;
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    const std::string limit = negative ? "32768" : "32767";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
        return negative ? INT16_MIN : INT16_MAX;
    }
    const int magnitude = std::stoi(digits);
    return static_cast<int16_t>(negative ? -magnitude : magnitude);
}

// The C library's own reading of a decimal integer, clamped to 16 bits. It
// stops at a NUL, as the reader does (a NUL is neither space nor digit).
int16_t reference_strtol(const std::string& s) {
    const long v = std::strtol(s.c_str(), nullptr, 10);
    if (v < INT16_MIN) return INT16_MIN;
    if (v > INT16_MAX) return INT16_MAX;
    return static_cast<int16_t>(v);  // ERANGE already clamped above, no digits gives 0
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int16_t parsed = countfile::parse_first_value(text);
    const int16_t by_hand = reference_by_hand(text);
    const int16_t by_libc = reference_strtol(text);
    if (parsed != by_hand || parsed != by_libc) {
        std::fprintf(stderr, "parse_first_value %d, by hand %d, strtol %d\n", parsed, by_hand,
                     by_libc);
        std::abort();
    }

    // The same bytes read from a descriptor, as the programs read the file.
    const int fd = memfd_create("countfile", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), size) != static_cast<ssize_t>(size) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        std::abort();
    }
    const int16_t from_file = countfile::read_first_value(fd);
    close(fd);
    if (from_file != parsed) {
        std::fprintf(stderr, "read_first_value %d, parse_first_value %d\n", from_file, parsed);
        std::abort();
    }
    return 0;
}
