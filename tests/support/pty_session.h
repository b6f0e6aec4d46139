// A program run on a pseudo-terminal of its own, for tests and figures: the
// test side holds the master, reads what the program writes, types keys,
// resizes the window and sends signals.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "now.h"

namespace testutil {

class PtySession {
  public:
    struct Options {
        std::string dir = ".";
        std::vector<std::string> env;  // "NAME=value" added to the environment
        int cols = 80;
        int rows = 25;
        bool stdout_to_file = false;  // standard output to dir/stdout.txt
        // Runs the program as a job in the foreground process group, under a
        // small stand-in for a shell, so that Ctrl-Z can stop it.
        bool job_control = false;
        // Standard output to a pipe whose reader has already gone.
        bool stdout_broken_pipe = false;
        // Standard output to a pipe the test reads (stdout_text()).
        bool stdout_to_pipe = false;
        // The program's argv[0], if not `bin`.
        std::string argv0;
        // Standard output to this file instead (e.g. /dev/full), if not empty.
        std::string stdout_path;
        // SIGHUP ignored, as under nohup.
        bool ignore_sighup = false;
        // If not 0: RLIMIT_NOFILE, and no descriptor but 0, 1 and 2 passed on.
        int max_fds = 0;
        // Standard error closed, as a program may be started.
        bool stderr_closed = false;
        // Typed on the terminal before the program starts.
        std::string typed_ahead;
        // Run in the child, on the pty, instead of `bin` (a benchmark's
        // console code in-process); its result is the exit code.
        std::function<int()> body;
    };

    PtySession(const std::string& bin, const std::vector<std::string>& args, const Options& o) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(o.cols);
        ws.ws_row = static_cast<unsigned short>(o.rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        int report[2] = {-1, -1};
        if (o.job_control && pipe(report) != 0) return;
        int out_pipe[2] = {-1, -1};
        if (o.stdout_to_pipe && pipe(out_pipe) != 0) return;
        tcgetattr(slave_, &initial_);
        if (!o.typed_ahead.empty() &&
            ::write(master_, o.typed_ahead.data(), o.typed_ahead.size()) !=
                static_cast<ssize_t>(o.typed_ahead.size()))
            return;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            if (o.stdout_to_file) {
                const std::string out = o.dir + "/stdout.txt";
                const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(fd, 1);
                close(fd);
            }
            if (o.stdout_to_pipe) {
                close(out_pipe[0]);
                dup2(out_pipe[1], 1);
                close(out_pipe[1]);
            }
            if (!o.stdout_path.empty()) {
                const int fd = open(o.stdout_path.c_str(), O_WRONLY);
                dup2(fd, 1);
                close(fd);
            }
            if (o.stdout_broken_pipe) {
                int p[2];
                if (pipe(p) != 0) _exit(126);
                close(p[0]);
                dup2(p[1], 1);
                close(p[1]);
                ::signal(SIGPIPE, SIG_DFL);
            }
            close(master_);
            close(slave_);
            if (o.job_control) {
                // The stand-in shell: the job gets a process group of its own in
                // the foreground; each stop is reported as one byte 'S'.
                close(report[0]);
                const pid_t job = fork();
                if (job > 0) {
                    if (::write(report[1], &job, sizeof job) < 0) _exit(125);
                    for (;;) {
                        int st = 0;
                        if (waitpid(job, &st, WUNTRACED) < 0) _exit(124);
                        if (WIFSTOPPED(st)) {
                            if (::write(report[1], "S", 1) < 0) _exit(125);
                            continue;
                        }
                        if (WIFSIGNALED(st)) {
                            ::signal(WTERMSIG(st), SIG_DFL);
                            kill(getpid(), WTERMSIG(st));
                        }
                        _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 123);
                    }
                }
                close(report[1]);
                ::signal(SIGTTOU, SIG_IGN);
                setpgid(0, 0);
                tcsetpgrp(0, getpid());
                ::signal(SIGTTOU, SIG_DFL);
            }
            if (chdir(o.dir.c_str()) != 0) _exit(126);
            if (o.ignore_sighup) ::signal(SIGHUP, SIG_IGN);
            if (o.max_fds > 0) {
                for (int fd = 3; fd < 1024; ++fd) close(fd);
                const rlimit fds{static_cast<rlim_t>(o.max_fds), static_cast<rlim_t>(o.max_fds)};
                setrlimit(RLIMIT_NOFILE, &fds);
            }
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("COLORTERM");
            for (const auto& e : o.env) putenv(strdup(e.c_str()));
            if (o.stderr_closed) close(2);
            if (o.body) _exit(o.body());
            std::vector<char*> argv{
                const_cast<char*>(o.argv0.empty() ? bin.c_str() : o.argv0.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        fcntl(master_, F_SETFL, O_NONBLOCK);
        if (o.stdout_to_pipe) {
            close(out_pipe[1]);
            stdout_fd_ = out_pipe[0];
            fcntl(stdout_fd_, F_SETFL, O_NONBLOCK);
        }
        if (o.job_control) {
            close(report[1]);
            report_ = report[0];
            if (::read(report_, &job_, sizeof job_) != sizeof job_) job_ = -1;
        }
    }

    // With job_control: the job's process id, and a wait for its next stop.
    pid_t job() const { return job_; }
    bool wait_job_stopped(double seconds) {
        pollfd p{report_, POLLIN, 0};
        char c = 0;
        return poll(&p, 1, static_cast<int>(seconds * 1000)) > 0 && ::read(report_, &c, 1) == 1 &&
               c == 'S';
    }

    ~PtySession() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            int st;
            waitpid(pid_, &st, 0);
        }
        if (job_ > 0) kill(job_, SIGKILL);
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        if (report_ >= 0) close(report_);
        if (stdout_fd_ >= 0) close(stdout_fd_);
    }

    pid_t pid() const { return pid_; }
    // The terminal's side, non-blocking, for a reader of its own (a
    // benchmark that counts the bytes).
    int master() const { return master_; }

    // How many of the program's descriptors are open on its terminal, by its
    // name or as /dev/tty.
    int descriptors_on_terminal() const {
        const char* name = ttyname(slave_);
        if (name == nullptr) return -1;
        int n = 0;
        // system path: read only: where the child's descriptors point.
        const std::string dir = "/proc/" + std::to_string(pid_) + "/fd/";
        for (int fd = 0; fd < 1024; ++fd) {
            char target[256];
            const std::string link = dir + std::to_string(fd);
            const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
            const std::string to(target, static_cast<size_t>(std::max<ssize_t>(len, 0)));
            // system path: a name compared, nothing opened.
            if (to == name || to == "/dev/tty") ++n;
        }
        return n;
    }
    const termios& initial_termios() const { return initial_; }
    termios current_termios() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // Everything the program wrote so far.
    const std::string& output() const { return out_; }

    // With stdout_to_pipe: what the program wrote to standard output so far.
    const std::string& stdout_text() {
        drain_stdout();
        return stdout_;
    }

    // With stdout_to_pipe: reads until `text` has appeared on standard output
    // after offset `from`; false on timeout or at its end without it.
    bool wait_for_stdout(const std::string& text, double seconds, size_t from = 0) {
        return wait_for_text(stdout_fd_, stdout_, text, seconds, from);
    }

    // Reads for up to `seconds`; returns the number of bytes read.
    size_t pump(double seconds) {
        const double end = now_s() + seconds;
        size_t got = 0;
        for (;;) {
            const double left = end - now_s();
            if (left <= 0) break;
            pollfd p{master_, POLLIN, 0};
            const int r = poll(&p, 1, static_cast<int>(left * 1000) + 1);
            if (r <= 0) continue;
            const size_t n = read_available();
            if (n == 0 && (p.revents & (POLLHUP | POLLERR))) break;
            got += n;
        }
        return got;
    }

    // Reads until `text` has appeared after offset `from`; false on timeout.
    bool wait_for(const std::string& text, double seconds, size_t from = 0) {
        return wait_for_text(master_, out_, text, seconds, from);
    }

    // Reads until the program has written nothing for `quiet` seconds.
    void settle(double quiet = 0.3, double limit = 5.0) {
        const double end = now_s() + limit;
        while (now_s() < end && pump(quiet) > 0) {
        }
    }

    void type(const std::string& keys) {
        if (::write(master_, keys.data(), keys.size()) < 0) {
        }
    }

    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &ws);
        kill(pid_, SIGWINCH);
    }

    void signal(int sig) { kill(pid_, sig); }

    // Text that someone else writes on the terminal (a broadcast message).
    void write_to_terminal(const std::string& text) {
        [[maybe_unused]] const ssize_t n = ::write(slave_, text.data(), text.size());
    }
    // Holds the terminal's output, as Scroll Lock does: the program's
    // writes to it block until resume_output().
    void hold_output() { tcflow(slave_, TCOOFF); }
    void resume_output() { tcflow(slave_, TCOON); }

    // Closes the terminal under the program (a hang-up).
    void hang_up() {
        close(master_);
        master_ = -1;
    }

    // Waits up to `seconds` for the program to end. Returns true if it did;
    // status() then tells how.
    bool wait_exit(double seconds) {
        const double end = now_s() + seconds;
        while (!exited_) {
            if (master_ >= 0) read_available();
            const pid_t r = waitpid(pid_, &status_, WNOHANG | WUNTRACED);
            if (r == pid_ && (WIFEXITED(status_) || WIFSIGNALED(status_))) {
                exited_ = true;
                break;
            }
            if (now_s() >= end) return false;
            usleep(5000);
        }
        if (master_ >= 0) read_available();
        return true;
    }

    // Waits for the program to end, however long that takes, in one
    // waitpid (no polling: a benchmark times how fast the end comes).
    void wait_end() {
        if (exited_) return;
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
    }

    int status() const { return status_; }

  private:
    size_t drain_stdout() { return read_into(stdout_fd_, stdout_); }
    size_t read_available() { return read_into(master_, out_); }

    // Appends what can be read from the non-blocking `fd` now to `into`.
    static size_t read_into(int fd, std::string& into) {
        size_t got = 0;
        char buf[8192];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) {
            into.append(buf, static_cast<size_t>(n));
            got += static_cast<size_t>(n);
        }
        return got;
    }

    // Reads `fd` into `into` until `text` stands there after offset `from`;
    // false on timeout, or at the end of `fd` without it.
    static bool wait_for_text(int fd, std::string& into, const std::string& text, double seconds,
                              size_t from) {
        const double end = now_s() + seconds;
        while (into.find(text, from) == std::string::npos) {
            if (now_s() >= end) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && read_into(fd, into) == 0 &&
                (p.revents & (POLLHUP | POLLERR))) {
                return into.find(text, from) != std::string::npos;
            }
        }
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    int report_ = -1;
    int stdout_fd_ = -1;
    std::string stdout_;
    pid_t job_ = -1;
    pid_t pid_ = -1;
    termios initial_{};
    std::string out_;
    int status_ = 0;
    bool exited_ = false;
};

inline bool same_termios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace testutil
