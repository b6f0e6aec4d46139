// The writing side of the count file on Windows (countfile_write_win.h):
// the same promise as the POSIX replacement's, with the calls of Windows
// itself (the file's form is countfile.h's, as on every platform).
#include "countfile_write_win.h"

#include <windows.h>
// (after windows.h, whose types it uses)
#include <aclapi.h>

#include <cstdlib>

#include "countfile.h"
#include "wtext.h"

namespace countfile {

namespace {

// Eight random letters and digits after the prefix. The randomness only
// makes a clash with a leftover unlikely; CREATE_NEW makes one harmless.
std::wstring new_file_name() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = std::string(".") + kName + ".neu-";
    for (int i = 0; i < 8; ++i) {
        unsigned int r = 0;
        if (rand_s(&r) != 0)
            r = static_cast<unsigned>(GetTickCount64() >> i) ^ GetCurrentProcessId();
        name += kChars[r % (sizeof kChars - 1)];
    }
    return win::to_utf16(name);
}

DWORD write_all(HANDLE h, std::string_view data) {
    for (size_t done = 0; done < data.size();) {
        DWORD n = 0;
        if (!WriteFile(h, data.data() + done, static_cast<DWORD>(data.size() - done), &n,
                       nullptr)) {
            return GetLastError();
        }
        if (n == 0) return ERROR_WRITE_FAULT;
        done += n;
    }
    return 0;
}

// A reader that holds the count file for a moment (a scanner starting)
// makes the replacement fail with one of these; it is tried again.
bool briefly_held(DWORD err) {
    return err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION;
}

}  // namespace

WinReplaceResult replace_here(std::string_view content, PACL dacl, bool protect, unsigned held_ms) {
    WinReplaceResult result;
    std::wstring name;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        name = new_file_name();
        file = CreateFileW(name.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        if (result.error == ERROR_ACCESS_DENIED || result.error == ERROR_WRITE_PROTECT) {
            result.outcome = Replaced::NoNewFile;
        }
        return result;
    }

    if (dacl != nullptr) {
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            (protect ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        const DWORD set =
            SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
        if (set != ERROR_SUCCESS) {
            CloseHandle(file);
            DeleteFileW(name.c_str());
            result.outcome = Replaced::AttrsLost;
            result.error = set;
            return result;
        }
    }
    DWORD err = write_all(file, content);
    if (err == 0 && !FlushFileBuffers(file)) err = GetLastError();
    if (!CloseHandle(file) && err == 0) err = GetLastError();
    const std::wstring target = win::to_utf16(kName);
    if (err == 0) {
        const ULONGLONG end = GetTickCount64() + held_ms;
        // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
        while (!MoveFileExW(name.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            err = GetLastError();
            if (!briefly_held(err) || GetTickCount64() >= end) break;
            Sleep(50);
            err = 0;
        }
    }
    if (err != 0) {
        DeleteFileW(name.c_str());
        result.error = err;
        return result;
    }
    result.outcome = Replaced::Yes;
    return result;
}

}  // namespace countfile
