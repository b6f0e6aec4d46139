// A terminal that cannot draw: TERM unset, empty or "dumb" names one that
// has no cursor addressing and no colours, so the screen would come out as
// a jumble of escape sequences.
#pragma once

#include <string>

namespace con {

// Whether a terminal of this TERM can show the screen.
bool term_can_draw(const char* term);

// Ends the program with one line on standard error and exit code 1 when
// the terminal named by TERM cannot show the screen, the line starting with
// `program`, the name the program was started under. Called before any
// mode is changed or any byte is sent, so that it is left exactly as it was.
void require_drawing_term(const std::string& program);

}  // namespace con
