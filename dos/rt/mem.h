// The memory and string calls of the DOS run-time (see format.h for why the
// programs bring their own). Plain loops: the DOS build is compiled
// freestanding, so the compiler never turns them back into calls of
// themselves.
#pragma once

#include <cstddef>

namespace rt {

void* mem_copy(void* dst, const void* src, size_t n);
void* mem_move(void* dst, const void* src, size_t n);
void* mem_set(void* dst, int c, size_t n);
int mem_compare(const void* a, const void* b, size_t n);
const void* mem_find(const void* s, int c, size_t n);
size_t str_length(const char* s);
char* str_copy(char* dst, const char* src);
int str_compare(const char* a, const char* b);
const char* str_find(const char* s, int c);
bool is_space(int c);

}  // namespace rt
