// The two POSIX calls with which the shared count-file reader reads an open
// file (common/countfile.cpp), on DOS handles, and the errno it looks at.
#include <sys/types.h>

#include <cstddef>

#include "files.h"

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
    return dos::read(fd, buf, n);
}

int close(int fd) {
    return dos::close(fd) ? 0 : -1;
}

int* __errno_location() {
    static int error = 0;
    return &error;
}

}  // extern "C"
