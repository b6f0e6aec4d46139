/*
 * Writes numbers as lines and reads the first one back through a state machine fed one character
 * at a time. Callers feed until feed() returns false or the input ends, then ask for value(),
 * which joins the sign and the clamped magnitude.
 */
#include "countfile.h"

#include <cctype>
#include <cstdio>

namespace countfile {

std::string format_lines(std::span<const int16_t> values) {
    std::string out;
    out.reserve(values.size() * 4);
    char line[16];
    for (const int16_t v : values) {
        const int n = std::snprintf(line, sizeof line, "%d\n", v);
        out.append(line, static_cast<size_t>(n));
    }
    return out;
}

bool FirstValueReader::feed(int c) {
    const bool digit = c >= '0' && c <= '9';
    switch (state_) {
        case State::Space:
            if (c != EOF && std::isspace(static_cast<unsigned char>(c))) return true;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                state_ = State::Sign;
                return true;
            }
            // The same character may already be the first digit, so it is tried as one here.
            [[fallthrough]];
        case State::Sign:
        case State::Digits:
            if (digit) {
                any_digit_ = true;
                state_ = State::Digits;
                // 3276 followed by 9 gives 32769, cut to 32768; later digits are then swallowed
                // without multiplying, so the int32_t cannot overflow.
                if (magnitude_ < 32768) magnitude_ = magnitude_ * 10 + (c - '0');
                if (magnitude_ > 32768) magnitude_ = 32768;
                return true;
            }
            state_ = State::Done;
            return false;
        case State::Done:
            return false;
    }
    return false;
}

int16_t FirstValueReader::value() const {
    if (!any_digit_) return 0;
    // The clamp of 32768 fits as -32768, but the positive end needs one less.
    if (negative_) return static_cast<int16_t>(-magnitude_);
    return static_cast<int16_t>(magnitude_ > 32767 ? 32767 : magnitude_);
}

int16_t parse_first_value(std::string_view text) {
    FirstValueReader reader;
    for (char ch : text) {
        if (!reader.feed(static_cast<unsigned char>(ch))) return reader.value();
    }
    reader.feed(EOF);
    return reader.value();
}

}  // namespace countfile
