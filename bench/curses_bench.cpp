// The first full screen against ncurses: the scanner's menu (from a run on
// the scripted console) drawn by this program's renderer and by ncurses, for
// the same cells and the same TERM, and the bytes each sends.
//
//   curses_bench
//
// ncurses is given the cells as wide characters with colour pairs (bright
// foregrounds as A_BOLD where the entry has only 8 colours) and writes to a
// file, up to and including its first refresh(): its start-up strings too,
// as a program would send them. The renderer's figures are the frame alone,
// plainly (what every terminal gets) and with repeats (a terminal that
// proved it does them).
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "cp437.h"
#include "render.h"
#include "run_program.h"
#include "scanner.h"
#include "scripted.h"
// Last: its macros (getch, clear, ...) would rename the console's functions.
#include <curses.h>  // NOLINT

namespace {

// The menu as the scanner leaves it, waiting for a key.
con::Screen menu_screen() {
    const testutil::TempDir dir;
    testutil::write_file(dir.path() / "leerbau.1", "7\n");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    con::ScriptedConsole console;
    con::install(&console);
    char name[] = "scanner";
    char h[] = "-h";
    char* argv[] = {name, h, nullptr};
    try {
        scanner::main(2, argv);
    } catch (const con::ScriptedConsole::ScriptEnded&) {
    }
    con::Screen s = console.screen();
    std::filesystem::current_path(old);
    return s;
}

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // the PC's colour order in ANSI's
constexpr int kXterm[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};

long curses_bytes(const con::Screen& s, const char* term) {
    std::FILE* out = std::tmpfile();
    // system path: read only: ncurses wants an input stream.
    std::FILE* in = std::fopen("/dev/null", "r");
    SCREEN* scr = newterm(term, out, in);
    if (scr == nullptr) return -1;
    start_color();
    const bool many = COLORS >= 256;
    std::map<int, short> pairs;
    for (int row = 1; row <= con::kRows; ++row) {
        for (int col = 1; col <= con::kCols; ++col) {
            const con::Cell& c = s.at(col, row);
            const int fg = con::attr_fg(c.attr);
            const int bg = con::attr_bg(c.attr);
            const int key = many ? fg * 16 + bg : (fg & 7) * 8 + (bg & 7);
            auto it = pairs.find(key);
            if (it == pairs.end()) {
                const short p = static_cast<short>(pairs.size() + 1);
                if (many) {
                    init_pair(p, static_cast<short>(kXterm[fg]), static_cast<short>(kXterm[bg]));
                } else {
                    init_pair(p, static_cast<short>(kAnsi[fg & 7]),
                              static_cast<short>(kAnsi[bg & 7]));
                }
                it = pairs.emplace(key, p).first;
            }
            attr_t a = 0;
            if (!many && (fg & 8)) a |= A_BOLD;
            if (con::attr_blink(c.attr)) a |= A_BLINK;
            wchar_t wch[2] = {static_cast<wchar_t>(con::cp437_to_unicode(c.ch)), 0};
            cchar_t cc;
            setcchar(&cc, wch, a, it->second, nullptr);
            mvadd_wch(row - 1, col - 1, &cc);
        }
    }
    refresh();
    std::fflush(out);
    const long n = std::ftell(out);
    endwin();
    delscreen(scr);
    std::fclose(out);
    std::fclose(in);
    return n;
}

long renderer_bytes(const con::Screen& s, con::ColorMode mode, bool rep) {
    con::TermCaps caps;
    caps.rep = rep;
    con::Renderer r(mode, true, caps);
    std::string out;
    r.frame(s, out);
    return static_cast<long>(out.size());
}

}  // namespace

int main() {
    setlocale(LC_ALL, "C.UTF-8");
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    const con::Screen menu = menu_screen();
    std::printf("First full screen (the menu), bytes: renderer plain / with repeats / ncurses\n");
    const struct {
        const char* name;
        const char* term;
        con::ColorMode mode;
    } modes[] = {
        {"16 colours", "xterm", con::ColorMode::ansi16},
        {"256 colours", "xterm-256color", con::ColorMode::xterm256},
        {"true colour", nullptr, con::ColorMode::truecolor},
        {"no colour", nullptr, con::ColorMode::mono},
    };
    for (const auto& m : modes) {
        const long curses = m.term != nullptr ? curses_bytes(menu, m.term) : -1;
        char theirs[48] = "-";
        if (curses >= 0) std::snprintf(theirs, sizeof theirs, "%ld (TERM=%s)", curses, m.term);
        std::printf("  %-12s %5ld / %5ld / %s\n", m.name, renderer_bytes(menu, m.mode, false),
                    renderer_bytes(menu, m.mode, true), theirs);
    }
    return 0;
}
