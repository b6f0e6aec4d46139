// HOLD.EXE FILE [SHARE [PROGRAM [ARGS...]]]: another program that holds FILE
// open for reading and writing (as an editor or a backup program may),
// sharing with others what SHARE says: "r" reading (the default), "rw"
// reading and writing, "rwd" everything, "-" nothing.
// Without PROGRAM it holds the file until a line comes on its standard
// input or it ends, and prints "held" once the file is open. With PROGRAM
// it runs that in the same console while it holds the file, and ends with
// its exit code. "cannot open" and exit code 1 where the file cannot be
// opened.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    DWORD share = FILE_SHARE_READ;
    if (argc >= 3) {
        share = 0;
        for (const wchar_t* c = argv[2]; *c != L'\0'; ++c) {
            if (*c == L'r') share |= FILE_SHARE_READ;
            if (*c == L'w') share |= FILE_SHARE_WRITE;
            if (*c == L'd') share |= FILE_SHARE_DELETE;
        }
    }
    const HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::puts("cannot open");
        return 1;
    }
    if (argc < 4) {
        std::puts("held");
        std::fflush(stdout);
        char line[16];
        std::fgets(line, sizeof line, stdin);
        CloseHandle(h);
        return 0;
    }
    std::wstring cmd;
    for (int i = 3; i < argc; ++i) cmd += (i > 3 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::puts("cannot start");
        CloseHandle(h);
        return 1;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(h);
    return static_cast<int>(code);
}
