// The child that works for the terminal console (the disk walk): one that
// has not ended at its bound is killed, not left running, and one that has
// ended is reaped.
#include "worker.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pty_session.h"

namespace {

// Whether child `pid` is gone within `seconds`: reaped already (by
// worker::finish) or dead and waiting to be reaped (reaped here). One still
// running is killed here, so that no test leaves it behind.
bool gone_within(pid_t pid, double seconds) {
    const double end = testutil::now_s() + seconds;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r < 0 && errno == ECHILD) return true;
        if (r == pid) return true;
        if (testutil::now_s() >= end) break;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

TEST(Worker, ChildIsGoneOnceGivenUp) {
    const struct {
        const char* name;
        void (*work)();
        bool ends;  // the work ends by itself before its bound
    } cases[] = {
        {"hangs past its bound",
         [] {
             for (;;) pause();
         },
         false},
        {"ends in time", [] {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int done = -1;
        const pid_t pid = con::worker::start(c.work, done);
        ASSERT_GT(pid, 0);
        // The bound: `done` turns readable only when the child has ended.
        pollfd p{done, POLLIN, 0};
        const bool ended = poll(&p, 1, c.ends ? 5000 : 300) == 1;
        ASSERT_EQ(ended, c.ends);
        con::worker::finish(pid, done, ended);
        EXPECT_TRUE(gone_within(pid, 2.0)) << "the child still runs after it was given up";
    }
}

}  // namespace
