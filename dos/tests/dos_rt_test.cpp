// The DOS run-time on the host: its formatting against the C library's
// snprintf, its memory calls, its allocator.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format.h"
#include "heap.h"
#include "mem.h"

namespace {

// Formats with both and compares text and length.
#define EXPECT_SAME(...)                                                 \
    do {                                                                 \
        char ours[64];                                                   \
        char theirs[64];                                                 \
        const int n = rt::format(ours, sizeof ours, __VA_ARGS__);        \
        const int m = std::snprintf(theirs, sizeof theirs, __VA_ARGS__); \
        EXPECT_EQ(n, m) << #__VA_ARGS__;                                 \
        EXPECT_STREQ(ours, theirs) << #__VA_ARGS__;                      \
    } while (0)

TEST(DosFormat, ConversionsAsTheProgramsUseThem) {
    EXPECT_SAME("%2d:%02d:%02d", 9, 5, 3);
    EXPECT_SAME("%2d:%02d:%02d", 23, 59, 59);
    EXPECT_SAME("%d.%d.%d", 26, 12, 2026);
    EXPECT_SAME("RAM size= %d K", 640);
    EXPECT_SAME("Segment = %xh", 0x1193u);
    EXPECT_SAME("Max. Nr.= %u", 65535u);
    EXPECT_SAME("Ihr Computer besitzt %d Leerbau-Chips !!", -32768);
    EXPECT_SAME("%-10s|", "1.1.2027");
    EXPECT_SAME("%c%c%c %c", 'T', 'i', 'm', 'H');
    // The precision comes from the argument list: 5 leaves "leerb".
    EXPECT_SAME("%.*s", 5, "leerbau-scanner");
    EXPECT_SAME("%s", "");
    EXPECT_SAME("100%%");
    EXPECT_SAME("%d\n", 19);
}

// Corner cases of the C rules, with snprintf as the judge, so no expected text is spelled out
// here.
TEST(DosFormat, FlagsWidthsAndPrecisions) {
    EXPECT_SAME("[%5d]", -42);
    EXPECT_SAME("[%-5d]", -42);
    EXPECT_SAME("[%05d]", -42);
    EXPECT_SAME("[%+d] [% d]", 7, 7);
    EXPECT_SAME("[%.3d]", 7);
    // Precision 0 with the value 0 prints no digit at all: "[]".
    EXPECT_SAME("[%.0d]", 0);
    EXPECT_SAME("[%*d]", 6, 12);
    EXPECT_SAME("[%-*d]", 6, 12);
    // A negative width from the arguments means left-aligned: "[12    ]".
    EXPECT_SAME("[%*d]", -6, 12);
    EXPECT_SAME("[%X] [%x]", 0xBEEFu, 0u);
    // INT_MIN has no positive counterpart in an int, so its digits cannot come from a plain
    // negation.
    EXPECT_SAME("[%d] [%d]", INT_MIN, INT_MAX);
    EXPECT_SAME("[%u]", UINT_MAX);
    // The length modifiers narrow the value first: 70000 becomes 4464 as a short, 300 becomes 44
    // as an unsigned char.
    EXPECT_SAME("[%hd] [%hhu]", 70000, 300);
    EXPECT_SAME("[%ld] [%lu]", -5L, 5UL);
    EXPECT_SAME("[%3c]", 'x');
    EXPECT_SAME("[%-3c]", 'x');
    // The precision cuts to "abc" before the width pads with five blanks.
    EXPECT_SAME("[%8.3s]", "abcdef");
}

TEST(DosFormat, CutsAtTheBufferAndCountsTheWhole) {
    char buf[6];
    // The whole text "abcdef-42" has 9 characters; the buffer keeps five of them and the
    // terminator.
    EXPECT_EQ(rt::format(buf, sizeof buf, "%s-%d", "abcdef", 42), 9);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(rt::format(buf, 1, "xyz"), 3);
    EXPECT_STREQ(buf, "");
    // With capacity 0 nothing may be stored, not even a terminator, so a null buffer serves to
    // measure.
    EXPECT_EQ(rt::format(nullptr, 0, "%d", 12345), 5);
}

// Formats that the compiler's check would refuse, on purpose.
int unchecked(char* buf, size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = rt::vformat(buf, cap, fmt, ap);
    va_end(ap);
    return n;
}

TEST(DosFormat, UnknownConversionStaysAsText) {
    char buf[32];
    unchecked(buf, sizeof buf, "a%qb");
    EXPECT_STREQ(buf, "a%qb");
    // A lone percent sign at the end must not lead the parser past the terminator.
    unchecked(buf, sizeof buf, "end%");
    EXPECT_STREQ(buf, "end%");
}

TEST(DosMem, CallsAsTheCLibrarys) {
    char a[16] = "abcdefghij";
    // The target overlaps the source from above: copying from the lowest byte up would read bytes
    // already replaced and give "abababahij".
    rt::mem_move(a + 2, a, 5);  // overlapping, forwards
    EXPECT_STREQ(a, "ababcdehij");
    rt::mem_move(a, a + 2, 5);  // overlapping, backwards
    EXPECT_STREQ(a, "abcdedehij");
    rt::mem_set(a, 'z', 3);
    EXPECT_EQ(std::string(a, 4), "zzzd");
    char b[16];
    rt::mem_copy(b, a, sizeof a);
    EXPECT_EQ(rt::mem_compare(a, b, sizeof a), 0);
    // 0xFF is 255 here and ranks above 'd'; as a signed char it would be -1 and turn the result
    // round.
    b[3] = '\xff';  // compared as unsigned
    EXPECT_LT(rt::mem_compare(a, b, sizeof a), 0);
    EXPECT_EQ(rt::str_length(""), 0u);
    EXPECT_EQ(rt::str_length("abc"), 3u);
    EXPECT_STREQ(rt::str_copy(b, "xyz"), "xyz");
    EXPECT_EQ(rt::str_compare("abc", "abc"), 0);
    EXPECT_LT(rt::str_compare("ab", "abc"), 0);
    EXPECT_GT(rt::str_compare("\xe1", "a"), 0);
    const char* list = "a,b";
    EXPECT_EQ(rt::str_find(list, ','), list + 1);
    EXPECT_EQ(rt::str_find("abc", 'x'), nullptr);
    const char* s = "abc";
    // The terminator counts as part of the string, so searching for it finds the end.
    EXPECT_EQ(rt::str_find(s, '\0'), s + 3);
    EXPECT_EQ(rt::mem_find(s, 'c', 3), s + 2);
    EXPECT_EQ(rt::mem_find(s, 'c', 2), nullptr);
    // Starts at -1, the usual EOF, which must not count as a space.
    for (int c = -1; c < 256; ++c) EXPECT_EQ(rt::is_space(c), c >= 0 && std::isspace(c) != 0) << c;
}

// Gives each test a fresh heap over its own 1024 bytes, few enough to run out after a handful of
// blocks. The arena is aligned to 16 like the blocks the tests expect from it.
class DosHeap : public ::testing::Test {
  protected:
    void SetUp() override { heap.init(arena, arena + sizeof arena); }
    alignas(16) unsigned char arena[1024];
    rt::Heap heap;
};

TEST_F(DosHeap, FreedInReverseOrderGivesEverythingBack) {
    void* a = heap.alloc(10);
    void* b = heap.alloc(100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    // Both blocks are filled to their full size, so an overlap with each other or with the heap's
    // bookkeeping could show in the frees below.
    std::memset(a, 1, 10);
    std::memset(b, 2, 100);
    heap.free(b);
    heap.free(a);
    EXPECT_EQ(heap.used(), 0u);
}

TEST_F(DosHeap, FreedBelowALiveBlockWaitsForIt) {
    void* a = heap.alloc(16);
    void* b = heap.alloc(16);
    heap.free(a);
    EXPECT_GT(heap.used(), 0u);  // b still stands on it
    // Freeing the top block must also take in the free one beneath it, or the use would not fall
    // to 0.
    heap.free(b);
    EXPECT_EQ(heap.used(), 0u);  // and both go with b
}

TEST_F(DosHeap, RunningOutIsNullNotAnOverrun) {
    std::vector<void*> blocks;
    for (void* p; (p = heap.alloc(100)) != nullptr;) blocks.push_back(p);
    EXPECT_FALSE(blocks.empty());
    for (void* p : blocks) {
        EXPECT_GE(static_cast<unsigned char*>(p), arena);
        EXPECT_LE(static_cast<unsigned char*>(p) + 100, arena + sizeof arena);
    }
    // Rounding the largest size_t up to a multiple of 16 wraps to 0, which would pass for a tiny
    // request.
    EXPECT_EQ(heap.alloc(size_t(-1)), nullptr);  // wraps when rounded
    // Last block first, so that each one freed is the top.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) heap.free(*it);
    EXPECT_EQ(heap.used(), 0u);
    EXPECT_NE(heap.alloc(100), nullptr);
}

TEST_F(DosHeap, ReallocGrowsTheTopInPlaceAndMovesOthers) {
    char* a = static_cast<char*>(heap.alloc(8));
    std::memcpy(a, "1234567", 8);
    EXPECT_EQ(heap.realloc(a, 200), a);  // the top block
    // This block now sits above the first, which can therefore no longer grow where it is.
    char* b = static_cast<char*>(heap.alloc(8));
    char* moved = static_cast<char*>(heap.realloc(a, 400));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_STREQ(moved, "1234567");
    EXPECT_EQ(heap.realloc(b, 4), b);               // smaller: stays
    // As with C's realloc, a failure leaves the old block valid and still the caller's.
    EXPECT_EQ(heap.realloc(moved, 5000), nullptr);  // no room: the block stays too
    EXPECT_STREQ(moved, "1234567");
}

TEST_F(DosHeap, StringsComeAndGoAsTheProgramsMakeThem) {
    // Many formatted texts, each freed after use: the heap never grows.
    for (int i = 0; i < 10000; ++i) {
        // Sizes run from 40 to 46 bytes.
        void* t = heap.alloc(40 + i % 7);
        ASSERT_NE(t, nullptr);
        heap.free(t);
    }
    EXPECT_EQ(heap.used(), 0u);
    // The bound of 80 bytes leaves no room for two of these blocks at once, so each round has to
    // reuse the space of the one before.
    EXPECT_LE(heap.peak(), 64u + 16u);
}

}  // namespace
