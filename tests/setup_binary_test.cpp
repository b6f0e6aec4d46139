// The real setup binary: its messages byte for byte in both kinds of locale,
// a file-size limit at several sizes, and the scanner starting after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "countfile.h"
#include "messages.h"
#include "run_program.h"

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
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        ::close(pipefd[0]);
        ::setenv("LC_ALL", lc_all, 1);
        if (file_size_limit) {
            const rlimit lim{*file_size_limit, *file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(125);
        }
        std::vector<char*> argv{const_cast<char*>(bin.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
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

// Standard output on a full disk: the count is written all the same, the
// exit code says so, and the lost message is told on standard error.
TEST_F(SetupBinary, MessageToAFullDisk) {
    testutil::TempDir logs;
    testutil::Child child;
    child.argv = {SETUP_BIN};
    child.dir = dir_.path();
    child.fds[1] = "/dev/full";
    child.fds[2] = logs.path() / "err";
    EXPECT_EQ(testutil::run_child(child), 0);
    EXPECT_EQ(read_file(logs.path() / "err"),
              "setup: Fehler beim Schreiben: No space left on device\n");
    const std::string written = read_file(count_file());
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), countfile::kLines);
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
