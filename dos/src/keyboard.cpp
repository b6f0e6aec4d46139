#include "keyboard.h"

#include <cstdint>

#include "dos_io.h"
#include "dos_program.h"
#include "timer.h"

namespace dos {

namespace {

constexpr uint16_t kBiosData = 0x40;
constexpr int kCtrlC = 3;

int g_pending = -1;  // the scan code still to hand out after a 0

// The enhanced keyboard's calls (0x10, 0x11) tell F11 and F12 and the
// grey keys; the BIOS says in 0040:0096 whether it has them.
bool enhanced() {
    return (rt::far_byte(kBiosData, 0x96) & 0x10) != 0;
}

}  // namespace

bool key_waiting() {
    if (g_pending >= 0) return true;
    rt::Regs r;
    r.ax = enhanced() ? 0x1100 : 0x0100;
    rt::intr<0x16>(r);
    return !r.zero;
}

bool ctrl_c_queued() {
    // The buffer's head and tail are offsets in segment 0x40, a word a key.
    const uint16_t start = rt::far_word(kBiosData, 0x80);
    const uint16_t end = rt::far_word(kBiosData, 0x82);
    uint16_t at = rt::far_word(kBiosData, 0x1A);
    const uint16_t tail = rt::far_word(kBiosData, 0x1C);
    if (start >= end || at < start || at >= end) return false;
    for (int guard = 0; at != tail && guard < 64; ++guard) {
        if ((rt::far_word(kBiosData, at) & 0xFF) == kCtrlC) return true;
        at = static_cast<uint16_t>(at + 2);
        if (at >= end) at = start;
    }
    return false;
}

void flush_keys() {
    g_pending = -1;
    // At most the buffer's 16 keys; a key held down cannot keep it going.
    for (int i = 0; i < 32 && key_waiting(); ++i) {
        rt::Regs r;
        r.ax = enhanced() ? 0x1000 : 0x0000;
        rt::intr<0x16>(r);
    }
    g_pending = -1;
}

int read_key() {
    if (g_pending >= 0) {
        const int code = g_pending;
        g_pending = -1;
        return code;
    }
    for (;;) {
        if (break_requested()) end_interrupted();
        if (key_waiting()) break;
        idle();
    }
    rt::Regs r;
    r.ax = enhanced() ? 0x1000 : 0x0000;
    rt::intr<0x16>(r);
    // After Ctrl-Break the BIOS queues a key of all zeros, whether or not
    // its int 0x1B reached our handler.
    if (break_requested() || r.ax == 0) end_interrupted();
    const int ascii = r.ax & 0xFF;
    const int scan = r.ax >> 8;
    if (ascii == kCtrlC && scan != 0) end_interrupted();
    // 0xE0 marks the grey keys of the enhanced keyboard; with a scan code of
    // 0 it is the character 0xE0 typed with Alt and the number pad.
    if (ascii == 0 || (ascii == 0xE0 && scan != 0)) {
        g_pending = scan;
        return 0;
    }
    return ascii;
}

}  // namespace dos
