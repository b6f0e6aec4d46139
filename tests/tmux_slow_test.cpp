// The real scanner in a real terminal emulator: tmux, 80x25, keys sent with
// send-keys and the screen read back with capture-pane, colours included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "shell_run.h"

namespace {

using testutil::output_of;

// One cell as capture-pane -e shows it: the character and the colours as
// SGR parameter texts ("5;231", "2;255;255;255", "97"; empty for default).
struct Cell {
    std::string ch;
    std::string fg, bg;
    bool blink = false;
    bool dim = false;
    bool reverse = false;
};
using Pane = std::vector<std::vector<Cell>>;

void apply_sgr(std::string params, Cell& pen) {
    for (char& c : params)
        if (c == ':') c = ';';
    std::vector<std::string> p;
    size_t start = 0;
    for (size_t i = 0; i <= params.size(); ++i) {
        if (i == params.size() || params[i] == ';') {
            p.push_back(params.substr(start, i - start));
            start = i + 1;
        }
    }
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i].empty() ? 0 : std::stoi(p[i]);
        if (v == 0) {
            pen.fg.clear();
            pen.bg.clear();
            pen.blink = false;
            pen.dim = false;
            pen.reverse = false;
        } else if (v == 2) {
            pen.dim = true;
        } else if (v == 22) {
            pen.dim = false;
        } else if (v == 7) {
            pen.reverse = true;
        } else if (v == 27) {
            pen.reverse = false;
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 25) {
            pen.blink = false;
        } else if (v == 38 || v == 48) {
            std::string& target = v == 38 ? pen.fg : pen.bg;
            const size_t n = (i + 1 < p.size() && p[i + 1] == "2") ? 4 : 2;
            target.clear();
            for (size_t k = 1; k <= n && i + k < p.size(); ++k)
                target += (k > 1 ? ";" : "") + p[i + k];
            i += n;
        } else if (v == 39) {
            pen.fg.clear();
        } else if (v == 49) {
            pen.bg.clear();
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            pen.fg = p[i];
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
            pen.bg = p[i];
        }
    }
}

Pane parse_capture(const std::string& text) {
    Pane pane(1);
    Cell pen;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n') {
            pane.emplace_back();
            ++i;
        } else if (b == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t j = i + 2;
            while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7e)) ++j;
            if (j < text.size() && text[j] == 'm') apply_sgr(text.substr(i + 2, j - i - 2), pen);
            i = j + 1;
        } else {
            const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            Cell c = pen;
            c.ch = text.substr(i, len);
            pane.back().push_back(c);
            i += len;
        }
    }
    return pane;
}

// The farewell's first line ("Vielen Dank ... Leerbau-Scanner"), wherever
// it stands: tmux scrolls a dead pane up by one line for its notice.
Pane::const_iterator farewell_row(const Pane& p) {
    return std::find_if(p.begin(), p.end(), [](const std::vector<Cell>& r) {
        return r.size() >= 67 && r[0].ch == "V" && r[52].ch == "L";
    });
}

// A tmux server of its own (private socket), one 80x25 window running the
// scanner with "-h" in a directory with the count file; the server is
// killed at the end.
class TmuxScanner : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testutil::have("tmux")) GTEST_SKIP() << "no tmux on this machine";
    }
    void start(const std::string& count = "7\n", const std::string& env = "") {
        testutil::write_file(dir_.path() / "leerbau.1", count);
        testutil::write_file(dir_.path() / "tmux.conf",
                             "set -g status off\nset -g remain-on-exit on\n");
        socket_ = "leerbau-screens-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        tmux("-f " + (dir_.path() / "tmux.conf").string() +
             " new-session -d -s scan -x 80 -y 25 -c " + dir_.path().string() +
             " 'env LC_ALL=C.UTF-8 " + env + " " + SCANNER_BIN + " -h; echo $? > exit_status'");
        socket_path_ = tmux("display -p '#{socket_path}'");
        if (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
        ASSERT_EQ(tmux("display -p -t scan '#{pane_width}x#{pane_height}'"), "80x25\n");
    }
    void TearDown() override {
        if (socket_.empty()) return;
        tmux("kill-server");
        if (!socket_path_.empty()) unlink(socket_path_.c_str());  // tmux leaves it behind
    }

    std::string tmux(const std::string& args) {
        return output_of("LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " " + args + " 2>&1");
    }
    void keys(const std::string& k) { tmux("send-keys -t scan " + k); }
    Pane pane() { return parse_capture(tmux("capture-pane -p -e -t scan")); }
    std::string text() { return tmux("capture-pane -p -t scan"); }
    bool dead() { return tmux("display -p -t scan '#{pane_dead}'") == "1\n"; }

    // Polls until `ok` holds or `seconds` have passed.
    bool wait_for(const std::function<bool()>& ok, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < end) {
            if (ok()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ok();
    }
    bool shows(const std::string& s, double seconds = 5) {
        return wait_for([&] { return text().find(s) != std::string::npos; }, seconds);
    }

    // The selected button: the one hot letter in the white of the frame.
    // -1 unless exactly one is.
    int selected() {
        const Pane p = pane();
        if (p.size() < 10 || p[1].size() < 41 || p[9].size() < 41) return -1;
        const std::string white = p[1][0].fg;  // the frame's wall on row 2
        const int cols[] = {12, 26, 41};
        int found = -1;
        for (int i = 0; i < 3; ++i) {
            if (p[9][cols[i] - 1].fg == white) {
                if (found >= 0) return -1;
                found = i;
            }
        }
        return found;
    }

    testutil::TempDir dir_;
    std::string socket_;
    std::string socket_path_;
};

TEST_F(TmuxScanner, SelectionFollowsRightLeftAndTab) {
    start();
    ASSERT_TRUE(shows("Starten       Abbruch        Hilfe")) << text();
    EXPECT_TRUE(wait_for([&] { return selected() == 0; }));
    const struct {
        const char* key;
        int selected;
    } steps[] = {{"Right", 1}, {"Left", 0}, {"Left", 2}, {"Tab", 0},
                 {"Tab", 1},   {"Tab", 2},  {"Right", 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        keys(s.key);
        EXPECT_TRUE(wait_for([&] { return selected() == s.selected; })) << selected();
    }
}

// Where TERM says the terminal repeats characters and erases in the
// current colour, the screen goes out shorter; tmux must show it cell for
// cell as the plain output of a terminal it knows nothing about.
TEST_F(TmuxScanner, ShortFormsShowThePlainScreen) {
    const char* terms[] = {"TERM=xterm-256color", "TERM=leerbau-unknown-256color"};
    Pane panes[2];
    for (int i = 0; i < 2; ++i) {
        start("7\n", terms[i]);
        ASSERT_TRUE(shows("Starten"));
        keys("h Enter");
        ASSERT_TRUE(shows("Hilfetext zu Leerbau-Scanner !")) << text();
        panes[i] = pane();
        TearDown();
        socket_.clear();
    }
    ASSERT_EQ(panes[0].size(), panes[1].size());
    for (size_t r = 0; r < panes[0].size(); ++r) {
        if (r == 17 || r == 19) continue;  // the clock fields tick on
        ASSERT_EQ(panes[0][r].size(), panes[1][r].size()) << "row " << r + 1;
        for (size_t c = 0; c < panes[0][r].size(); ++c) {
            const Cell& a = panes[0][r][c];
            const Cell& b = panes[1][r][c];
            EXPECT_TRUE(a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink)
                << "cell " << c + 1 << "," << r + 1 << ": " << a.ch << " " << a.fg << "/" << a.bg
                << " against " << b.ch << " " << b.fg << "/" << b.bg;
        }
    }
}

TEST_F(TmuxScanner, HilfeShowsTheHelpPage) {
    start();
    ASSERT_TRUE(shows("Starten"));
    keys("h Enter");
    EXPECT_TRUE(shows("Hilfetext zu Leerbau-Scanner !")) << text();
    const std::string t = text();
    EXPECT_NE(t.find("║ Jede  Computerzeitschrift hat  darüber berichtet,  viele ║"),
              std::string::npos);
    EXPECT_NE(t.find("║ haben keinen Einfluß auf Ihre Arbeit mit dem Computer !! ║"),
              std::string::npos);
    EXPECT_NE(t.find("║ Timon Hallstrup"), std::string::npos);
    keys("x");
    EXPECT_TRUE(shows("Starten"));
    EXPECT_TRUE(wait_for([&] { return selected() == 0; }));
}

TEST_F(TmuxScanner, AbbruchEndsWithTheFarewellAndExitCode0) {
    start();
    ASSERT_TRUE(shows("Starten"));
    keys("Right Enter");
    // The shell that runs the scanner notes its exit status in a file: tmux
    // itself sometimes misses it when the terminal closes before the process
    // is reaped.
    const auto status_file = dir_.path() / "exit_status";
    ASSERT_TRUE(wait_for([&] { return dead() && testutil::read_file(status_file) != ""; }))
        << text();
    EXPECT_EQ(testutil::read_file(status_file), "0\n");
    const std::string t = text();
    EXPECT_NE(t.find("Vielen Dank für die Benutzung von Timon Hallstrup's Leerbau-Scanner"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Die Arbeitszeit betrug  0:00:"), std::string::npos);
    EXPECT_NE(t.find("Kontakte über Email (Internet): leerbau-scanner@example.org"),
              std::string::npos);
    // The name blinks; the thanks before it do not.
    const Pane p = pane();
    const auto row = farewell_row(p);
    ASSERT_NE(row, p.end());
    EXPECT_FALSE((*row)[0].blink);
    EXPECT_FALSE((*row)[51].blink);
    for (int col = 53; col <= 67; ++col) EXPECT_TRUE((*row)[col - 1].blink) << col;
}

// NO_COLOR: not one colour on the screen, and the selection, told by
// colour alone otherwise, in reverse video; the farewell's name blinks.
TEST_F(TmuxScanner, NoColorKeepsTheSelectionVisible) {
    start("7\n", "NO_COLOR=1");
    ASSERT_TRUE(shows("Starten       Abbruch        Hilfe")) << text();
    auto reversed_letter = [&]() {
        const Pane p = pane();
        if (p.size() < 10 || p[9].size() < 41) return -1;
        int found = -1;
        const int cols[] = {12, 26, 41};
        for (int i = 0; i < 3; ++i) {
            const Cell& c = p[9][cols[i] - 1];
            if (c.reverse) {
                if (found >= 0) return -1;
                found = i;
            } else if (!c.dim) {
                return -1;  // the others are dim
            }
        }
        return found;
    };
    EXPECT_TRUE(wait_for([&] { return reversed_letter() == 0; })) << reversed_letter();
    for (const auto& row : pane()) {
        for (const Cell& c : row) {
            EXPECT_EQ(c.fg + c.bg, "") << "a colour on cell " << c.ch;
        }
    }
    // The panel's headings stand out in reverse video as well.
    EXPECT_TRUE(pane()[1][61].reverse) << pane()[1][61].ch;  // "Leerbau-Scanner", row 2
    keys("a");
    EXPECT_TRUE(wait_for([&] { return reversed_letter() == 1; })) << reversed_letter();
    keys("Enter");
    const auto status_file = dir_.path() / "exit_status";
    ASSERT_TRUE(wait_for([&] { return dead() && testutil::read_file(status_file) != ""; }))
        << text();
    const Pane p = pane();
    const auto row = farewell_row(p);
    ASSERT_NE(row, p.end());
    EXPECT_FALSE((*row)[0].blink);
    EXPECT_TRUE((*row)[52].blink);
    EXPECT_EQ((*row)[52].fg, "");
}

// The one real-time run: Enter, about 80 seconds of scan and the two walks
// of the root file system, then the verdict with the count from the file.
TEST_F(TmuxScanner, WholeScanInRealTime) {
    start("13\n");
    ASSERT_TRUE(shows("Starten"));
    keys("Enter");
    EXPECT_TRUE(shows("Systemanalyse [", 5));
    EXPECT_TRUE(shows("Ihr Computer besitzt 13 Leerbau-Chips !!", 150)) << text();
    EXPECT_NE(text().find("Systemanalyse [...............] ok"), std::string::npos);
    keys("x");
    EXPECT_TRUE(shows("Starten"));
}

}  // namespace
