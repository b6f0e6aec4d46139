#include "countfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "countfile_posix.h"

namespace {

struct Case {
    const char* text;
    int16_t value;
    bool set_up;
};

// The first value as "%d\n" reads it, with saturation beyond 16 bits.
const Case kCases[] = {
    {"25\n", 25, false},
    {"21\n", 21, false},
    {"20\n", 20, true},
    {"0\n", 0, true},
    {"-5\n", -5, true},
    {"+7\n", 7, true},
    {"", 0, true},                // empty file: no number, 0
    {"\n\n  \t 13\n", 13, true},  // leading white space and line ends skipped
    {"\r\n12\r\n", 12, true},     // written on DOS
    {"abc\n", 0, true},           // no number
    {"-\n", 0, true},             // a sign alone is no number
    {"- 5\n", 0, true},           // nor a sign before a blank
    {"7abc\n", 7, true},          // count followed by text
    {"7\nhello\n99\n", 7, true},  // only the first line matters
    {"3 21\n", 3, true},
    {"32767\n", 32767, false},
    {"32768\n", 32767, false},  // saturates, never wraps to -32768
    {"65556\n", 32767, false},  // would wrap to 20 in 16 bits
    {"70000\n", 32767, false},
    {"99999999999999999999\n", 32767, false},
    {"-32768\n", -32768, true},
    {"-40000\n", -32768, true},
    {"0000000000000000000021\n", 21, false},
};

TEST(CountFile, FirstValueFromText) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("text: ") + c.text);
        EXPECT_EQ(countfile::parse_first_value(c.text), c.value);
        EXPECT_EQ(countfile::is_set_up(countfile::parse_first_value(c.text)), c.set_up);
    }
}

// From a descriptor, as both programs read the file: the same values, also
// when leading blanks put the number across the reader's 64-byte chunks.
TEST(CountFile, FirstValueFromFileMatchesText) {
    for (const std::string& pad :
         {std::string(), std::string(" "), std::string(62, ' '), std::string(63, '\n')}) {
        for (const auto& c : kCases) {
            const std::string text = pad + c.text;
            SCOPED_TRACE("text: " + text);
            std::FILE* fp = std::tmpfile();
            ASSERT_NE(fp, nullptr);
            std::fputs(text.c_str(), fp);
            std::fflush(fp);
            ASSERT_EQ(::lseek(fileno(fp), 0, SEEK_SET), 0);
            EXPECT_EQ(countfile::read_first_value(fileno(fp)), c.value);
            std::fclose(fp);
        }
    }
}

// A file of a gigabyte of blank lines before its number is read only as
// far as a first value can stand (64 KiB), not to its end: it holds none.
TEST(CountFile, NoNumberInAGigabyteOfBlankLines) {
    const long size = 1L << 30;
    long given = 0;
    const int16_t v = countfile::read_first_value_with([&](char* buf, size_t n) {
        if (given >= size) return 0L;
        const long k = std::min(static_cast<long>(n), size - given);
        std::fill(buf, buf + k, given + k == size ? '5' : '\n');
        given += k;
        return k;
    });
    EXPECT_EQ(v, 0);
    EXPECT_LE(given, countfile::kMaxFirstValueBytes + 64) << "read past the bound";
    // Just within it, a number still counts.
    std::string text(countfile::kMaxFirstValueBytes - 8, '\n');
    text += "7\n";
    size_t at = 0;
    EXPECT_EQ(countfile::read_first_value_with([&](char* buf, size_t n) {
                  const size_t k = std::min(n, text.size() - at);
                  std::copy_n(text.data() + at, k, buf);
                  at += k;
                  return static_cast<long>(k);
              }),
              7);
}

}  // namespace
