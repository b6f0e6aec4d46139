// The chart the DOS tests cut their glyphs and colours from (vga_cells.h
// says where each thing stands): every character once, white on black, a
// full block in each of the 16 colours, a blank on each of the 8
// backgrounds and one blinking character, in text mode 3 with the cursor
// hidden; it waits for a key.
#include "com_start.h"

namespace {

void poke(unsigned cell, unsigned short value) {
    asm volatile(
        "movw $0xb800, %%ax\n"
        "movw %%ax, %%es\n"
        "movw %1, %%es:(%0)"
        :
        : "D"(cell * 2), "r"(value)
        : "ax", "memory");
}

}  // namespace

extern "C" void com_main() {
    // Mode 3, then the cursor hidden (start line with bit 5 set).
    asm volatile(
        "movw $0x0003, %%ax\n"
        "int $0x10\n"
        "movw $0x0100, %%ax\n"
        "movw $0x2000, %%cx\n"
        "int $0x10"
        :
        :
        : "ax", "cx", "memory");
    for (unsigned ch = 0; ch < 256; ++ch) poke((ch / 64) * 80 + ch % 64, 0x0F00 | ch);
    for (unsigned fg = 0; fg < 16; ++fg)
        poke(5 * 80 + fg, static_cast<unsigned short>(fg << 8 | 0xDB));
    for (unsigned bg = 0; bg < 8; ++bg)
        poke(6 * 80 + bg, static_cast<unsigned short>(bg << 12 | ' '));
    poke(8 * 80, 0x8F00 | 'X');
    asm volatile("xorw %%ax, %%ax\nint $0x16" ::: "ax", "memory");
}
