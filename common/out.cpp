#include "out.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "text.h"

namespace out {

namespace {

std::string g_name = "leerbau";
bool g_failed_before = false;

}  // namespace

int write_all(int fd, std::string_view bytes, WriteCall call) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = call(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd pfd{fd, POLLOUT, 0};
                if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) return errno;
                continue;
            }
            return errno;
        }
        if (w == 0) return EIO;  // no progress: give up rather than spin
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

void set_program_name(std::string_view name) {
    g_name = name;
}

bool write(std::string_view utf8) {
    errno = 0;
    int err = std::fflush(stdout) == 0 ? 0 : (errno != 0 ? errno : EIO);
    if (err == 0) {
        const std::string bytes = text::for_locale(utf8);
        err = write_all(STDOUT_FILENO, bytes);
    }
    if (err == 0) return true;
    if (!g_failed_before) {
        g_failed_before = true;
        std::fprintf(stderr, "%s: Fehler beim Schreiben: %s\n", g_name.c_str(), std::strerror(err));
    }
    return false;
}

}  // namespace out
