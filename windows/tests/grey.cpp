// GREY.EXE one|entry: the smallest case of the way wine's console host
// draws light grey text on a Unix terminal (console_order.h). On row 3 it
// writes 4 white, 4 light grey and 4 white cells on blue, "ABCDEFGHIJKL":
// "one" in one call, which wine draws with E to L on the terminal's
// default background; "entry" as the scanner sends it, A to D, then E
// alone as light grey on black, then E to L, which wine draws right. The
// cursor is left on row 5.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CHAR_INFO cells[12];
    for (int i = 0; i < 12; ++i) {
        cells[i].Char.UnicodeChar = static_cast<WCHAR>(L'A' + i);
        cells[i].Attributes = i >= 4 && i < 8 ? 0x17 : 0x1F;
    }
    const auto write = [&](const CHAR_INFO* from, SHORT first, SHORT last) {
        SMALL_RECT r{first, 2, last, 2};
        WriteConsoleOutputW(out, from, {12, 1}, {first, 0}, &r);
    };
    if (std::wcscmp(argv[1], L"one") == 0) {
        write(cells, 0, 11);
    } else {
        write(cells, 0, 3);
        CHAR_INFO entry[12];
        entry[4] = cells[4];
        entry[4].Attributes = 0x07;
        write(entry, 4, 4);
        write(cells, 4, 11);
    }
    SetConsoleCursorPosition(out, {0, 4});
    return 0;
}
