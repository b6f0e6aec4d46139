// Opening a regular file and no other kind, the count file among them, and
// reading its first value, the POSIX way (countfile_posix.h); and the
// platform's reading of the count file on it (platform.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "countfile_posix.h"
#include "platform.h"

namespace countfile {

namespace {

// How often the name is looked at again when it changed between the look
// and the open: a replacement (setup's rename) takes one more look; only a
// name that keeps becoming something other than a file runs out of them.
constexpr int kLooks = 8;

}  // namespace

int open_regular(int dirfd, const char* name, int flags, struct stat* st) {
    struct stat own {};
    struct stat* s = st != nullptr ? st : &own;
    const int follow = (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0;
    for (int look = 0; look < kLooks; ++look) {
        // The type first, through a symbolic link as the open would go: a
        // device is never opened, as some act on the open alone.
        struct stat before {};
        if (::fstatat(dirfd, name, &before, follow) != 0) return -1;
        if (!S_ISREG(before.st_mode)) {
            errno = S_ISLNK(before.st_mode) ? ELOOP : S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        // O_NONBLOCK: should the name have become a pipe meanwhile, the
        // open does not wait for a writer; O_NOCTTY: nor can it become our
        // terminal.
        const int fd = ::openat(dirfd, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            // Looked at a file and found none: the name was replaced or
            // removed meanwhile, so it is looked at again.
            if (errno == ENOENT || errno == ELOOP) continue;
            return -1;
        }
        // The type again on what was opened. A regular file is taken even
        // when it is not the one looked at: the name was replaced by
        // another file meanwhile (setup's rename), and the open did no harm.
        // Anything else put under the name is closed again unread, and the
        // name looked at again.
        if (::fstat(fd, s) != 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        if (!S_ISREG(s->st_mode)) {
            ::close(fd);
            continue;
        }
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        return fd;
    }
    errno = EINVAL;
    return -1;
}

int open_for_reading(int dirfd, struct stat* st) {
    return open_regular(dirfd, kName, O_RDONLY, st);
}

int16_t read_first_value(int fd) {
    return read_first_value_with([fd](char* buf, size_t n) {
        for (;;) {
            const ssize_t got = ::read(fd, buf, n);
            if (got >= 0 || errno != EINTR) return got;
        }
    });
}

}  // namespace countfile

namespace platform {

CountRead read_count_file() {
    const int fd = countfile::open_for_reading(AT_FDCWD);
    if (fd < 0) return std::nullopt;
    const int16_t first = countfile::read_first_value(fd);
    ::close(fd);
    return first;
}

}  // namespace platform
