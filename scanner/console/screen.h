// The 80x25 colour text screen as the PC held it in memory: each cell a code
// page 437 byte and an attribute byte (bits 0-3 foreground, 4-6 background,
// 7 blink), plus the output position and the current attribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc_codes.h"

namespace con {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;

inline constexpr uint8_t kBlink = 0x80;

inline constexpr uint8_t make_attr(int fg, int bg) {
    return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | ((fg & 0x80) ? kBlink : 0));
}
inline constexpr int attr_fg(uint8_t a) {
    return a & 0x0F;
}
inline constexpr int attr_bg(uint8_t a) {
    return (a >> 4) & 0x07;
}
inline constexpr bool attr_blink(uint8_t a) {
    return (a & kBlink) != 0;
}

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = make_attr(LIGHTGRAY, BLACK);
    bool operator==(const Cell&) const = default;
};

// Told of every cell written, changed or not: the scripted console records
// each write with its moment.
class WriteObserver {
  public:
    virtual void cell_written(int col, int row) = 0;

  protected:
    ~WriteObserver() = default;
};

class Screen {
  public:
    // Positions are 1-based, (column, row).
    const Cell& at(int col, int row) const { return cells_[row - 1][col - 1]; }

    int x() const { return x_; }
    int y() const { return y_; }
    uint8_t attr() const { return attr_; }
    bool cursor_visible() const { return cursor_visible_; }

    void clear();  // blanks in the current attribute, position (1,1)
    void gotoxy(int col, int row);
    void textcolor(int color);       // foreground and blink; background kept
    void textbackground(int color);  // background; foreground and blink kept
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

    // Writes one code page 437 byte at the output position and advances it.
    // At the end of a row the position moves to the start of the next one;
    // nothing is ever written below row 25.
    void put(uint8_t ch);

    // Console output: UTF-8 text, each character stored as its code page 437
    // byte ('?' where there is none). Control characters are not interpreted.
    void put_text(std::string_view utf8);

    // What standard output does at the last row: the PC's console program
    // drops what would go below it (the screen is never scrolled under the
    // program), a page's prompt scrolls the screen up by a row.
    enum class AtBottom { drop, scroll };

    // Standard output that lands on the screen: as put_text, but a line end
    // moves to column 1 of the next row and a carriage return to column 1.
    // With AtBottom::scroll a line end on the last row, or text past its end,
    // scrolls (blank rows in light grey on black) instead.
    void put_stdout_text(std::string_view utf8, AtBottom at_bottom = AtBottom::drop);

    // Moves every row up by one and blanks the last one in `blank`. The
    // output position and the current attribute stay.
    void scroll_up(uint8_t blank);

    // Row `row` as UTF-8 (for tests and diagnostics).
    std::string row_text(int row) const;

    // `observer` (or nobody, with nullptr) is told of every cell written.
    void observe_writes(WriteObserver* observer) { observer_ = observer; }

  private:
    void put_unicode(char32_t cp);
    void newline();

    WriteObserver* observer_ = nullptr;
    Cell cells_[kRows][kCols];
    int x_ = 1;
    int y_ = 1;
    uint8_t attr_ = make_attr(LIGHTGRAY, BLACK);
    bool cursor_visible_ = true;
};

}  // namespace con
