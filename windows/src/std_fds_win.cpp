// Standard descriptors on Windows (platform.h): a program started without
// them (from a GUI program, or with a handle closed) gets NUL on each that
// is missing, so that no file it opens later can become one of them.
#include <fcntl.h>
#include <io.h>

#include "platform.h"

namespace platform {

bool ensure_std_fds() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) >= 0) continue;
        const int nul = _open("NUL", _O_RDWR | _O_BINARY);
        if (nul < 0) return false;
        if (nul != fd) {
            const bool ok = _dup2(nul, fd) == 0;
            _close(nul);
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace platform
