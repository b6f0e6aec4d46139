// What the DOS tests ask of the machine after a program has ended, on
// standard output: "mode=03 cursor=0607 at=1700 key=none\r\n", the video
// mode (int 0x10 function 0x0F), the cursor's start and end lines (bit 5 of
// the start line set: hidden), its row and column, and the key a program
// left waiting in the BIOS's buffer (none, or its code), in hexadecimal.
// With "W" on its command line it writes nothing and waits for a key
// instead (a key of zeros, as Ctrl-Break leaves one, does not count), so
// that a batch file can end with the screen as the last program left it.
#include "com_start.h"

namespace {

void put(char c) {
    asm volatile("int $0x21" : : "a"(0x0200), "d"(static_cast<unsigned char>(c)) : "memory");
}

void hex(unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) put("0123456789ABCDEF"[(value >> (4 * i)) & 15]);
}

void text(const char* s) {
    while (*s) put(*s++);
}

// Whether the command line (in the program segment prefix at 0x81) holds
// `c`; its length is at 0x80.
bool argument(char c) {
    const auto* tail = reinterpret_cast<const volatile unsigned char*>(0x80);
    for (unsigned i = 0; i < tail[0]; ++i)
        if (tail[1 + i] == c) return true;
    return false;
}

}  // namespace

extern "C" void com_main() {
    if (argument('W')) {
        unsigned short key = 0;
        while (key == 0) {
            key = 0;
            asm volatile("int $0x16" : "+a"(key) : : "memory");
        }
        return;
    }
    unsigned short key = 0x0100;
    unsigned char none = 0;
    asm volatile("int $0x16\nsetz %1" : "+a"(key), "=qm"(none) : : "memory");
    unsigned short ax = 0x0F00, bx = 0, cx = 0, dx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "cx", "dx", "memory");
    const unsigned mode = ax & 0x7F;
    ax = 0x0300;
    bx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "=c"(cx), "=d"(dx) : : "memory");
    text("mode=");
    hex(mode, 2);
    text(" cursor=");
    hex(cx, 4);
    text(" at=");
    hex(dx, 4);
    text(" key=");
    if (none)
        text("none");
    else
        hex(key, 4);
    text("\r\n");
}
