// Standard output and standard error on Windows (platform.h): on a console
// the text goes through WriteConsoleW as UTF-16, so that ü and ß show
// whatever the console's code page; redirected into a file or a pipe it is
// UTF-8 with CRLF line ends, the one encoding LIESMICH.TXT names.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform.h"
#include "wtext.h"

namespace platform {

namespace {

// 0, or the Windows error of the failure.
DWORD write_console(HANDLE h, std::string_view utf8) {
    const std::wstring w = win::to_utf16(utf8);
    for (size_t done = 0; done < w.size();) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(w.size() - done, 4096));
        if (!WriteConsoleW(h, w.data() + done, chunk, &n, nullptr)) return GetLastError();
        if (n == 0) return ERROR_WRITE_FAULT;
        done += n;
    }
    return 0;
}

DWORD write_handle(HANDLE h, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 16));
        if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr)) return GetLastError();
        if (n == 0) return ERROR_WRITE_FAULT;
        done += n;
    }
    return 0;
}

// Text to a standard handle: UTF-16 to a console, UTF-8 with CRLF to
// anything else. 0, or the Windows error of the failure.
DWORD write_std(DWORD which, std::string_view utf8) {
    const HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    if (GetConsoleMode(h, &mode)) return write_console(h, utf8);
    return write_handle(h, win::crlf_lines(utf8));
}

}  // namespace

const char* write_stdout(std::string_view utf8) {
    std::fflush(stdout);
    const DWORD err = write_std(STD_OUTPUT_HANDLE, utf8);
    if (err == 0) return nullptr;
    static char why[32];
    std::snprintf(why, sizeof why, "Windows-Fehler %lu", static_cast<unsigned long>(err));
    return why;
}

void write_stderr(std::string_view utf8) {
    std::fflush(stderr);
    write_std(STD_ERROR_HANDLE, utf8);
}

}  // namespace platform
