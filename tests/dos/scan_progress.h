// The scan's progress as one screenshot shows it, for the scan test and the
// figures: the dots, "ok", the red cells of both bars, the wait notice and
// the verdict.
#pragma once

#include "vga_cells.h"

namespace dos {

struct ScanState {
    int dots = 0;          // of the 15 of the system analysis line
    bool ok = false;       // "ok" behind it
    int bar1 = 0;          // red cells of the first bar, from its left end
    int bar2 = 0;          // and of the second
    bool in_order = true;  // every bar red from its left end, dots from the left
    enum Notice {
        None,
        Shown,
        Hidden
    } notice = None;       // "Bitte Warten" in yellow, or a blank there
    bool verdict = false;  // the verdict's line drawn
};

ScanState scan_state(const Font& f, const Shot& s);

}  // namespace dos
