// The screen without colours (NO_COLOR set and not empty), alike on every
// console that has such a mode: what colour alone told is kept with other
// attributes. Reverse video for the red and brown backgrounds (the filled
// progress cells, the panel's headings) and for white on cyan (the selected
// button's letter), dim for dark grey text (the other buttons' letters),
// and blinking text still blinks where the console can blink.
#pragma once

#include <cstdint>

#include "screen.h"

namespace con {

struct MonoLook {
    bool reverse = false;
    bool dim = false;
    bool blink = false;
};

inline constexpr MonoLook mono_look(uint8_t attr) {
    const int fg = attr_fg(attr);
    const int bg = attr_bg(attr);
    return {bg == RED || bg == BROWN || (bg == CYAN && fg == WHITE), fg == DARKGRAY,
            attr_blink(attr)};
}

}  // namespace con
