// The real setup binary: its messages byte for byte in both kinds of locale,
// a file-size limit at several sizes, and the scanner starting after it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "countfile.h"
#include "messages.h"
#include "pty_session.h"
#include "run_program.h"
#include "setup.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::write_file;

using said::kDone;
using said::kNotWritten;
using said::kOk;

struct Outcome {
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;
    bool still_running = false;  // was still running at the deadline, then killed
    std::string out;
};

// Runs `bin` in `dir` with no terminal (a session of its own, standard input
// from /dev/null, standard output into a pipe, so that a file-size limit
// applies to the count file only). Killed at the deadline should it still run.
Outcome run(const std::string& bin, const std::vector<std::string>& args, const fs::path& dir,
            std::optional<rlim_t> file_size_limit = std::nullopt, const char* lc_all = "C.UTF-8",
            std::chrono::seconds deadline_after = std::chrono::seconds(20)) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return {};
    testutil::Child child;
    child.argv = {bin};
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    child.dir = dir;
    child.fd_from[1] = child.fd_from[2] = pipefd[1];
    child.lc_all = lc_all;
    child.file_size_limit = file_size_limit;
    const pid_t pid = testutil::spawn(child);
    ::close(pipefd[1]);
    Outcome r;
    const auto deadline = std::chrono::steady_clock::now() + deadline_after;
    char buf[4096];
    for (;;) {
        pollfd p{pipefd[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            r.still_running = true;
            break;
        }
        const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && !r.still_running) r.signal = WTERMSIG(status);
    return r;
}

Outcome run_setup(const fs::path& dir, std::optional<rlim_t> limit = std::nullopt,
                  const char* lc_all = "C.UTF-8") {
    Outcome r = run(SETUP_BIN, {}, dir, limit, lc_all);
    EXPECT_FALSE(r.still_running) << "setup did not end";
    return r;
}

class SetupBinary : public ::testing::Test {
  protected:
    void SetUp() override { fs::copy_file(DELIVERED_COUNT_FILE, count_file()); }
    fs::path count_file() const { return dir_.path() / countfile::kName; }
    testutil::TempDir dir_;
};

TEST_F(SetupBinary, DeliveredThenSetUp) {
    ASSERT_EQ(read_file(count_file()), "99\n");
    write_file(dir_.path() / "leerbau#.exe", "MZ");

    const Outcome first = run_setup(dir_.path());
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.out, kOk);
    const std::string written = read_file(count_file());
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), countfile::kLines);
    EXPECT_FALSE(fs::exists(dir_.path() / "leerbau#.exe"));
    EXPECT_FALSE(fs::exists(dir_.path() / "temp.tmp"));

    const Outcome second = run_setup(dir_.path());
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.out, kDone);
    EXPECT_EQ(read_file(count_file()), written);

    // In a locale that is not UTF-8 the umlaut has its ASCII stand-in.
    const Outcome ascii = run_setup(dir_.path(), std::nullopt, "C");
    EXPECT_EQ(ascii.out, "\nSETUP wurde auf diesen Rechner schon durchgefuehrt\n");

    fs::remove(count_file());
    const Outcome missing = run_setup(dir_.path());
    EXPECT_EQ(missing.exit_code, 0);
    EXPECT_EQ(missing.out, said::kMissing);
    EXPECT_FALSE(fs::exists(count_file()));
}

// The 400 lines take at least 800 bytes: every limit below that makes the
// write fail. The delivered value stays, so that a run without the limit
// then succeeds.
TEST_F(SetupBinary, FileSizeLimit) {
    for (const rlim_t limit : {0, 2, 3, 40, 799}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const Outcome limited = run_setup(dir_.path(), limit);
        EXPECT_EQ(limited.signal, 0) << "SIGXFSZ must not end it";
        EXPECT_EQ(limited.exit_code, 1);
        EXPECT_EQ(limited.out, kNotWritten);
        EXPECT_EQ(read_file(count_file()), "99\n");
    }
    const Outcome normal = run_setup(dir_.path());
    EXPECT_EQ(normal.exit_code, 0);
    EXPECT_EQ(normal.out, kOk);
    const std::string written = read_file(count_file());
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), countfile::kLines);
}

// Standard output is a file, and a file-size limit stops writes to it:
// setup says so once on standard error and ends with the exit code that
// tells what became of the count file, never by SIGXFSZ.
TEST(SetupFileSizeLimit, MessageToAFileBeyondTheLimit) {
    const std::string too_large = "setup: Fehler beim Schreiben: Datei zu groß\n";
    const struct {
        const char* what;
        rlim_t limit;
        size_t already;  // bytes already in the file standard output appends to
        std::optional<std::string> content;
        int exit_code;
        bool drawn;
    } cases[] = {
        {"ulimit -f 0; setup > out.txt", 0, 0, "99\n", 1, false},
        {"the count fits, the message does not", 4096, 4096, "99\n", 0, true},
        {"set up already, ulimit -f 0", 0, 0, "7\n", 0, false},
        {"no count file, ulimit -f 0", 0, 0, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const fs::path file = dir.path() / countfile::kName;
        const fs::path out = dir.path() / "out.txt";
        if (c.content) write_file(file, *c.content);
        write_file(out, std::string(c.already, 'x'));
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        const int appended = ::open(out.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(appended, 0);
        testutil::Child child;
        child.argv = {SETUP_BIN};
        child.dir = dir.path();
        child.fd_from[1] = appended;
        child.fd_from[2] = err[1];
        child.file_size_limit = c.limit;
        child.default_signals = {SIGXFSZ};
        const pid_t pid = testutil::spawn(child);
        ASSERT_GE(pid, 0);
        ::close(appended);
        ::close(err[1]);
        std::string said;
        char buf[256];
        for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
        ::close(err[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        EXPECT_EQ(said, too_large);
        EXPECT_EQ(read_file(out), std::string(c.already, 'x'));
        if (!c.content) {
            EXPECT_FALSE(fs::exists(file));
        } else if (c.drawn) {
            const std::string written = read_file(file);
            EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), countfile::kLines);
        } else {
            EXPECT_EQ(read_file(file), *c.content);
        }
    }
}

// setup running in the background, its standard output read here.
struct Running {
    pid_t pid = -1;
    int out = -1;
    std::string text;

    // Reads until `what` has come; false if it did not within `seconds`.
    bool wait_for(const std::string& what, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (text.find(what) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buf[512];
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) return false;
            text.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    // The exit code, or 128 + the signal; -1 (and killed) if it still ran
    // after `seconds`.
    int finish(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ::close(out);
                return -1;
            }
            ::usleep(10000);
        }
        wait_for("\x01", 0.2);  // the rest of its output
        ::close(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Starts setup in `dir` with standard output into a pipe, standard error
// closed or to /dev/null, and Ctrl-C (SIGINT) at its default, as in a shell.
Running start_setup(const fs::path& dir, bool stderr_closed) {
    Running r;
    int p[2];
    if (::pipe(p) != 0) return r;
    testutil::Child child;  // no end of the test's own pipes stays open in it
    child.argv = {SETUP_BIN};
    child.dir = dir;
    child.fd_from[1] = p[1];
    if (stderr_closed) child.fds[2] = std::nullopt;
    child.default_signals = {SIGINT};
    r.pid = testutil::spawn(child);
    ::close(p[1]);
    r.out = p[0];
    return r;
}

std::string fd_target(pid_t pid, int fd) {
    std::error_code ec;
    // system path: read only: where the child's descriptor points.
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
}

// Another program, of this user or of another, holds the lock on leerbau.1
// (any program that may read it can). After about a second setup says what
// it waits for; then Ctrl-C ends it with nothing changed and nothing left
// behind, or it goes on once the lock is given up.
TEST(SetupLock, HeldByAnotherProgram) {
    const std::string& waiting = said::kWaitingForLock;
    const struct {
        const char* what;
        bool other_user;  // the holder has become nobody
        bool ctrl_c;      // else the holder gives the lock up
        bool stderr_closed;
    } cases[] = {
        {"held by this user, Ctrl-C", false, true, false},
        {"held by another user, Ctrl-C", true, true, true},
        {"held by another user, then given up", true, false, false},
        {"held by this user, then given up, standard error closed", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.other_user && ::geteuid() != 0) {
            ADD_FAILURE() << "needs root to become another user (CI runs as root)";
            continue;
        }
        testutil::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const fs::path file = dir.path() / countfile::kName;
        write_file(file, "99\n");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

        int ready[2], release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            constexpr uid_t kNobody = 65534;
            if (c.other_user &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                _exit(2);
            const int fd = ::open(file.c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(3);
            [[maybe_unused]] const ssize_t w = ::write(ready[1], "r", 1);
            char b;
            [[maybe_unused]] const ssize_t n = ::read(release[0], &b, 1);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char b = 0;
        ASSERT_EQ(::read(ready[0], &b, 1), 1) << "the holder did not get the lock";
        ::close(ready[0]);

        const auto started = std::chrono::steady_clock::now();
        Running setup = start_setup(dir.path(), c.stderr_closed);
        ASSERT_GT(setup.pid, 0);
        EXPECT_TRUE(setup.wait_for(waiting, 10.0)) << "said: " << setup.text;
        const double after_s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_GE(after_s, 0.8) << "said before it had waited about a second";
        EXPECT_EQ(setup.text, waiting);
        // system path: compared only; where it was closed, setup opens it itself.
        const fs::path null = c.stderr_closed ? fs::path("/dev/null") : testutil::null_device();
        EXPECT_EQ(fd_target(setup.pid, 2), null)
            << "standard error must be the null device, not a file setup opened";

        if (c.ctrl_c) {
            ::kill(setup.pid, SIGINT);
            EXPECT_EQ(setup.finish(5.0), 128 + SIGINT) << "Ctrl-C must end it";
            EXPECT_EQ(setup.text, waiting);
            EXPECT_EQ(read_file(file), "99\n");
        } else {
            ::usleep(200000);
            EXPECT_EQ(setup.text, waiting) << "no further word while it waits";
            ::close(release[1]);
            release[1] = -1;
            EXPECT_EQ(setup.finish(10.0), 0);
            EXPECT_EQ(setup.text, waiting + kOk);
            const std::string written = read_file(file);
            EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), countfile::kLines);
        }
        if (release[1] >= 0) ::close(release[1]);
        int status = 0;
        ::waitpid(holder, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{countfile::kName}) << "nothing left beside it";
    }
}

// The scanner started with standard error closed, on a terminal: descriptor
// 2 is /dev/null by the time it shows its menu, not the terminal it opened,
// so that nothing it would say on standard error lands on the screen.
TEST(ClosedStandardStreams, ScannerStandardErrorIsNotTheTerminal) {
    testutil::TempDir dir;
    write_file(dir.path() / countfile::kName, "7\n");
    testutil::PtySession::Options o;
    o.dir = dir.path().string();
    o.env = {"TERM=xterm"};
    o.stderr_closed = true;
    testutil::PtySession s(SCANNER_BIN, {"-h"}, o);
    EXPECT_TRUE(s.wait_for("tarten", 10)) << "no menu";
    // system path: compared with what the scanner opened itself.
    EXPECT_EQ(fd_target(s.pid(), 2), "/dev/null");
    s.signal(SIGTERM);
    s.wait_exit(10);
}

// After setup the scanner accepts the file. Without a terminal it may end
// at once, refuse for want of one, or wait in its menu (then it is ended
// here after a few seconds), but it must never send the user back to setup,
// nor miss the file. The refusal comes before anything else the scanner
// does, as the first run shows.
TEST_F(SetupBinary, ScannerAcceptsWhatSetupWrote) {
    const auto wait = std::chrono::seconds(3);
    const Outcome before = run(SCANNER_BIN, {"-h"}, dir_.path(), std::nullopt, "C.UTF-8", wait);
    EXPECT_FALSE(before.still_running);
    EXPECT_EQ(before.out, "\nSie müssen erst SETUP starten\n")
        << "the check below would prove nothing";

    ASSERT_EQ(run_setup(dir_.path()).exit_code, 0);
    const Outcome after = run(SCANNER_BIN, {"-h"}, dir_.path(), std::nullopt, "C.UTF-8", wait);
    EXPECT_EQ(after.signal, 0);
    EXPECT_EQ(after.out.find("SETUP starten"), std::string::npos) << after.out;
    EXPECT_EQ(after.out.find("LEERBAU.1"), std::string::npos) << after.out;
}

// Standard output on a full disk, or a pipe whose reader has gone (no
// SIGPIPE ends setup after its work): the count is written all the same,
// the exit code says so, and the lost message is told on standard error.
TEST_F(SetupBinary, MessageNotWritten) {
    for (const auto& c : said::kLostOutputs) {
        SCOPED_TRACE(c.name);
        write_file(count_file(), "99\n");
        testutil::TempDir logs;
        testutil::Child child;
        child.argv = {SETUP_BIN};
        child.dir = dir_.path();
        child.fds[2] = logs.path() / "err";
        child.default_signals = {SIGPIPE};  // as a shell starts it
        int p[2] = {-1, -1};
        if (c.broken_pipe) {
            ASSERT_EQ(::pipe(p), 0);
            ::close(p[0]);
            child.fd_from[1] = p[1];
        } else {
            child.fds[1] = testutil::full_device();
        }
        EXPECT_EQ(testutil::run_child(child), 0);
        if (p[1] >= 0) ::close(p[1]);
        EXPECT_EQ(read_file(logs.path() / "err"),
                  std::string("setup: Fehler beim Schreiben: ") + c.reason + "\n");
        const std::string written = read_file(count_file());
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), countfile::kLines);
    }
}

// Started with standard descriptors closed, as some service managers and
// cron set-ups do, both programs still keep their messages out of the count
// file: it ends up as the new 400 lines or exactly as it was. What the
// programs would have written to a closed descriptor goes nowhere, and no
// error about it appears on a standard error that is open.
TEST(ClosedStandardStreams, CountFileNeverGetsMessages) {
    enum Expect { New, Old, NoFile };
    const struct {
        const char* what;
        const char* program;
        std::vector<int> closed;  // descriptors closed at the start
        std::optional<std::string> content;
        std::optional<rlim_t> limit;
        int exit_code;
        Expect expect;
    } cases[] = {
        {"setup, stdout closed", SETUP_BIN, {1}, "99\n", {}, 0, New},
        {"setup, stderr closed", SETUP_BIN, {2}, "99\n", {}, 0, New},
        {"setup, both closed", SETUP_BIN, {1, 2}, "99\n", {}, 0, New},
        {"setup, all three closed", SETUP_BIN, {0, 1, 2}, "99\n", {}, 0, New},
        {"setup, stdout closed, set up", SETUP_BIN, {1}, "7\n", {}, 0, Old},
        {"setup, stdout closed, disk full", SETUP_BIN, {1}, "99\n", 40, 1, Old},
        {"setup, both closed, disk full", SETUP_BIN, {1, 2}, "99\n", 40, 1, Old},
        {"setup, stdout closed, no file", SETUP_BIN, {1}, std::nullopt, {}, 0, NoFile},
        {"scanner, stdout closed", SCANNER_BIN, {1}, "99\n", {}, 0, Old},
        {"scanner, both closed", SCANNER_BIN, {1, 2}, "99\n", {}, 0, Old},
        {"scanner, all three closed", SCANNER_BIN, {0, 1, 2}, "99\n", {}, 0, Old},
        {"scanner, stdout closed, no file", SCANNER_BIN, {1}, std::nullopt, {}, 0, NoFile},
        // Set up: the scanner goes on to its screen and, with no terminal,
        // ends with its one line about that on standard error.
        {"scanner, stdout closed, set up", SCANNER_BIN, {1}, "7\n", {}, 1, Old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        testutil::TempDir logs;
        const fs::path file = dir.path() / countfile::kName;
        if (c.content) write_file(file, *c.content);
        testutil::Child child;
        child.argv = {c.program};
        child.dir = dir.path();
        child.fds[1] = logs.path() / "out";
        child.fds[2] = logs.path() / "err";
        for (const int fd : c.closed) child.fds[fd].reset();
        child.file_size_limit = c.limit;

        EXPECT_EQ(testutil::run_child(child), c.exit_code);
        const std::string written = read_file(file);
        switch (c.expect) {
            case New:
                EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), countfile::kLines);
                EXPECT_EQ(written.find_first_not_of("0123456789\n"), std::string::npos) << written;
                break;
            case Old:
                EXPECT_EQ(written, *c.content);
                break;
            case NoFile:
                EXPECT_FALSE(fs::exists(file));
                break;
        }
        const std::string err = read_file(logs.path() / "err");
        if (c.program == std::string(SETUP_BIN) || c.exit_code == 0) {
            EXPECT_EQ(err, "") << "nothing to complain about";
        } else {
            EXPECT_NE(err.find("kein Terminal"), std::string::npos) << err;
        }
        if (child.fds[1]) {
            EXPECT_NE(read_file(logs.path() / "out"), "") << "the message still comes";
        }
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename());
        EXPECT_EQ(names.size(), c.expect == NoFile ? 0u : 1u) << "nothing beside the count file";
    }
}

}  // namespace
