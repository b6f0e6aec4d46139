// Opening the count file for reading, the POSIX way (countfile.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "countfile.h"

namespace countfile {

int open_for_reading(int dirfd, struct stat* st) {
    const int fd = ::openat(dirfd, kName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat own {};
    struct stat* s = st != nullptr ? st : &own;
    if (::fstat(fd, s) != 0 || !S_ISREG(s->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace countfile
