// What the C++ headers expect of their library, for the DOS build (format.h
// says why there is none to link): new and delete on the run-time's heap,
// and the library's error paths, which end the program, as an exception
// would with nobody to catch it (the build has no exceptions).
#include <cstddef>
#include <new>

#include "dos_io.h"
#include "heap.h"

namespace {
[[noreturn]] void out_of_memory() {
    static const char text[] = "\r\nZu wenig Speicher\r\n";
    rt::dos_write(2, text, sizeof text - 1);
    rt::dos_exit(255);
}
}  // namespace

void* operator new(size_t n) {
    void* p = rt::heap().alloc(n);
    if (p == nullptr) out_of_memory();
    return p;
}
void* operator new[](size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    rt::heap().free(p);
}
void operator delete[](void* p) noexcept {
    rt::heap().free(p);
}
void operator delete(void* p, size_t) noexcept {
    rt::heap().free(p);
}
void operator delete[](void* p, size_t) noexcept {
    rt::heap().free(p);
}

namespace std {
[[noreturn]] void __throw_bad_alloc() {
    out_of_memory();
}
[[noreturn]] void __throw_length_error(const char*) {
    out_of_memory();
}
[[noreturn]] void __throw_bad_function_call() {
    rt::dos_exit(255);
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
    rt::dos_exit(255);
}
[[noreturn]] void __throw_logic_error(const char*) {
    rt::dos_exit(255);
}
[[noreturn]] void __throw_bad_optional_access() {
    rt::dos_exit(255);
}
}  // namespace std

extern "C" {
// Objects with static storage are never destroyed: the program ends with
// DOS's call, not by returning.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}
[[noreturn]] void __cxa_pure_virtual() {
    rt::dos_exit(255);
}
}
