// The terminal console on a real pseudo-terminal: the terminal is given
// back on every way out, keys arrive decoded, a resize repaints, and
// without a terminal the program says so.
//
// The program under test is this test binary itself: started with
// LEERBAU_TERM_HELPER=<mode> it runs a tiny console program (below)
// instead of the tests, so that it takes the screen and waits for keys
// however far the scanner's own menu has come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"
#include "pty_session.h"
#include "text.h"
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

// Ctrl-Z needs job control: a process group that is not orphaned and is
// the terminal's foreground group, as a shell would set up.
int run_job() {
    const pid_t worker = fork();
    if (worker == 0) {
        signal(SIGTTOU, SIG_IGN);
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        return run_keys();
    }
    int st = 0;
    for (;;) {
        if (waitpid(worker, &st, WUNTRACED) < 0) return 99;
        if (WIFSTOPPED(st)) {
            con::printf("stopped %d\n", static_cast<int>(worker));
            continue;
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
    }
}

int helper_main(const std::string& mode) {
    text::init_locale();
    if (mode == "nohup") signal(SIGHUP, SIG_IGN);
    con::install(con::terminal_console(program_invocation_short_name));
    con::_setcursortype(0);
    if (mode == "job") return run_job();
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
        con::delay(1500);
        con::printf("\nAuf Wiedersehen\n");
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

constexpr int kPatienceMs = 5000;  // only a bound for a hung test, not a timing check

// Reads what is there from `fd` into `buf` until `needle` is in it after
// `from`; false after kPatienceMs or at end of file.
bool read_until(int fd, std::string& buf, const std::string& needle, size_t from = 0) {
    for (int waited = 0; buf.find(needle, from) == std::string::npos;) {
        pollfd p{fd, POLLIN, 0};
        if (waited >= kPatienceMs) return false;
        if (poll(&p, 1, 50) <= 0) {
            waited += 50;
            continue;
        }
        char tmp[4096];
        const ssize_t n = read(fd, tmp, sizeof tmp);
        if (n <= 0) return buf.find(needle, from) != std::string::npos;
        buf.append(tmp, static_cast<size_t>(n));
    }
    return true;
}

// Waits for the child; false if it is still there after kPatienceMs.
bool reap(pid_t pid, int& status) {
    for (int waited = 0; waited < kPatienceMs; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        usleep(10000);
    }
    return false;
}

struct Child {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;  // kept open to look at the terminal's modes
    int out = -1;    // the child's standard output, unless it is the terminal
    termios before{};
    std::string tty;   // everything the child wrote to the terminal
    std::string text;  // everything on its standard output

    ~Child() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {master, slave, out}) {
            if (fd >= 0) close(fd);
        }
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    void type(const std::string& s) const {
        ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
};

// Starts the helper in `mode` on a new pty of `cols` x `rows`.
void spawn(Child& c, const char* mode, bool stdout_to_pipe = true, int cols = 80, int rows = 25) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(openpty(&c.master, &c.slave, nullptr, nullptr, &ws), 0);
    c.before = c.modes();
    int pipefd[2] = {-1, -1};
    if (stdout_to_pipe) {
        ASSERT_EQ(pipe(pipefd), 0);
    }
    c.pid = fork();
    ASSERT_GE(c.pid, 0);
    if (c.pid == 0) {
        setsid();
        ioctl(c.slave, TIOCSCTTY, 0);
        dup2(c.slave, 0);
        dup2(stdout_to_pipe ? pipefd[1] : c.slave, 1);
        dup2(c.slave, 2);
        for (int fd = 3; fd < 256; ++fd) close(fd);
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        setenv("LEERBAU_TERM_HELPER", mode, 1);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("COLORTERM");
        execl("/proc/self/exe", "term-helper", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (stdout_to_pipe) {
        close(pipefd[1]);
        c.out = pipefd[0];
    }
}

// The screen is up: drawn, in raw mode.
void wait_drawn(Child& c) {
    ASSERT_TRUE(read_until(c.master, c.tty, "Leerbau")) << c.tty;
    EXPECT_FALSE(testutil::same_termios(c.modes(), c.before));
    EXPECT_EQ(c.modes().c_lflag & ICANON, 0u);
    EXPECT_NE(c.modes().c_lflag & ISIG, 0u);  // Ctrl-C must still raise SIGINT
}

// Everything the terminal must get back, after position `from` of its output.
void expect_given_back(const Child& c, size_t from) {
    const std::string tail = c.tty.substr(from);
    EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << tail;
    EXPECT_NE(tail.find("\x1b[?7h"), std::string::npos) << tail;
    EXPECT_NE(tail.find("\x1b[0m"), std::string::npos) << tail;
    EXPECT_TRUE(testutil::same_termios(c.modes(), c.before));
}

TEST(TerminalPty, TakingTheScreen) {
    Child c;
    spawn(c, "keys");
    wait_drawn(c);
    // Auto-wrap off before the first cell, cursor hidden, the screen cleared;
    // no alternate screen, so that the last screen stays after the end.
    EXPECT_EQ(c.tty.find("\x1b[?7l"), 0u) << c.tty;
    EXPECT_NE(c.tty.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(c.tty.find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(c.tty.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(c.tty.find("\x1b[0;97;44m"), std::string::npos);  // white on blue
}

struct Ending {
    const char* name;
    int signal;         // sent with kill(), or 0
    const char* typed;  // typed on the terminal, or null
    int killed_by;      // the signal that ends the process, 0 for a normal end
    const char* place;  // where the give-back puts the cursor
};

constexpr const char* kBelow = "\x1b[3;1H";

class GivenBack : public testing::TestWithParam<Ending> {};

TEST_P(GivenBack, TermiosSequencesAndCursorPlace) {
    const Ending& e = GetParam();
    Child c;
    spawn(c, "keys");
    wait_drawn(c);
    const size_t drawn = c.tty.size();
    if (e.signal != 0) kill(c.pid, e.signal);
    if (e.typed != nullptr) c.type(e.typed);
    int status = 0;
    ASSERT_TRUE(reap(c.pid, status)) << "still running";
    c.pid = -1;
    ASSERT_TRUE(read_until(c.master, c.tty, "\x1b[?25h", drawn)) << c.tty.substr(drawn);
    expect_given_back(c, drawn);
    // Interrupted, the cursor goes to column 1 under the last text
    // ("Leerbau" on row 2); at a normal end it stays where the output ended.
    EXPECT_NE(c.tty.find(e.place, drawn), std::string::npos) << c.tty.substr(drawn);
    if (e.killed_by != 0) {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), e.killed_by);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, GivenBack,
                         testing::Values(Ending{"sigterm", SIGTERM, nullptr, SIGTERM, kBelow},
                                         Ending{"sighup", SIGHUP, nullptr, SIGHUP, kBelow},
                                         Ending{"sigint", SIGINT, nullptr, SIGINT, kBelow},
                                         Ending{"sigquit", SIGQUIT, nullptr, SIGQUIT, kBelow},
                                         Ending{"ctrl_c", 0, "\x03", SIGINT, kBelow},
                                         Ending{"ctrl_backslash", 0, "\x1c", SIGQUIT, kBelow},
                                         Ending{"stack_overflow", 0, "o", SIGSEGV, kBelow},
                                         Ending{"normal_end", 0, "q", 0, "\x1b[2;9H"}),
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
        Child c;
        spawn(c, hc.mode);
        wait_drawn(c);
        close(c.slave);
        c.slave = -1;
        close(c.master);
        c.master = -1;
        int status = 0;
        ASSERT_TRUE(reap(c.pid, status)) << "still running after the hang-up";
        c.pid = -1;
        if (hc.by_signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), SIGHUP);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 2);
        }
    }
}

TEST(TerminalPty, KeysArriveDecoded) {
    Child c;
    spawn(c, "keys");
    wait_drawn(c);
    c.type("\x1b[C\x1bOD\r\n\t\x7f\xc3\xbc\x1b[1;5A\x1b[24~");
    ASSERT_TRUE(read_until(c.out, c.text, "134\n")) << c.text;
    EXPECT_EQ(c.text, "0\n77\n0\n75\n13\n9\n8\n129\n0\n72\n0\n134\n");
    // A lone Esc comes out on its own after the short wait.
    c.text.clear();
    c.type("\x1b");
    ASSERT_TRUE(read_until(c.out, c.text, "27\n")) << c.text;
    c.type("q");
    ASSERT_TRUE(read_until(c.out, c.text, "113\n")) << c.text;
    EXPECT_EQ(c.text, "27\n113\n");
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
    Child c;
    spawn(c, "keys");
    wait_drawn(c);
    for (const auto& kc : cases) {
        SCOPED_TRACE(kc.name);
        c.text.clear();
        for (const auto& part : kc.parts) {
            c.type(part);
            usleep(100000);
        }
        c.type("z");
        ASSERT_TRUE(read_until(c.out, c.text, "122\n")) << c.text;
        EXPECT_EQ(c.text, std::string(kc.keys) + "122\n");
    }
}

// Ctrl-L repaints the whole screen over what someone else wrote on the
// terminal (a broadcast message); the program never sees the key.
TEST(TerminalPty, CtrlLRepaintsOverForeignText) {
    Child c;
    spawn(c, "keys");
    wait_drawn(c);
    const std::string foreign = "\x1b[2;1HBroadcast message from root";
    ASSERT_EQ(write(c.slave, foreign.data(), foreign.size()), static_cast<ssize_t>(foreign.size()));
    ASSERT_TRUE(read_until(c.master, c.tty, "from root")) << c.tty;
    const size_t from = c.tty.size();
    c.type("\x0c");
    ASSERT_TRUE(read_until(c.master, c.tty, "Leerbau", from)) << c.tty.substr(from);
    testutil::VtScreen vt(80, 25);
    vt.feed(c.tty);
    EXPECT_FALSE(vt.contains("Broadcast")) << vt.row(2);
    EXPECT_TRUE(vt.row(2).starts_with(" Leerbau")) << vt.row(2);
    c.type("q");
    ASSERT_TRUE(read_until(c.out, c.text, "113\n")) << c.text;
    EXPECT_EQ(c.text, "113\n") << "Ctrl-L reached the program";
}

// The program ends while the size notice hides the screen: the screen's
// lines (the farewell) follow the notice as plain text, the terminal given
// back.
TEST(TerminalPty, EndBehindTheNoticeWritesTheLinesBelowIt) {
    Child c;
    spawn(c, "farewell", false);
    wait_drawn(c);
    winsize small{};
    small.ws_col = 60;
    small.ws_row = 20;
    ioctl(c.master, TIOCSWINSZ, &small);
    ASSERT_TRUE(read_until(c.master, c.tty, "jetzt 60x20")) << c.tty;
    int status = 0;
    ASSERT_TRUE(reap(c.pid, status));
    c.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(read_until(c.master, c.tty, "Wiedersehen\r", c.tty.find("jetzt 60x20")))
        << testing::PrintToString(c.tty.substr(c.tty.find("jetzt 60x20")));
    testutil::VtScreen vt(60, 20);
    vt.feed(c.tty);
    EXPECT_NE(vt.row(1).find("Fenster zu klein"), std::string::npos) << vt.row(1);
    EXPECT_TRUE(vt.row(3).starts_with(" Leerbau ")) << vt.row(3);
    EXPECT_TRUE(vt.row(4).starts_with("Auf Wiedersehen ")) << vt.row(4);
    EXPECT_EQ(vt.cursor_row(), 5);
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_TRUE(vt.autowrap());
    EXPECT_TRUE(testutil::same_termios(c.modes(), c.before));
}

TEST(TerminalPty, ResizeShowsNoticeThenScreenAgain) {
    Child c;
    spawn(c, "keys");
    wait_drawn(c);
    winsize small{};
    small.ws_col = 60;
    small.ws_row = 20;
    ioctl(c.master, TIOCSWINSZ, &small);
    size_t from = c.tty.size();
    ASSERT_TRUE(
        read_until(c.master, c.tty, "Fenster zu klein: mindestens 80x24 nötig, jetzt 60x20", from))
        << c.tty.substr(from);
    from = c.tty.size();
    winsize ok{};
    ok.ws_col = 80;
    ok.ws_row = 24;
    ioctl(c.master, TIOCSWINSZ, &ok);
    ASSERT_TRUE(read_until(c.master, c.tty, "Leerbau", from)) << c.tty.substr(from);
    EXPECT_NE(c.tty.find("\x1b[2J", from), std::string::npos);  // nothing stale left
    // The keys still work and the end puts the cursor under the text.
    c.type("q");
    int status = 0;
    ASSERT_TRUE(reap(c.pid, status));
    c.pid = -1;
    ASSERT_TRUE(read_until(c.master, c.tty, "\x1b[?25h", from));
    expect_given_back(c, from);
}

// A pause sleeps in the same wait as a key wait: a resize is shown at once,
// and keys typed meanwhile stay queued for later. Behind the size notice no
// key is handed out (it would act unseen) until the screen is back.
TEST(TerminalPty, PauseHandlesResizeAndKeepsKeys) {
    Child c;
    spawn(c, "pause");
    wait_drawn(c);
    c.type("x");
    winsize small{};
    small.ws_col = 70;
    small.ws_row = 24;
    ioctl(c.master, TIOCSWINSZ, &small);
    ASSERT_TRUE(read_until(c.master, c.tty, "jetzt 70x24")) << c.tty;
    pollfd p{c.out, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the notice came only after the pause";
    ASSERT_TRUE(read_until(c.out, c.text, "pause over\n")) << c.text;
    c.type("y");
    EXPECT_EQ(poll(&p, 1, 500), 0) << "a key came out behind the notice";
    const size_t from = c.tty.size();
    winsize ok{};
    ok.ws_col = 80;
    ok.ws_row = 24;
    ioctl(c.master, TIOCSWINSZ, &ok);
    ASSERT_TRUE(read_until(c.out, c.text, "121\n")) << c.text;
    EXPECT_EQ(c.text, "pause over\n120\n121\n");
    EXPECT_TRUE(read_until(c.master, c.tty, "Leerbau", from)) << "the screen is back";
}

TEST(TerminalPty, StandardOutputOnTheTerminalGoesThroughTheScreen) {
    Child c;
    spawn(c, "printf", false);
    int status = 0;
    ASSERT_TRUE(reap(c.pid, status));
    c.pid = -1;
    ASSERT_TRUE(read_until(c.master, c.tty, "\x1b[?25h")) << c.tty;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // "Hallo" on row 1, the line end moves to row 2, cprintf goes on there;
    // at the end the cursor stands right after "Welt".
    const size_t hallo = c.tty.find("\x1b[0;37;40mHallo ");
    EXPECT_NE(hallo, std::string::npos) << c.tty;
    EXPECT_GT(c.tty.find("\x1b[2;1HWelt "), hallo) << c.tty;
    EXPECT_EQ(c.tty.find('\n'), std::string::npos) << c.tty;  // no raw line end
    EXPECT_NE(c.tty.find("\x1b[2;5H\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos) << c.tty;
    expect_given_back(c, 0);
}

TEST(TerminalPty, CtrlZStopsGivenBackAndContinueRepaints) {
    Child c;
    spawn(c, "job");
    wait_drawn(c);
    size_t from = c.tty.size();
    c.type("\x1a");
    ASSERT_TRUE(read_until(c.out, c.text, "\n")) << c.text;
    ASSERT_EQ(c.text.rfind("stopped ", 0), 0u) << c.text;
    const pid_t worker = std::atoi(c.text.c_str() + 8);
    ASSERT_TRUE(read_until(c.master, c.tty, "\x1b[?25h", from));
    expect_given_back(c, from);

    from = c.tty.size();
    kill(worker, SIGCONT);
    ASSERT_TRUE(read_until(c.master, c.tty, "Leerbau", from)) << c.tty.substr(from);
    EXPECT_NE(c.tty.find("\x1b[?7l", from), std::string::npos);
    EXPECT_NE(c.tty.find("\x1b[2J", from), std::string::npos);
    EXPECT_FALSE(testutil::same_termios(c.modes(), c.before));

    c.type("q");
    int status = 0;
    ASSERT_TRUE(reap(c.pid, status));
    c.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Without a controlling terminal: the start-up messages still come out; a
// program that draws says in one line that there is no terminal.
TEST(NoTerminal, MessageAndExitCode) {
    struct {
        const char* name;
        const char* exe;
        bool helper;
        int exit_code;
        const char* out;
        const char* err_prefix;
    } cases[] = {
        {"drawing", "/proc/self/exe", true, 1, "", "term-helper: kein Terminal vorhanden: "},
        {"startup_message", SCANNER_BIN, false, 0, "\nKann Datei LEERBAU.1 nicht finden\n", ""},
    };
    char dir[] = "/tmp/leerbau-noterm-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);  // no count file there
    for (const auto& nc : cases) {
        SCOPED_TRACE(nc.name);
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setsid();  // no controlling terminal from here on
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd = 3; fd < 256; ++fd) close(fd);
            if (chdir(dir) != 0) _exit(126);
            if (nc.helper) setenv("LEERBAU_TERM_HELPER", "keys", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execl(nc.exe, nc.helper ? "term-helper" : "scanner", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        std::string o, e;
        read_until(out[0], o, "\x01");  // to end of file
        read_until(err[0], e, "\x01");
        close(out[0]);
        close(err[0]);
        int status = 0;
        ASSERT_TRUE(reap(pid, status));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), nc.exit_code);
        EXPECT_EQ(o, nc.out);
        if (*nc.err_prefix == '\0') {
            EXPECT_EQ(e, "");
        } else {
            EXPECT_EQ(e.rfind(nc.err_prefix, 0), 0u) << e;
            EXPECT_EQ(e.find('\n'), e.size() - 1) << e;  // one line
        }
    }
    rmdir(dir);
}

}  // namespace
