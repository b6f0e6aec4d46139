// Opening and reading the count file on Windows (countfile_open_win.h), and
// the platform's reading of it (platform.h).
#include "countfile_open_win.h"

#include "countfile.h"
#include "platform.h"
#include "wtext.h"

namespace win {

HANDLE open_count_file() {
    const HANDLE h = CreateFileW(to_utf16(countfile::kName).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    BY_HANDLE_FILE_INFORMATION info{};
    // Checked on the open handle rather than by name, so the answer holds for the very file that
    // is read later.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

int16_t read_first_value(HANDLE file) {
    return countfile::read_first_value_with([file](char* buf, size_t n) {
        DWORD got = 0;
        // The callback hands back the byte count, which is 0 at the end of the file, or -1 when
        // ReadFile fails.
        if (!ReadFile(file, buf, static_cast<DWORD>(n), &got, nullptr)) return -1L;
        return static_cast<long>(got);
    });
}

}  // namespace win

namespace platform {

// Empty only when the file cannot be opened; once it is open, a failed read still yields a value.
// The handle is the caller's to close.
CountRead read_count_file() {
    const HANDLE h = win::open_count_file();
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    const int16_t first = win::read_first_value(h);
    CloseHandle(h);
    return first;
}

}  // namespace platform
