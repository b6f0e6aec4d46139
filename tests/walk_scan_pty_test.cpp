// The scan's disk walk in the real scanner, where the walk cannot be what it
// should: no child process can be made for it, and a walk that hangs on a
// file system that never answers is given up at its bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.h"
#include "run_program.h"
#include "scan_progress.h"
#include "stalled_fuse.h"
#include "vt_screen.h"

namespace {

using testutil::PtySession;
using testutil::wait_dot;
namespace fs = std::filesystem;

// The processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    // system path: read only: the processes, to find the walk's children.
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the command may hold blanks and parentheses.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == pid) out.push_back(std::stoi(name));
    }
    return out;
}

// Gone, a zombie, or with SIGKILL pending: a process stuck in a file system
// that never answers dies once that file system lets go of it.
bool killed(pid_t pid) {
    // system path: read only: a child's status.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status.is_open()) return true;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return true;
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            if (mask & (1ULL << (SIGKILL - 1))) return true;
        }
    }
    return false;
}

class WalkScan : public ::testing::Test {
  protected:
    void SetUp() override {
        testutil::write_file(dir_.path() / "leerbau.1", "7\n");
        fs::create_directories(dir_.path() / "tree" / "mnt");
    }

    // The program, run through `runner` if given, with its walk pointed into
    // a file system that never answers.
    PtySession* start(const std::vector<std::string>& runner) {
        std::string why;
        if (!testutil::isolate_mounts(why)) return nullptr;
        PtySession::Options o;
        o.dir = dir_.path().string();
        o.env.push_back("LEERBAU_WALK_ROOT=" + (dir_.path() / "tree" / "mnt" / "x").string());
        std::vector<std::string> args(runner.begin() + (runner.empty() ? 0 : 1), runner.end());
        if (!runner.empty()) args.push_back(SCANNER_BIN);
        session_ = std::make_unique<PtySession>(runner.empty() ? SCANNER_BIN : runner[0], args, o);
        fuse_ = std::make_unique<testutil::StalledFuse>((dir_.path() / "tree" / "mnt").string());
        if (!fuse_->ok()) return nullptr;
        return session_.get();
    }

    static void expect_ends_on_term_given_back(PtySession& s) {
        s.signal(SIGTERM);
        ASSERT_TRUE(s.wait_exit(1.0)) << "TERM did not end the scanner";
        EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
    }

    testutil::TempDir dir_;
    std::unique_ptr<PtySession> session_;
    // Goes before the program: its end wakes a program stuck on it.
    std::unique_ptr<testutil::StalledFuse> fuse_;
};

// No child can be made and the kernel has no openat2: the walk is skipped,
// never run in the program, where the hung file system would hold it in
// the kernel for good (only SIGKILL would end it, the terminal left raw).
TEST_F(WalkScan, NoChildNoWalk) {
    PtySession* s = start({SANDBOXED_BIN, "no-fork,no-openat2"});
    if (!s) GTEST_SKIP() << (fuse_ ? fuse_->why() : "no mount namespace of its own");
    ASSERT_TRUE(s->wait_for("ilfe", 5));
    s->type("\r");
    ASSERT_TRUE(wait_dot(*s, 8, 20));
    ASSERT_TRUE(wait_dot(*s, 9, 2.5)) << "the scan waited for a walk";
    EXPECT_EQ(fuse_->requests(), 0) << "a walk ran";
    expect_ends_on_term_given_back(*s);
}

// A walk that hangs is given up at its bound and its child killed: it does
// not go on once the scan has moved on.
TEST_F(WalkScan, HungWalkIsKilledAtItsBound) {
    PtySession* s = start({});
    if (!s) GTEST_SKIP() << (fuse_ ? fuse_->why() : "no mount namespace of its own");
    ASSERT_TRUE(s->wait_for("ilfe", 5));
    s->type("\r");
    ASSERT_TRUE(wait_dot(*s, 8, 20));
    s->pump(0.3);
    ASSERT_GT(fuse_->requests(), 0) << "the walk did not reach the file system";
    std::vector<pid_t> walks = children_of(s->pid());
    ASSERT_FALSE(walks.empty()) << "no child walks";
    // Both walks of three seconds at most, and the dots' 0.7 s.
    ASSERT_TRUE(wait_dot(*s, 9, 20)) << "the walk was not given up";
    for (pid_t p : children_of(s->pid())) {
        if (std::find(walks.begin(), walks.end(), p) == walks.end()) walks.push_back(p);
    }
    for (pid_t p : walks) EXPECT_TRUE(killed(p)) << "walk " << p << " still runs";
    expect_ends_on_term_given_back(*s);
}

}  // namespace
