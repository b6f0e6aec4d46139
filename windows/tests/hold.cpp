// HOLD.EXE FILE: another program that holds FILE open for reading and
// writing, sharing only reading with others (as an editor or a backup
// program may), until a line comes on its standard input or it ends.
// Prints "held" once the file is open, or "cannot open" and exits 1.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::puts("cannot open");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char line[16];
    std::fgets(line, sizeof line, stdin);
    CloseHandle(h);
    return 0;
}
