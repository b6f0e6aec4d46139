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

int open_regular(int dirfd, const char* name, int flags, struct stat* st) {
    struct stat own {};
    struct stat* s = st != nullptr ? st : &own;
    // The type first, through a symbolic link as the open would go: a
    // device is never opened, as some act on the open alone.
    struct stat before {};
    const int follow = (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(dirfd, name, &before, follow) != 0) return -1;
    if (!S_ISREG(before.st_mode)) {
        errno = S_ISLNK(before.st_mode) ? ELOOP : S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // O_NONBLOCK: should the name have become a pipe meanwhile, the open
    // does not wait for a writer; O_NOCTTY: nor can it become our terminal.
    const int fd = ::openat(dirfd, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Still the file looked at: anything else put under the name between
    // the look and the open is closed again unread.
    if (::fstat(fd, s) != 0 || !S_ISREG(s->st_mode) || s->st_dev != before.st_dev ||
        s->st_ino != before.st_ino) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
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
