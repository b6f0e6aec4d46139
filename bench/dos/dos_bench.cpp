// Figures of the DOS edition in DOSBox (fixed cycles) under Xvfb, printed,
// not judged:
//   the host CPU of the DOSBox process at the idle menu, the scanner as
//     built against the one that polls as the original did
//     (build-dos/busy/SCANNER.COM), beside DOSBox idle at its prompt;
//   the time from Enter at the prompt to the first whole menu;
//   one whole scan: its total, and each stage's lateness against the
//     schedule of its pauses (the dots, "ok", the cells of both bars, the
//     wait notice and the verdict, as screenshots first show them).
// Screenshots come about every `shot` ms (printed), which bounds what the
// times can tell.
//
//   dosbox_bench [--no-scan] [cycles]     e.g. dosbox_bench "fixed 3000"
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "now.h"
#include "run_program.h"
#include "scan_progress.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;
using namespace dos;

// One DOSBox with C: and D: in a folder of its own.
struct Box {
    testutil::TempDir dir;
    std::unique_ptr<Session> s;
    int runs = 0;
    Box(const fs::path& scanner, const Options& o) {
        fs::create_directories(dir.path() / "c");
        fs::create_directories(dir.path() / "d");
        fs::copy_file(scanner, dir.path() / "c" / "SCANNER.COM");
        testutil::write_file(dir.path() / "c" / "LEERBAU.1", "7\r\n");
        s = std::make_unique<Session>(dir.path(), o);
    }
    // Types a scanner command line at the prompt; returns when Enter is sent.
    void start(const std::string& args) { s->type("SCANNER.COM " + args); }
};

bool menu_shown(const Shot& sh) {
    const Font& f = font();
    return f.shows(sh, 1, 1, 0xC9, 15, 1) && f.shows(sh, 79, 25, 0xBC, 15, 1) &&
           f.shows(sh, 12, 10, 'S', 15, 3) && f.shows(sh, 42, 10, 'i', 0, 3) &&
           f.shows(sh, 64, 20, ' ', 15, 1) && f.read(sh, 65, 20).ch == '0';
}

// The CPU seconds (user and system) of `pid` so far.
double cpu_s(pid_t pid) {
    // system path: read only: the emulator's CPU time from the kernel.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpu_share(pid_t pid, double seconds) {
    const double c0 = cpu_s(pid), t0 = testutil::now_s();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return 100 * (cpu_s(pid) - c0) / (testutil::now_s() - t0);
}

void idle_cpu(const Options& o, const fs::path& programs) {
    const double window = 10;
    {
        Box b(programs / "SCANNER.COM", o);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf("  DOSBox at its prompt:                 %5.1f %% of a host CPU\n",
                    cpu_share(b.s->dosbox_pid(), window));
    }
    for (const auto& [name, path] :
         {std::pair{"SCANNER.COM at its menu:             ", programs / "SCANNER.COM"},
          std::pair{"busy/SCANNER.COM (polling) at its menu:",
                    programs / "busy" / "SCANNER.COM"}}) {
        Box b(path, o);
        b.start("-h");
        b.s->wait_for(menu_shown, 20, "the menu");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf("  %s %5.1f %% of a host CPU\n", name, cpu_share(b.s->dosbox_pid(), window));
    }
    std::printf("  (each over %.0f s, /proc/PID/stat of the dosbox process)\n", window);
}

void first_screen(const Options& o, const fs::path& programs) {
    std::vector<double> times;
    double shots = 0;
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        Box b(programs / "SCANNER.COM", o);
        b.start("-h");
        const double t0 = testutil::now_s();
        double last = t0;
        for (;;) {
            const Shot sh = b.s->shot();
            shots += sh.at_s - last;
            ++n;
            last = sh.at_s;
            if (menu_shown(sh)) break;
            if (sh.at_s - t0 > 20) throw Failure("no menu within 20 s");
        }
        times.push_back(last - t0);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "  Enter to the whole menu: median %.0f ms (min %.0f, max %.0f) over %zu starts;"
        " a screenshot every %.0f ms\n",
        1000 * times[times.size() / 2], 1000 * times.front(), 1000 * times.back(), times.size(),
        1000 * shots / n);
}

// The schedule of the scan's pauses, in ms from Enter: when each thing is
// first drawn. `walk` is the two listings after the eighth dot.
struct Milestone {
    std::string what;
    double planned_ms;
    double seen_ms = -1;
};

std::vector<Milestone> schedule() {
    std::vector<Milestone> m;
    double t = 0;
    for (int i = 1; i <= 15; ++i) {
        m.push_back({"dot " + std::to_string(i), t});
        t += 700 + (i == 4 ? 500 : 0);
    }
    t += 1500;
    m.push_back({"ok", t});
    t += 1500;
    for (int i = 1; i <= 35; ++i)
        m.push_back({"bar 1 cell " + std::to_string(i), t + 800 * i + (i >= 7 ? 1000 : 0)});
    t += 29000 + 2500;
    for (int i = 1; i <= 35; ++i)
        m.push_back({"bar 2 cell " + std::to_string(i), t + 800 * i + (i >= 31 ? 1000 : 0)});
    t += 29000 + 1000;
    m.push_back({"Bitte Warten", t});
    t += 4000;
    m.push_back({"verdict", t});
    return m;
}

void scan(const Options& o, const fs::path& programs) {
    Box b(programs / "SCANNER.COM", o);
    b.start("-h");
    b.s->wait_for(menu_shown, 20, "the menu");
    b.s->keys({"Return"});
    const double t0 = testutil::now_s();
    std::vector<Milestone> m = schedule();
    auto see = [&](const std::string& what, double at) {
        for (auto& x : m)
            if (x.what == what && x.seen_ms < 0) x.seen_ms = 1000 * (at - t0);
    };
    int n = 0;
    for (;;) {
        const Shot sh = b.s->shot();
        ++n;
        const ScanState st = scan_state(font(), sh);
        for (int i = 1; i <= st.dots; ++i) see("dot " + std::to_string(i), sh.at_s);
        if (st.ok) see("ok", sh.at_s);
        for (int i = 1; i <= st.bar1; ++i) see("bar 1 cell " + std::to_string(i), sh.at_s);
        for (int i = 1; i <= st.bar2; ++i) see("bar 2 cell " + std::to_string(i), sh.at_s);
        if (st.notice == ScanState::Shown) see("Bitte Warten", sh.at_s);
        if (st.verdict) {
            see("verdict", sh.at_s);
            break;
        }
        if (sh.at_s - t0 > 200) throw Failure("no verdict within 200 s");
    }
    const double total = m.back().seen_ms;
    // The listings are not paced: their time is what dot 9 is late beyond dot 8.
    double dot8 = 0, dot9 = 0;
    for (const auto& x : m) {
        if (x.what == "dot 8") dot8 = x.seen_ms - x.planned_ms;
        if (x.what == "dot 9") dot9 = x.seen_ms - x.planned_ms;
    }
    const double walk = std::max(0.0, dot9 - dot8);
    double worst = -1e9, sum = 0;
    std::string worst_what;
    int counted = 0;
    for (auto& x : m) {
        if (x.seen_ms < 0) continue;
        const double late = x.seen_ms - x.planned_ms - (x.planned_ms >= 8 * 700 + 500 ? walk : 0);
        sum += late;
        ++counted;
        if (late > worst) worst = late, worst_what = x.what;
    }
    std::printf(
        "  whole scan, Enter to the verdict: %.1f s (its pauses: 79.5 s; the two listings"
        " of C: took about %.0f ms)\n",
        total / 1000, walk);
    std::printf(
        "  lateness of the %d stages against their schedule (listings taken out):"
        " mean %.0f ms, worst %.0f ms (%s)\n",
        counted, sum / counted, worst, worst_what.c_str());
    for (const auto& x : m)
        if (x.what == "ok" || x.what == "bar 1 cell 35" || x.what == "bar 2 cell 35" ||
            x.what == "Bitte Warten" || x.what == "verdict")
            std::printf("    %-14s planned %6.1f s, seen %6.1f s\n", x.what.c_str(),
                        x.planned_ms / 1000, x.seen_ms / 1000);
    std::printf("  (%d screenshots, one every %.0f ms)\n", n, total / n);
}

}  // namespace

int main(int argc, char** argv) {
    bool with_scan = true;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-scan")
            with_scan = false;
        else
            o.cycles = a;
    }
    const fs::path programs = DOS_PROGRAMS_DIR;
    try {
        font();
        std::printf("DOSBox with cycles=%s\n", o.cycles.c_str());
        std::printf("== idle host CPU\n");
        idle_cpu(o, programs);
        std::printf("== first screen\n");
        first_screen(o, programs);
        if (with_scan) {
            std::printf("== scan\n");
            scan(o, programs);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dosbox_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
