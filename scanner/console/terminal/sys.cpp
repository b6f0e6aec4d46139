// The console's system calls from POSIX alone. The terminal is waited for
// with select(), not poll(): macOS's poll() cannot wait on a terminal device
// and answers POLLNVAL. A descriptor beyond FD_SETSIZE, which select()
// cannot take, is waited for with poll(), which serves everything but that.
#include "sys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "write_all.h"

namespace con::sys {

namespace {

bool fits_select(const int* fds, int n) {
    for (int i = 0; i < n; ++i) {
        if (fds[i] >= FD_SETSIZE) return false;
    }
    return true;
}

int wait_with_poll(const int* fds, bool* ready, int n, int64_t timeout_ns) {
    pollfd p[8];
    n = std::min(n, 8);
    for (int i = 0; i < n; ++i) p[i] = {fds[i], POLLIN, 0};
    // Whole milliseconds, rounded up, so that the wait never ends early.
    const int ms = timeout_ns < 0 ? -1 : static_cast<int>((timeout_ns + 999999) / 1000000);
    const int r = ::poll(p, static_cast<nfds_t>(n), ms);
    for (int i = 0; i < n; ++i) {
        ready[i] = r > 0 && fds[i] >= 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
    }
    return r;
}

}  // namespace

bool make_pipe(int fds[2], bool nonblocking) {
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        const int fl = ::fcntl(fds[i], F_GETFL);
        if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0 ||
            (nonblocking && (fl < 0 || ::fcntl(fds[i], F_SETFL, fl | O_NONBLOCK) != 0))) {
            const int e = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            errno = e;
            return false;
        }
    }
    return true;
}

int wait_readable(const int* fds, bool* ready, int n, int64_t timeout_ns) {
    for (int i = 0; i < n; ++i) ready[i] = false;
    if (!fits_select(fds, n)) return wait_with_poll(fds, ready, n, timeout_ns);
    fd_set set;
    FD_ZERO(&set);
    int top = -1;
    for (int i = 0; i < n; ++i) {
        if (fds[i] < 0) continue;
        FD_SET(fds[i], &set);
        top = std::max(top, fds[i]);
    }
    timespec ts{};
    if (timeout_ns >= 0) {
        ts.tv_sec = static_cast<time_t>(timeout_ns / 1000000000);
        ts.tv_nsec = static_cast<long>(timeout_ns % 1000000000);
    }
    const int r =
        ::pselect(top + 1, &set, nullptr, nullptr, timeout_ns < 0 ? nullptr : &ts, nullptr);
    if (r <= 0) return r;
    for (int i = 0; i < n; ++i) ready[i] = fds[i] >= 0 && FD_ISSET(fds[i], &set);
    return r;
}

void wait_writable(int fd) {
    out::wait_writable(fd);  // select(), or poll() beyond FD_SETSIZE, as here
}

void die_with_parent() {
    // POSIX has no way to ask for it; the work the child does ends by its
    // own deadline, and the program kills it at the bound it waits for.
}

void close_all_but(int keep) {
    // Every descriptor the process may have, up to a sane bound: a limit of
    // a million would cost a million calls per child.
    long max = ::sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) {
        if (fd != keep) ::close(fd);
    }
}

}  // namespace con::sys
