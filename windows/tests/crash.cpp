// CRASH.EXE segv|abort: takes the console as the scanner does, draws a line,
// then crashes (a write through a null pointer, or abort()), so that a test
// can see the console given back on that way out too.
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "win_console.h"

int main(int argc, char** argv) {
    con::install(win::windows_console("CRASH"));
    con::_setcursortype(0);
    con::textbackground(con::BLUE);
    con::clrscr();
    con::cprintf("about to crash");
    con::delay(0);  // a pause sends the frame
    if (argc > 1 && std::strcmp(argv[1], "abort") == 0) std::abort();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
