// The real scanner inside the terminals people run it in, most of which
// call themselves something they are not quite: GNU screen with TERM=screen,
// xterm-256color and linux in its rc file, mosh over loopback, tmux, Emacs's
// term and ansi-term (TERM=eterm-color), and xterm itself on a virtual X
// display. Each of the first ones runs on a pseudo-terminal of its own whose
// output is read back through libvterm; Emacs writes its term buffer's
// cells to a file (emacs_term.h), xterm prints its own screen. Every cell is checked, the colour of
// erased cells too: the menu, and the verdict after one whole scan in real time (all the terminals
// scan at once, so that the test takes one scan's time).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cp437.h"
#include "emacs_term.h"
#include "decoys.h"
#include "pty_session.h"
#include "run_program.h"
#include "screens_fixture.h"
#include "shell_run.h"
#include "vterm_screen.h"

namespace {

namespace fs = std::filesystem;
using testutil::have;
using testutil::output_of;
using testutil::PtySession;
using testutil::Rgb;

constexpr char kCount[] = "13\n";

// Every colour a cell of ours can have on libvterm, by the PC's colour
// number: its 16 ANSI colours and the xterm 256-colour entries that the
// renderer picks, as libvterm shows them.
int pc_color(const Rgb& c) {
    static const std::map<std::tuple<int, int, int>, int> colors = [] {
        std::map<std::tuple<int, int, int>, int> m;
        constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // the PC's order: blue is 1
        constexpr int kXterm[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                    240, 63, 83, 87, 203, 207, 227, 231};
        for (int i = 0; i < 16; ++i) {
            for (const std::string& sgr : {std::to_string((i & 8 ? 90 : 30) + kAnsi[i & 7]),
                                           "38;5;" + std::to_string(kXterm[i])}) {
                testutil::VtermScreen vt(2, 1);
                vt.feed("\x1b[" + sgr + "mx");
                const Rgb a = vt.at(1, 1).fg;
                m[{a.r, a.g, a.b}] = i;
            }
        }
        return m;
    }();
    const auto it = colors.find({c.r, c.g, c.b});
    return it == colors.end() ? -1 : it->second;
}

// The colours of libvterm by the PC's colour number, as pc_color() reads
// them back.
Rgb rgb_of_pc(int pc) {
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    testutil::VtermScreen vt(2, 1);
    vt.feed("\x1b[" + std::to_string((pc & 8 ? 90 : 30) + kAnsi[pc & 7]) + "mx");
    return vt.at(1, 1).fg;
}

// A cell of Emacs's term as the tests compare cells: its colours as the PC
// colour of their ANSI colour (none for term's own default, Emacs's
// background), and blinking as term shows it, in bold.
testutil::VtermCell from_emacs(const testutil::EmacsCell& e) {
    constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI order to the PC's
    auto color = [&](int index) {
        if (index < 1 || index > 16) return Rgb{-1, -1, -1};
        return rgb_of_pc(kPc[(index - 1) & 7] + (index > 8 ? 8 : 0));
    };
    testutil::VtermCell c;
    c.ch = e.ch;
    c.fg = color(e.present ? e.fg : -1);
    c.bg = color(e.present ? e.bg : -1);
    c.blink = e.bold;
    c.reverse = e.inverse;
    return c;
}

// The cells of `got` that differ from the program's screen `want`, one line
// each (at most 12), ignoring the clock fields, which tick on, and the
// farewell's working time.
template <typename Shown>
std::string differences(const Shown& got, const con::Screen& want) {
    std::string out;
    int n = 0;
    for (int row = 1; row <= con::kRows; ++row) {
        for (int col = 1; col <= con::kCols; ++col) {
            if (col >= 62 && col <= 78 && (row == 16 || row == 18 || row == 20)) continue;
            if (row == 3 && col >= 24 && col <= 31 && want.row_text(2).starts_with("Vielen")) {
                continue;
            }
            const testutil::VtermCell g = got.at(col, row);
            const con::Cell& w = want.at(col, row);
            const char32_t wch = con::cp437_to_unicode(w.ch);
            const bool blank = wch == U' ';
            const bool same = g.ch == wch && pc_color(g.bg) == con::attr_bg(w.attr) && !g.reverse &&
                              (blank || (pc_color(g.fg) == con::attr_fg(w.attr) &&
                                         g.blink == con::attr_blink(w.attr)));
            if (same || ++n > 12) continue;
            char line[128];
            std::snprintf(line, sizeof line,
                          "(%d,%d): got U+%04X fg %d (%d,%d,%d) bg %d (%d,%d,%d) blink %d, want "
                          "U+%04X attr 0x%02X\n",
                          col, row, static_cast<unsigned>(g.ch), pc_color(g.fg), g.fg.r, g.fg.g,
                          g.fg.b, pc_color(g.bg), g.bg.r, g.bg.g, g.bg.b, g.blink,
                          static_cast<unsigned>(wch), w.attr);
            out += line;
        }
    }
    if (n > 12) out += "... " + std::to_string(n - 12) + " more\n";
    return out;
}

// One terminal with the scanner in it, on a pty of its own read back by
// libvterm.
class Terminal {
  public:
    Terminal(std::string name, const fs::path& dir) : name_(std::move(name)), dir_(dir) {}
    ~Terminal() {
        session_.reset();
        if (emacs_) {
            // The scanner in Emacs's term ends at the hang-up of its terminal;
            // should it outlive Emacs all the same, it is ended here (its pid
            // checked to be still the scanner's).
            const pid_t scanner = std::atoi(testutil::read_file(dir_ / "pid").c_str());
            std::error_code ec;
            if (scanner > 0 && fs::read_symlink("/proc/" + std::to_string(scanner) + "/exe", ec) ==
                                   fs::path(SCANNER_BIN)) {
                kill(scanner, SIGKILL);
            }
        }
        if (mosh_server_ > 0) kill(mosh_server_, SIGKILL);
        for (pid_t pid : {xterm_, xvfb_}) {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        if (!tmux_socket_.empty()) {
            output_of("tmux -L " + tmux_socket_ + " kill-server 2>/dev/null");
        }
        // The screen session outlives its client: ended by its name in
        // the socket directory of its own.
        if (!screen_dir_.empty()) {
            output_of("SCREENDIR=" + screen_dir_ + " screen -S leerbau -X quit >/dev/null 2>&1");
        }
    }
    const std::string& name() const { return name_; }

    // Starts the terminal with the scanner in it; false with `why` if it
    // cannot run here.
    bool start(std::string& why) {
        const std::string inner = "cd " + dir_.string() +
                                  " && exec env LEERBAU_WALK_ROOT=" + (dir_ / "walk").string() +
                                  " " + SCANNER_BIN + " -h";
        fs::create_directories(dir_ / "walk");
        testutil::write_file(dir_ / "leerbau.1", kCount);
        PtySession::Options o;
        o.dir = dir_.string();
        if (name_.rfind("screen ", 0) == 0) {
            if (!have("screen")) return why = "no GNU screen here", false;
            const std::string term = name_.substr(7);
            fs::create_directories(dir_ / "sockets");
            fs::permissions(dir_ / "sockets", fs::perms::owner_all);
            testutil::write_file(dir_ / "screenrc", "startup_message off\nterm " + term +
                                                        "\nhardstatus off\ndefutf8 on\n");
            screen_dir_ = (dir_ / "sockets").string();
            o.env = {"SCREENDIR=" + screen_dir_};
            session_ = std::make_unique<PtySession>(
                // system path: env is run to find the program on PATH, never written.
                "/usr/bin/env",
                std::vector<std::string>{"screen", "-U", "-c", (dir_ / "screenrc").string(), "-S",
                                         "leerbau", "sh", "-c", inner},
                o);
            return true;
        }
        if (name_ == "tmux") {
            if (!have("tmux")) return why = "no tmux here", false;
            tmux_socket_ = "leerbau-terminals-" + std::to_string(getpid());
            testutil::write_file(dir_ / "tmux.conf", "set -g status off\n");
            session_ = std::make_unique<PtySession>(
                // system path: env is run to find the program on PATH, never written.
                "/usr/bin/env",
                std::vector<std::string>{"tmux", "-u", "-L", tmux_socket_, "-f",
                                         (dir_ / "tmux.conf").string(), "new-session", inner},
                o);
            return true;
        }
        if (name_ == "mosh") {
            if (!have("mosh-server") || !have("mosh-client")) return why = "no mosh here", false;
            // Loopback only; the server prints its port and key, then detaches.
            const std::string out = output_of(
                "LC_ALL=C.UTF-8 mosh-server new -s -i 127.0.0.1 -p 60100:60999 -l LC_ALL=C.UTF-8 "
                "-- sh -c '" +
                inner + "' 2>&1");
            const size_t at = out.find("MOSH CONNECT ");
            const size_t pid_at = out.find("detached, pid = ");
            if (at == std::string::npos || pid_at == std::string::npos) {
                return why = "mosh-server did not start: " + out, false;
            }
            mosh_server_ = std::atoi(out.c_str() + pid_at + 16);
            std::string port, key;
            {
                const std::string rest = out.substr(at + 13);
                port = rest.substr(0, rest.find(' '));
                key = rest.substr(port.size() + 1, 22);
            }
            o.env = {"MOSH_KEY=" + key};
            session_ = std::make_unique<PtySession>(
                // system path: env is run to find the program on PATH, never written.
                // system path: env is run to find the program on PATH, never written.
                "/usr/bin/env", std::vector<std::string>{"mosh-client", "127.0.0.1", port}, o);
            return true;
        }
        if (name_.rfind("emacs ", 0) == 0) {
            if (!have("emacs")) return why = "no Emacs here", false;
            // The scanner's pid first, so that it is ended whatever Emacs does.
            const std::string script = "echo $$ > " + (dir_ / "pid").string() + "; " + inner;
            const auto argv = testutil::write_emacs_files(dir_, name_.substr(6), script);
            o.env = testutil::emacs_env(dir_);
            o.cols = 100;  // term's window, with room to spare for Emacs's own lines
            o.rows = 40;
            session_ = std::make_unique<PtySession>(
                "/usr/bin/env", std::vector<std::string>(argv.begin(), argv.end()), o);
            emacs_ = true;
            return true;
        }
        if (name_ == "xterm") return start_xterm(inner, why);
        return why = "unknown terminal", false;
    }

    // Reads what has come and shows it on the screen.
    void pump() {
        if (xterm_ > 0) {
            print_xterm();
            return;
        }
        session_->pump(0.02);
        if (emacs_) {
            testutil::read_emacs_screen(dir_, emacs_screen_);
            return;
        }
        const std::string& out = session_->output();
        screen_.feed(std::string_view(out).substr(fed_));
        fed_ = out.size();
    }
    // Whether `utf8` stands in one of the screen's rows.
    bool shows(const std::string& utf8) const { return text().find(utf8) != std::string::npos; }
    std::string text() const {
        std::string all;
        for (int row = 1; row <= con::kRows; ++row) {
            for (int col = 1; col <= con::kCols; ++col) {
                text::append_utf8(all, at(col, row).ch);
            }
            all += '\n';
        }
        return all;
    }
    // Keys, as typed on the terminal's keyboard ("\r" only for xterm).
    void type(const std::string& keys) {
        if (xterm_ > 0) {
            // Through the X server (XTEST): xterm ignores sent events. With
            // no window manager the keys go where the focus and the pointer
            // are, so both are put on xterm first.
            for (int tries = 0; tries < 50 && !focused(); ++tries) usleep(100000);
            output_of(display_env() + " xdotool key Return");
            return;
        }
        session_->type(keys);
    }
    // A cell as the terminal shows it, (col,row) 1-based.
    testutil::VtermCell at(int col, int row) const {
        if (emacs_) return from_emacs(emacs_screen_.cells[row - 1][col - 1]);
        return xterm_ > 0 ? printed_[row - 1][col - 1] : screen_.at(col, row);
    }
    // Emacs only: the control characters in term's buffer, which it shows
    // as ^X and the like (-1 before a whole screen has been read).
    int controls() const { return emacs_screen_.controls; }

  private:
    std::string name_;
    fs::path dir_;
    std::unique_ptr<PtySession> session_;
    testutil::VtermScreen screen_{con::kCols, con::kRows};
    size_t fed_ = 0;
    pid_t mosh_server_ = -1;
    bool emacs_ = false;
    testutil::EmacsScreen emacs_screen_;
    pid_t xvfb_ = -1;
    pid_t xterm_ = -1;
    int display_ = -1;
    std::string window_;
    pid_t scanner_ = -1;
    std::string tty_;
    double printed_at_ = 0;

    std::string display_env() const { return "DISPLAY=:" + std::to_string(display_); }

    // Puts the pointer and the focus on xterm's window; whether it has them.
    bool focused() {
        output_of(display_env() + " xdotool mousemove --window " + window_ + " 10 10 windowfocus " +
                  window_ + " 2>/dev/null");
        const std::string now = output_of(display_env() + " xdotool getwindowfocus 2>/dev/null");
        return now.substr(0, now.find('\n')) == window_;
    }

    // Forks and runs `argv`, its output to the null device unless `out_fd`.
    static pid_t spawn(const std::vector<std::string>& argv, const std::string& env,
                       int out_fd = -1, int keep_fd = -1) {
        const std::string null_path = testutil::null_device().string();
        const pid_t pid = fork();
        if (pid != 0) return pid;
        const int null = open(null_path.c_str(), O_RDWR);
        dup2(null, 0);
        dup2(out_fd >= 0 ? out_fd : null, 1);
        dup2(null, 2);
        if (keep_fd >= 0) dup2(keep_fd, 3);
        if (!env.empty()) putenv(strdup(env.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    // xterm on a virtual X display of its own (Xvfb), 80x25. Its screen is
    // read back through xterm's own "print screen" (MC, CSI i) with the
    // colours of every cell (printAttributes 2), each print through a
    // command of its own that appends it to a file, 25 lines a print;
    // keys come through the X server (xdotool).
    bool start_xterm(const std::string& inner, std::string& why) {
        for (const char* tool : {"Xvfb", "xterm", "xdotool"}) {
            if (!have(tool)) return why = std::string("no ") + tool + " here", false;
        }
        int p[2];
        if (pipe(p) != 0) return why = "no pipe", false;
        // Xvfb picks a free display and writes its number to descriptor 3.
        xvfb_ =
            spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                  "", -1, p[1]);
        close(p[1]);
        std::string number;
        char c = 0;
        pollfd pfd{p[0], POLLIN, 0};
        while (poll(&pfd, 1, 10000) > 0 && ::read(p[0], &c, 1) == 1 && c != '\n') number += c;
        close(p[0]);
        if (number.empty()) return why = "Xvfb did not start", false;
        display_ = std::atoi(number.c_str());
        const std::string printed = (dir_ / "printed").string();
        // The scanner runs as the shell's child, not xterm's: xterm waits for
        // its children when one of them stops, and the reading stops it.
        std::string child = inner;
        child.replace(child.find("exec "), 5, "");
        const std::string script = "tty > " + (dir_ / "tty").string() + "; echo $$ > " +
                                   (dir_ / "pid").string() + "; " + child + "; :";
        xterm_ = spawn({"xterm", "-name", "leerbau-terminals", "-geometry", "80x25+0+0", "-u8",
                        "-xrm", "XTerm*printAttributes: 2", "-xrm",
                        "XTerm*printerCommand: cat >> " + printed, "-e", "sh", "-c", script},
                       display_env());
        window_ = output_of("timeout 10 env " + display_env() +
                            " xdotool search --sync --classname leerbau-terminals 2>/dev/null");
        window_ = window_.substr(0, window_.find('\n'));
        if (window_.empty()) return why = "no xterm window", false;
        const double end = testutil::now_s() + 10;
        while ((scanner_ <= 0 || tty_.empty()) && testutil::now_s() < end) {
            const std::string sh = testutil::read_file(dir_ / "pid");
            const std::string sh_pid = sh.substr(0, sh.find('\n'));
            if (!sh_pid.empty()) {
                scanner_ = std::atoi(
                    // system path: read only: the kernel's list of the shell's children.
                    testutil::read_file("/proc/" + sh_pid + "/task/" + sh_pid + "/children")
                        .c_str());
            }
            tty_ = testutil::read_file(dir_ / "tty");
            if (!tty_.empty() && tty_.back() == '\n') tty_.pop_back();
            usleep(20000);
        }
        // system path: a name compared, nothing opened.
        if (scanner_ <= 0 || tty_.rfind("/dev/", 0) != 0) return why = "no scanner in xterm", false;
        return true;
    }

    // Has xterm print its screen, at most once a second, and reads it back.
    // The scanner is stopped meanwhile, so that the request cannot land in
    // the middle of its output; on continue it repaints the whole screen.
    void print_xterm() {
        if (testutil::now_s() < printed_at_ + 1) {
            usleep(20000);
            return;
        }
        printed_at_ = testutil::now_s();
        const fs::path printed = dir_ / "printed";
        auto lines = [&] {
            const std::string all = testutil::read_file(printed);
            return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
        };
        const int before = lines();
        kill(scanner_, SIGSTOP);
        const int fd = open(tty_.c_str(), O_WRONLY | O_NOCTTY);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "\x1b[i", 3);
            close(fd);
        }
        const double end = testutil::now_s() + 5;
        while (lines() < before + con::kRows && testutil::now_s() < end) usleep(20000);
        kill(scanner_, SIGCONT);
        if (lines() < before + con::kRows) return;
        // The last print's rows, each ending with a line end: one row more,
        // so that the last one does not scroll.
        const std::string all = testutil::read_file(printed);
        size_t from = all.size();
        for (int n = 0; from > 0; --from) {
            if (all[from - 1] == '\n' && ++n > con::kRows) break;
        }
        testutil::VtermScreen vt(con::kCols, con::kRows + 1);
        vt.feed(std::string_view(all).substr(from));
        for (int row = 1; row <= con::kRows; ++row) {
            for (int col = 1; col <= con::kCols; ++col)
                printed_[row - 1][col - 1] = vt.at(col, row);
        }
    }
    testutil::VtermCell printed_[con::kRows][con::kCols];
    std::string tmux_socket_;
    std::string screen_dir_;
};

class Terminals : public screens::ScannerRun {
  protected:
    // The menu and the verdict as the program draws them.
    void references() {
        set_count(kCount);
        EXPECT_FALSE(run());
        menu_ = console().screen();
        fresh_console();
        console().key_at(0, con::key::kEnter);
        EXPECT_FALSE(run());
        verdict_ = console().screen();
    }

    // Starts the scanner in each of `names`.
    void start(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            dirs_.push_back(std::make_unique<testutil::TempDir>());
            auto t = std::make_unique<Terminal>(n, dirs_.back()->path());
            std::string why;
            if (!t->start(why)) {
                ADD_FAILURE() << n << ": " << why;
                continue;
            }
            terms_.push_back(std::move(t));
        }
    }

    // Waits until every terminal shows `text` (up to `seconds` in all).
    void wait_all(const std::string& text, double seconds) {
        const double end = testutil::now_s() + seconds;
        for (auto& t : terms_) {
            while (!t->shows(text) && testutil::now_s() < end) {
                for (auto& u : terms_) u->pump();
            }
            EXPECT_TRUE(t->shows(text)) << t->name() << ": no \"" << text << "\"\n" << t->text();
        }
        // A last moment for the rest of the frame to arrive.
        const double settle = testutil::now_s() + 0.5;
        while (testutil::now_s() < settle) {
            for (auto& t : terms_) t->pump();
        }
    }

    std::vector<std::unique_ptr<testutil::TempDir>> dirs_;
    std::vector<std::unique_ptr<Terminal>> terms_;
    con::Screen menu_;
    con::Screen verdict_;
};

constexpr auto kAll = {"screen screen", "screen xterm-256color", "screen linux", "mosh", "tmux",
                       "emacs term",    "emacs ansi-term",       "xterm"};

TEST_F(Terminals, MenuCellByCell) {
    references();
    start(kAll);
    wait_all("Starten       Abbruch        Hilfe", 20);
    for (auto& t : terms_) EXPECT_EQ(differences(*t, menu_), "") << t->name();
}

// One whole scan in real time, in every terminal at once.
TEST_F(Terminals, VerdictCellByCell) {
    references();
    start(kAll);
    wait_all("Starten       Abbruch        Hilfe", 20);
    for (auto& t : terms_) t->type("\r");
    wait_all("Ihr Computer besitzt 13 Leerbau-Chips !!", 150);
    for (auto& t : terms_) EXPECT_EQ(differences(*t, verdict_), "") << t->name();
}

// The farewell, the last screen, stays whole in Emacs's term and ansi-term
// after the program has ended, and nothing the program sent shows as a
// control character (^X) past it.
TEST_F(Terminals, FarewellInEmacs) {
    set_count(kCount);
    console().keys_at(0, "a\r");
    EXPECT_TRUE(run());
    const con::Screen farewell = console().screen();
    start({"emacs term", "emacs ansi-term"});
    wait_all("Starten       Abbruch        Hilfe", 20);
    for (auto& t : terms_) t->type("a\r");
    wait_all("Kontakte", 20);
    const double end = testutil::now_s() + 2;  // a screen written after the end
    while (testutil::now_s() < end) {
        for (auto& t : terms_) t->pump();
    }
    for (auto& t : terms_) {
        EXPECT_EQ(differences(*t, farewell), "") << t->name();
        EXPECT_EQ(t->controls(), 0) << t->name();
    }
}

}  // namespace
