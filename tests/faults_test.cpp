// The real scanner on a pseudo-terminal of its own, under the things that
// happen to terminal programs: signals at the menu and in the middle of a
// scan, a hang-up, no terminal at all, odd window sizes, a locale that is not
// UTF-8. After each, the terminal must be as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "pty_session.h"
#include "run_program.h"
#include "vt_screen.h"

namespace {

using testutil::PtySession;

class Scanner : public ::testing::Test {
protected:
    void SetUp() override { testutil::write_file(dir_.path() / "leerbau.1", "7\n"); }

    PtySession::Options opts(int cols = 80, int rows = 25) {
        PtySession::Options o;
        o.dir = dir_.path().string();
        o.cols = cols;
        o.rows = rows;
        return o;
    }

    // The terminal given back: termios as found, cursor shown, auto-wrap on,
    // and nothing written after the restoring sequence.
    static void expect_given_back(const PtySession& s) {
        EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
        testutil::VtScreen vt(80, 25);
        vt.feed(s.output());
        EXPECT_TRUE(vt.cursor_visible());
        EXPECT_TRUE(vt.autowrap());
        const std::string& out = s.output();
        EXPECT_EQ(out.substr(out.rfind("\x1b[?25h")), "\x1b[?25h") << "stray output after restore";
    }

    // Waits for the menu and returns the window as it shows it.
    static testutil::VtScreen shown_menu(PtySession& s, int cols, int rows) {
        EXPECT_TRUE(s.wait_for("ilfe", 5));
        s.settle(0.2);
        testutil::VtScreen vt(cols, rows);
        vt.feed(s.output());
        return vt;
    }

    testutil::TempDir dir_;
};

struct SignalCase {
    const char* name;
    int sig;
    const char* typed;  // typed on the terminal instead of sent, or nullptr
    bool mid_scan;
};

class ScannerSignal : public Scanner, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ScannerSignal, EndsAndGivesTheTerminalBack) {
    const auto& c = GetParam();
    PtySession s(SCANNER_BIN, {}, opts());
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.settle(0.2);
    if (c.mid_scan) {
        s.type("\r");
        ASSERT_TRUE(s.wait_for("Systemanalyse", 5));
        s.pump(1.6);  // a few dots in
    }
    if (c.typed) {
        s.type(c.typed);
    } else {
        s.signal(c.sig);
    }
    ASSERT_TRUE(s.wait_exit(1.0)) << "still running";
    ASSERT_TRUE(WIFSIGNALED(s.status())) << "status " << s.status();
    EXPECT_EQ(WTERMSIG(s.status()), c.sig);
    expect_given_back(s);
}

INSTANTIATE_TEST_SUITE_P(
    AtMenuAndInScan, ScannerSignal,
    ::testing::Values(SignalCase{"CtrlC_menu", SIGINT, "\x03", false},
                      SignalCase{"CtrlC_scan", SIGINT, "\x03", true},
                      SignalCase{"TERM_menu", SIGTERM, nullptr, false},
                      SignalCase{"TERM_scan", SIGTERM, nullptr, true},
                      SignalCase{"HUP_menu", SIGHUP, nullptr, false},
                      SignalCase{"HUP_scan", SIGHUP, nullptr, true},
                      SignalCase{"QUIT_menu", SIGQUIT, nullptr, false},
                      SignalCase{"QUIT_scan", SIGQUIT, "\x1c", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scanner, CtrlZStopsAndContinueRepaintsTheWholeScreen) {
    auto o = opts();
    o.job_control = true;
    PtySession s(SCANNER_BIN, {}, o);
    ASSERT_GT(s.job(), 0);
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.settle(0.2);
    const termios raw = s.current_termios();
    s.type("\x1a");
    ASSERT_TRUE(s.wait_job_stopped(2.0));
    s.pump(0.2);
    // Stopped: the terminal is as it was found.
    EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
    testutil::VtScreen stopped(80, 25);
    stopped.feed(s.output());
    EXPECT_TRUE(stopped.cursor_visible());
    EXPECT_TRUE(stopped.autowrap());

    const size_t mark = s.output().size();
    kill(s.job(), SIGCONT);
    ASSERT_TRUE(s.wait_for("ilfe", 5, mark));
    s.settle(0.2);
    EXPECT_TRUE(testutil::same_termios(s.current_termios(), raw));
    // Everything comes again after the continue, not just what changed.
    testutil::VtScreen vt(80, 25);
    vt.feed(s.output().substr(mark));
    EXPECT_TRUE(vt.row(1).starts_with("╔═"));
    EXPECT_TRUE(vt.row(25).starts_with("╚═"));
    EXPECT_NE(vt.row(2).find("Leerbau-Scanner"), std::string::npos);
    EXPECT_NE(vt.row(10).find("Starten"), std::string::npos);
    EXPECT_FALSE(vt.cursor_visible());

    s.type("a\r");
    ASSERT_TRUE(s.wait_exit(2.0));
    EXPECT_TRUE(WIFEXITED(s.status()) && WEXITSTATUS(s.status()) == 0) << s.status();
    expect_given_back(s);
}

// The farewell's lines go to standard output; when that is a pipe nobody
// reads any more, the program ends by SIGPIPE as usual, terminal given back.
TEST_F(Scanner, FarewellIntoABrokenPipe) {
    auto o = opts();
    o.stdout_broken_pipe = true;
    PtySession s(SCANNER_BIN, {}, o);
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.type("a\r");
    ASSERT_TRUE(s.wait_exit(2.0));
    ASSERT_TRUE(WIFSIGNALED(s.status())) << s.status();
    EXPECT_EQ(WTERMSIG(s.status()), SIGPIPE);
    expect_given_back(s);
}

TEST_F(Scanner, TerminalClosedUnderIt) {
    PtySession s(SCANNER_BIN, {}, opts());
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.hang_up();
    EXPECT_TRUE(s.wait_exit(1.0)) << "still running after the hang-up";
}

TEST_F(Scanner, NoTerminalAtAll) {
    const auto r = testutil::run(SCANNER_BIN, {}, dir_.path());
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("Terminal"), std::string::npos);
}

// The farewell stays, and the cursor (the shell's prompt) stands where the
// program's own output left it: two empty lines after the contact line, or,
// with standard output redirected, right after the blinking name on row 1.
TEST_F(Scanner, FarewellStaysWithTheCursorWhereItsOutputEnded) {
    const struct {
        const char* name;
        bool redirected;
        int row, col;
    } cases[] = {{"on the terminal", false, 8, 1}, {"redirected", true, 1, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = opts();
        o.stdout_to_file = c.redirected;
        PtySession s(SCANNER_BIN, {}, o);
        ASSERT_TRUE(s.wait_for("ilfe", 5));
        s.type("a\r");
        ASSERT_TRUE(s.wait_exit(2.0));
        ASSERT_TRUE(WIFEXITED(s.status()));
        EXPECT_EQ(WEXITSTATUS(s.status()), 0);
        testutil::VtScreen vt(80, 25);
        vt.feed(s.output());
        if (c.redirected) {
            EXPECT_TRUE(vt.row(1).starts_with("Leerbau-Scanner ")) << vt.row(1);
        } else {
            EXPECT_TRUE(vt.row(2).starts_with(
                "Vielen Dank für die Benutzung von Timon Hallstrup's Leerbau-Scanner"));
            EXPECT_TRUE(vt.row(3).starts_with("Die Arbeitszeit betrug  0:00:0"));
            EXPECT_TRUE(vt.row(5).starts_with("Kontakte über Email (Internet): "));
        }
        EXPECT_EQ(vt.cursor_row(), c.row);
        EXPECT_EQ(vt.cursor_col(), c.col);
        expect_given_back(s);
    }
}

TEST_F(Scanner, SmallWindowGrownToFullSize) {
    PtySession s(SCANNER_BIN, {}, opts(60, 20));
    ASSERT_TRUE(s.wait_for("60x20", 5));
    testutil::VtScreen small(60, 20);
    small.feed(s.output());
    EXPECT_TRUE(small.contains("80x24")) << "the notice names the size needed";
    const size_t mark = s.output().size();
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for("ilfe", 5, mark));
    s.settle(0.2);
    testutil::VtScreen vt(80, 25);
    vt.feed(s.output().substr(mark));
    EXPECT_TRUE(vt.row(1).starts_with("╔═"));
    EXPECT_TRUE(vt.row(25).starts_with("╚═"));
    EXPECT_NE(vt.row(10).find("Starten"), std::string::npos);
    EXPECT_FALSE(vt.contains("klein"));
    s.type("a\r");
    ASSERT_TRUE(s.wait_exit(2.0));
    expect_given_back(s);
}

TEST_F(Scanner, WindowOf80x24ShowsAllButRow24) {
    PtySession s(SCANNER_BIN, {}, opts(80, 24));
    const testutil::VtScreen vt = shown_menu(s, 80, 24);
    EXPECT_TRUE(vt.row(1).starts_with("╔═"));
    EXPECT_EQ(vt.at(1, 23), "║");
    EXPECT_TRUE(vt.row(24).starts_with("╚═")) << vt.row(24);  // row 25 of the screen
    EXPECT_NE(vt.row(20).find("0:00:0"), std::string::npos);
    s.type("a\r");
    ASSERT_TRUE(s.wait_exit(2.0));
    expect_given_back(s);
}

TEST_F(Scanner, LargeWindowHasNothingAroundTheScreen) {
    PtySession s(SCANNER_BIN, {}, opts(120, 40));
    const testutil::VtScreen vt = shown_menu(s, 120, 40);
    EXPECT_TRUE(vt.row(1).starts_with("╔═"));
    EXPECT_TRUE(vt.row(25).starts_with("╚═"));
    for (int r = 1; r <= 40; ++r) {
        for (int c = (r <= 25 ? 81 : 1); c <= 120; ++c) ASSERT_EQ(vt.at(c, r), " ") << c << "," << r;
    }
}

TEST_F(Scanner, LocaleWithoutUtf8GetsPlainAscii) {
    auto o = opts();
    o.env = {"LC_ALL=C"};
    PtySession s(SCANNER_BIN, {}, o);
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.type("h");
    s.pump(0.3);
    s.type("\r");  // the help page has ä, ü and ß
    ASSERT_TRUE(s.wait_for("Hallstrup", 5, s.output().find("ilfe")));
    s.settle(0.2);
    for (unsigned char ch : s.output()) ASSERT_LT(ch, 0x80) << "a byte outside ASCII";
    testutil::VtScreen vt(80, 25);
    vt.feed(s.output());
    EXPECT_TRUE(vt.row(5).starts_with("| Jede  Computerzeitschrift hat  daruber berichtet,  viele |")) << vt.row(5);
    EXPECT_TRUE(vt.row(6).ends_with("+------------------+ ")) << vt.row(6);
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit(1.0));
    expect_given_back(s);
}

}  // namespace
