// MODES.EXE PROGRAM [ARGS...]: runs PROGRAM in this same console, then says
// whether it gave the console back as it found it: the input and output
// modes and the cursor's size and visibility. Prints "modes kept" or
// "modes changed: ..." after the program has ended, and exits with the
// program's exit code. A Ctrl-C or Ctrl-Break meant for the program does not
// end this one.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct State {
    DWORD in = 0;
    DWORD out = 0;
    CONSOLE_CURSOR_INFO cursor{};
};

State now(HANDLE in, HANDLE out) {
    State s;
    GetConsoleMode(in, &s.in);
    GetConsoleMode(out, &s.out);
    GetConsoleCursorInfo(out, &s.cursor);
    return s;
}

BOOL WINAPI survive(DWORD type) {
    return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    SetConsoleCtrlHandler(survive, TRUE);
    const State before = now(in, out);

    std::wstring cmd;
    for (int i = 1; i < argc; ++i) cmd += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::printf("cannot start: %lu\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);

    const State after = now(in, out);
    char line[160];
    if (after.in == before.in && after.out == before.out &&
        after.cursor.bVisible == before.cursor.bVisible &&
        after.cursor.dwSize == before.cursor.dwSize) {
        std::snprintf(line, sizeof line, "modes kept\n");
    } else {
        std::snprintf(line, sizeof line,
                      "modes changed: in %lx -> %lx, out %lx -> %lx, cursor %d/%lu -> %d/%lu\n",
                      before.in, after.in, before.out, after.out, before.cursor.bVisible,
                      before.cursor.dwSize, after.cursor.bVisible, after.cursor.dwSize);
    }
    // Straight to the console, where the program left the cursor.
    DWORD n = 0;
    WriteConsoleA(out, line, static_cast<DWORD>(std::strlen(line)), &n, nullptr);
    return static_cast<int>(code);
}
