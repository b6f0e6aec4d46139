// A file descriptor closed when its owner goes out of scope.
#pragma once

#include <unistd.h>

#include <cerrno>

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    // Gives the descriptor up, to be closed by the caller.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    // Closes the descriptor held now (if any) and holds `fd` instead.
    // Returns close's errno, or 0: a write may first fail at its close.
    int reset(int fd = -1) {
        int err = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
        fd_ = fd;
        return err;
    }

  private:
    int fd_;
};
