// The two ways the screens write text: a text at a position, and a run of
// one character from the output position on. Both in the attribute in force.
#pragma once

#include "console.h"

namespace scanner {

// UTF-8 text at (col,row).
inline void text_at(int col, int row, const char* text) {
    con::gotoxy(col, row);
    con::cprintf("%s", text);
}

// `n` copies of the one-character UTF-8 text `ch`.
inline void repeat(const char* ch, int n) {
    for (int i = 0; i < n; ++i) con::cprintf("%s", ch);
}

}  // namespace scanner
