#include "countfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace countfile {

bool FirstValueReader::feed(int c) {
    const bool digit = c >= '0' && c <= '9';
    switch (state_) {
        case State::Space:
            if (c != EOF && std::isspace(static_cast<unsigned char>(c))) return true;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                state_ = State::Sign;
                return true;
            }
            [[fallthrough]];
        case State::Sign:
        case State::Digits:
            if (digit) {
                any_digit_ = true;
                state_ = State::Digits;
                if (magnitude_ < 32768) magnitude_ = magnitude_ * 10 + (c - '0');
                if (magnitude_ > 32768) magnitude_ = 32768;
                return true;
            }
            state_ = State::Done;
            return false;
        case State::Done:
            return false;
    }
    return false;
}

int16_t FirstValueReader::value() const {
    if (!any_digit_) return 0;
    if (negative_) return static_cast<int16_t>(-magnitude_);
    return static_cast<int16_t>(magnitude_ > 32767 ? 32767 : magnitude_);
}

int16_t parse_first_value(std::string_view text) {
    FirstValueReader reader;
    for (char ch : text) {
        if (!reader.feed(static_cast<unsigned char>(ch))) return reader.value();
    }
    reader.feed(EOF);
    return reader.value();
}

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
    FirstValueReader reader;
    std::array<char, 64> buf{};
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end, or a read error, which counts as the end
        for (ssize_t k = 0; k < n; ++k) {
            if (!reader.feed(static_cast<unsigned char>(buf[static_cast<size_t>(k)]))) {
                return reader.value();
            }
        }
    }
    reader.feed(EOF);
    return reader.value();
}

}  // namespace countfile
