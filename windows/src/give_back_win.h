// Giving the Windows console back as it was found (its input and output
// modes, the cursor's size and visibility) on every way out: the normal end
// (the cursor then stands where the program's output left it, so the prompt
// comes below the farewell), Ctrl-C and Ctrl-Break, the window closed, a
// log-off or shut-down (a console control handler), and a crash (an
// unhandled-exception filter and SIGABRT).
//
// What was found is kept process-wide, where the control handler's thread
// and the crash filter reach it. Output is sent under `g_out_lock`; a
// handler that must give the console back waits for a write in progress,
// but not for ever.
#pragma once

#include <windows.h>

#include "console.h"

namespace win {

struct Found {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    COORD origin{};  // the screen's top left cell in the console's buffer
    SHORT buffer_rows = 0;
    volatile LONG notice_rows = 0;           // rows of the size notice while it is shown, else 0
    volatile LONG screen_rows = con::kRows;  // the console rows the screen takes (24 or 25)
    volatile LONG taken = 0;
    volatile LONG given_back = 0;
};
extern Found g_found;
extern CRITICAL_SECTION g_out_lock;

// Keeps what the console is like before it is taken: the input `in` and
// output `out` with their modes, the cursor, and where the window stands in
// the buffer (`info`).
void keep_found(HANDLE in, HANDLE out, DWORD in_mode, DWORD out_mode,
                const CONSOLE_SCREEN_BUFFER_INFO& info);

// Installs the control handler, the crash filter and the SIGABRT handler
// and counts the console as taken: from now on each of them gives it back.
void guard_exits();

// Puts back what was found; the first call does it, later ones nothing.
// `col`, `row`: where the cursor is to stand, counted from 1 on the screen.
// Called under `g_out_lock`, or, from another thread, once a second's
// wait for it has passed.
void give_back(int col, int row);

}  // namespace win
