#include "give_back_win.h"

#include <csignal>

#include "win_console.h"

namespace win {

Found g_found;
CRITICAL_SECTION g_out_lock;

namespace {

// The cursor where a farewell or an interruption leaves it: `col`, `row`
// counted from 1 on the screen. A row below the buffer's last one is made
// by writing a line end there, which scrolls the buffer.
void place_cursor(int col, int row) {
    int y = g_found.origin.Y + row - 1;
    const int last = g_found.buffer_rows - 1;
    const bool past = y > last;
    if (past) y = last;
    COORD at{static_cast<SHORT>(g_found.origin.X + (past ? 0 : col - 1)), static_cast<SHORT>(y)};
    SetConsoleCursorPosition(g_found.out, at);
    if (past) {
        DWORD n = 0;
        WriteConsoleW(g_found.out, L"\n", 1, &n, nullptr);
    }
}

// From another thread than the one that draws: waits up to a second for a
// frame being sent, so that the give-back is not written into its middle.
void give_back_from_outside() {
    bool locked = false;
    for (int i = 0; i < 100 && !(locked = TryEnterCriticalSection(&g_out_lock)); ++i) Sleep(10);
    // Below the screen (or the size notice), at the start of a line, where
    // the prompt belongs.
    const LONG notice = g_found.notice_rows;
    give_back(1, notice > 0 ? notice + 1 : g_found.screen_rows + 1);
    if (locked) LeaveCriticalSection(&g_out_lock);
}

BOOL WINAPI on_control(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            give_back_from_outside();
            // Ended at once, as Windows ends a console program without a
            // handler: no destructor or exit routine runs on this thread.
            TerminateProcess(GetCurrentProcess(), kExitInterrupted);
            return TRUE;
        default:
            return FALSE;
    }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* /*info*/) {
    give_back_from_outside();
    return EXCEPTION_CONTINUE_SEARCH;  // Windows reports it and ends the process as always
}

void on_abort(int sig) {
    give_back_from_outside();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void keep_found(HANDLE in, HANDLE out, DWORD in_mode, DWORD out_mode,
                const CONSOLE_SCREEN_BUFFER_INFO& info) {
    g_found.in = in;
    g_found.out = out;
    g_found.in_mode = in_mode;
    g_found.out_mode = out_mode;
    GetConsoleCursorInfo(out, &g_found.cursor);
    g_found.origin = {info.srWindow.Left, info.srWindow.Top};
    g_found.buffer_rows = info.dwSize.Y;
}

void guard_exits() {
    SetConsoleCtrlHandler(on_control, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    std::signal(SIGABRT, on_abort);
    InterlockedExchange(&g_found.taken, 1);
}

void give_back(int col, int row) {
    if (InterlockedExchange(&g_found.given_back, 1) != 0) return;
    if (g_found.taken == 0) return;
    SetConsoleMode(g_found.in, g_found.in_mode);
    SetConsoleMode(g_found.out, g_found.out_mode);
    // The cursor shown first: a console (wine's among them) may not move
    // or scroll a hidden one where the user can see it.
    SetConsoleCursorInfo(g_found.out, &g_found.cursor);
    place_cursor(col, row);
}

}  // namespace win
