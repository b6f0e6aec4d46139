// The start and end every program's main goes through: --help and
// --version before the run, the name from the first argument, and the
// exit code when standard output cannot be written, decided once for every
// edition.
#include "program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "out.h"
#include "run_program.h"

namespace {

int g_runs = 0;

int say_and_return_7(int, char**, std::string_view) {
    ++g_runs;
    out::write("\nKann Datei LEERBAU.1 nicht finden\n");
    return 7;
}

struct Ended {
    int code = -1;
    std::string err;
};

// Starts `p` with `args` in a child whose standard output is `stdout_path`
// (/dev/full: a full disk) and whose standard error goes to a file.
Ended start_in_child(const program::Program& p, std::vector<std::string> args,
                     const char* stdout_path) {
    testutil::TempDir dir;
    const std::string err_path = (dir.path() / "err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = open(stdout_path, O_WRONLY);
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(99);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int code = program::start(p, static_cast<int>(args.size()), argv.data());
        _exit(g_runs == 0 ? 50 + code : code);  // 50s: the run was not reached
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testutil::read_file(err_path)};
}

TEST(Program, OutputThatCannotBeWrittenDecidesWhereItIsTheResult) {
    const struct {
        const char* what;
        bool output_decides;
        std::vector<std::string> args;
        bool full;          // standard output on /dev/full, else /dev/null
        int code;           // 50 and more: the run was not reached
        const char* named;  // the name the error line begins with, or none
    } cases[] = {
        {"the scanner's message written", true, {"/usr/games/toy"}, false, 7, nullptr},
        {"the scanner's message lost", true, {"/usr/games/toy"}, true, 1, "toy"},
        {"setup's message lost: its own code", false, {"toy"}, true, 7, "toy"},
        {"no first argument: the fallback name", true, {}, true, 1, "fallback"},
        {"--version lost, before the run", false, {"toy", "--version"}, true, 51, "toy"},
        {"--help written, before the run", true, {"toy", "--help"}, false, 50, nullptr},
    };
    for (const auto& c : cases) {
        const program::Program p{"fallback", "Aufruf: %s\n", say_and_return_7, c.output_decides};
        const Ended e = start_in_child(p, c.args, c.full ? "/dev/full" : "/dev/null");
        EXPECT_EQ(e.code, c.code) << c.what;
        const std::string err =
            c.named ? std::string(c.named) + ": Fehler beim Schreiben: No space left on device\n"
                    : "";
        EXPECT_EQ(e.err, err) << c.what;
    }
}

}  // namespace
