// The real scanner on a pseudo-terminal of its own, under the things that
// happen to terminal programs: signals at the menu, in the middle of a scan
// and during a disk walk that hangs, held output, a file system that never
// answers, Ctrl-Z, the farewell into a closed pipe and on the screen, windows
// of 80x24 and larger, a locale that is not UTF-8. After each, the terminal
// must be as it was found. The console's own contract (every ending at a key
// wait, a hang-up, no terminal, a resize) is in terminal_pty_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "decoys.h"
#include "messages.h"
#include "pty_session.h"
#include "run_program.h"
#include "scan_progress.h"
#include "stalled_fuse.h"
#include "vt_screen.h"

namespace {

using testutil::PtySession;
using testutil::wait_dot;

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

    // A file system that never answers, mounted on tree/mnt under the test's
    // directory, or nullptr (and the reason in `why`) where that cannot be.
    // The program must have been started after isolate_mounts(), and the
    // mount must go before the program does: its end wakes a program stuck
    // on it, so that the program can be reaped.
    std::unique_ptr<testutil::StalledFuse> stalled_mount(std::string& why) {
        const auto mnt = dir_.path() / "tree" / "mnt";
        std::filesystem::create_directories(mnt);
        std::filesystem::create_directories(dir_.path() / "tree" / "a" / "b");
        auto fuse = std::make_unique<testutil::StalledFuse>(mnt.string());
        if (fuse->ok()) return fuse;
        why = fuse->why();
        return nullptr;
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

enum class When {
    menu,
    scan,  // a few dots into the scan
    walk,  // during a disk walk that hangs on a file system that never answers
};

struct SignalCase {
    const char* name;
    int sig;
    const char* typed;  // typed on the terminal instead of sent, or nullptr
    When when;
    bool stops = false;  // the signal stops the program instead of ending it
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class ScannerSignal : public Scanner, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ScannerSignal, EndsAndGivesTheTerminalBack) {
    const auto& c = GetParam();
    std::string why;
    auto o = opts();
    if (c.when == When::walk) {
        if (!testutil::isolate_mounts(why)) GTEST_SKIP() << "no walk that hangs: " << why;
        o.env.push_back("LEERBAU_WALK_ROOT=" + (dir_.path() / "tree" / "mnt" / "x").string());
    }
    // A stop takes effect only in a process group under job control.
    o.job_control = c.stops;
    PtySession s(SCANNER_BIN, {}, o);
    std::unique_ptr<testutil::StalledFuse> fuse;
    if (c.when == When::walk) {
        fuse = stalled_mount(why);
        if (!fuse) GTEST_SKIP() << "no walk that hangs: " << why;
    }
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.settle(0.2);
    if (c.when == When::scan) {
        s.type("\r");
        ASSERT_TRUE(s.wait_for("Systemanalyse", 5));
        s.pump(1.6);  // a few dots in
    }
    if (c.when == When::walk) {
        s.type("\r");
        ASSERT_TRUE(wait_dot(s, 8, 20));
        s.pump(0.3);  // the first walk hangs now
        ASSERT_GT(fuse->requests(), 0) << "the walk did not reach the file system";
    }
    if (c.typed) {
        s.type(c.typed);
    } else {
        kill(c.stops ? s.job() : s.pid(), c.sig);
    }
    if (c.stops) {
        ASSERT_TRUE(s.wait_job_stopped(2.0)) << "not stopped";
        s.pump(0.2);
    } else {
        ASSERT_TRUE(s.wait_exit(1.0)) << "still running";
        ASSERT_TRUE(WIFSIGNALED(s.status())) << "status " << s.status();
        EXPECT_EQ(WTERMSIG(s.status()), c.sig);
    }
    expect_given_back(s);
}

INSTANTIATE_TEST_SUITE_P(
    AtMenuInScanAndInWalk, ScannerSignal,
    ::testing::Values(SignalCase{"CtrlC_menu", SIGINT, "\x03", When::menu},
                      SignalCase{"TERM_menu", SIGTERM, nullptr, When::menu},
                      SignalCase{"HUP_menu", SIGHUP, nullptr, When::menu},
                      SignalCase{"QUIT_menu", SIGQUIT, "\x1c", When::menu},
                      SignalCase{"CtrlC_scan", SIGINT, "\x03", When::scan},
                      SignalCase{"CtrlC_walk", SIGINT, "\x03", When::walk},
                      SignalCase{"TERM_scan", SIGTERM, nullptr, When::scan},
                      SignalCase{"HUP_scan", SIGHUP, nullptr, When::scan},
                      SignalCase{"HUP_walk", SIGHUP, nullptr, When::walk},
                      SignalCase{"QUIT_scan", SIGQUIT, "\x1c", When::scan},
                      SignalCase{"USR1_menu", SIGUSR1, nullptr, When::menu},
                      SignalCase{"USR1_walk", SIGUSR1, nullptr, When::walk},
                      SignalCase{"ALRM_menu", SIGALRM, nullptr, When::menu},
                      SignalCase{"ALRM_walk", SIGALRM, nullptr, When::walk},
                      SignalCase{"XCPU_menu", SIGXCPU, nullptr, When::menu},
                      SignalCase{"XCPU_walk", SIGXCPU, nullptr, When::walk},
                      SignalCase{"XFSZ_menu", SIGXFSZ, nullptr, When::menu},
                      SignalCase{"XFSZ_walk", SIGXFSZ, nullptr, When::walk},
                      SignalCase{"ABRT_menu", SIGABRT, nullptr, When::menu},
                      SignalCase{"ABRT_walk", SIGABRT, nullptr, When::walk},
                      SignalCase{"SEGV_menu", SIGSEGV, nullptr, When::menu},
                      SignalCase{"SEGV_walk", SIGSEGV, nullptr, When::walk},
                      SignalCase{"RTMIN_menu", SIGRTMIN, nullptr, When::menu},
                      SignalCase{"TTOU_menu", SIGTTOU, nullptr, When::menu, true},
                      SignalCase{"TTOU_walk", SIGTTOU, nullptr, When::walk, true},
                      SignalCase{"TTIN_menu", SIGTTIN, nullptr, When::menu, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Output held (Scroll Lock, a terminal that stopped reading): the program
// blocks in its next write, and TERM still ends it at once with the modes
// given back. The give-back string cannot be written then; it is dropped.
// Both at the menu (the clock's next write) and at the end, when Abbruch's
// farewell and the give-back are to go out.
TEST_F(Scanner, HeldOutputThenTerm) {
    const struct {
        const char* name;
        const char* typed;  // typed once the output is held
    } cases[] = {{"at the menu", ""}, {"at the farewell", "a\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(SCANNER_BIN, {}, opts());
        ASSERT_TRUE(s.wait_for("ilfe", 5));
        s.settle(0.2);
        s.hold_output();
        s.type(c.typed);
        s.pump(1.5);  // the next write is held
        s.signal(SIGTERM);
        const bool ended = s.wait_exit(1.0);
        s.resume_output();
        ASSERT_TRUE(ended) << "still running with the output held";
        ASSERT_TRUE(WIFSIGNALED(s.status())) << "status " << s.status();
        EXPECT_EQ(WTERMSIG(s.status()), SIGTERM);
        EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
    }
}

// Descriptors so short that the terminal's second, non-blocking descriptor
// cannot be opened: the handler's give-back must still not wait for held
// output. The limit is the smallest at which the menu comes up at all.
TEST_F(Scanner, HeldOutputThenTermAtTheDescriptorLimit) {
    std::unique_ptr<PtySession> s;
    for (int limit = 4; limit <= 32 && !s; ++limit) {
        auto o = opts();
        o.max_fds = limit;
        auto tried = std::make_unique<PtySession>(SCANNER_BIN, std::vector<std::string>{}, o);
        const double end = testutil::now_s() + 5;
        while (!tried->wait_for("ilfe", 0.05)) {
            if (tried->wait_exit(0) || testutil::now_s() >= end) break;
        }
        if (tried->output().find("ilfe") != std::string::npos) s = std::move(tried);
    }
    ASSERT_TRUE(s) << "the menu never came up";
    s->settle(0.2);
    // Standard input, output and error, and the console's one descriptor.
    ASSERT_EQ(s->descriptors_on_terminal(), 4) << "not squeezed to one terminal descriptor";
    s->hold_output();
    s->pump(1.5);  // the clock's next write is held
    s->signal(SIGTERM);
    const bool ended = s->wait_exit(1.0);
    s->resume_output();
    ASSERT_TRUE(ended) << "still running with the output held";
    ASSERT_TRUE(WIFSIGNALED(s->status())) << "status " << s->status();
    EXPECT_EQ(WTERMSIG(s->status()), SIGTERM);
    EXPECT_TRUE(testutil::same_termios(s->current_termios(), s->initial_termios()));
}

// No descriptor left for the terminal: the reason is told in German, as
// the rest of the line is. The limit is the smallest at which the count
// file still opens (the sanitizer build needs one more of its own).
TEST_F(Scanner, NoTerminalForWantOfDescriptorsIsToldInGerman) {
    const std::string said = "scanner: kein Terminal vorhanden: ";
    bool seen = false;
    for (int limit = 4; limit <= 8 && !seen; ++limit) {
        auto o = opts();
        o.max_fds = limit;
        PtySession s(SCANNER_BIN, {}, o);
        ASSERT_TRUE(s.wait_exit(5.0));
        const size_t at = s.output().find(said);
        if (at == std::string::npos) continue;
        seen = true;
        EXPECT_EQ(s.output().substr(at), said + "zu viele offene Dateien\r\n");
        ASSERT_TRUE(WIFEXITED(s.status())) << s.status();
        EXPECT_EQ(WEXITSTATUS(s.status()), 1);
    }
    EXPECT_TRUE(seen) << "no limit left the terminal unopened";
}

// Mouse tracking left on by a program that crashed: clicks on the menu in
// every encoding, with payloads that read as "a" and Enter, run nothing.
TEST_F(Scanner, MouseClicksAtTheMenuAreNoKeys) {
    PtySession s(SCANNER_BIN, {}, opts());
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.settle(0.2);
    const size_t mark = s.output().size();
    s.type("\x1b[M a\r\x1b[M#a\r");                        // X10, press and release
    s.type("\x1b[M \xc2\x81\r\x1b[M#\xc2\x81\r");          // xterm's UTF-8 form
    s.type("\x1b[<0;65;13M\x1b[<0;65;13m\x1b[32;65;13M");  // SGR, rxvt
    s.pump(1.5);
    ASSERT_FALSE(s.wait_exit(0)) << "a click ended the program";
    testutil::VtScreen vt(80, 25);
    vt.feed(s.output());
    EXPECT_TRUE(vt.row(1).starts_with("╔═")) << vt.row(1);
    // Only the clock changed: no button was chosen or selected.
    for (const char* button : {"Starten", "Abbruch", "Hilfe"}) {
        EXPECT_EQ(s.output().find(button, mark), std::string::npos) << button << " redrawn";
    }
    s.type("a\r");
    ASSERT_TRUE(s.wait_exit(2.0));
    EXPECT_TRUE(WIFEXITED(s.status()) && WEXITSTATUS(s.status()) == 0) << s.status();
}

// The scan's walk over a tree with a mount point whose file system never
// answers: the mount point is passed by name, never asked, and both walks
// end as if it were not there.
TEST_F(Scanner, WalkPassesAMountPointThatNeverAnswers) {
    std::string why;
    if (!testutil::isolate_mounts(why)) GTEST_SKIP() << why;
    auto o = opts();
    o.env.push_back("LEERBAU_WALK_ROOT=" + (dir_.path() / "tree").string());
    PtySession s(SCANNER_BIN, {}, o);
    const auto fuse = stalled_mount(why);
    if (!fuse) GTEST_SKIP() << why;
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.type("\r");
    ASSERT_TRUE(wait_dot(s, 8, 20));
    // Within the time of the dots alone: neither walk waited for its bound.
    ASSERT_TRUE(wait_dot(s, 9, 2.5)) << "a walk waited";
    EXPECT_EQ(fuse->requests(), 0) << "the walk asked the mounted file system";
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit(1.0));
    expect_given_back(s);
}

// A walk that hangs anyway (pointed into that file system) is given up at
// its bound, and meanwhile the program is not held up: a resize is shown
// while the walk hangs.
TEST_F(Scanner, HungWalkIsGivenUpAtItsBound) {
    std::string why;
    if (!testutil::isolate_mounts(why)) GTEST_SKIP() << why;
    auto o = opts();
    o.env.push_back("LEERBAU_WALK_ROOT=" + (dir_.path() / "tree" / "mnt" / "x").string());
    PtySession s(SCANNER_BIN, {}, o);
    const auto fuse = stalled_mount(why);
    if (!fuse) GTEST_SKIP() << why;
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.type("\r");
    ASSERT_TRUE(wait_dot(s, 8, 20));
    s.pump(0.3);
    ASSERT_GT(fuse->requests(), 0) << "the walk did not reach the file system";
    size_t mark = s.output().size();
    s.resize(70, 24);
    EXPECT_TRUE(s.wait_for("jetzt 70x24", 2.0, mark)) << "the resize waited for the walk";
    mark = s.output().size();
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for("Systemanalyse", 5, mark));
    // Two walks of three seconds at most, and the dots' 0.7 s.
    ASSERT_TRUE(wait_dot(s, 9, 20)) << "the walk was not given up";
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit(1.0));
    expect_given_back(s);
}

// Two rounds of Ctrl-Z and continue: at each stop the terminal is given
// back whole, at each continue taken again and the whole frame repainted.
TEST_F(Scanner, CtrlZStopsAndContinueRepaintsTheWholeScreen) {
    auto o = opts();
    o.job_control = true;
    PtySession s(SCANNER_BIN, {}, o);
    ASSERT_GT(s.job(), 0);
    ASSERT_TRUE(s.wait_for("ilfe", 5));
    s.settle(0.2);
    const termios raw = s.current_termios();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        size_t mark = s.output().size();
        s.type("\x1a");
        ASSERT_TRUE(s.wait_job_stopped(2.0)) << "not stopped";
        s.pump(0.2);
        // Stopped: the terminal as it was found, colours reset.
        EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
        // The give-back string, from its SGR reset on, came last.
        const size_t back = s.output().rfind("\x1b[0m");
        ASSERT_TRUE(back != std::string::npos && back >= mark) << "no give-back string";
        const std::string given = s.output().substr(back);
        EXPECT_TRUE(given.ends_with("\x1b[?7h\x1b[?25h")) << testing::PrintToString(given);
        testutil::VtScreen stopped(80, 25);
        stopped.feed(s.output());
        EXPECT_TRUE(stopped.cursor_visible());
        EXPECT_TRUE(stopped.autowrap());

        mark = s.output().size();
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
        EXPECT_FALSE(vt.autowrap());
    }

    s.type("a\r");
    ASSERT_TRUE(s.wait_exit(2.0));
    EXPECT_TRUE(WIFEXITED(s.status()) && WEXITSTATUS(s.status()) == 0) << s.status();
    expect_given_back(s);
}

// The farewell's lines cannot be written (standard output on a full disk,
// or a pipe whose reader has gone, which ends nobody by SIGPIPE after the
// work is done): the error is told once, on the terminal after the screen
// has been given back, on a line of its own below the blinking name, and
// the exit code says so.
TEST_F(Scanner, FarewellNotWritten) {
    for (const auto& c : said::kLostOutputs) {
        SCOPED_TRACE(c.name);
        auto o = opts();
        if (c.broken_pipe) {
            o.stdout_broken_pipe = true;
        } else {
            o.stdout_path = testutil::full_device();
        }
        PtySession s(SCANNER_BIN, {}, o);
        ASSERT_TRUE(s.wait_for("ilfe", 5));
        s.type("a\r");
        ASSERT_TRUE(s.wait_exit(2.0));
        ASSERT_TRUE(WIFEXITED(s.status())) << s.status();
        EXPECT_EQ(WEXITSTATUS(s.status()), 1);
        const std::string& out = s.output();
        const std::string error =
            std::string("scanner: Fehler beim Schreiben: ") + c.reason + "\r\n";
        const size_t at = out.find(error);
        ASSERT_NE(at, std::string::npos) << testing::PrintToString(out.substr(out.rfind("\x1b[")));
        EXPECT_EQ(out.find(error, at + 1), std::string::npos) << "told more than once";
        EXPECT_EQ(out.substr(out.rfind("\x1b[?25h")), "\x1b[?25h\r\n" + error)
            << "not after the give-back";
        testutil::VtScreen vt(80, 25);
        vt.feed(out);
        EXPECT_TRUE(vt.row(1).starts_with("Leerbau-Scanner ")) << vt.row(1);
        EXPECT_TRUE(vt.row(2).starts_with(error.substr(0, error.size() - 2))) << vt.row(2);
        EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
    }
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

// The terminal goes away under the menu (the window is closed): the
// scanner ends, by SIGHUP or, where that is ignored, with exit code 2.
TEST_F(Scanner, HangUpAtTheMenuEndsIt) {
    const struct {
        const char* name;
        bool nohup;
    } cases[] = {{"SIGHUP", false}, {"SIGHUP ignored", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = opts();
        o.ignore_sighup = c.nohup;
        PtySession s(SCANNER_BIN, {}, o);
        ASSERT_TRUE(s.wait_for("ilfe", 5));
        s.settle(0.2);
        s.hang_up();
        ASSERT_TRUE(s.wait_exit(1.0)) << "still running after the hang-up";
        if (c.nohup) {
            EXPECT_TRUE(WIFEXITED(s.status()) && WEXITSTATUS(s.status()) == 2) << s.status();
        } else {
            EXPECT_TRUE(WIFSIGNALED(s.status()) && WTERMSIG(s.status()) == SIGHUP) << s.status();
        }
    }
}

// The whole frame in a full-size window, and in one of 80x24 all but row
// 24, whether the window was that size from the start or grown to it from
// one too small for the screen.
TEST_F(Scanner, FrameInWindowsOf80x24And80x25) {
    const struct {
        const char* name;
        int rows;        // 80 x this at the start (20: too small)
        bool shrunk;     // then made 60x20
        int grown_rows;  // then grown to 80 x this, or 0
    } cases[] = {{"80x24 from the start", 24, false, 0},
                 {"started small, grown to 80x25", 20, false, 25},
                 {"80x24 shrunk, grown to 80x25", 24, true, 25},
                 {"80x25 shrunk, grown to 80x24", 25, true, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(SCANNER_BIN, {}, opts(c.rows < 24 ? 60 : 80, c.rows));
        size_t from = 0;
        if (c.shrunk) {
            ASSERT_TRUE(s.wait_for("ilfe", 5));
            s.settle(0.2);
            s.resize(60, 20);
        }
        int rows = c.rows;
        if (c.grown_rows != 0) {
            ASSERT_TRUE(s.wait_for("jetzt 60x20", 5)) << s.output();
            s.settle(0.2);
            from = s.output().size();
            rows = c.grown_rows;
            s.resize(80, rows);
        }
        ASSERT_TRUE(s.wait_for("ilfe", 5, from));
        s.settle(0.2);
        testutil::VtScreen vt(80, rows);
        vt.feed(s.output().substr(from));
        EXPECT_TRUE(vt.row(1).starts_with("╔═")) << vt.row(1);
        EXPECT_NE(vt.row(2).find("Leerbau-Scanner"), std::string::npos) << vt.row(2);
        EXPECT_NE(vt.row(10).find("Starten"), std::string::npos) << vt.row(10);
        EXPECT_NE(vt.row(20).find("0:00:0"), std::string::npos) << vt.row(20);
        for (int r = 2; r < rows; ++r) EXPECT_EQ(vt.at(1, r), "║") << "row " << r;
        EXPECT_TRUE(vt.row(rows).starts_with("╚═")) << vt.row(rows);  // row 25 of the screen
        EXPECT_FALSE(vt.contains("klein"));
        s.type("a\r");
        ASSERT_TRUE(s.wait_exit(2.0));
        expect_given_back(s);
    }
}

TEST_F(Scanner, LargeWindowHasNothingAroundTheScreen) {
    PtySession s(SCANNER_BIN, {}, opts(120, 40));
    const testutil::VtScreen vt = shown_menu(s, 120, 40);
    EXPECT_TRUE(vt.row(1).starts_with("╔═"));
    EXPECT_TRUE(vt.row(25).starts_with("╚═"));
    for (int r = 1; r <= 40; ++r) {
        for (int c = (r <= 25 ? 81 : 1); c <= 120; ++c)
            ASSERT_EQ(vt.at(c, r), " ") << c << "," << r;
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
    EXPECT_TRUE(
        vt.row(5).starts_with("| Jede  Computerzeitschrift hat  daruber berichtet,  viele |"))
        << vt.row(5);
    EXPECT_TRUE(vt.row(6).ends_with("+------------------+ ")) << vt.row(6);
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit(1.0));
    expect_given_back(s);
}

}  // namespace
