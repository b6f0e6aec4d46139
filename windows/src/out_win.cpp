// Standard output on Windows (out.h): on a console the text goes through
// WriteConsoleW as UTF-16, so that ü and ß show whatever the console's code
// page; redirected into a file or a pipe it is UTF-8 with CRLF line ends,
// the one encoding LIESMICH.TXT names.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "out.h"
#include "wtext.h"

namespace out {

namespace {

std::string g_name = "leerbau";
bool g_failed_before = false;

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

}  // namespace

int write_all(int fd, std::string_view bytes) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    return write_handle(h, bytes) == 0 ? 0 : EIO;
}

void set_program_name(std::string_view name) {
    g_name = name;
}

bool write(std::string_view utf8) {
    std::fflush(stdout);
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    DWORD err = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        err = ERROR_INVALID_HANDLE;
    } else if (GetConsoleMode(h, &mode)) {
        err = write_console(h, utf8);
    } else {
        err = write_handle(h, win::crlf_lines(utf8));
    }
    if (err == 0) return true;
    if (!g_failed_before) {
        g_failed_before = true;
        std::fprintf(stderr, "%s: Fehler beim Schreiben (Windows-Fehler %lu)\r\n", g_name.c_str(),
                     static_cast<unsigned long>(err));
    }
    return false;
}

}  // namespace out
