// The console on the controlling terminal (/dev/tty): raw keys through
// termios, the screen sent as ECMA-48 output, real time and real pauses.
#pragma once

#include "console.h"

namespace con {

// The process's one terminal console. Opening the terminal waits until the
// screen is first drawn, so start-up messages need no terminal at all.
Console* terminal_console();

}  // namespace con
