#include "worker.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "sys.h"
#include "tty.h"

namespace con::worker {

namespace {

std::vector<pid_t> g_unreaped;  // killed children that had not died yet

void reap_unreaped() {
    std::erase_if(g_unreaped, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
}

[[noreturn]] void run_child(const std::function<void(int)>& work, pid_t parent, int done_w,
                            const sigset_t& mask) {
    tty::forget_in_child();
    sys::die_with_parent();
    if (getppid() != parent) _exit(0);  // the program ended before the line above
    // Nothing of ours stays open here: a child that hangs must not keep a
    // pipe or the terminal from closing when the program has ended.
    if (done_w <= 2) done_w = fcntl(done_w, F_DUPFD, 3);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0) dup2(null, fd);
    }
    sys::close_all_but(done_w);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    work(done_w);
    _exit(0);
}

}  // namespace

pid_t start(const std::function<void(int)>& work, int& done) {
    reap_unreaped();
    int p[2];
    if (!sys::make_pipe(p, false)) return -1;
    // Signals held until the child has dropped our handlers: until then one
    // would run them there as well.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) run_child(work, parent, p[1], old);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    ::close(p[1]);
    if (pid < 0) {
        ::close(p[0]);
        return -1;
    }
    done = p[0];
    return pid;
}

void finish(pid_t pid, int done, bool ended) {
    ::close(done);
    // `done` reads end of file while the child's exit closes its files, a
    // moment before it can be reaped: one that has ended is waited for.
    if (ended) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    kill(pid, SIGKILL);
    if (waitpid(pid, nullptr, WNOHANG) != pid) g_unreaped.push_back(pid);
}

}  // namespace con::worker
