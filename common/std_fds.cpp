// The standard descriptors on POSIX (platform.h): /dev/null on each of 0,
// 1 and 2 that is closed; where /dev/null is missing, the root directory
// (read only) holds the place instead, and writes to it fail harmlessly.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

namespace platform {

namespace {

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// The lowest free descriptor is the one to fill, as every lower one is open.
bool fill(int fd) {
    int got = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (got < 0) got = ::open("/", O_RDONLY | O_DIRECTORY);
    if (got < 0) return false;
    if (got == fd) return true;
    // Only when the lower descriptors changed meanwhile (no threads yet, so
    // this does not happen); put it where it belongs.
    const bool ok = ::dup2(got, fd) == fd;
    ::close(got);
    return ok;
}

}  // namespace

bool ensure_std_fds() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (!is_open(fd) && !fill(fd)) return false;
    }
    return true;
}

}  // namespace platform
