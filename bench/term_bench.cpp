// The terminal console on an idle pseudo-terminal: CPU time and wake-ups
// of the key wait with a one-second deadline (the clock's loop), and the
// bytes written when an unchanged screen is drawn again and again.
//
//   term_bench [seconds]     (default 10)
//
// The console runs in a child process on a pty of 80x25; this process
// plays the terminal, reads everything and counts the bytes.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "platform.h"
#include "pty_session.h"
#include "terminal.h"

namespace {

constexpr int kRedraws = 100;

// A screen like the scanner's: a frame, a panel, text in several colours.
void draw() {
    con::textbackground(1);
    con::textcolor(15);
    con::clrscr();
    for (int c = 1; c <= 80; ++c) {
        con::gotoxy(c, 1);
        con::cprintf("\xe2\x95\x90");
        con::gotoxy(c, 25);
        con::cprintf("\xe2\x95\x90");
    }
    for (int r = 2; r <= 24; ++r) {
        con::gotoxy(1, r);
        con::cprintf("\xe2\x95\x91");
        con::gotoxy(60, r);
        con::cprintf("\xe2\x95\x91");
    }
    con::textcolor(14);
    con::gotoxy(62, 3);
    con::cprintf("Leerbau-Scanner");
    con::textcolor(6);
    con::gotoxy(4, 10);
    con::cprintf("Starten   Abbruch   Hilfe");
}

void mark(int fd, char m) {
    if (write(fd, &m, 1) != 1) _exit(3);
}

// The child: the console program being measured.
int child(int report, double seconds) {
    platform::init_text();
    con::install(con::terminal_console("term_bench"));
    con::_setcursortype(0);
    draw();
    con::kbhit();  // sends the first frame
    mark(report, 'A');
    for (int i = 0; i < kRedraws; ++i) {
        draw();
        con::kbhit();
    }
    mark(report, 'B');

    rusage r0{};
    getrusage(RUSAGE_SELF, &r0);
    const double t0 = testutil::now_s();
    long returns = 0;
    while (testutil::now_s() - t0 < seconds) {
        if (con::wait_key(con::ms_to_next_second())) con::getch();
        ++returns;
        con::time t{};
        con::gettime(&t);
        con::textcolor(15);
        con::gotoxy(62, 20);
        con::cprintf("%02d:%02d:%02d", t.ti_hour, t.ti_min, t.ti_sec);
    }
    con::kbhit();
    const double wall = testutil::now_s() - t0;
    rusage r1{};
    getrusage(RUSAGE_SELF, &r1);
    auto us = [](const timeval& tv) { return tv.tv_sec * 1e6 + static_cast<double>(tv.tv_usec); };
    const double cpu_us = us(r1.ru_utime) - us(r0.ru_utime) + us(r1.ru_stime) - us(r0.ru_stime);
    mark(report, 'C');
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%.6f %.1f %ld %ld %ld\n", wall, cpu_us, returns,
                                r1.ru_nvcsw - r0.ru_nvcsw, r1.ru_nivcsw - r0.ru_nivcsw);
    if (write(report, line, static_cast<size_t>(n)) != n) return 3;
    return 0;
}

// Reads whatever the pty has now.
long drain(int master) {
    long total = 0;
    char buf[8192];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return total;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return total;
        total += n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    int report[2];
    if (pipe(report) != 0) return 1;
    testutil::PtySession::Options o;  // 80x25, TERM=xterm-256color, LC_ALL=C.UTF-8
    o.body = [&] {
        close(report[0]);
        return child(report[1], seconds);
    };
    testutil::PtySession session("term_bench", {}, o);
    const int master = session.master();
    if (master < 0) return 1;
    close(report[1]);

    long bytes[3] = {0, 0, 0};  // before A (first frame), A..B (redraws), B..C (clock)
    int phase = 0;
    std::string result;
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0) continue;
        if (fds[0].revents & POLLIN) bytes[phase < 3 ? phase : 2] += drain(master);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            const ssize_t n = read(report[0], buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (phase < 3 && (buf[i] == 'A' || buf[i] == 'B' || buf[i] == 'C')) {
                    // What the child wrote before the mark is in the pty already.
                    bytes[phase] += drain(master);
                    ++phase;
                } else {
                    result.push_back(buf[i]);
                }
            }
        }
    }
    drain(master);
    session.wait_exit(10);
    const int status = session.status();

    double wall = 0, cpu_us = 0;
    long returns = 0, vol = 0, invol = 0;
    if (std::sscanf(result.c_str(), "%lf %lf %ld %ld %ld", &wall, &cpu_us, &returns, &vol,
                    &invol) != 5 ||
        wall <= 0) {
        std::fprintf(stderr, "term_bench: no figures from the child (status %d)\n", status);
        return 1;
    }
    std::printf("Key wait with a one-second deadline, idle pty, %.1f s:\n", wall);
    std::printf("  CPU time:   %.1f ms = %.4f %% of a core   (target: at most 0.5 %%)\n",
                cpu_us / 1000, cpu_us / 1e4 / wall);
    std::printf(
        "  wake-ups:   %.2f /s (context switches %.2f /s, of them forced %.2f /s)"
        "   (target: at most 3 /s)\n",
        static_cast<double>(returns) / wall, static_cast<double>(vol + invol) / wall,
        static_cast<double>(invol) / wall);
    std::printf("  clock field redrawn each second: %.1f bytes/s\n",
                static_cast<double>(bytes[2]) / wall);
    std::printf(
        "Screen: first frame %ld bytes; the unchanged screen drawn again %d times: "
        "%ld bytes   (target: 0)\n",
        bytes[0], kRedraws, bytes[1]);
    return 0;
}
