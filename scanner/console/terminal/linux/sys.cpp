// The console's system calls on Linux (the portable ones are in ../sys.cpp):
// ppoll() has no FD_SETSIZE limit and waits on a terminal, pipe2() makes a
// pipe in one step, a child can be told to die with its parent, and
// close_range() closes all but one descriptor in two calls.
#include "sys.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace con::sys {

bool make_pipe(int fds[2], bool nonblocking) {
    return ::pipe2(fds, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) == 0;
}

int wait_readable(const int* fds, bool* ready, int n, int64_t timeout_ns) {
    pollfd p[8];
    n = std::min(n, 8);
    for (int i = 0; i < n; ++i) p[i] = {fds[i], POLLIN, 0};
    timespec ts{};
    if (timeout_ns >= 0) {
        ts.tv_sec = static_cast<time_t>(timeout_ns / 1000000000);
        ts.tv_nsec = static_cast<long>(timeout_ns % 1000000000);
    }
    const int r = ::ppoll(p, static_cast<nfds_t>(n), timeout_ns < 0 ? nullptr : &ts, nullptr);
    for (int i = 0; i < n; ++i) {
        ready[i] = r > 0 && fds[i] >= 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
    }
    return r;
}

void wait_writable(int fd) {
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, -1);
}

void die_with_parent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void close_all_but(int keep) {
    if (keep > 3) ::close_range(3, static_cast<unsigned>(keep) - 1, 0);
    ::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
}

}  // namespace con::sys
