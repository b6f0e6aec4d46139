/*
 * Pushes a buffer out through a write function until nothing is left, sleeping whenever the
 * descriptor is full.
 */
#include "write_all.h"

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

namespace out {

void wait_writable(int fd) {
    if (fd < 0) return;
    // An fd_set has no bit for such a descriptor; FD_SET would write outside it.
    if (fd >= FD_SETSIZE) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
        return;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    ::select(fd + 1, nullptr, &set, nullptr, nullptr);
}

int write_all(int fd, std::string_view bytes) {
    return write_all(fd, bytes, ::write);
}

int write_all(int fd, std::string_view bytes, WriteCall call, WaitCall wait) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = call(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The wait's outcome does not matter: waking early only costs another EAGAIN.
                wait(fd);
                continue;
            }
            return errno;
        }
        if (w == 0) return EIO;  // no progress: give up rather than spin
        // If 4 of 10 bytes went out, the next call starts at byte 4 with 6 left.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

}  // namespace out
