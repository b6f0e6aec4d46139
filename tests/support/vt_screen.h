// A small terminal emulator for tests and figures: it follows the part of
// ECMA-48 that a full-screen program uses (cursor position, erase, repeat,
// colours, cursor and wrap modes) and keeps the characters as UTF-8 cells.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace testutil {

// Bytes given to feed() run through the state machine in step(), which hands characters to put()
// and finished control sequences to csi(). The state lasts between calls, so a sequence or a UTF-8
// character may be split over several feeds. Each character takes one cell, a wide one too.
class VtScreen {
  public:
    VtScreen(int cols, int rows) : cols_(cols), rows_(rows) { clear(); }

    void feed(std::string_view bytes) {
        for (char ch : bytes) step(static_cast<unsigned char>(ch));
    }

    // The character at (col,row), 1-based, as UTF-8.
    const std::string& at(int col, int row) const { return cells_[(row - 1) * cols_ + col - 1]; }
    std::string row(int r) const {
        std::string s;
        for (int c = 1; c <= cols_; ++c) s += at(c, r);
        return s;
    }
    bool contains(const std::string& text) const {
        for (int r = 1; r <= rows_; ++r) {
            if (row(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
    int cursor_col() const { return x_ + 1; }
    int cursor_row() const { return y_ + 1; }
    bool cursor_visible() const { return cursor_visible_; }
    bool autowrap() const { return autowrap_; }
    int blink() const { return blink_; }

  private:
    void clear() { cells_.assign(static_cast<size_t>(cols_ * rows_), std::string(1, ' ')); }
    void blank(int i) { cells_[static_cast<size_t>(i)].assign(1, ' '); }

    void put(const std::string& ch) {
        // The wrap is put off until the next character: on 80 columns the 80th leaves x_ at 80 and
        // the row as it is. The next one then goes to column 1 of the following row, or, with
        // auto-wrap off, overwrites the last column.
        if (x_ >= cols_) {
            if (!autowrap_) {
                x_ = cols_ - 1;
            } else {
                x_ = 0;
                linefeed();
            }
        }
        cells_[static_cast<size_t>(y_ * cols_ + x_)] = ch;
        ++x_;
        last_ = ch;
    }

    void linefeed() {
        if (y_ + 1 < rows_) {
            ++y_;
            return;
        }
        // On the last row the screen scrolls: the top row is dropped and a blank one added at the
        // bottom, so cells_ keeps its size and y_ stays. The column is left alone here; '\r' or a
        // wrap resets it.
        cells_.erase(cells_.begin(), cells_.begin() + cols_);
        cells_.resize(static_cast<size_t>(cols_ * rows_), " ");
    }

    // A parameter that is missing, left empty (-1) or 0 takes the default, so CSI H and CSI 0;0H
    // both go to row 1, column 1.
    int param(size_t i, int dflt) const {
        return i < params_.size() && params_[i] > 0 ? params_[i] : dflt;
    }

    void csi(unsigned char final) {
        switch (final) {
            case 'H':
            case 'f':
                y_ = std::min(param(0, 1), rows_) - 1;
                x_ = std::min(param(1, 1), cols_) - 1;
                break;
            case 'A':
                y_ = std::max(0, y_ - param(0, 1));
                break;
            case 'B':
                y_ = std::min(rows_ - 1, y_ + param(0, 1));
                break;
            case 'C':
                x_ = std::min(cols_ - 1, x_ + param(0, 1));
                break;
            case 'D':
                x_ = std::max(0, x_ - param(0, 1));
                break;
            case 'G':
                x_ = std::min(param(0, 1), cols_) - 1;
                break;
            case 'd':
                y_ = std::min(param(0, 1), rows_) - 1;
                break;
            case 'J':
                if (param(0, 0) == 2 || param(0, 0) == 3) {
                    // Only the cells are reset; the cursor keeps its place.
                    clear();
                } else if (param(0, 0) == 0) {
                    for (int i = y_ * cols_ + x_; i < cols_ * rows_; ++i) blank(i);
                }
                break;
            case 'K':
                for (int c = (param(0, 0) == 0 ? x_ : 0); c < cols_; ++c) blank(y_ * cols_ + c);
                break;
            case 'b':  // REP: the last character again, n times
                if (!last_.empty()) {
                    const std::string ch = last_;
                    // Going through put() makes the repeats advance, wrap and scroll like typed
                    // text: "-" followed by CSI 4 b leaves five dashes.
                    for (int i = 0; i < param(0, 1); ++i) put(ch);
                }
                break;
            case 'X':
                // Erases from the cursor on without moving it, and stops at the row's end.
                for (int c = x_; c < std::min(cols_, x_ + param(0, 1)); ++c) blank(y_ * cols_ + c);
                break;
            case 'h':
            case 'l':
                // Without the '?' the same numbers mean other modes, so they are ignored. One
                // sequence may switch several, as in CSI ?25;7l.
                if (private_) {
                    for (int p : params_) {
                        if (p == 25) cursor_visible_ = final == 'h';
                        if (p == 7) autowrap_ = final == 'h';
                    }
                }
                break;
            case 'm':
                // CSI m without parameters is a full reset, the same as CSI 0 m.
                if (params_.empty()) blink_ = 0;
                for (size_t i = 0; i < params_.size(); ++i) {
                    const int p = params_[i];
                    if (p == 0) blink_ = 0;
                    if (p == 5) blink_ = 1;
                    if (p == 25) blink_ = 0;
                    // Steps over the arguments of an extended colour, which would otherwise be
                    // taken for attributes: in 38;5;25 the 5 would turn blink on and the 25 turn
                    // it off. With the loop's own ++i, the form 38;2;r;g;b skips five entries and
                    // 38;5;n three.
                    if (p == 38 || p == 48)
                        i += (i + 1 < params_.size() && params_[i + 1] == 2) ? 4 : 2;
                }
                break;
            default:
                break;
        }
    }

    void step(unsigned char b) {
        if (b == 0x18 || b == 0x1A) {  // CAN and SUB end any sequence
            state_ = State::Ground;
            utf8_left_ = 0;
            return;
        }
        switch (state_) {
            case State::Ground:
                // Inside a multi-byte character the next bytes are collected unchecked, before any
                // control is looked for, so the input must be valid UTF-8.
                if (utf8_left_ > 0) {
                    pending_.push_back(static_cast<char>(b));
                    if (--utf8_left_ == 0) put(pending_);
                    return;
                }
                if (b == 0x1B) {
                    state_ = State::Esc;
                } else if (b == '\r') {
                    x_ = 0;
                } else if (b == '\n') {
                    linefeed();
                } else if (b == '\b') {
                    if (x_ > 0) --x_;
                } else if (b >= 0xC0) {
                    pending_.assign(1, static_cast<char>(b));
                    // The lead byte tells how many bytes follow: 0xC3 of "ü" (C3 BC) gives 1, and
                    // put() runs once BC has come.
                    utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                } else if (b >= 0x20 && b < 0x7F) {
                    put(std::string(1, static_cast<char>(b)));
                }
                return;
            case State::Esc:
                if (b == '[') {
                    state_ = State::Csi;
                    params_.clear();
                    cur_ = -1;
                    private_ = false;
                } else if (b == ']') {
                    state_ = State::Osc;
                } else if (b == '(' || b == ')') {
                    state_ = State::Charset;
                } else {
                    state_ = State::Ground;  // ESC 7, ESC 8, ESC = ...: no effect here
                }
                return;
            case State::Charset:
                // Swallows the one byte naming the character set, so that the B of ESC ( B is not
                // printed.
                state_ = State::Ground;
                return;
            case State::Osc:
                if (b == 0x07) state_ = State::Ground;
                // A string may also end with ESC \. The ESC leads to State::Esc, where the
                // backslash falls to the last branch and returns to Ground.
                if (b == 0x1B) state_ = State::Esc;
                return;
            case State::Csi:
                if (b == '?') {
                    private_ = true;
                } else if (b >= '0' && b <= '9') {
                    // -1 stands for "no digit yet", which keeps an empty parameter apart from a
                    // typed 0. For "25" cur_ goes from -1 to 2 to 25.
                    cur_ = (cur_ < 0 ? 0 : cur_ * 10) + (b - '0');
                } else if (b == ';' || b == ':') {
                    params_.push_back(cur_);
                    cur_ = -1;
                } else if (b >= 0x40 && b <= 0x7E) {
                    // Adds the last number, which no separator closed. A bare CSI m leaves the
                    // list empty, while CSI 5;H gives {5, -1}.
                    if (cur_ >= 0 || !params_.empty()) params_.push_back(cur_);
                    csi(b);
                    state_ = State::Ground;
                }
                return;
        }
    }

    enum class State { Ground, Esc, Csi, Osc, Charset };
    std::string last_;  // the last character put, for REP
    int cols_;
    int rows_;
    // Row by row, cols_ * rows_ entries, each holding the UTF-8 bytes of one character.
    std::vector<std::string> cells_;
    // Column and row count from 0 here, from 1 outside. x_ may equal cols_ while a wrap is
    // pending.
    int x_ = 0;
    int y_ = 0;
    bool cursor_visible_ = true;
    bool autowrap_ = true;
    int blink_ = 0;
    State state_ = State::Ground;
    std::vector<int> params_;
    int cur_ = -1;
    bool private_ = false;
    std::string pending_;
    int utf8_left_ = 0;
};

}  // namespace testutil
