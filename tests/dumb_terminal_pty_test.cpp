// A terminal that cannot draw the screen (TERM unset, empty or "dumb"): one
// line on standard error, exit code 1, and not a byte nor a mode change on
// the terminal; the start-up messages still come as plain text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "pty_session.h"
#include "run_program.h"
#include "term_check.h"

namespace {

namespace fs = std::filesystem;

TEST(DumbTerminal, WhichTermsCanDraw) {
    const struct {
        const char* term;
        bool can_draw;
    } cases[] = {
        {nullptr, false},         {"", false},     {"dumb", false}, {"xterm", true},
        {"xterm-256color", true}, {"linux", true}, {"vt100", true}, {"dumb-emacs-ansi", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(con::term_can_draw(c.term), c.can_draw) << (c.term ? c.term : "(unset)");
    }
}

TEST(DumbTerminal, OneLineAndTheTerminalUntouched) {
    const struct {
        const char* name;
        std::vector<std::string> env_args;  // for env(1), before the program
        const char* count_file;             // nullptr: none
        int exit_code;
        const char* out;  // what reaches the terminal (standard output)
        const char* err;  // standard error, after the program's name
    } cases[] = {
        {"dumb",
         {"TERM=dumb"},
         "5\n",
         1,
         "",
         ": Dieses Terminal kann den Bildschirm nicht zeigen (TERM=dumb)\n"},
        {"unset",
         {"-u", "TERM"},
         "5\n",
         1,
         "",
         ": Dieses Terminal kann den Bildschirm nicht zeigen (TERM=)\n"},
        {"empty",
         {"TERM="},
         "5\n",
         1,
         "",
         ": Dieses Terminal kann den Bildschirm nicht zeigen (TERM=)\n"},
        // Start-up messages come first and end the program as always.
        {"missing_file",
         {"TERM=dumb"},
         nullptr,
         0,
         "\r\nKann Datei LEERBAU.1 nicht finden\r\n",
         ""},
        {"not_set_up", {"-u", "TERM"}, "99\n", 0, "\r\nSie müssen erst SETUP starten\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        if (c.count_file) testutil::write_file(dir.path() / "leerbau.1", c.count_file);
        // Standard error to a file, so that the terminal sees only what the
        // program itself sends it.
        std::string cmd = "exec env";
        for (const auto& a : c.env_args) cmd += " '" + a + "'";
        cmd += std::string(" '") + SCANNER_BIN + "' 2>err.txt";
        testutil::PtySession::Options o;
        o.dir = dir.path().string();
        // system path: the shell is run, never written.
        testutil::PtySession s("/bin/sh", {"-c", cmd}, o);
        ASSERT_TRUE(s.wait_exit(10.0)) << s.output();
        s.pump(0.1);
        ASSERT_TRUE(WIFEXITED(s.status()));
        EXPECT_EQ(WEXITSTATUS(s.status()), c.exit_code);
        EXPECT_EQ(s.output(), c.out);
        const std::string err = testutil::read_file(dir.path() / "err.txt");
        EXPECT_EQ(err, *c.err ? "scanner" + std::string(c.err) : "");
        EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
    }
}

}  // namespace
