/*
 * Turns output into cells: text is decoded from UTF-8, mapped to code page 437 bytes and passed to
 * put, which stores each in the current attribute and advances the position. The column stays
 * within 1 to 80, but the row may run past 25; put then drops output until gotoxy, clear or a
 * scrolling write brings the row back. The observer is told after a cell is stored, so it can read
 * the new contents.
 */
#include "screen.h"

#include "cp437.h"
#include "text.h"

namespace con {

void Screen::clear() {
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            cells_[r - 1][c - 1] = Cell{' ', attr_};
            if (observer_ != nullptr) observer_->cell_written(c, r);
        }
    }
    x_ = 1;
    y_ = 1;
}

void Screen::gotoxy(int col, int row) {
    // Like the PC library, a position off the screen is ignored.
    if (col < 1 || col > kCols || row < 1 || row > kRows) return;
    x_ = col;
    y_ = row;
}

void Screen::textcolor(int color) {
    // BLINK + YELLOW is 0x8E; over a blue background (0x10) it gives 0x9E. A colour without bit
    // 0x80 switches blinking off.
    attr_ = static_cast<uint8_t>((attr_ & 0x70) | (color & 0x0F) | ((color & 0x80) ? kBlink : 0));
}

void Screen::textbackground(int color) {
    attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((color & 0x07) << 4));
}

void Screen::put(uint8_t ch) {
    if (y_ > kRows) return;
    cells_[y_ - 1][x_ - 1] = Cell{ch, attr_};
    if (observer_ != nullptr) observer_->cell_written(x_, y_);
    if (++x_ > kCols) newline();
}

void Screen::newline() {
    x_ = 1;
    ++y_;  // may pass row 25: later output is dropped (put_stdout_text scrolls where asked)
}

void Screen::put_unicode(char32_t cp) {
    const int b = unicode_to_cp437(cp);
    put(static_cast<uint8_t>(b < 0 ? '?' : b));
}

void Screen::put_text(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) put_unicode(text::decode_utf8(utf8, i));
}

void Screen::put_stdout_text(std::string_view utf8, AtBottom at_bottom) {
    const bool scroll = at_bottom == AtBottom::scroll;
    constexpr uint8_t kScrolledIn = make_attr(LIGHTGRAY, BLACK);
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = text::decode_utf8(utf8, i);
        if (cp == U'\n') {
            // Not just equal: earlier output in drop mode may have left the row past 25, and this
            // brings it back.
            if (scroll && y_ >= kRows) {
                scroll_up(kScrolledIn);
                x_ = 1;
                y_ = kRows;
            } else {
                newline();
            }
        } else if (cp == U'\r') {
            x_ = 1;
        } else {
            put_unicode(cp);
            // Past the last cell: the row it wrapped to is made first.
            if (scroll && y_ > kRows) {
                // A character in column 80 of row 25 scrolls at once, so a line end right after it
                // scrolls a second time.
                scroll_up(kScrolledIn);
                y_ = kRows;
            }
        }
    }
}

void Screen::scroll_up(uint8_t blank) {
    // From the top down, so that each row is copied before it is overwritten.
    for (int r = 1; r < kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) cells_[r - 1][c - 1] = cells_[r][c - 1];
    }
    for (int c = 1; c <= kCols; ++c) cells_[kRows - 1][c - 1] = Cell{' ', blank};
    if (observer_ != nullptr) {
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kCols; ++c) observer_->cell_written(c, r);
        }
    }
}

std::string Screen::row_text(int row) const {
    std::string out;
    for (int c = 1; c <= kCols; ++c) {
        text::append_utf8(out, cp437_to_unicode(at(c, row).ch));
    }
    return out;
}

}  // namespace con
