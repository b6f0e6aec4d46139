#include "dos_console.h"

#include <string>

#include "cp437.h"
#include "dos_io.h"
#include "dos_program.h"
#include "dos_text.h"
#include "keyboard.h"
#include "mono.h"
#include "text.h"
#include "timer.h"
#include "walk_dos.h"

namespace dos {

namespace {

constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kCursorHidden = 0x2000;  // bit 5 of CH: no cursor
constexpr int kCells = con::kRows * con::kCols;

// The screen as it was before the start, for Ctrl-C.
uint16_t g_saved[kCells];

void video(rt::Regs& r) {
    rt::intr<0x10>(r);
}

void set_cursor_shape(uint16_t shape) {
    rt::Regs r;
    r.ax = 0x0100;
    r.cx = shape;
    video(r);
}

void set_cursor_pos(uint16_t pos) {
    rt::Regs r;
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = pos;
    video(r);
}

volatile uint16_t __seg_gs* cells(uint16_t seg) {
    rt::load_gs(seg);
    return reinterpret_cast<volatile uint16_t __seg_gs*>(uintptr_t{0});
}

}  // namespace

DosConsole::DosConsole() {
    // Standard output is the screen when it is the console device (IOCTL:
    // bit 7 a device, bit 1 the console's output), not a file or NUL.
    rt::Regs r;
    r.ax = 0x4400;
    r.bx = 1;
    rt::intr<0x21>(r);
    stdout_is_console_ = !r.carry && (r.dx & 0x80) != 0 && (r.dx & 0x02) != 0;
}

void DosConsole::take_screen() {
    rt::Regs r;
    r.ax = 0x0F00;
    video(r);
    old_mode_ = static_cast<uint8_t>(r.ax & 0x7F);
    const int cols = r.ax >> 8;
    old_page_ = static_cast<uint8_t>(r.bx >> 8);
    // The rows below the first, where an EGA or VGA BIOS keeps them (0 on
    // the older cards, which have 25).
    int rows = rt::far_byte(kBiosData, 0x84);
    if (rows == 0) rows = con::kRows - 1;

    rt::Regs c;
    c.ax = 0x0300;
    c.bx = static_cast<uint16_t>(old_page_ << 8);
    video(c);
    old_cursor_shape_ = c.cx;
    old_cursor_pos_ = c.dx;

    const bool text80 = (old_mode_ == 2 || old_mode_ == 3 || old_mode_ == 7) &&
                        cols == con::kCols && rows == con::kRows - 1;
    if (!text80) {
        // 40 columns, 43 or 50 rows, graphics: the colour text mode of 80x25
        // (the monochrome card has only its own).
        rt::Regs m;
        m.ax = old_mode_ == 7 ? 0x0007 : 0x0003;
        video(m);
        mode_set_ = true;
    } else if (old_page_ != 0) {
        rt::Regs p;
        p.ax = 0x0500;
        video(p);
    }
    // The monochrome card has its text memory at B000; it has no colours,
    // and neither has the screen when NO_COLOR asks for none.
    video_seg_ = old_mode_ == 7 ? 0xB000 : 0xB800;
    mono_ = old_mode_ == 7 || env_set("NO_COLOR");
    if (!mode_set_) {
        volatile uint16_t __seg_gs* v = cells(video_seg_);
        for (int i = 0; i < kCells; ++i) g_saved[i] = v[i];
        saved_ = true;
    }
    // Attribute bit 7 blinks (EGA and VGA may have it mean a bright
    // background instead).
    rt::Regs b;
    b.ax = 0x1003;
    b.bx = 0x0001;
    video(b);
    shown_valid_ = false;
}

uint16_t DosConsole::cell_word(const con::Cell& c) const {
    uint8_t a = c.attr;
    if (mono_) {
        // Without colours (the monochrome card, or NO_COLOR) as on every
        // edition (mono.h): reverse, and normal for what is dim beside the
        // bright rest (the monochrome card shows 0x08 as nothing at all).
        const con::MonoLook look = con::mono_look(a);
        a = look.reverse ? 0x70 : look.dim ? 0x07 : 0x0F;
        if (look.blink) a |= 0x80;
    }
    return static_cast<uint16_t>(c.ch | (a << 8));
}

void DosConsole::present() {
    if (!screen_taken()) return;
    volatile uint16_t __seg_gs* v = cells(video_seg_);
    const con::Screen& s = screen();
    for (int row = 1; row <= con::kRows; ++row) {
        for (int col = 1; col <= con::kCols; ++col) {
            const int i = (row - 1) * con::kCols + (col - 1);
            const uint16_t w = cell_word(s.at(col, row));
            if (!shown_valid_ || shown_[i] != w) {
                v[i] = w;
                shown_[i] = w;
            }
        }
    }
    shown_valid_ = true;
    const bool hide = !s.cursor_visible();
    if (hide != cursor_hidden_) {
        set_cursor_shape(hide ? kCursorHidden : old_cursor_shape_);
        cursor_hidden_ = hide;
    }
}

bool DosConsole::kbhit() {
    present();
    if (break_requested()) end_interrupted();
    return key_waiting();
}

int DosConsole::getch() {
    present();
    return read_key();
}

void DosConsole::delay(unsigned ms) {
    present();
    pause_ms(ms);
}

bool DosConsole::wait_key(unsigned max_ms) {
    present();
    uint32_t carry = 0;
    const uint32_t n = ticks_for(max_ms, carry) + (carry != 0 ? 1 : 0);
    const uint32_t start = ticks();
    for (;;) {
        if (break_requested()) end_interrupted();
        if (key_waiting()) return true;
        if (ticks() - start >= n) return false;
        idle();
    }
}

void DosConsole::gettime(con::time* t) {
    rt::Regs r;
    r.ax = 0x2C00;
    rt::intr<0x21>(r);
    t->ti_hour = static_cast<uint8_t>(r.cx >> 8);
    t->ti_min = static_cast<uint8_t>(r.cx & 0xFF);
    t->ti_sec = static_cast<uint8_t>(r.dx >> 8);
    t->ti_hund = static_cast<uint8_t>(r.dx & 0xFF);
}

void DosConsole::getdate(con::date* d) {
    rt::Regs r;
    r.ax = 0x2A00;
    rt::intr<0x21>(r);
    d->da_year = static_cast<int16_t>(r.cx);
    d->da_mon = static_cast<uint8_t>(r.dx >> 8);
    d->da_day = static_cast<uint8_t>(r.dx & 0xFF);
}

unsigned DosConsole::ms_to_next_second() {
    con::time t{};
    gettime(&t);
    const unsigned hund = t.ti_hund < 100 ? t.ti_hund : 99;
    return (100 - hund) * 10;
}

void DosConsole::write_stdout(std::string_view utf8) {
    write_text(1, utf8);
}

void DosConsole::walk_disk() {
    present();
    walk_drive_c();
}

void DosConsole::give_back_screen(bool interrupted) {
    if (!screen_taken() || given_back_) return;
    given_back_ = true;
    if (interrupted) {
        if (mode_set_) {
            rt::Regs m;
            m.ax = old_mode_;
            video(m);
        } else if (saved_) {
            volatile uint16_t __seg_gs* v = cells(video_seg_);
            for (int i = 0; i < kCells; ++i) v[i] = g_saved[i];
        }
        if (old_page_ != 0) {
            rt::Regs p;
            p.ax = static_cast<uint16_t>(0x0500 | old_page_);
            video(p);
        }
        set_cursor_pos(old_cursor_pos_);
    } else {
        present();
        // The prompt comes below the last text: on the row after the output
        // position, or on it when that is column 1.
        const con::Screen& s = screen();
        int row = s.x() == 1 ? s.y() : s.y() + 1;
        if (row > con::kRows) row = con::kRows;
        set_cursor_pos(static_cast<uint16_t>(((row - 1) << 8) | 0));
    }
    set_cursor_shape(old_cursor_shape_);
}

DosConsole& console() {
    static DosConsole c;
    return c;
}

}  // namespace dos
