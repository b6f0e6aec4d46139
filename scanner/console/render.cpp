#include "render.h"

#include <cstdio>
#include <cstring>

#include "cp437.h"
#include "mono.h"
#include "pc_codes.h"
#include "text.h"

namespace con {

namespace {

// The PC's colour numbers in ANSI order (the PC counts blue as 1, ANSI red).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA palette, so that brown is #AA5500 and not yellow.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The nearest xterm 256-colour entries to the VGA palette: the 6x6x6 cube
// (levels 00 5f 87 af d7 ff) for the colours, the grey ramp for the greys.
constexpr int kXterm[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};

void append_color(std::string& s, int color, bool background, ColorMode mode) {
    char buf[24];
    switch (mode) {
        case ColorMode::ansi16:
            if (background) {
                std::snprintf(buf, sizeof buf, ";%d", 40 + kAnsi[color & 7]);
            } else {
                std::snprintf(buf, sizeof buf, ";%d", (color & 8 ? 90 : 30) + kAnsi[color & 7]);
            }
            break;
        case ColorMode::xterm256:
            std::snprintf(buf, sizeof buf, ";%d;5;%d", background ? 48 : 38, kXterm[color]);
            break;
        case ColorMode::truecolor:
            std::snprintf(buf, sizeof buf, ";%d;2;%d;%d;%d", background ? 48 : 38, kVga[color].r,
                          kVga[color].g, kVga[color].b);
            break;
        case ColorMode::mono:
            return;
    }
    s += buf;
}

bool blank(uint8_t ch) {
    return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

}  // namespace

ColorMode color_mode_from_env(const char* term, const char* colorterm, const char* no_color) {
    if (no_color != nullptr && no_color[0] != '\0') return ColorMode::mono;
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColorMode::truecolor;
    }
    if (term != nullptr && std::strstr(term, "256color") != nullptr) return ColorMode::xterm256;
    return ColorMode::ansi16;
}

std::string sgr(uint8_t attr, ColorMode mode) {
    std::string s = "\x1b[0";
    if (mode == ColorMode::mono) {
        const MonoLook look = mono_look(attr);
        if (look.dim) s += ";2";
        if (look.blink) s += ";5";
        if (look.reverse) s += ";7";
        return s + 'm';
    }
    if (attr_blink(attr)) s += ";5";
    append_color(s, attr_fg(attr), false, mode);
    append_color(s, attr_bg(attr), true, mode);
    s += 'm';
    return s;
}

std::string sgr_change(uint8_t from, uint8_t to, ColorMode mode) {
    // Without colours every attribute is a mode of its own; from a reset
    // is as short as undoing them one by one.
    if (mode == ColorMode::mono) return sgr(to, mode);
    std::string s = "\x1b[";
    if (attr_blink(from) != attr_blink(to)) s += attr_blink(to) ? ";5" : ";25";
    if (attr_fg(from) != attr_fg(to)) append_color(s, attr_fg(to), false, mode);
    if (attr_bg(from) != attr_bg(to)) append_color(s, attr_bg(to), true, mode);
    if (s.size() == 2) return {};
    s.erase(2, 1);  // the first parameter's separator
    return s + 'm';
}

int terminal_row(int row, int term_rows) {
    if (term_rows == kRows - 1) {
        if (row == kRows - 1) return 0;
        if (row == kRows) return kRows - 1;
    }
    return row;
}

std::string restore_sequence(int below, int term_rows, int col, FoundModes found) {
    const char* wrap = found.autowrap ? "\x1b[?7h" : "\x1b[?7l";
    const char* cursor = found.cursor_shown ? "\x1b[?25h" : "\x1b[?25l";
    char buf[64];
    if (below <= 0) {  // nothing drawn yet: the cursor stays
        std::snprintf(buf, sizeof buf, "\x18\x1b[0m%s%s", wrap, cursor);
        return buf;
    }
    const bool past = below > term_rows;
    // CAN first: it ends any sequence that an interrupted write left open.
    std::snprintf(buf, sizeof buf, "\x18\x1b[%d;%dH\x1b[0m%s%s%s", past ? term_rows : below,
                  past ? 1 : col, past ? "\r\n" : "", wrap, cursor);
    return buf;
}

std::vector<std::string> size_notice(int cols, int rows) {
    char need[64];
    char have[32];
    std::snprintf(need, sizeof need, "mindestens %dx%d nötig,", kCols, kRows - 1);
    std::snprintf(have, sizeof have, "jetzt %dx%d", cols, rows);
    const std::string one = std::string("Fenster zu klein: ") + need + " " + have;
    std::vector<std::string> lines;
    auto width = [](const std::string& s) {
        size_t n = 0;
        for (size_t i = 0; i < s.size();) {
            text::decode_utf8(s, i);
            ++n;
        }
        return n;
    };
    if (width(one) <= static_cast<size_t>(cols)) {
        lines.push_back(one);
    } else {
        lines = {"Fenster zu klein:", need, have};
    }
    // A tiny window gets what fits; the renderer never writes past it.
    for (auto& l : lines) {
        std::string cut;
        size_t n = 0;
        for (size_t i = 0; i < l.size() && n < static_cast<size_t>(cols); ++n) {
            const size_t start = i;
            text::decode_utf8(l, i);
            cut.append(l, start, i - start);
        }
        l = cut;
    }
    if (lines.size() > static_cast<size_t>(rows)) lines.resize(rows > 0 ? rows : 0);
    return lines;
}

void Renderer::set_rows(int rows) {
    const int old = rows_;
    rows_ = rows;
    for (int r = 1; r <= kRows; ++r) {
        if (terminal_row(r, old) != terminal_row(r, rows)) {
            valid_ = false;
            break;
        }
    }
}

void Renderer::move(int trow, int col, std::string& out) {
    if (cur_row_ == trow && cur_col_ == col) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", trow, col);
    out += buf;
    cur_row_ = trow;
    cur_col_ = col;
}

void Renderer::glyph(uint8_t ch, std::string& out) const {
    if (!utf8_) {
        out.push_back(cp437_to_ascii(ch));
        return;
    }
    text::append_utf8(out, cp437_to_unicode(ch));
}

void Renderer::run(const Cell& cell, int n, std::string& out, bool& moved) {
    std::string one;
    glyph(cell.ch, one);
    char seq[16];
    // REP repeats the character just written, attributes and all; only a
    // plain ASCII one, since some terminals (tmux) repeat nothing after a
    // character of several UTF-8 bytes.
    if (caps_.rep && n > 1 && one.size() == 1) {
        const int len = std::snprintf(seq, sizeof seq, "\x1b[%db", n - 1);
        if (static_cast<size_t>(len) < one.size() * static_cast<size_t>(n - 1)) {
            out += one;
            out.append(seq, static_cast<size_t>(len));
            return;
        }
    }
    // ECH blanks in the current background but leaves the cursor; it needs
    // bce, and a background told by colour alone (reverse video is not
    // erased with), and pays only against the cursor move after it.
    if (caps_.bce && cell.ch == ' ' && mode_ != ColorMode::mono) {
        const int len = std::snprintf(seq, sizeof seq, "\x1b[%dX", n);
        constexpr int kMoveAfter = 8;  // about what the next cursor move costs
        if (len + kMoveAfter < n) {
            out.append(seq, static_cast<size_t>(len));
            moved = false;
            return;
        }
    }
    for (int i = 0; i < n; ++i) out += one;
}

void Renderer::frame(const Screen& screen, std::string& out) {
    const bool full = !valid_;
    if (full) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        cur_row_ = 1;
        cur_col_ = 1;
        last_attr_ = -1;
        cursor_shown_ = -1;
        valid_ = true;
    }
    const int want_cursor = screen.cursor_visible() ? 1 : 0;
    if (cursor_shown_ != want_cursor && !want_cursor) {
        out += "\x1b[?25l";  // hidden before anything is drawn
        cursor_shown_ = 0;
    }
    for (int r = 1; r <= kRows; ++r) {
        const int trow = terminal_row(r, rows_);
        if (trow == 0) continue;
        for (int c = 1; c <= kCols;) {
            const Cell& cell = screen.at(c, r);
            if (!full && front_[r - 1][c - 1] == cell) {
                ++c;
                continue;
            }
            // The run of equal cells from here that all need sending.
            int n = 1;
            while (c + n <= kCols && screen.at(c + n, r) == cell &&
                   (full || !(front_[r - 1][c + n - 1] == cell))) {
                ++n;
            }
            move(trow, c, out);
            if (last_attr_ != cell.attr) {
                out += last_attr_ < 0
                           ? sgr(cell.attr, mode_)
                           : sgr_change(static_cast<uint8_t>(last_attr_), cell.attr, mode_);
                last_attr_ = cell.attr;
            }
            bool moved = true;
            run(cell, n, out, moved);
            for (int i = 0; i < n; ++i) front_[r - 1][c - 1 + i] = cell;
            c += n;
            // After an erase the cursor is still at the run's start, as
            // move() noted; with auto-wrap off it stays in the last column.
            if (moved && c <= kCols) {
                cur_col_ = c;
            } else if (moved) {
                cur_row_ = 0;
            }
        }
    }
    if (want_cursor) {
        // The visible cursor stands where the next output would go.
        const int trow = terminal_row(screen.y(), rows_);
        if (trow != 0 && screen.y() <= kRows) move(trow, screen.x(), out);
        if (cursor_shown_ != 1) {
            out += "\x1b[?25h";
            cursor_shown_ = 1;
        }
    }
}

int Renderer::row_below_text() const {
    int below = 1;
    for (int r = 1; r <= kRows; ++r) {
        const int trow = terminal_row(r, rows_);
        if (trow == 0) continue;
        for (int c = 1; c <= kCols; ++c) {
            if (!blank(front_[r - 1][c - 1].ch)) {
                if (trow + 1 > below) below = trow + 1;
                break;
            }
        }
    }
    return below;
}

}  // namespace con
