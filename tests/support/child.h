// Starts one of the real programs as a child in a directory of its own, with
// any of the standard descriptors closed or sent to a file, optionally held
// back until released, so that tests can start several at one moment. With
// PtySession (pty_session.h), the one way the kit starts a program: this one
// without a terminal, that one on a pseudo-terminal of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "decoys.h"

namespace testutil {

struct Child {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string dir;
    // For each of descriptors 0, 1 and 2: nullopt leaves it closed, "" is
    // the null device (the kit's stand-in, decoys.h), anything else a file
    // created for it.
    std::optional<std::string> fds[3] = {"", "", ""};
    std::optional<rlim_t> file_size_limit;
    // When set: a pipe whose write end the test closes to release the child,
    // which waits for that before exec.
    int release[2] = {-1, -1};
    std::string lc_all = "C.UTF-8";  // the child's LC_ALL
    std::vector<std::string> env;    // "NAME=value" added to its environment
    std::string argv0;               // its argv[0], if not argv[0]'s path
    // For each of descriptors 0, 1 and 2: if not -1, a descriptor of the
    // test put there instead of what `fds` says (the end of a pipe the test
    // reads, a file it opened for appending).
    int fd_from[3] = {-1, -1, -1};
    // Signals given back their default action, as a shell starts a program,
    // whatever the test process does with them.
    std::vector<int> default_signals;
};

// Forks and execs; the child has a session of its own and the environment
// of this process with the locale and `env` of `c`. Only async-signal-safe
// calls happen between fork and exec: everything is prepared before.
inline pid_t spawn(const Child& c) {
    std::vector<char*> argv;
    for (const auto& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    if (!c.argv0.empty()) argv[0] = const_cast<char*>(c.argv0.c_str());
    argv.push_back(nullptr);
    std::vector<std::string> added = {"LC_ALL=" + c.lc_all};
    added.insert(added.end(), c.env.begin(), c.env.end());
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('=') + 1);
        bool replaced = false;
        for (const auto& a : added) replaced = replaced || a.starts_with(name);
        if (!replaced) envs.push_back(var);
    }
    envs.insert(envs.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* path = c.argv[0].c_str();
    const std::string null = null_device().string();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    if (chdir(c.dir.c_str()) != 0) _exit(126);
    // Everything is opened above 9 (and above the release pipe, which must
    // stay, and the test's own descriptors) first, then moved into place, so
    // that a closed descriptor is not filled by the opening of another.
    int base = c.release[0] >= 10 ? c.release[0] + 1 : 10;
    for (const int from : c.fd_from) base = from >= base ? from + 1 : base;
    for (int fd = 0; fd < 3; ++fd) {
        if (c.fd_from[fd] >= 0 && dup2(c.fd_from[fd], base + fd) != base + fd) _exit(125);
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (!c.fds[fd] || c.fd_from[fd] >= 0) continue;
        const char* path = c.fds[fd]->empty() ? null.c_str() : c.fds[fd]->c_str();
        const int got = open(path, fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (got < 0 || dup2(got, base + fd) != base + fd) _exit(125);
        if (got != base + fd) close(got);
    }
    for (int fd = 0; fd < 3; ++fd) {
        close(fd);
        const bool placed = c.fds[fd] || c.fd_from[fd] >= 0;
        if (placed && (dup2(base + fd, fd) != fd || close(base + fd) != 0)) _exit(125);
    }
    for (const int sig : c.default_signals) signal(sig, SIG_DFL);
    if (c.file_size_limit) {
        const rlimit lim{*c.file_size_limit, *c.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(125);
    }
    // Nothing of the test's stays open in the child, above all not the write
    // end of another child's release pipe.
    if (c.release[0] < 3) {
        close_range(3, ~0U, 0);
    } else {
        const auto keep = static_cast<unsigned>(c.release[0]);
        if (keep > 3) close_range(3, keep - 1, 0);
        close_range(keep + 1, ~0U, 0);
    }
    if (c.release[0] >= 0) {
        char b;
        while (read(c.release[0], &b, 1) > 0) {
        }
        close(c.release[0]);
    }
    execve(path, argv.data(), envp.data());
    _exit(127);
}

// The exit code, or 128 + the signal that ended it.
inline int wait_exit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int run_child(const Child& c) {
    return wait_exit(spawn(c));
}

}  // namespace testutil
