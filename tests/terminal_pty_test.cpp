// The terminal console's contract on a real pseudo-terminal: the terminal
// is given back on every way out, keys arrive decoded, a resize repaints, a
// pause keeps looking after the terminal, standard output on the terminal
// goes through the screen, and without a terminal the program says so. The
// whole program under the same things is in faults_test.cpp.
//
// The program under test is this test binary itself: started with
// LEERBAU_TERM_HELPER=<mode> it runs a tiny console program (below)
// instead of the tests, so that it takes the screen and waits for keys
// however far the scanner's own menu has come.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "pty_session.h"
#include "run_program.h"
#include "terminal.h"
#include "text.h"
#include "vt_screen.h"

namespace {

// --- The helper program ----------------------------------------------------

int run_keys() {
    con::textbackground(1);
    con::textcolor(15);
    con::clrscr();
    con::gotoxy(2, 2);
    con::cprintf("Leerbau");
    for (;;) {
        const int k = con::getch();
        con::printf("%d\n", k);  // standard output is a pipe to the test
        if (k == 'q') return 0;
    }
}

int helper_main(const std::string& mode) {
    text::init_locale();
    if (mode == "nohup") signal(SIGHUP, SIG_IGN);
    con::install(con::terminal_console());
    con::_setcursortype(0);
    if (mode == "pause") {
        // A long pause: the terminal is looked after during it, not after it.
        con::clrscr();
        con::gotoxy(2, 2);
        con::cprintf("Leerbau");
        con::delay(3000);
        con::printf("pause over\n");
        return run_keys();
    }
    if (mode == "printf") {
        // Standard output is the terminal: the text goes through the screen.
        con::clrscr();
        con::printf("Hallo\n");
        con::cprintf("Welt");
        return 0;
    }
    return run_keys();
}

const bool g_is_helper = [] {
    if (const char* mode = std::getenv("LEERBAU_TERM_HELPER")) std::exit(helper_main(mode));
    return false;
}();

// --- The test side -----------------------------------------------------------

using testutil::PtySession;

constexpr double kPatience = 5;  // seconds: only a bound for a hung test, not a timing check

// The helper in `mode` on a new pty of `cols` x `rows`, its standard output
// a pipe to the test unless `stdout_to_pipe` is false.
std::unique_ptr<PtySession> spawn_helper(const char* mode, bool stdout_to_pipe = true,
                                         int cols = 80, int rows = 25) {
    PtySession::Options o;
    o.env = {std::string("LEERBAU_TERM_HELPER=") + mode, "TERM=xterm"};
    o.cols = cols;
    o.rows = rows;
    o.stdout_to_pipe = stdout_to_pipe;
    o.argv0 = "term-helper";
    return std::make_unique<PtySession>("/proc/self/exe", std::vector<std::string>{}, o);
}

// The screen is up: drawn, in raw mode.
void wait_drawn(PtySession& s) {
    ASSERT_TRUE(s.wait_for("Leerbau", kPatience)) << s.output();
    EXPECT_FALSE(testutil::same_termios(s.current_termios(), s.initial_termios()));
    EXPECT_EQ(s.current_termios().c_lflag & ICANON, 0u);
    EXPECT_NE(s.current_termios().c_lflag & ISIG, 0u);  // Ctrl-C must still raise SIGINT
}

// Everything the terminal must get back, after position `from` of its
// output, and nothing written after the restoring sequence.
void expect_given_back(const PtySession& s, size_t from) {
    const std::string tail = s.output().substr(from);
    EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << tail;
    EXPECT_NE(tail.find("\x1b[?7h"), std::string::npos) << tail;
    EXPECT_NE(tail.find("\x1b[0m"), std::string::npos) << tail;
    EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
    const std::string& out = s.output();
    EXPECT_EQ(out.substr(out.rfind("\x1b[?25h")), "\x1b[?25h") << "stray output after restore";
}

TEST(TerminalPty, TakingTheScreen) {
    auto s = spawn_helper("keys");
    wait_drawn(*s);
    const std::string& tty = s->output();
    // Auto-wrap off before the first cell, cursor hidden, the screen cleared;
    // no alternate screen, so that the last screen stays after the end.
    EXPECT_EQ(tty.find("\x1b[?7l"), 0u) << tty;
    EXPECT_NE(tty.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(tty.find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(tty.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(tty.find("\x1b[0;97;44m"), std::string::npos);  // white on blue
}

struct Ending {
    const char* name;
    int signal;         // sent with kill(), or 0
    const char* typed;  // typed on the terminal, or null
    int killed_by;      // the signal that ends the process, 0 for a normal end
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class GivenBack : public testing::TestWithParam<Ending> {};

TEST_P(GivenBack, TermiosSequencesAndCursorPlace) {
    const Ending& e = GetParam();
    auto s = spawn_helper("keys");
    wait_drawn(*s);
    const size_t drawn = s->output().size();
    if (e.signal != 0) s->signal(e.signal);
    if (e.typed != nullptr) s->type(e.typed);
    ASSERT_TRUE(s->wait_exit(kPatience)) << "still running";
    ASSERT_TRUE(s->wait_for("\x1b[?25h", kPatience, drawn)) << s->output().substr(drawn);
    expect_given_back(*s, drawn);
    // The cursor goes to column 1 under the last text ("Leerbau" on row 2).
    EXPECT_NE(s->output().find("\x1b[3;1H", drawn), std::string::npos) << s->output().substr(drawn);
    testutil::VtScreen vt(80, 25);
    vt.feed(s->output());
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_TRUE(vt.autowrap());
    EXPECT_EQ(vt.cursor_row(), 3);
    EXPECT_EQ(vt.cursor_col(), 1);
    if (e.killed_by != 0) {
        ASSERT_TRUE(WIFSIGNALED(s->status())) << s->status();
        EXPECT_EQ(WTERMSIG(s->status()), e.killed_by);
    } else {
        ASSERT_TRUE(WIFEXITED(s->status()));
        EXPECT_EQ(WEXITSTATUS(s->status()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, GivenBack,
                         testing::Values(Ending{"sigterm", SIGTERM, nullptr, SIGTERM},
                                         Ending{"sighup", SIGHUP, nullptr, SIGHUP},
                                         Ending{"sigint", SIGINT, nullptr, SIGINT},
                                         Ending{"sigquit", SIGQUIT, nullptr, SIGQUIT},
                                         Ending{"ctrl_c", 0, "\x03", SIGINT},
                                         Ending{"ctrl_backslash", 0, "\x1c", SIGQUIT},
                                         Ending{"normal_end", 0, "q", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The terminal itself goes away (the window is closed): the program ends
// and does not spin on end of file, whether SIGHUP reaches it or not.
TEST(TerminalPty, HangUpEndsTheProgram) {
    struct {
        const char* mode;
        bool by_signal;
    } cases[] = {{"keys", true}, {"nohup", false}};
    for (const auto& hc : cases) {
        SCOPED_TRACE(hc.mode);
        auto s = spawn_helper(hc.mode);
        wait_drawn(*s);
        s->hang_up();
        ASSERT_TRUE(s->wait_exit(kPatience)) << "still running after the hang-up";
        if (hc.by_signal) {
            ASSERT_TRUE(WIFSIGNALED(s->status())) << s->status();
            EXPECT_EQ(WTERMSIG(s->status()), SIGHUP);
        } else {
            ASSERT_TRUE(WIFEXITED(s->status())) << s->status();
            EXPECT_EQ(WEXITSTATUS(s->status()), 2);
        }
    }
}

TEST(TerminalPty, KeysArriveDecoded) {
    auto s = spawn_helper("keys");
    wait_drawn(*s);
    s->type("\x1b[C\x1bOD\r\n\t\x7f\xc3\xbc\x1b[1;5A\x1b[24~");
    ASSERT_TRUE(s->wait_for_stdout("134\n", kPatience)) << s->stdout_text();
    EXPECT_EQ(s->stdout_text(), "0\n77\n0\n75\n13\n9\n8\n129\n0\n72\n0\n134\n");
    // A lone Esc comes out on its own after the short wait.
    const size_t from = s->stdout_text().size();
    s->type("\x1b");
    ASSERT_TRUE(s->wait_for_stdout("27\n", kPatience, from)) << s->stdout_text();
    s->type("q");
    ASSERT_TRUE(s->wait_for_stdout("113\n", kPatience, from)) << s->stdout_text();
    EXPECT_EQ(s->stdout_text().substr(from), "27\n113\n");
}

// Too small a window shows the notice with the size needed; once the
// window is large enough the screen comes back whole, nothing of the notice
// left, the keys still work and the end gives the terminal back. Both ways
// in: shrunk while the screen is up, and small from the start.
TEST(TerminalPty, ResizeShowsNoticeThenScreenAgain) {
    struct Size {
        int cols, rows;
    };
    const struct {
        const char* name;
        Size start, small, large;
    } cases[] = {
        {"shrunk_then_grown", {80, 25}, {60, 20}, {80, 24}},
        {"started_small", {60, 20}, {60, 20}, {80, 25}},
    };
    for (const auto& rc : cases) {
        SCOPED_TRACE(rc.name);
        auto s = spawn_helper("keys", true, rc.start.cols, rc.start.rows);
        size_t from = 0;
        if (rc.start.cols >= 80) {
            wait_drawn(*s);
            from = s->output().size();
            s->resize(rc.small.cols, rc.small.rows);
        }
        const std::string notice = "Fenster zu klein: mindestens 80x24 nötig, jetzt " +
                                   std::to_string(rc.small.cols) + "x" +
                                   std::to_string(rc.small.rows);
        ASSERT_TRUE(s->wait_for(notice, kPatience, from)) << s->output().substr(from);
        from = s->output().size();
        s->resize(rc.large.cols, rc.large.rows);
        ASSERT_TRUE(s->wait_for("Leerbau", kPatience, from)) << s->output().substr(from);
        s->settle(0.2);
        EXPECT_NE(s->output().find("\x1b[2J", from), std::string::npos);  // nothing stale left
        testutil::VtScreen vt(rc.large.cols, rc.large.rows);
        vt.feed(s->output().substr(from));
        EXPECT_EQ(vt.row(2).substr(0, 8), " Leerbau");
        EXPECT_FALSE(vt.contains("klein"));
        s->type("q");
        ASSERT_TRUE(s->wait_exit(kPatience));
        ASSERT_TRUE(s->wait_for("\x1b[?25h", kPatience, from));
        expect_given_back(*s, from);
    }
}

// A pause sleeps in the same wait as a key wait: a resize is shown at once,
// and keys typed meanwhile stay queued for later.
TEST(TerminalPty, PauseHandlesResizeAndKeepsKeys) {
    auto s = spawn_helper("pause");
    wait_drawn(*s);
    s->type("x");
    s->resize(70, 24);
    ASSERT_TRUE(s->wait_for("jetzt 70x24", kPatience)) << s->output();
    EXPECT_EQ(s->stdout_text(), "") << "the notice came only after the pause";
    ASSERT_TRUE(s->wait_for_stdout("120\n", kPatience)) << s->stdout_text();
    EXPECT_EQ(s->stdout_text(), "pause over\n120\n");
}

TEST(TerminalPty, StandardOutputOnTheTerminalGoesThroughTheScreen) {
    auto s = spawn_helper("printf", false);
    ASSERT_TRUE(s->wait_exit(kPatience));
    const std::string& tty = s->output();
    ASSERT_NE(tty.find("\x1b[?25h"), std::string::npos) << tty;
    EXPECT_TRUE(WIFEXITED(s->status()) && WEXITSTATUS(s->status()) == 0);
    // "Hallo" on row 1, the line end moves to row 2, cprintf goes on there;
    // at the end the cursor stands under "Welt".
    const size_t hallo = tty.find("\x1b[0;37;40mHallo ");
    EXPECT_NE(hallo, std::string::npos) << tty;
    EXPECT_GT(tty.find("\x1b[2;1HWelt "), hallo) << tty;
    EXPECT_EQ(tty.find('\n'), std::string::npos) << tty;  // no raw line end
    EXPECT_NE(tty.find("\x1b[3;1H\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos) << tty;
    expect_given_back(*s, 0);
}

// Without a controlling terminal: the start-up messages still come out; a
// program that draws says in one line that there is no terminal.
TEST(NoTerminal, MessageAndExitCode) {
    struct {
        const char* name;
        const char* exe;
        const char* argv0;
        const char* count;  // the count file's content, or null for none
        int exit_code;
        const char* out;
        const char* err_prefix;
    } cases[] = {
        {"helper_drawing", "/proc/self/exe", "term-helper", nullptr, 1, "",
         "term-helper: kein Terminal vorhanden: "},
        {"scanner_drawing", SCANNER_BIN, "scanner", "7\n", 1, "",
         "scanner: kein Terminal vorhanden: "},
        {"startup_message", SCANNER_BIN, "scanner", nullptr, 0,
         "\nKann Datei LEERBAU.1 nicht finden\n", ""},
    };
    for (const auto& nc : cases) {
        SCOPED_TRACE(nc.name);
        testutil::TempDir dir;
        if (nc.count != nullptr) testutil::write_file(dir.path() / "leerbau.1", nc.count);
        const auto r = testutil::run(nc.exe, {}, dir.path(), "C.UTF-8",
                                     {"LEERBAU_TERM_HELPER=keys"}, nc.argv0);
        EXPECT_EQ(r.exit_code, nc.exit_code);
        EXPECT_EQ(r.out, nc.out);
        if (*nc.err_prefix == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind(nc.err_prefix, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
        }
    }
}

}  // namespace
