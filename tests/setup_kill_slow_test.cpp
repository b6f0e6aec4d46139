// The real setup under strace: killed at each system call from opening the
// count file to its pause, the count file must be its old bytes or the
// complete new 400 lines, and the next setup and scanner must go by that;
// and two setups released at one moment, the one that locked first held
// before it puts the new file in place, must draw only once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child.h"
#include "countfile.h"
#include "countfile_write.h"
#include "messages.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::write_file;

const std::string kOld = "99\n";
using said::kDone;
using said::kNotSetUp;
using said::kOk;

std::string strace_path() {
    // system path: strace is looked for and run there, never written.
    for (const char* p : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
        if (::access(p, X_OK) == 0) return p;
    }
    return {};
}

bool is_new_content(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n') == countfile::kLines &&
           text.find_first_not_of("0123456789\n") == std::string::npos && text.back() == '\n' &&
           text.find("\n\n") == std::string::npos;
}

std::vector<std::string> lines_of_file(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The system call a line of strace's log is about ("openat" of
// "openat(AT_FDCWD, ...) = 3"); empty for its own notes (+++ ..., --- ...).
std::string call_name(const std::string& line) {
    const size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0)
        return {};
    return line.substr(0, paren);
}

class SetupUnderStrace : public ::testing::Test {
  protected:
    void SetUp() override {
        strace_ = strace_path();
        ASSERT_FALSE(strace_.empty()) << "these tests need strace (.ci/run installs it)";
        // In the sanitizer build: LeakSanitizer cannot run under ptrace and
        // would end every traced run with exit code 1.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    }

    // Setup under strace with `args` in `dir`, its standard output into `out`.
    testutil::Child setup_child(const fs::path& dir, const std::vector<std::string>& args,
                                const fs::path& out) const {
        testutil::Child c;
        c.argv = {strace_};
        c.argv.insert(c.argv.end(), args.begin(), args.end());
        c.argv.push_back(SETUP_BIN);
        c.dir = dir;
        c.fds[1] = out;
        return c;
    }

    std::string strace_;
};

TEST_F(SetupUnderStrace, KilledAtEachSystemCallOfTheWrite) {
    // Every system call of an undisturbed run, in order.
    testutil::TempDir logs;
    std::vector<std::string> calls;
    {
        testutil::TempDir dir;
        write_file(dir.path() / countfile::kName, kOld);
        const fs::path log = logs.path() / "trace";
        ASSERT_EQ(testutil::run_child(setup_child(dir.path(), {"-o", log}, logs.path() / "out")),
                  0);
        ASSERT_EQ(read_file(logs.path() / "out"), kOk);
        for (const auto& line : lines_of_file(log)) {
            if (!call_name(line).empty()) calls.push_back(line);
        }
    }
    const auto first = std::find_if(calls.begin(), calls.end(), [](const std::string& l) {
        return l.find("\"leerbau.1\", O_RDONLY") != std::string::npos;
    });
    const auto pause = std::find_if(first, calls.end(), [](const std::string& l) {
        return call_name(l).find("nanosleep") != std::string::npos;
    });
    const auto rename = std::find_if(
        first, pause, [](const std::string& l) { return call_name(l).rfind("rename", 0) == 0; });
    ASSERT_NE(first, calls.end()) << "the count file is never opened";
    ASSERT_NE(pause, calls.end()) << "no pause";
    ASSERT_NE(rename, pause) << "no rename before the pause";

    struct Kill {
        std::string call;
        bool after_rename;
        testutil::TempDir dir;
        bool was_new = false;
        pid_t next_setup = -1;
    };
    std::deque<Kill> kills;  // never moved: each owns its directory
    for (auto it = first; it <= pause; ++it) {
        const std::string name = call_name(*it);
        const long nth = std::count_if(calls.begin(), it + 1,
                                       [&](const std::string& l) { return call_name(l) == name; });
        Kill& k = kills.emplace_back();
        k.call = *it;
        k.after_rename = it > rename;
        SCOPED_TRACE("killed at " + k.call);
        const fs::path file = k.dir.path() / countfile::kName;
        write_file(file, kOld);
        const fs::path log = logs.path() / "kill";
        const int code = testutil::run_child(
            setup_child(k.dir.path(),
                        {"-o", log, "-e", "trace=" + name, "-e",
                         "inject=" + name + ":signal=KILL:when=" + std::to_string(nth)},
                        logs.path() / "out"));
        EXPECT_EQ(code, 128 + SIGKILL);
        EXPECT_EQ(read_file(logs.path() / "out"), "") << "killed before it could say anything";
        const std::vector<std::string> seen = lines_of_file(log);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(call_name(seen[seen.size() - 2]), name)
            << "killed elsewhere: " << seen[seen.size() - 2];

        const std::string after = read_file(file);
        k.was_new = is_new_content(after);
        EXPECT_TRUE(after == kOld || k.was_new) << "neither old nor new: " << after.substr(0, 60);
        EXPECT_EQ(k.was_new, k.after_rename) << "the rename is the moment the content changes";

        // The scanner reads what is there.
        const testutil::Result scan = testutil::run(SCANNER_BIN, {"-h"}, k.dir.path());
        if (k.was_new) {
            EXPECT_EQ(scan.out.find("SETUP"), std::string::npos) << scan.out;
        } else {
            EXPECT_EQ(scan.out, kNotSetUp);
        }
        // Nothing but the count file, and at most the new file of the
        // killed run, under its own name (until the next setup).
        for (const auto& e : fs::directory_iterator(k.dir.path())) {
            const std::string n = e.path().filename();
            EXPECT_TRUE(n == countfile::kName || countfile::is_new_file_name(n)) << n;
        }
    }

    // The next setup, all at once (each pauses two seconds when it draws):
    // it draws where the old file stayed, and refuses where the new one is
    // in place. The lock of the killed run is gone with it.
    for (auto& k : kills) {
        k.next_setup = testutil::spawn(
            setup_child(k.dir.path(), {"-o", testutil::null_device()}, k.dir.path() / ".out"));
    }
    for (auto& k : kills) {
        SCOPED_TRACE("then setup, after a kill at " + k.call);
        const std::string before = read_file(k.dir.path() / countfile::kName);
        EXPECT_EQ(testutil::wait_exit(k.next_setup), 0);
        EXPECT_EQ(read_file(k.dir.path() / ".out"), k.was_new ? kDone : kOk);
        const std::string now = read_file(k.dir.path() / countfile::kName);
        EXPECT_TRUE(is_new_content(now));
        if (k.was_new) {
            EXPECT_EQ(now, before);
        }
        // And nothing is left beside the count file (and the test's own
        // record of what setup said).
        for (const auto& e : fs::directory_iterator(k.dir.path())) {
            const std::string n = e.path().filename();
            EXPECT_TRUE(n == countfile::kName || n == ".out") << n << " left behind";
        }
    }
}

// A file system without locks: flock fails, and setup goes on as it would
// with a lock.
TEST_F(SetupUnderStrace, NoLocksIsNoReasonToStop) {
    for (const char* err : {"ENOLCK", "EOPNOTSUPP", "EINVAL"}) {
        SCOPED_TRACE(err);
        testutil::TempDir dir;
        write_file(dir.path() / countfile::kName, kOld);
        const fs::path out = dir.path() / ".out";
        EXPECT_EQ(
            testutil::run_child(setup_child(dir.path(),
                                            {"-o", testutil::null_device(), "-e", "trace=flock",
                                             "-e", std::string("inject=flock:error=") + err},
                                            out)),
            0);
        EXPECT_EQ(read_file(out), kOk);
        EXPECT_TRUE(is_new_content(read_file(dir.path() / countfile::kName)));
    }
}

// Two setups released at one moment, or the second a little later. Under
// strace each is held for a while just before it renames the new file into
// place, with the count file locked; only the one that took the lock gets
// there. The other waits for the lock, then finds the count file set up.
TEST_F(SetupUnderStrace, TwoReleasedTogetherDrawOnce) {
    const struct {
        int hold_ms;
        int second_later_ms;
    } cases[] = {{0, 0}, {200, 0}, {500, 0}, {500, 200}, {1500, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE("held " + std::to_string(c.hold_ms) + " ms, second " +
                     std::to_string(c.second_later_ms) + " ms later");
        testutil::TempDir dir;
        write_file(dir.path() / countfile::kName, kOld);
        const std::vector<std::string> hold = {
            "-o",
            testutil::null_device(),
            "-e",
            "trace=rename,renameat,renameat2",
            "-e",
            "inject=rename,renameat,renameat2:delay_enter=" + std::to_string(c.hold_ms * 1000)};
        int release[2][2];
        ASSERT_EQ(::pipe(release[0]), 0);
        ASSERT_EQ(::pipe(release[1]), 0);
        pid_t pid[2];
        for (int i = 0; i < 2; ++i) {
            testutil::Child child =
                setup_child(dir.path(), hold, dir.path() / (".out" + std::to_string(i)));
            child.release[0] = release[c.second_later_ms > 0 ? i : 0][0];
            child.release[1] = release[c.second_later_ms > 0 ? i : 0][1];
            pid[i] = testutil::spawn(child);
        }
        ::close(release[0][1]);
        ::usleep(static_cast<useconds_t>(c.second_later_ms * 1000));
        ::close(release[1][1]);
        ::close(release[0][0]);
        ::close(release[1][0]);

        std::vector<std::string> said;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(testutil::wait_exit(pid[i]), 0);
            said.push_back(read_file(dir.path() / (".out" + std::to_string(i))));
        }
        std::sort(said.begin(), said.end());
        EXPECT_EQ(said, (std::vector<std::string>{kOk, kDone})) << "exactly one draws";
        EXPECT_TRUE(is_new_content(read_file(dir.path() / countfile::kName)));
    }
}

}  // namespace
