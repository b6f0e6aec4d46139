#include "out.h"

#include <poll.h>
#include <sys/select.h>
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
bool g_holding = false;
std::string g_held;  // error lines kept while the screen holds the terminal

}  // namespace

void wait_writable(int fd) {
    if (fd < 0) return;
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
                wait(fd);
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
        const std::string line = g_name + ": Fehler beim Schreiben: " + std::strerror(err) + "\n";
        if (g_holding) {
            g_held += line;
        } else {
            std::fputs(line.c_str(), stderr);
        }
    }
    return false;
}

bool failed() {
    return g_failed_before;
}

void hold_errors() {
    g_holding = true;
}

void release_errors(std::string_view lead) {
    g_holding = false;
    if (g_held.empty()) return;
    std::fprintf(stderr, "%.*s%s", static_cast<int>(lead.size()), lead.data(), g_held.c_str());
    g_held.clear();
}

}  // namespace out
