// The console on the controlling terminal (/dev/tty): raw keys through
// termios, the screen sent as ECMA-48 output, real time and real pauses.
#pragma once

#include <string_view>

#include "console.h"

namespace con {

// The process's one terminal console. Opening the terminal waits until the
// screen is first drawn, so start-up messages need no terminal at all.
// `program_name` begins the message when there is no terminal.
Console* terminal_console(std::string_view program_name);

}  // namespace con
