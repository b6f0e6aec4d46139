// What a terminal can do beyond plain ECMA-48 output that the renderer
// uses to send fewer bytes. The terminal platform reads it from the
// terminfo entry (terminfo.h); a platform that knows nothing of its
// terminal leaves it empty.
#pragma once

namespace con {

struct TermCaps {
    // back_color_erase: erased cells take the current background colour.
    bool bce = false;
    // repeat_char: CSI n b repeats the last character n times.
    bool rep = false;
};

}  // namespace con
