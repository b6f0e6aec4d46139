// The real scanner's scan as a test on a pseudo-terminal follows it.
#pragma once

#include <string>

#include "now.h"
#include "pty_session.h"
#include "vt_screen.h"

namespace testutil {

// Waits until dot `n` of the system analysis line is on the screen; the
// two disk walks run between the eighth and the ninth.
inline bool wait_dot(PtySession& s, int n, double seconds) {
    const double end = now_s() + seconds;
    for (;;) {
        VtScreen vt(80, 25);
        vt.feed(s.output());
        if (vt.row(3).find("Systemanalyse [") != std::string::npos && vt.at(17 + n, 3) == ".")
            return true;
        if (now_s() >= end) return false;
        s.pump(0.05);
    }
}

}  // namespace testutil
