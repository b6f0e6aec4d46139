// The C library's names for the DOS build, on the run-time of this folder
// (format.h says why there is no C library to link). Only what the shared
// sources and the C++ headers call is here; the compiler links nothing else.
#include <cstdarg>
#include <cstddef>

#include "dos_io.h"
#include "format.h"
#include "heap.h"
#include "mem.h"

namespace rt {
Heap& heap() {
    static Heap h;
    return h;
}
}  // namespace rt

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
    return rt::mem_copy(dst, src, n);
}
void* memmove(void* dst, const void* src, size_t n) {
    return rt::mem_move(dst, src, n);
}
void* memset(void* dst, int c, size_t n) {
    return rt::mem_set(dst, c, n);
}
int memcmp(const void* a, const void* b, size_t n) {
    return rt::mem_compare(a, b, n);
}
void* memchr(const void* s, int c, size_t n) {
    return const_cast<void*>(rt::mem_find(s, c, n));
}
size_t strlen(const char* s) {
    return rt::str_length(s);
}
char* strcpy(char* dst, const char* src) {
    return rt::str_copy(dst, src);
}
int strcmp(const char* a, const char* b) {
    return rt::str_compare(a, b);
}
char* strchr(const char* s, int c) {
    return const_cast<char*>(rt::str_find(s, c));
}
int isspace(int c) {
    return rt::is_space(c) ? 1 : 0;
}

int vsnprintf(char* buf, size_t cap, const char* fmt, va_list ap) {
    return rt::vformat(buf, cap, fmt, ap);
}
int snprintf(char* buf, size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = rt::vformat(buf, cap, fmt, ap);
    va_end(ap);
    return n;
}

void* malloc(size_t n) {
    return rt::heap().alloc(n);
}
void free(void* p) {
    rt::heap().free(p);
}
void* realloc(void* p, size_t n) {
    return rt::heap().realloc(p, n);
}

// The C library's standard error, for the one message the console layer
// gives there (a programming error): DOS handle 2.
struct _IO_FILE {
    int unused;
};
static _IO_FILE g_stderr;
_IO_FILE* stderr = &g_stderr;
int fputs(const char* s, _IO_FILE* /*stream*/) {
    rt::dos_write(2, s, rt::str_length(s));
    return 0;
}

[[noreturn]] void abort() {
    rt::dos_exit(255);
}

}  // extern "C"
