// The terminal console's contract on a real pseudo-terminal: the terminal
// is given back on every way out, keys arrive decoded, a resize repaints, a
// pause keeps looking after the terminal, standard output on the terminal
// goes through the screen, and without a terminal the program says so. The
// whole program under the same things is in faults_pty_test.cpp.
//
// The program under test is this test binary itself: started with
// LEERBAU_TERM_HELPER=<mode> it runs a tiny console program (below)
// instead of the tests, so that it takes the screen and waits for keys
// however far the scanner's own menu has come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "platform.h"
#include "pty_session.h"
#include "run_program.h"
#include "stalled_fuse.h"
#include "term_query.h"
#include "terminal.h"
#include "vt_screen.h"

namespace {

// --- The helper program ----------------------------------------------------

// Recurses until the stack is gone: a crash whose handler needs a stack of
// its own.
unsigned overflow(unsigned depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == ~0u) return 0;
    return overflow(depth + 1) + static_cast<unsigned>(frame[0]);
}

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
        if (k == 'o') return static_cast<int>(overflow(0));
    }
}

int helper_main(const std::string& mode) {
    platform::init_text();
    if (mode == "nohup") signal(SIGHUP, SIG_IGN);
    con::install(con::terminal_console(program_invocation_short_name));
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
    if (mode == "farewell") {
        // Ends during a pause, with text on standard output (the terminal).
        con::clrscr();
        con::gotoxy(2, 2);
        con::cprintf("Leerbau");
        con::delay(3000);
        con::printf("\nAuf Wiedersehen\n");
        return 0;
    }
    if (mode == "pauses") {
        // Ten pauses of 50 ms, each after drawing that takes 10 ms; on
        // standard output the milliseconds from the end of a first pause to
        // the end of the last.
        con::clrscr();
        con::gotoxy(2, 2);
        con::cprintf("Leerbau");
        con::delay(50);
        const auto ms = [] {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
        };
        const double start = ms();
        for (int i = 0; i < 10; ++i) {
            con::gotoxy(2, 3 + i);
            con::cprintf("Schritt %d", i);
            const timespec drawing{0, 10'000'000};
            nanosleep(&drawing, nullptr);
            con::delay(50);
        }
        con::printf("%.1f ms\n", ms() - start);
        return 0;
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
    // system path: this test program, run again as the helper.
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
    // The query about the terminal first (its modes as found), then
    // auto-wrap off before the first cell, cursor hidden, the screen
    // cleared; no alternate screen, so that the last screen stays after the
    // end.
    EXPECT_EQ(tty.find(std::string(con::term_query()) + "\x1b[?7l"), 0u) << tty;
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
    int row, col;       // where the give-back leaves the cursor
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
    // Interrupted, the cursor goes to column 1 under the last text
    // ("Leerbau" on row 2); at a normal end it stays where the output ended.
    const std::string place = "\x1b[" + std::to_string(e.row) + ";" + std::to_string(e.col) + "H";
    EXPECT_NE(s->output().find(place, drawn), std::string::npos) << s->output().substr(drawn);
    testutil::VtScreen vt(80, 25);
    vt.feed(s->output());
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_TRUE(vt.autowrap());
    EXPECT_EQ(vt.cursor_row(), e.row);
    EXPECT_EQ(vt.cursor_col(), e.col);
    if (e.killed_by != 0) {
        ASSERT_TRUE(WIFSIGNALED(s->status())) << s->status();
        EXPECT_EQ(WTERMSIG(s->status()), e.killed_by);
    } else {
        ASSERT_TRUE(WIFEXITED(s->status()));
        EXPECT_EQ(WEXITSTATUS(s->status()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, GivenBack,
                         testing::Values(Ending{"sigterm", SIGTERM, nullptr, SIGTERM, 3, 1},
                                         Ending{"sighup", SIGHUP, nullptr, SIGHUP, 3, 1},
                                         Ending{"sigint", SIGINT, nullptr, SIGINT, 3, 1},
                                         Ending{"sigquit", SIGQUIT, nullptr, SIGQUIT, 3, 1},
                                         Ending{"ctrl_c", 0, "\x03", SIGINT, 3, 1},
                                         Ending{"ctrl_backslash", 0, "\x1c", SIGQUIT, 3, 1},
                                         Ending{"stack_overflow", 0, "o", SIGSEGV, 3, 1},
                                         Ending{"normal_end", 0, "q", 0, 2, 9}),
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
    // A lone Esc comes out on its own after the short wait: long enough for
    // a slow link, not the longer wait inside a sequence.
    const size_t from = s->stdout_text().size();
    const double typed = testutil::now_s();
    s->type("\x1b");
    ASSERT_TRUE(s->wait_for_stdout("27\n", kPatience, from)) << s->stdout_text();
    const double waited = testutil::now_s() - typed;
    EXPECT_GE(waited, 0.25);
    EXPECT_LE(waited, 0.7);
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
// and keys typed meanwhile stay queued for later. Behind the size notice no
// key is handed out (it would act unseen) until the screen is back.
TEST(TerminalPty, PauseHandlesResizeAndKeepsKeys) {
    auto s = spawn_helper("pause");
    wait_drawn(*s);
    s->type("x");
    s->resize(70, 24);
    ASSERT_TRUE(s->wait_for("jetzt 70x24", kPatience)) << s->output();
    EXPECT_EQ(s->stdout_text(), "") << "the notice came only after the pause";
    ASSERT_TRUE(s->wait_for_stdout("pause over\n", kPatience)) << s->stdout_text();
    s->type("y");
    s->pump(0.5);
    EXPECT_EQ(s->stdout_text(), "pause over\n") << "a key came out behind the notice";
    const size_t from = s->output().size();
    s->resize(80, 24);
    ASSERT_TRUE(s->wait_for_stdout("121\n", kPatience)) << s->stdout_text();
    EXPECT_EQ(s->stdout_text(), "pause over\n120\n121\n");
    EXPECT_TRUE(s->wait_for("Leerbau", kPatience, from)) << "the screen is back";
}

// Output held at a normal end (Scroll Lock, a terminal that stopped
// reading), where the screen has nothing new: the give-back string waits
// for the output and arrives whole once it resumes; TERM meanwhile still
// ends the program at once, the modes given back.
TEST(TerminalPty, HeldOutputAtTheNormalEnd) {
    const struct {
        const char* name;
        bool term;  // TERM while held, else the output resumed
    } cases[] = {{"resumed", false}, {"terminated", true}};
    for (const auto& hc : cases) {
        SCOPED_TRACE(hc.name);
        auto s = spawn_helper("keys");
        wait_drawn(*s);
        s->settle(0.2);
        const size_t drawn = s->output().size();
        s->hold_output();
        s->type("q");
        ASSERT_TRUE(s->wait_for_stdout("113\n", kPatience)) << s->stdout_text();
        s->pump(0.3);
        if (hc.term) {
            s->signal(SIGTERM);
            const bool ended = s->wait_exit(1.0);
            s->resume_output();
            ASSERT_TRUE(ended) << "still running with the output held";
            ASSERT_TRUE(WIFSIGNALED(s->status())) << s->status();
            EXPECT_EQ(WTERMSIG(s->status()), SIGTERM);
            EXPECT_TRUE(testutil::same_termios(s->current_termios(), s->initial_termios()));
            continue;
        }
        s->resume_output();
        ASSERT_TRUE(s->wait_exit(kPatience)) << "still running";
        EXPECT_TRUE(WIFEXITED(s->status()) && WEXITSTATUS(s->status()) == 0) << s->status();
        ASSERT_TRUE(s->wait_for("\x1b[?25h", kPatience, drawn)) << "the give-back string was lost";
        EXPECT_EQ(s->output().substr(drawn), "\x1b[2;9H\x1b[0m\x1b[?7h\x1b[?25h");
        expect_given_back(*s, drawn);
    }
}

// Pauses count from when the one before was due, so the drawing between
// them does not add up: ten pauses of 50 ms with 10 ms of drawing before
// each take 500 ms on the real clock (the drawing added would be 100 ms).
TEST(TerminalPty, PausesKeepTimeWithDrawingBetween) {
    auto s = spawn_helper("pauses");
    wait_drawn(*s);
    ASSERT_TRUE(s->wait_for_stdout(" ms\n", kPatience)) << s->stdout_text();
    const double ms = std::stod(s->stdout_text());
    EXPECT_GE(ms, 490);
    EXPECT_LE(ms, 520);
    ASSERT_TRUE(s->wait_exit(kPatience));
}

// Keys over a slow link and what is no key: an arrow whose tail comes
// 100 ms after its Esc is still the arrow; control strings are swallowed
// whole, also when they come in parts. Each case ends with a "z" (122).
TEST(TerminalPty, KeysInPartsAndControlStrings) {
    const struct {
        const char* name;
        std::vector<std::string> parts;  // typed 100 ms apart
        const char* keys;
    } cases[] = {
        {"arrow split after its Esc", {"\x1b", "[C"}, "0\n77\n"},
        {"arrow split inside", {"\x1b[", "1;5D"}, "0\n75\n"},
        {"APC string", {"\x1b_sah\x1b\\"}, ""},
        {"OSC string in parts", {"\x1b]0;s", "ah\x07"}, ""},
        {"DCS string, ST split", {"\x1bPsah\x1b", "\\"}, ""},
    };
    auto s = spawn_helper("keys");
    wait_drawn(*s);
    for (const auto& kc : cases) {
        SCOPED_TRACE(kc.name);
        const size_t from = s->stdout_text().size();
        for (const auto& part : kc.parts) {
            s->type(part);
            s->pump(0.1);
        }
        s->type("z");
        ASSERT_TRUE(s->wait_for_stdout("122\n", kPatience, from)) << s->stdout_text();
        EXPECT_EQ(s->stdout_text().substr(from), std::string(kc.keys) + "122\n");
    }
}

// Ctrl-L repaints the whole screen over what someone else wrote on the
// terminal (a broadcast message); the program never sees the key.
TEST(TerminalPty, CtrlLRepaintsOverForeignText) {
    auto s = spawn_helper("keys");
    wait_drawn(*s);
    s->write_to_terminal("\x1b[2;1HBroadcast message from root");
    ASSERT_TRUE(s->wait_for("from root", kPatience)) << s->output();
    const size_t from = s->output().size();
    s->type("\x0c");
    ASSERT_TRUE(s->wait_for("Leerbau", kPatience, from)) << s->output().substr(from);
    testutil::VtScreen vt(80, 25);
    vt.feed(s->output());
    EXPECT_FALSE(vt.contains("Broadcast")) << vt.row(2);
    EXPECT_TRUE(vt.row(2).starts_with(" Leerbau")) << vt.row(2);
    s->type("q");
    ASSERT_TRUE(s->wait_for_stdout("113\n", kPatience)) << s->stdout_text();
    EXPECT_EQ(s->stdout_text(), "113\n") << "Ctrl-L reached the program";
}

// Ctrl-L held down or pasted: the repaints it asks for are gathered, one a
// frame (at most one a second), not one for each read. A megabyte of them
// sends less than a megabyte, and the screen is whole at the end.
TEST(TerminalPty, CtrlLPastedRepaintsOnceAFrame) {
    auto s = spawn_helper("keys");
    wait_drawn(*s);
    s->write_to_terminal("\x1b[2;1HBroadcast message from root");
    ASSERT_TRUE(s->wait_for("from root", kPatience)) << s->output();
    const size_t from = s->output().size();
    const std::string keys(size_t{1} << 20, '\x0c');
    const int fd = s->master();
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    size_t sent = 0;
    const double end = testutil::now_s() + 60;
    while (sent < keys.size() && testutil::now_s() < end) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 10) > 0 && (p.revents & POLLOUT)) {
            const ssize_t n =
                ::write(fd, keys.data() + sent, std::min<size_t>(4096, keys.size() - sent));
            if (n > 0) sent += static_cast<size_t>(n);
        }
        s->pump(0.001);
    }
    fcntl(fd, F_SETFL, flags);
    ASSERT_EQ(sent, keys.size()) << "the keys were not taken";
    s->settle(1.5);  // the repaint gathered after the last read
    EXPECT_LE(s->output().size() - from, keys.size());
    testutil::VtScreen vt(80, 25);
    vt.feed(s->output());
    EXPECT_FALSE(vt.contains("Broadcast")) << vt.row(2);
    EXPECT_TRUE(vt.row(2).starts_with(" Leerbau")) << vt.row(2);
    s->type("q");
    ASSERT_TRUE(s->wait_for_stdout("113\n", kPatience)) << s->stdout_text();
    EXPECT_EQ(s->stdout_text(), "113\n") << "Ctrl-L reached the program";
}

// The program ends while the size notice hides the screen: the screen's
// lines (the farewell) follow the notice as plain text, the terminal given
// back.
TEST(TerminalPty, EndBehindTheNoticeWritesTheLinesBelowIt) {
    auto s = spawn_helper("farewell", false);
    wait_drawn(*s);
    s->resize(60, 20);
    ASSERT_TRUE(s->wait_for("jetzt 60x20", kPatience)) << s->output();
    const size_t notice = s->output().find("jetzt 60x20");
    ASSERT_TRUE(s->wait_exit(kPatience));
    EXPECT_TRUE(WIFEXITED(s->status()) && WEXITSTATUS(s->status()) == 0) << s->status();
    ASSERT_TRUE(s->wait_for("Wiedersehen\r", kPatience, notice))
        << testing::PrintToString(s->output().substr(notice));
    testutil::VtScreen vt(60, 20);
    vt.feed(s->output());
    EXPECT_NE(vt.row(1).find("Fenster zu klein"), std::string::npos) << vt.row(1);
    EXPECT_TRUE(vt.row(3).starts_with(" Leerbau ")) << vt.row(3);
    EXPECT_TRUE(vt.row(4).starts_with("Auf Wiedersehen ")) << vt.row(4);
    EXPECT_EQ(vt.cursor_row(), 5);
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_TRUE(vt.autowrap());
    EXPECT_TRUE(testutil::same_termios(s->current_termios(), s->initial_termios()));
}

TEST(TerminalPty, StandardOutputOnTheTerminalGoesThroughTheScreen) {
    auto s = spawn_helper("printf", false);
    ASSERT_TRUE(s->wait_exit(kPatience));
    const std::string& tty = s->output();
    ASSERT_NE(tty.find("\x1b[?25h"), std::string::npos) << tty;
    EXPECT_TRUE(WIFEXITED(s->status()) && WEXITSTATUS(s->status()) == 0);
    // "Hallo" on row 1, the line end moves to row 2, cprintf goes on there;
    // at the end the cursor stands right after "Welt".
    // Drawn as cells of the screen (the row's blanks after each word), never
    // written as the text itself with its line end.
    EXPECT_NE(tty.find("\x1b[0;37;40mHallo "), std::string::npos) << tty;
    EXPECT_NE(tty.find("Welt "), std::string::npos) << tty;
    EXPECT_EQ(tty.find("Hallo\n"), std::string::npos) << tty;
    EXPECT_EQ(tty.find("Hallo\r\n"), std::string::npos) << tty;
    testutil::VtScreen vt(80, 25);
    vt.feed(tty);
    EXPECT_EQ(vt.row(1).rfind("Hallo ", 0), 0u) << vt.row(1);
    EXPECT_EQ(vt.row(2).rfind("Welt ", 0), 0u) << vt.row(2);
    EXPECT_NE(tty.find("\x1b[2;5H\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos) << tty;
    expect_given_back(*s, 0);
}

// Without a controlling terminal: the start-up messages still come out; a
// program that draws says in one line that there is no terminal.
// Whether `out` holds a repeat (CSI n b).
bool has_repeat(const std::string& out) {
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9') ++i;
        if (i > at + 2 && i < out.size() && out[i] == 'b') return true;
    }
    return false;
}

// The terminal's answer to the start-up query, played by the test: a
// repeat only where the terminal did one (and its terminfo entry lists
// it), the cursor and auto-wrap given back as reported, else shown and on.
// An answer that is garbage, late or missing costs at most the bound, and
// none of it reaches the program as keys.
TEST(TerminalPty, StartUpQuery) {
    const struct {
        const char* name;
        const char* term;
        const char* answer;  // null: no answer at all
        double after;        // seconds after the query
        bool repeats;
        const char* given_back;
    } cases[] = {
        {"repeat done, modes set", "xterm-256color", "\x1b[?25;1$y\x1b[?7;1$y\x1b[2;3R", 0, true,
         "\x1b[?7h\x1b[?25h"},
        {"repeat ignored (mosh, screen)", "xterm-256color", "\x1b[2;2R", 0, false,
         "\x1b[?7h\x1b[?25h"},
        {"cursor hidden, auto-wrap off", "xterm", "\x1b[?25;2$y\x1b[?7;2$y\x1b[2;2R", 0, false,
         "\x1b[?7l\x1b[?25l"},
        {"no terminfo entry: no repeat", "leerbau-unknown-256color", "\x1b[?25;2$y\x1b[2;3R", 0,
         false, "\x1b[?7h\x1b[?25l"},
        {"no answer", "xterm-256color", nullptr, 0, false, "\x1b[?7h\x1b[?25h"},
        {"garbage", "xterm-256color", "q\rs\x1b[A\x1b[?25;9$y\x1b[1;2R\x1b[9;9R", 0, false,
         "\x1b[?7h\x1b[?25h"},
        {"late", "xterm-256color", "\x1b[?25;2$y\x1b[?7;2$y\x1b[2;3R", 1.0, false,
         "\x1b[?7h\x1b[?25h"},
    };
    constexpr double kBound = 0.25;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession::Options o;
        o.env = {"LEERBAU_TERM_HELPER=keys", std::string("TERM=") + c.term};
        o.stdout_to_pipe = true;
        o.argv0 = "term-helper";
        // system path: this test program, run again as the helper.
        PtySession s("/proc/self/exe", {}, o);
        ASSERT_TRUE(s.wait_for(std::string(con::term_query()), kPatience)) << s.output();
        const double asked = testutil::now_s();
        const size_t query_end = s.output().size();
        if (c.answer != nullptr && c.after == 0) s.type(c.answer);
        ASSERT_TRUE(s.wait_for("Leerbau", kPatience, query_end)) << s.output();
        // Not a timing figure: only that the bound holds, with room for a
        // loaded machine.
        EXPECT_LT(testutil::now_s() - asked, kBound + 2.0);
        if (c.answer != nullptr && c.after > 0) {
            while (testutil::now_s() < asked + c.after) s.pump(0.05);
            s.type(c.answer);
        }
        s.settle(0.3);
        EXPECT_EQ(s.stdout_text(), "") << "the answer was read as keys";
        EXPECT_EQ(has_repeat(s.output().substr(query_end)), c.repeats) << s.output();
        const size_t drawn = s.output().size();
        s.type("q");
        ASSERT_TRUE(s.wait_exit(kPatience));
        ASSERT_TRUE(WIFEXITED(s.status()));
        EXPECT_EQ(s.stdout_text(), "113\n");  // the "q", and only it
        const std::string tail = s.output().substr(drawn);
        EXPECT_EQ(tail.substr(tail.size() - std::min(tail.size(), std::strlen(c.given_back))),
                  c.given_back)
            << tail;
    }
}

// A terminfo entry that never opens (a FIFO), or a terminfo directory on a
// file system that never answers (a hung NFS home), costs at most its bound:
// the screen comes, as on a terminal without an entry, and the program ends
// as usual with the terminal given back. Where no child process can be made
// (a process limit), the entry is not looked for at all: read in the
// program itself, it would hold it in the kernel for good.
TEST(TerminalPty, TerminfoThatBlocksDoesNotHoldUpTheScreen) {
    const struct {
        const char* name;
        bool hung_mount;
        bool no_fork;
    } cases[] = {
        {"a FIFO", false, false},
        {"a file system that does not answer", true, false},
        {"a file system that does not answer, and no child", true, true},
    };
    // system path: this test program, run again as the helper.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        const auto terminfo = dir.path() / "terminfo";
        std::filesystem::create_directories(terminfo / "l");
        std::optional<PtySession> s;  // ends after the mount, which wakes whatever waits on it
        std::unique_ptr<testutil::StalledFuse> fuse;
        if (c.hung_mount) {
            std::string why;
            if (!testutil::isolate_mounts(why)) GTEST_SKIP() << why;
            fuse = std::make_unique<testutil::StalledFuse>(terminfo.string());
            if (!fuse->ok()) GTEST_SKIP() << fuse->why();
        } else {
            ASSERT_EQ(mkfifo((terminfo / "l" / "leerbau-stuck").c_str(), 0600), 0);
        }
        PtySession::Options o;
        o.env = {"LEERBAU_TERM_HELPER=keys", "TERM=leerbau-stuck", "TERMINFO=" + terminfo.string()};
        o.stdout_to_pipe = true;
        if (c.no_fork) {
            s.emplace(SANDBOXED_BIN, std::vector<std::string>{"no-fork", self}, o);
        } else {
            o.argv0 = "term-helper";
            s.emplace(self, std::vector<std::string>{}, o);
        }
        ASSERT_TRUE(s->wait_for("Leerbau", kPatience)) << s->output();
        if (c.hung_mount) {
            EXPECT_EQ(fuse->requests() > 0, !c.no_fork) << "looked for there: " << fuse->requests();
        }
        s->type("q");
        ASSERT_TRUE(s->wait_exit(kPatience));
        EXPECT_TRUE(WIFEXITED(s->status()));
        EXPECT_TRUE(testutil::same_termios(s->current_termios(), s->initial_termios()));
        fuse.reset();
    }
}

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
        // system path: this test program, run again as the helper.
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
