#include "tty.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace con::tty {

namespace {

int g_tty = -1;                   // the controlling terminal, once taken
termios g_found{};                // its modes as found
volatile sig_atomic_t g_raw = 0;  // our modes are in force
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake[2] = {-1, -1};  // self-pipe: a signal wakes the wait loop

// Two buffers, so that a handler never reads the one being written.
char g_restore[2][64];
size_t g_restore_len[2] = {0, 0};
volatile sig_atomic_t g_restore_idx = 0;

// Async-signal-safe: write() and tcsetattr() only.
void restore() {
    if (!g_raw || g_tty < 0) return;
    g_raw = 0;
    const int i = g_restore_idx;
    std::atomic_signal_fence(std::memory_order_acquire);
    write_all(g_tty, g_restore[i], g_restore_len[i]);
    tcsetattr(g_tty, TCSANOW, &g_found);
}

void wake_loop() {
    if (g_wake[1] >= 0) {
        const ssize_t r = ::write(g_wake[1], "s", 1);
        (void)r;  // a full pipe already holds a wake-up
    }
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void on_fatal(int sig) {
    restore();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered as soon as the handler returns
}

void on_tstp(int) {
    const int saved_errno = errno;
    restore();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    install(SIGTSTP, on_tstp);
    // Taken again even if the stop did not happen (SIGTSTP does not stop
    // an orphaned process group).
    g_continued = 1;
    wake_loop();
    errno = saved_errno;
}

void on_cont(int) {
    const int saved_errno = errno;
    g_continued = 1;
    wake_loop();
    errno = saved_errno;
}

void on_winch(int) {
    const int saved_errno = errno;
    g_resized = 1;
    wake_loop();
    errno = saved_errno;
}

bool install_unless_ignored(int sig, void (*handler)(int)) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return true;
    install(sig, handler);
    return false;
}

}  // namespace

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

bool adopt(int fd, const termios& found) {
    if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    g_found = found;
    g_tty = fd;
    return true;
}

int fd() {
    return g_tty;
}
const termios& found_modes() {
    return g_found;
}
void mark_raw() {
    g_raw = 1;
}

void set_restore(std::string_view bytes) {
    const int next = 1 - g_restore_idx;
    const size_t n = std::min(bytes.size(), sizeof g_restore[0]);
    std::memcpy(g_restore[next], bytes.data(), n);
    g_restore_len[next] = n;
    // The bytes must be in place before a handler can see the new index.
    std::atomic_signal_fence(std::memory_order_release);
    g_restore_idx = next;
}

void give_back(bool release) {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    restore();
    if (release && g_tty >= 0) {
        ::close(g_tty);
        g_tty = -1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool install_handlers() {
    // SIGPIPE too: standard output may be a pipe whose reader has gone.
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) install_unless_ignored(sig, on_fatal);
    const bool hup_ignored = install_unless_ignored(SIGHUP, on_fatal);
    install_unless_ignored(SIGTSTP, on_tstp);
    install(SIGCONT, on_cont);
    install(SIGWINCH, on_winch);
    return hup_ignored;
}

int wake_fd() {
    return g_wake[0];
}

void drain_wake() {
    char buf[64];
    while (::read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

bool take_resized() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

bool take_continued() {
    if (!g_continued) return false;
    g_continued = 0;
    return true;
}

}  // namespace con::tty
