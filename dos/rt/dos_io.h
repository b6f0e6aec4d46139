// The DOS and BIOS calls as the run-time makes them: a software interrupt
// with the registers in a record, far memory through the FS and GS segment
// registers, and the program's end. The compiler keeps DS, ES and SS on the
// program's one segment, so no call here leaves ES changed; FS and GS are
// ours for far memory (clang's __seg_fs and __seg_gs pointers).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t es = 0;     // the segment the call answers in ES (0x35's vector)
    bool carry = false;  // the carry flag after the call: DOS's "failed"
    bool zero = false;   // the zero flag after it: the BIOS's "no key"
};
// start.S reads and writes the record at these places.
static_assert(offsetof(Regs, es) == 12 && offsetof(Regs, carry) == 14 &&
              offsetof(Regs, zero) == 15);

extern "C" {
// One small function per interrupt in use (start.S): the registers from the
// record, the interrupt, the results back into it. BP and ES are kept.
void dos_int_10(Regs* r);
void dos_int_11(Regs* r);
void dos_int_12(Regs* r);
void dos_int_16(Regs* r);
void dos_int_21(Regs* r);
void dos_int_2f(Regs* r);
}

// Interrupt N with the registers of `r`, which get the results.
template <int N>
inline void intr(Regs& r) {
    if constexpr (N == 0x10) {
        dos_int_10(&r);
    } else if constexpr (N == 0x11) {
        dos_int_11(&r);
    } else if constexpr (N == 0x12) {
        dos_int_12(&r);
    } else if constexpr (N == 0x16) {
        dos_int_16(&r);
    } else if constexpr (N == 0x21) {
        dos_int_21(&r);
    } else {
        static_assert(N == 0x2F, "an interrupt start.S has no function for");
        dos_int_2f(&r);
    }
}

// The program's own segment (CS = DS = ES = SS in a .COM).
inline uint16_t own_segment() {
    uint16_t s;
    asm volatile("movw %%ds, %0" : "=r"(s));
    return s;
}

// Far memory: byte and word reads and writes at segment:offset, through FS.
inline void load_fs(uint16_t seg) {
    asm volatile("movw %0, %%fs" : : "r"(seg) : "memory");
}
inline void load_gs(uint16_t seg) {
    asm volatile("movw %0, %%gs" : : "r"(seg) : "memory");
}
inline uint8_t far_byte(uint16_t seg, uint16_t off) {
    load_fs(seg);
    return *reinterpret_cast<volatile uint8_t __seg_fs*>(uintptr_t{off});
}
inline uint16_t far_word(uint16_t seg, uint16_t off) {
    load_fs(seg);
    return *reinterpret_cast<volatile uint16_t __seg_fs*>(uintptr_t{off});
}
inline uint32_t far_dword(uint16_t seg, uint16_t off) {
    load_fs(seg);
    return *reinterpret_cast<volatile uint32_t __seg_fs*>(uintptr_t{off});
}

// Interrupt 0x21 with ES set to `es` for the call (the memory block calls
// 0x49 and 0x4A name their block in ES): AX and BX in and out.
inline bool dos_with_es(uint16_t es, uint16_t& ax, uint16_t& bx) {
    bool carry;
    asm volatile(
        "pushw %%es\n\t"
        "movw %[es], %%es\n\t"
        "int $0x21\n\t"
        "popw %%es"
        : "+a"(ax), "+b"(bx), "=@ccc"(carry)
        : [es] "r"(es)
        : "memory", "cx", "dx");
    return !carry;
}

// Writes to a DOS handle (1 standard output, 2 standard error); the bytes
// written, or -1.
int dos_write(uint16_t handle, const void* bytes, size_t n);

// What runs before the program ends, on every way out (the console gives
// the screen back, the interrupt vectors are put back): set once.
void set_exit_hook(void (*hook)());

// Ends the program with `code` (int 0x21 function 0x4C), after the hook.
[[noreturn]] void dos_exit(uint8_t code);

}  // namespace rt
