// The real scanner on a pseudo-terminal of 80x25: bytes of the first screen
// in each colour mode, the menu's time over a link of 960 B/s, CPU, wake-ups and bytes per second
// at the idle menu, the CPU that a large paste at the menu costs, the time from a hang-up during a
// disk walk to the end, and for one whole scan the time from Enter to the verdict, how late each
// stage shows against its planned moment, the time of the two disk walks and the CPU used outside
// them.
//
//   scanner_bench [scanner-binary] [idle-seconds] [--no-scan]
//
// The screen is followed with the tests' small terminal emulator. The two
// walks run between the eighth and the ninth dot of the system analysis
// line, which otherwise follow each other after 700 ms; their time is the
// gap between those dots less the 700 ms.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "child.h"
#include "pty_session.h"
#include "run_program.h"
#include "vt_screen.h"
#include "walk.h"

namespace {

using testutil::now_s;
using testutil::read_file;

// CPU seconds (user and system) of process `pid` so far.
double cpu_of(pid_t pid) {
    // system path: read only: the scanner's figures from the kernel.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return 0;
    std::istringstream in(stat.substr(paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary plus forced context switches of `pid`: each return from a sleep
// is one voluntary switch, so their rate bounds the wake-ups from above.
long switches_of(pid_t pid) {
    // system path: read only: the scanner's figures from the kernel.
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    long total = 0;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.c_str() + line.find(':') + 1);
    }
    return total;
}

// Peak resident memory of a running process, in KiB.
long peak_kib_of(pid_t pid) {
    // system path: read only: the scanner's figures from the kernel.
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Runs setup once in `dir` on the delivered count file; prints its time
// and peak memory.
void bench_setup(const std::string& bin, const std::string& dir) {
    testutil::write_file(dir + "/leerbau.1", "99\n");
    testutil::Child c;
    c.argv = {bin};
    c.dir = dir;  // its messages to /dev/null
    const double t0 = now_s();
    const pid_t pid = testutil::spawn(c);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    std::printf("Setup: %.3f s (2 s of it the pause), peak memory %ld KiB, exit %d\n", now_s() - t0,
                ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

constexpr auto kNever = [] { return false; };

struct Pty {
    std::unique_ptr<testutil::PtySession> session;
    int master = -1;
    pid_t pid = -1;
    testutil::VtScreen screen{80, 25};
    long bytes = 0;

    // Reads for up to `seconds`; returns early once `until` holds after a
    // read (if given) or, with `quiet` > 0, once nothing came for `quiet`
    // seconds.
    template <typename Until>
    void read_for(double seconds, Until until, double quiet = 0) {
        const double end = now_s() + seconds;
        double last = now_s();
        for (;;) {
            const double now = now_s();
            if (now >= end) return;
            if (quiet > 0 && now - last >= quiet) return;
            pollfd p{master, POLLIN, 0};
            const int wait_ms =
                static_cast<int>(((quiet > 0 ? std::min(end, last + quiet) : end) - now) * 1000) +
                1;
            if (poll(&p, 1, wait_ms) <= 0) continue;
            char buf[8192];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;
            bytes += n;
            screen.feed(std::string_view(buf, static_cast<size_t>(n)));
            last = now_s();
            if (until()) return;
        }
    }
};

// The first full screen in each colour mode: the bytes after the start-up
// query up to the frame's last corner (the frame goes out in one write; the
// clock ticks later), and the time from the query to that corner. Once on a
// terminal that does not answer (the bound), once answering as mosh and GNU
// screen do (no repeat) and once as xterm does (the repeat done).
void bench_first_screens(const std::string& bin, const std::string& dir) {
    const struct {
        const char* name;
        std::vector<std::string> env;
    } modes[] = {
        {"16 colours (TERM=xterm)", {"TERM=xterm"}},
        {"256 colours (TERM=xterm-256color)", {}},
        {"true colour (COLORTERM=truecolor)", {"COLORTERM=truecolor"}},
        {"no colour (NO_COLOR=1)", {"NO_COLOR=1"}},
    };
    const struct {
        const char* name;
        const char* answer;
    } terminals[] = {
        {"no answer", nullptr},
        {"no repeat", "\x1b[2;2R"},
        {"repeats", "\x1b[?25;1$y\x1b[?7;1$y\x1b[2;3R"},
    };
    std::printf(
        "First full screen by colour mode, bytes (and ms from the query) for a terminal\n"
        "that does not answer / answers without a repeat / does the repeat\n"
        "   (target: at most ncurses' bytes, see curses_bench)\n");
    for (const auto& m : modes) {
        std::printf("  %-36s", m.name);
        for (const auto& t : terminals) {
            testutil::PtySession::Options o;
            o.dir = dir;
            o.env = m.env;
            testutil::PtySession s(bin, {"-h"}, o);
            s.wait_for("\x1b[6n", 5);
            const double asked = now_s();
            const size_t from = s.output().size();
            if (t.answer != nullptr) s.type(t.answer);
            s.wait_for("╝", 5, from);
            const double drawn = now_s();
            s.pump(0.02);  // the rest of the last row
            std::printf(" %5zu (%5.1f)", s.output().size() - from, 1000 * (drawn - asked));
            s.signal(SIGTERM);
            s.wait_exit(2);
        }
        std::printf("\n");
    }
}

// The menu over a slow link (ssh over a line of 960 B/s): the program's
// bytes reach the terminal one after another at that rate, each no sooner
// than it was written, and the terminal answers the start-up query (without
// a repeat, as mosh and GNU screen do) once the query has reached it. The
// menu is complete when the last byte of its first full screen (the write
// that holds the frame's last corner) has reached the terminal; counted
// from the start.
void bench_slow_link(const std::string& bin, const std::string& dir) {
    constexpr double kRate = 960;          // bytes a second
    constexpr double kAnswerTrip = 0.010;  // the answer's way back
    const struct {
        const char* name;
        std::vector<std::string> env;
    } modes[] = {
        {"16 colours (TERM=xterm)", {"TERM=xterm"}},
        {"256 colours (TERM=xterm-256color)", {}},
    };
    std::printf(
        "The menu at %.0f B/s, from the start until its first full screen has come\n"
        "   (target: within 4 s)\n",
        kRate);
    for (const auto& m : modes) {
        testutil::PtySession::Options o;
        o.dir = dir;
        o.env = m.env;
        const double t0 = now_s();
        testutil::PtySession s(bin, {"-h"}, o);
        const int fd = s.master();
        std::string got;
        std::vector<double> arrives;  // when each byte reaches the terminal
        double link_free = t0;
        size_t query = std::string::npos;
        size_t corner = std::string::npos;
        bool answered = false;
        double last_read = t0;
        size_t frame_end = 0;  // the first full screen's end, once its corner has come
        while (now_s() - t0 < 30) {
            const double now = now_s();
            if (!answered && query != std::string::npos && now >= arrives[query] + kAnswerTrip) {
                answered = ::write(fd, "\x1b[2;2R", 6) == 6;
            }
            if (corner != std::string::npos && now - last_read > 0.1) break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2) <= 0) continue;
            char buf[8192];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            const double before = last_read;
            last_read = now_s();
            // A later write (the clock's next second) is no part of it.
            const bool same_write = corner == std::string::npos || last_read - before < 0.03;
            for (ssize_t i = 0; i < n; ++i) {
                link_free = std::max(link_free, last_read) + 1 / kRate;
                arrives.push_back(link_free);
            }
            got.append(buf, static_cast<size_t>(n));
            if (query == std::string::npos && got.find("\x1b[6n") != std::string::npos) {
                query = got.find("\x1b[6n") + 3;
            }
            if (query != std::string::npos && corner == std::string::npos) {
                corner = got.find("╝", query);
            }
            if (corner != std::string::npos && same_write) frame_end = got.size() - 1;
        }
        if (corner == std::string::npos) {
            std::printf("  %-36s (the menu did not come)\n", m.name);
        } else {
            std::printf("  %-36s %.2f s (%zu B)\n", m.name, arrives[frame_end] - t0, frame_end + 1);
        }
        s.signal(SIGTERM);
        s.wait_exit(2);
    }
}

// A stage of the scan the screen shows: a cell that takes character `ch`
// (UTF-8), planned `plan_ms` after Enter with the walks left out.
struct Stage {
    int col, row;
    const char* ch;
    int plan_ms;
    bool after_walks;
    const char* before = nullptr;  // a character the cell must show first
    bool ready = false;            // `before` has been shown (or there is none)
    double seen = -1;              // seconds after Enter, -1 until seen
};

// The scan's stages as the program plans them: the dots (one every 700
// ms, 500 ms more after the fourth), "ok", both bars (one cell every 800
// ms, a second more at cells 7 and 31), the blinking notice and the verdict.
std::vector<Stage> scan_stages() {
    std::vector<Stage> st;
    for (int i = 1; i <= 15; ++i)
        st.push_back({i + 17, 3, ".", 700 * (i - 1) + (i > 4 ? 500 : 0), i > 8});
    st.push_back({35, 3, "o", 12500, true});
    // A bar cell is blank before its bar is written: it counts once it has
    // shown the bar's character and then turns blank (red) again.
    for (int i = 1; i <= 35; ++i) {
        st.push_back({i + 8, 8, " ", 14000 + 800 * i + (i >= 7 ? 1000 : 0), true, "▓"});
    }
    for (int i = 1; i <= 35; ++i) {
        st.push_back({i + 8, 13, " ", 45500 + 800 * i + (i >= 31 ? 1000 : 0), true, "▓"});
    }
    st.push_back({4, 17, "B", 75500, true});
    st.push_back({4, 22, "I", 79500, true});
    return st;
}

// Starts the scanner with -h on a new pty of 80x25 in `dir`, with SIGHUP
// ignored if `nohup`.
bool start(Pty& t, const std::string& bin, const char* dir, bool nohup = false) {
    testutil::PtySession::Options o;  // TERM=xterm-256color, LC_ALL=C.UTF-8
    o.dir = dir;
    o.ignore_sighup = nohup;
    t.session = std::make_unique<testutil::PtySession>(bin, std::vector<std::string>{"-h"}, o);
    t.master = t.session->master();
    t.pid = t.session->pid();
    return t.master >= 0 && t.pid > 0;
}

void stop(Pty& t) {
    t.session.reset();  // killed and waited for
}

// 1 MiB of a key, typed as fast as the terminal takes it, then "h" and
// Enter: the CPU the scanner used until the help page shows, and the bytes
// it wrote meanwhile. The key is one the menu ignores, or Ctrl-L, which
// asks for a repaint.
void bench_paste(const std::string& bin, const char* dir, char key, const char* name) {
    Pty t;
    if (!start(t, bin, dir)) return;
    t.read_for(5, kNever, 0.5);
    constexpr size_t kPaste = size_t{1} << 20;
    std::string keys(kPaste, key);
    keys += "h\r";
    fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
    const double cpu0 = cpu_of(t.pid);
    const double w0 = now_s();
    const long b0 = t.bytes;
    size_t sent = 0;
    auto help_shown = [&] { return t.screen.row(3).find("Hilfetext") != std::string::npos; };
    while (!help_shown() && now_s() - w0 < 120) {
        pollfd p{t.master, static_cast<short>(POLLIN | (sent < keys.size() ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        if (p.revents & POLLOUT) {
            const ssize_t n =
                write(t.master, keys.data() + sent, std::min<size_t>(4096, keys.size() - sent));
            if (n > 0) sent += static_cast<size_t>(n);
        }
        if (p.revents & POLLIN) t.read_for(0.001, help_shown);
    }
    const double wall = now_s() - w0;
    const double cpu = cpu_of(t.pid) - cpu0;
    std::printf(
        "Paste of 1 MiB of %s at the menu: CPU %.3f s in %.3f s, %ld B written%s"
        "   (target: at most 1 s of CPU, less than 1 MiB written)\n",
        name, cpu, wall, t.bytes - b0, help_shown() ? "" : " (help page not seen)");
    stop(t);
}

// A hang-up of the terminal 0.3 s after the first walk began (at the eighth
// dot): the time until the scanner has ended. With SIGHUP the handler ends
// it; with SIGHUP ignored (nohup) only the wait loop can see the hang-up.
void bench_hangup_in_walk(const std::string& bin, const char* dir, bool nohup) {
    Pty t;
    if (!start(t, bin, dir, nohup)) return;
    t.read_for(5, kNever, 0.5);
    if (write(t.master, "\r", 1) != 1) return;
    t.read_for(30, [&] { return t.screen.at(25, 3) == "."; });
    t.read_for(0.3, kNever);
    const double h0 = now_s();
    t.session->hang_up();
    t.session->wait_end();
    std::printf("Hang-up 0.3 s into the first walk to the scanner's end%s: %.1f ms\n",
                nohup ? ", SIGHUP ignored" : "", 1000 * (now_s() - h0));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SCANNER_BIN
    std::string bin = SCANNER_BIN;
#else
    std::string bin = "bin/scanner";
#endif
#ifdef SETUP_BIN
    const std::string setup_bin = SETUP_BIN;
#else
    const std::string setup_bin = std::filesystem::path(bin).parent_path() / "setup";
#endif
    double idle = 10;
    bool scan = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-scan") == 0) {
            scan = false;
        } else if (std::isdigit(static_cast<unsigned char>(argv[i][0]))) {
            idle = std::atof(argv[i]);
        } else {
            bin = argv[i];
        }
    }
    bin = std::filesystem::absolute(bin).string();

    const testutil::TempDir temp;
    const std::string dir_name = temp.path().string();
    const char* dir = dir_name.c_str();
    testutil::write_file(temp.path() / "leerbau.1", "7\n");

    bench_first_screens(bin, dir);
    bench_slow_link(bin, dir);

    Pty t;
    if (!start(t, bin, dir)) return 1;

    // The first screen: until its last corner has come, then the menu settles.
    const double started = now_s();
    double first_at = 0;
    t.read_for(
        5,
        [&] {
            if (first_at == 0 && t.screen.at(79, 25) == "╝") first_at = now_s();
            return false;
        },
        0.5);
    std::printf("Start to first full screen, a terminal that does not answer: %.1f ms\n",
                1000 * (first_at - started));

    const double cpu0 = cpu_of(t.pid);
    const long sw0 = switches_of(t.pid);
    const long b0 = t.bytes;
    const double w0 = now_s();
    t.read_for(idle, kNever);
    const double wall = now_s() - w0;
    const double cpu = cpu_of(t.pid) - cpu0;
    std::printf("Idle menu, %.1f s:\n", wall);
    std::printf("  CPU:       %.3f s = %.3f %% of a core   (target: at most 0.5 %%)\n", cpu,
                100 * cpu / wall);
    std::printf("  wake-ups:  at most %.2f /s (context switches)   (target: at most 3 /s)\n",
                static_cast<double>(switches_of(t.pid) - sw0) / wall);
    std::printf("  written:   %.1f bytes/s   (target: at most 100)\n",
                static_cast<double>(t.bytes - b0) / wall);

    if (scan) {
        const double cpu_start = cpu_of(t.pid);
        const double s0 = now_s();
        if (write(t.master, "\r", 1) != 1) return 1;
        double dot8 = 0, dot9 = 0, cpu8 = 0, cpu9 = 0;
        auto verdict_shown = [&] {
            return t.screen.row(22).find("Leerbau-Chips !!") != std::string::npos;
        };
        std::vector<Stage> stages = scan_stages();
        t.read_for(200, [&] {
            const double now = now_s() - s0;
            for (auto& st : stages) {
                const std::string& shown = t.screen.at(st.col, st.row);
                if (!st.ready) st.ready = st.before == nullptr || shown == st.before;
                if (st.ready && st.seen < 0 && shown == st.ch) st.seen = now;
            }
            if (dot8 == 0 && t.screen.at(25, 3) == ".") {
                dot8 = now_s() - s0;
                cpu8 = cpu_of(t.pid);
            }
            if (dot9 == 0 && t.screen.at(26, 3) == ".") {
                dot9 = now_s() - s0;
                cpu9 = cpu_of(t.pid);
            }
            return verdict_shown();
        });
        const double verdict = now_s() - s0;
        const double cpu_end = cpu_of(t.pid);
        const double walks = dot9 - dot8 - 0.7;
        std::printf("Scan: Enter to verdict %.3f s%s\n", verdict,
                    verdict_shown() ? "" : " (verdict not seen)");
        std::printf("  the two walks together: %.3f s (eighth dot at %.3f s, ninth at %.3f s)\n",
                    walks, dot8, dot9);
        std::printf("  Enter to verdict less the walks: %.3f s   (target: 79.5 s within 0.3 s)\n",
                    verdict - walks);
        // Each stage against its plan, the walks' time taken out of those
        // after them; a stage never seen counts as not measured.
        double late_max = 0, late_sum = 0;
        int seen = 0;
        const char* worst = "";
        for (const auto& st : stages) {
            if (st.seen < 0) continue;
            const double late = 1000 * (st.seen - (st.after_walks ? walks : 0)) - st.plan_ms;
            late_sum += late;
            ++seen;
            if (late > late_max) {
                late_max = late;
                worst = st.row == 3    ? "dotted line"
                        : st.row == 8  ? "first bar"
                        : st.row == 13 ? "second bar"
                                       : "notice/verdict";
            }
        }
        std::printf(
            "  stages: %d of %zu seen; lateness less the walks: largest %.1f ms (%s), "
            "mean %.1f ms   (target: every stage within 20 ms)\n",
            seen, stages.size(), late_max, worst, seen > 0 ? late_sum / seen : 0.0);
        const double outside_cpu = (cpu8 - cpu_start) + (cpu_end - cpu9);
        const double outside_wall = dot8 + (verdict - dot9);
        std::printf(
            "  CPU: %.3f s in all; outside the walks %.3f s in %.1f s = %.3f %% of a core"
            "   (target: at most 2 %%)\n",
            cpu_end - cpu_start, outside_cpu, outside_wall, 100 * outside_cpu / outside_wall);
    }

    std::printf("Scanner peak memory: %ld KiB\n", peak_kib_of(t.pid));
    t.session->signal(SIGTERM);
    t.session->wait_end();

    bench_paste(bin, dir, 'x', "ignored keys");
    bench_paste(bin, dir, '\x0c', "Ctrl-L");
    bench_hangup_in_walk(bin, dir, false);
    bench_hangup_in_walk(bin, dir, true);

    if (scan) {
        double each[2];
        for (double& w : each) {
            const double a = now_s();
            // system path: read only: the walk the scanner makes of "/" at every scan.
            con::walk_tree("/", con::WalkLimits{});
            w = now_s() - a;
        }
        std::printf("Each walk, run here the same way: %.3f s and %.3f s (bound: 3 s each)\n",
                    each[0], each[1]);
    }
    bench_setup(setup_bin, dir);
    return 0;
}
