// The screen as ECMA-48 output. The renderer keeps what the terminal shows
// (the front buffer) and, given the screen model (the back buffer), writes
// only the cells that differ: a cursor move only where the next cell is not
// adjacent (CR LF to the next row's start, a move forward on the same row),
// an attribute only where it differs from the last one sent. A blank shows
// no foreground: it goes out in whatever foreground costs the fewest bytes,
// and a blank that differs from the one shown in its foreground alone is no
// change. A frame that changes nothing produces no bytes at all. Where
// `caps` allow them, a run of equal cells goes out as one character and a
// repeat (REP), and a run of blanks as an erase of N characters in the
// current background (ECH, with bce); without them only cursor placement,
// SGR and characters.
//
// It is a pure part: it appends bytes to a string and never touches a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen.h"
#include "term_caps.h"

namespace con {

// mono: no colours at all (NO_COLOR), the attributes as mono.h keeps what
// only colour told.
enum class ColorMode { ansi16, xterm256, truecolor, mono };

// What the environment asks for: no colours when NO_COLOR is set and not
// empty; else what the terminal offers: truecolor when COLORTERM is
// "truecolor" or "24bit", 256 colours when TERM contains "256color", else
// the 16 ANSI colours. Any argument may be null.
ColorMode color_mode_from_env(const char* term, const char* colorterm, const char* no_color);

// The SGR sequence that sets attribute `attr` (always from a reset, so that
// blinking is switched off where it is not wanted).
std::string sgr(uint8_t attr, ColorMode mode);

// The SGR sequence that turns attribute `from` into `to`, read alike by
// every terminal: where an attribute goes off (blinking, or with 16 colours
// a bright foreground, which some terminals show as bold), from a reset and
// then what stays, as sgr() does; else only the blink flag and the colours
// that differ (always from a reset without colours). Empty when nothing
// differs.
std::string sgr_change(uint8_t from, uint8_t to, ColorMode mode);

// The terminal row that shows screen row `row` in a terminal of `term_rows`
// rows, or 0 if it is not shown. With 24 rows, row 24 (which only holds
// the frame's side walls) gives way to row 25.
int terminal_row(int row, int term_rows);

// The modes that the terminal is given back with: as it reported them at
// start-up (term_query.h), else auto-wrap on and the cursor shown, as most
// terminals start.
struct FoundModes {
    bool autowrap = true;
    bool cursor_shown = true;
};

// What gives the terminal back: the cursor on column `col` of terminal row
// `below` (the row under the last text, or where the output stopped),
// attributes reset, auto-wrap and the cursor as `found`. If `below` lies
// past the last row, the cursor goes to the last row and a line end after
// the reset starts a clean line. With `below` 0 (nothing drawn yet) the
// cursor stays where it is.
std::string restore_sequence(int below, int term_rows, int col = 1, FoundModes found = {});

// The notice shown instead of the screen while the terminal is too small,
// one string per terminal row, each at most `cols` columns wide (UTF-8).
std::vector<std::string> size_notice(int cols, int rows);

class Renderer {
  public:
    Renderer(ColorMode mode, bool utf8, TermCaps caps = {})
        : mode_(mode), utf8_(utf8), caps_(caps) {}

    // The terminal has `rows` rows; a change of the row mapping repaints.
    void set_rows(int rows);

    // Nothing is known about the terminal's contents: the next frame clears
    // it and paints every cell.
    void invalidate() { valid_ = false; }

    // Appends the bytes that make the terminal show `screen`.
    void frame(const Screen& screen, std::string& out);

    // The terminal row under the last shown row that holds a non-blank
    // character (1 if there is none); may lie below the terminal's last row.
    int row_below_text() const;

  private:
    void move(int trow, int col, std::string& out);
    // Whether a terminal cell showing `a` looks like `b`.
    bool looks_same(const Cell& a, const Cell& b) const;
    // The attribute to send a blank of attribute `want` with, the cell
    // after it being `next` (null at the row's end): its background, and
    // the foreground (which a blank does not show) that costs no SGR.
    uint8_t blank_attr(uint8_t want, const Cell* next) const;
    void glyph(uint8_t ch, std::string& out) const;
    // Sends `n` copies of `cell` from the cursor on, in the fewest bytes the
    // terminal allows; the cursor ends after them unless `moved` is false.
    void run(const Cell& cell, int n, std::string& out, bool& moved);

    ColorMode mode_;
    bool utf8_;
    TermCaps caps_;
    int rows_ = kRows;
    bool valid_ = false;
    Cell front_[kRows][kCols];
    int cur_row_ = 0;  // terminal cursor, 0 when unknown
    int cur_col_ = 0;
    int last_attr_ = -1;  // -1 when unknown
    int cursor_shown_ = -1;
};

}  // namespace con
