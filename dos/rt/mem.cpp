/*
 * Byte-by-byte loops over raw memory and zero-terminated strings, keeping no state between calls.
 * Comparisons go through unsigned char, so bytes from 0x80 up sort above ASCII even where char is
 * signed.
 */
#include "mem.h"

namespace rt {

void* mem_copy(void* dst, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
    return dst;
}

void* mem_move(void* dst, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    // The direction keeps overlapping source bytes from being overwritten before they are read.
    // Moving "abc" up by one must start with c; starting with a would give "aaa".
    if (d < s) {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    } else {
        for (size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
    }
    return dst;
}

void* mem_set(void* dst, int c, size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(c);
    return dst;
}

int mem_compare(const void* a, const void* b, size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

const void* mem_find(const void* s, int c, size_t n) {
    const auto* p = static_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == static_cast<unsigned char>(c)) return p + i;
    }
    return nullptr;
}

size_t str_length(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

char* str_copy(char* dst, const char* src) {
    size_t i = 0;
    do {
        dst[i] = src[i];
    } while (src[i++] != '\0');
    return dst;
}

int str_compare(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    // Stopping at a's zero is enough: if b ends first, the bytes differ there.
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return *x == *y ? 0 : (*x < *y ? -1 : 1);
}

const char* str_find(const char* s, int c) {
    for (;; ++s) {
        // Tested before the end check, so searching for 0 finds the terminator itself.
        if (*s == static_cast<char>(c)) return s;
        if (*s == '\0') return nullptr;
    }
}

bool is_space(int c) {
    // The range covers tab, line feed, vertical tab, form feed and carriage return, codes 9 to 13.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace rt
