// Opening the count file for reading on Windows (countfile.h). Only a file
// on a disk counts: a directory, a device or a pipe of that name is treated
// as a file that cannot be opened. It is shared for reading, writing and
// deleting, so that setup can put a new count file in its place while a
// scanner reads the old one. A failure leaves errno EBUSY where another
// program holds the file and shares no reading, ENOENT otherwise.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "countfile.h"
#include "wtext.h"

namespace countfile {

int open_for_reading(int /*dirfd: always the current directory here*/, struct stat* st) {
    const HANDLE h = CreateFileW(win::to_utf16(kName).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Held by a program that shares no reading: there, but not to be read.
        const DWORD err = GetLastError();
        errno = err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ? EBUSY : ENOENT;
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(h);
        errno = ENOENT;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return -1;
    }
    if (st != nullptr && fstat(fd, st) != 0) {
        _close(fd);
        return -1;
    }
    return fd;
}

}  // namespace countfile
