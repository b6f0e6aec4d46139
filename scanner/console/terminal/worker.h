// Work in a child process of its own, for the terminal console: a child can
// be given up at any moment, even one stuck in the kernel on a file system
// that never answers, and it never runs the program's signal handlers.
#pragma once

#include <sys/types.h>

#include <functional>

namespace con::worker {

// Forks a child that runs `work` and ends. `done` becomes readable (end of
// file) once the child has ended; before that, `work` may write a short
// answer to the descriptor it is given, which `done` reads first. The child
// holds no terminal and no other descriptor of ours, takes every signal's
// default action and dies with the program. Returns -1 if no child could be
// made.
pid_t start(const std::function<void(int answer)>& work, int& done);

// The same for work that has nothing to answer.
inline pid_t start(const std::function<void()>& work, int& done) {
    return start(std::function<void(int)>([&work](int) { work(); }), done);
}

// The child is no longer waited for: `done` is closed, and the child reaped
// if `ended` (its `done` has been seen at end of file), else killed and
// reaped if it can be. One that cannot die yet (stuck in the kernel) is
// reaped at a later call.
void finish(pid_t pid, int done, bool ended);

}  // namespace con::worker
