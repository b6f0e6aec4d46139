// Ctrl-Break for the tests, as the BIOS's keyboard interrupt makes it: DOSBox
// 0.74 passes no Ctrl-Break from the X keyboard (no key xdotool can press
// reaches int 0x1B), so this program stays resident on int 9 and turns F12
// into what the BIOS does on Ctrl-Break: the key buffer emptied, a key of
// all zeros put in, the break flag at 0040:0071 set and int 0x1B called;
// every other key goes on to the BIOS.
#include "com_start.h"

extern "C" char _end[];
extern "C" void key_isr();
extern "C" unsigned short old9[2];

asm(".text\n"
    ".globl key_isr\n"
    "key_isr:\n"
    "  pushw %ax\n"
    "  inb $0x60, %al\n"
    "  cmpb $0x58, %al\n"  // F12 pressed
    "  jne 2f\n"
    "  pushw %ds\n"
    "  pushw %bx\n"
    "  movw $0x40, %ax\n"
    "  movw %ax, %ds\n"
    "  movb $0x80, 0x71\n"
    "  movw 0x1a, %bx\n"  // the buffer emptied: tail = head
    "  movw $0, (%bx)\n"  // and a key of zeros put in
    "  addw $2, %bx\n"
    "  cmpw 0x82, %bx\n"
    "  jb 1f\n"
    "  movw 0x80, %bx\n"
    "1:\n"
    "  movw %bx, 0x1c\n"
    "  popw %bx\n"
    "  popw %ds\n"
    "  movb $0x20, %al\n"  // end of interrupt, as the BIOS gives it before int 0x1B
    "  outb %al, $0x20\n"
    "  int $0x1b\n"
    "  popw %ax\n"
    "  iret\n"
    "2:\n"
    "  popw %ax\n"
    "  ljmp *%cs:old9\n"
    ".data\n"
    ".globl old9\n"
    "old9: .word 0, 0\n"
    ".text\n");

extern "C" void com_main() {
    unsigned short off = 0, seg = 0;
    asm volatile(
        "push %%es\n"
        "movw $0x3509, %%ax\n"
        "int $0x21\n"
        "movw %%es, %1\n"
        "pop %%es"
        : "=b"(off), "=r"(seg)
        :
        : "ax", "memory");
    old9[0] = off;
    old9[1] = seg;
    asm volatile("movw $0x2509, %%ax\nint $0x21" : : "d"(&key_isr) : "ax", "memory");
    // Resident: everything from the program segment prefix to the end.
    const auto paragraphs =
        static_cast<unsigned short>((reinterpret_cast<unsigned long>(_end) + 15) / 16);
    asm volatile("int $0x21" : : "a"(0x3100), "d"(paragraphs) : "memory");
}
