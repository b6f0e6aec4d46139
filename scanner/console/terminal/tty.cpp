#include "tty.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "sys.h"
#include "write_all.h"

namespace con::tty {

namespace {

int g_tty = -1;                   // the controlling terminal, once taken
int g_tty_nb = -1;                // the same terminal, non-blocking: for the give-back string
termios g_found{};                // its modes as found
volatile sig_atomic_t g_raw = 0;  // our modes are in force
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake[2] = {-1, -1};  // self-pipe: a signal wakes the wait loop

// Orders the restore string against its index for a signal handler of this
// thread (std::atomic_signal_fence, which libstdc++'s <atomic> does not
// offer in a build from POSIX alone).
void signal_fence_acquire() {
    __atomic_signal_fence(__ATOMIC_ACQUIRE);
}
void signal_fence_release() {
    __atomic_signal_fence(__ATOMIC_RELEASE);
}

// Two buffers, so that a handler never reads the one being written.
char g_restore[2][64];
size_t g_restore_len[2] = {0, 0};
volatile sig_atomic_t g_restore_idx = 0;

// The handlers' own stack: a crash by stack overflow leaves none to run on.
alignas(16) char g_alt_stack[64 * 1024];

// The signals whose default action ends the process, besides the
// real-time ones (all of which do). SIGIO, SIGPWR and SIGSTKFLT end it on
// Linux only: on the BSDs and macOS SIGIO is ignored by default, elsewhere
// SIGPWR too. SIGWINCH, SIGURG and SIGCHLD are ignored everywhere. SIGPIPE
// is ignored here (install_handlers).
constexpr int kFatal[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#elif defined(SIGPOLL)
    SIGPOLL,  // XSI: its default ends the process
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The real-time signals, where the system has them (macOS has none).
// glibc's SIGRTMIN is a call into the C library of its own; the kernel's
// range is a constant there, and sigaction() refuses the few signals at its
// start that the C library keeps for itself.
#if defined(__SIGRTMIN) && defined(__SIGRTMAX)
int rt_min() {
    return __SIGRTMIN;
}
int rt_max() {
    return __SIGRTMAX;
}
#elif defined(SIGRTMIN) && defined(SIGRTMAX)
int rt_min() {
    return SIGRTMIN;
}
int rt_max() {
    return SIGRTMAX;
}
#else
int rt_min() {
    return 1;
}
int rt_max() {
    return 0;
}
#endif
// The stop signals that a terminal program meets: Ctrl-Z, and reading or
// writing the terminal from the background.
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Writes as much of the string as the terminal takes now, and no more: a
// full or held output queue must not keep the signal from taking effect.
// Without a descriptor of its own (none was left to open), the console's
// descriptor is made non-blocking for this write and put back after it;
// the console copes with EAGAIN anyway.
void write_nonblocking(const char* p, size_t n) {
    int fd = g_tty_nb;
    int flags = -1;
    if (fd < 0) {
        fd = g_tty;
        flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;  // dropped
    }
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        p += w;
        n -= static_cast<size_t>(w);
    }
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

// The string that gives the terminal back, as it stands now.
std::string_view restore_string() {
    const int i = g_restore_idx;
    signal_fence_acquire();
    return {g_restore[i], g_restore_len[i]};
}

// In a handler: async-signal-safe, tcsetattr() and write() only. The modes
// come first, since they never wait for the output queue (TCSANOW), and the
// string goes only as far as the queue takes it now.
void restore_in_handler() {
    if (!g_raw || g_tty < 0) return;
    g_raw = 0;
    tcsetattr(g_tty, TCSANOW, &g_found);
    const std::string_view s = restore_string();
    write_nonblocking(s.data(), s.size());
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
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void set_default(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

namespace {

void on_fatal(int sig) {
    restore_in_handler();
    set_default(sig);
    // Delivered as soon as the handler returns; a fault that raised it
    // happens again on return and now takes the default action.
    raise(sig);
}

void on_stop(int sig) {
    const int saved_errno = errno;
    restore_in_handler();
    set_default(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);  // stops here until SIGCONT
    install(sig, on_stop);
    // Taken again even if the stop did not happen (the stop signals do not
    // stop an orphaned process group).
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

// Every signal we may have a handler for, in `f(sig)`.
template <typename F>
void for_each_handled(F f) {
    for (int sig : kFatal) f(sig);
    for (int sig = rt_min(); sig <= rt_max(); ++sig) f(sig);
    for (int sig : kStops) f(sig);
    f(SIGCONT);
    f(SIGWINCH);
}

}  // namespace

bool adopt(int fd, const termios& found) {
    if (g_wake[0] < 0 && !sys::make_pipe(g_wake, true)) return false;
    // An open file description of its own: O_NONBLOCK on it leaves the
    // console's descriptor blocking. Without it (no descriptor left) the
    // handlers make `fd` non-blocking for their write.
    if (g_tty_nb < 0) g_tty_nb = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    g_found = found;
    g_tty = fd;
    return true;
}

int fd() {
    return g_tty;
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
    signal_fence_release();
    g_restore_idx = next;
}

void give_back(bool release) {
    // The normal end's order (tty.h): the string whole while a signal may
    // still come and give the modes back itself, as they are still marked
    // raw; then the modes, with signals held off.
    if (g_raw && g_tty >= 0) {
        out::write_all(g_tty, restore_string());
    }
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    if (g_raw && g_tty >= 0) {
        g_raw = 0;
        tcsetattr(g_tty, TCSANOW, &g_found);
    }
    if (release && g_tty >= 0) {
        ::close(g_tty);
        g_tty = -1;
        if (g_tty_nb >= 0) ::close(g_tty_nb);
        g_tty_nb = -1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool install_handlers() {
    stack_t st{};
    st.ss_sp = g_alt_stack;
    st.ss_size = sizeof g_alt_stack;
    sigaltstack(&st, nullptr);
    // Standard output may be a pipe whose reader has gone: the farewell's
    // write then fails (EPIPE) and is told once, as on a full disk, instead
    // of ending the program by a signal after its work is done.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    bool hup_ignored = false;
    for (int sig : kFatal) {
        const bool ignored = install_unless_ignored(sig, on_fatal);
        if (sig == SIGHUP) hup_ignored = ignored;
    }
    for (int sig = rt_min(); sig <= rt_max(); ++sig) install_unless_ignored(sig, on_fatal);
    for (int sig : kStops) install_unless_ignored(sig, on_stop);
    install(SIGCONT, on_cont);
    install(SIGWINCH, on_winch);
    return hup_ignored;
}

void forget_in_child() {
    for_each_handled([](int sig) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN) set_default(sig);
    });
    g_raw = 0;
    g_tty = -1;
    g_tty_nb = -1;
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
