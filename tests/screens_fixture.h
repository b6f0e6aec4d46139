// Whole runs of the scanner on the scripted console, and reference screens
// painted from tables of texts, positions and colours, for the screen tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cp437.h"
#include "run_program.h"
#include "scanner.h"
#include "scripted.h"
#include "text.h"

namespace screens {

// Colours by name, as the reference tables below use them.
using enum con::Color;
using con::BLINK;

// An 80x25 screen painted from tables, to compare with the program's.
class Ref {
  public:
    explicit Ref(int bg) {
        for (auto& row : cells_)
            for (auto& c : row) c = con::Cell{' ', con::make_attr(WHITE, bg)};
    }

    // UTF-8 text from (col,row) on, every character one cell.
    void text(int col, int row, std::string_view utf8, int fg, int bg) {
        for (size_t i = 0; i < utf8.size();) {
            const int b = con::unicode_to_cp437(text::decode_utf8(utf8, i));
            cells_[row - 1][col - 1] = con::Cell{static_cast<uint8_t>(b), con::make_attr(fg, bg)};
            ++col;
        }
    }
    void repeat(int col, int row, std::string_view utf8, int n, int fg, int bg) {
        for (int i = 0; i < n; ++i) text(col + i, row, utf8, fg, bg);
    }
    const con::Cell& at(int col, int row) const { return cells_[row - 1][col - 1]; }

  private:
    con::Cell cells_[con::kRows][con::kCols];
};

// The cells of `screen` that look different from `ref`, one line each. A
// blank shows only its background, so its foreground and blink are not
// compared (clrscr leaves whatever foreground was in force).
inline std::string differences(const con::Screen& screen, const Ref& ref) {
    std::string out;
    int shown = 0;
    for (int row = 1; row <= con::kRows; ++row) {
        for (int col = 1; col <= con::kCols; ++col) {
            const con::Cell& got = screen.at(col, row);
            const con::Cell& want = ref.at(col, row);
            const bool same = got.ch == want.ch &&
                              (got.ch == ' ' ? con::attr_bg(got.attr) == con::attr_bg(want.attr)
                                             : got.attr == want.attr);
            if (same) continue;
            if (++shown > 12) continue;
            char line[96];
            std::snprintf(line, sizeof line,
                          "(%d,%d): got 0x%02X attr 0x%02X, want 0x%02X attr 0x%02X\n", col, row,
                          got.ch, got.attr, want.ch, want.attr);
            out += line;
        }
    }
    if (shown > 12) out += "... " + std::to_string(shown - 12) + " more\n";
    if (!out.empty()) {
        out += "rows of the screen:\n";
        for (int row = 1; row <= con::kRows; ++row) out += screen.row_text(row) + "\n";
    }
    return out;
}

// The framed screen as the frame and panel tables lay it out, with the
// clock fields and the hardware summary as given.
struct Clock {
    std::string date, time, elapsed;
};

// The panel's release line of each edition, centred in its 18 columns, and
// the one this build's programs show.
inline constexpr const char* kLinuxEdition = "  Linux-Ausgabe   ";
inline constexpr const char* kPosixEdition = "  POSIX-Ausgabe   ";
inline constexpr const char* kBrowserEdition = " Browser-Ausgabe  ";
#ifdef LEERBAU_POSIX_ONLY
inline constexpr const char* kThisEdition = kPosixEdition;
#else
inline constexpr const char* kThisEdition = kLinuxEdition;
#endif

inline Ref framed(const Clock& c, const char* edition = kThisEdition) {
    Ref r(BLUE);
    r.text(1, 1, "╔", WHITE, BLUE);
    r.repeat(2, 1, "═", 77, WHITE, BLUE);
    r.text(79, 1, "╗", WHITE, BLUE);
    r.text(1, 25, "╚", WHITE, BLUE);
    r.repeat(2, 25, "═", 77, WHITE, BLUE);
    r.text(79, 25, "╝", WHITE, BLUE);
    for (int row = 2; row <= 24; ++row) {
        r.text(1, row, "║", WHITE, BLUE);
        r.text(60, row, "║", WHITE, BLUE);
        r.text(79, row, "║", WHITE, BLUE);
    }
    r.text(60, 1, "╦", WHITE, BLUE);
    r.text(60, 25, "╩", WHITE, BLUE);

    char line[5][32];
    std::snprintf(line[0], sizeof line[0], "PC-Typ  = %s", scanner::CPU);
    std::snprintf(line[1], sizeof line[1], "Floppy  = %s", scanner::floppy);
    std::snprintf(line[2], sizeof line[2], "RAM size= %d K", scanner::mem1);
    std::snprintf(line[3], sizeof line[3], "Segment = %xh", unsigned{scanner::mem2});
    std::snprintf(line[4], sizeof line[4], "Max. Nr.= %u", unsigned{scanner::mem3});
    std::string bios = std::string("BIOS ext= ") + scanner::BIOS;
    const struct {
        int col, row;
        std::string text;
        int bg;
    } panel[] = {
        {62, 2, "Leerbau-Scanner", BROWN},
        {61, 3, "   Version 1.0    ", BLUE},
        {61, 4, edition, BLUE},
        {63, 5, "Timon Hallstrup", BLUE},
        {60, 6, "╟──────────────────╢", BLUE},
        {62, 7, "Hardware:", BROWN},
        {62, 8, line[0], BLUE},
        {62, 9, line[1], BLUE},
        {62, 10, line[2], BLUE},
        {62, 11, line[3], BLUE},
        {62, 12, line[4], BLUE},
        {62, 13, bios, BLUE},
        {60, 14, "╟──────────────────╢", BLUE},
        {62, 15, "Datum:", BLUE},
        {64, 16, c.date, BLUE},
        {62, 17, "Zeit:", BLUE},
        {64, 18, c.time, BLUE},
        {62, 19, "Laufzeit:", BLUE},
        {64, 20, c.elapsed, BLUE},
    };
    for (const auto& p : panel) r.text(p.col, p.row, p.text, WHITE, p.bg);
    return r;
}

// The menu's button bar over a framed screen, with `selected` (0 Starten,
// 1 Abbruch, 2 Hilfe) the white hot letter.
inline void button_bar(Ref& r, int selected) {
    const struct {
        int col, row;
        const char* text;
        int n;
        int fg;
    } bar[] = {
        {7, 9, "█", 1, LIGHTGRAY},    {8, 9, "▀", 42, LIGHTGRAY},   {50, 9, "█", 1, DARKGRAY},
        {7, 10, "█", 1, LIGHTGRAY},   {8, 10, " ", 42, LIGHTGRAY},  {50, 10, "█", 1, DARKGRAY},
        {7, 11, "█", 1, LIGHTGRAY},   {8, 11, "▄", 42, DARKGRAY},   {50, 11, "█", 1, DARKGRAY},
        {13, 10, "tarten", 1, BLACK}, {27, 10, "bbruch", 1, BLACK}, {42, 10, "ilfe", 1, BLACK},
    };
    for (const auto& b : bar) r.repeat(b.col, b.row, b.text, b.n, b.fg, CYAN);
    const struct {
        int col;
        const char* letter;
    } hot[] = {{12, "S"}, {26, "A"}, {41, "H"}};
    for (int i = 0; i < 3; ++i)
        r.text(hot[i].col, 10, hot[i].letter, i == selected ? WHITE : DARKGRAY, CYAN);
}

// The help page over a framed screen.
inline Ref help_page(const Clock& c, const char* edition = kThisEdition) {
    Ref r = framed(c, edition);
    const char* lines[] = {
        "Hilfetext zu Leerbau-Scanner !",
        nullptr,
        "Jede  Computerzeitschrift hat  darüber berichtet,  viele",
        "User haben sich darüber aufgeregt.  Es  geht um Leerbau-",
        "Chips.  Also um Chips,  die in den Computern  sitzen und",
        "nichts machen, denn sie sind leer.                      ",
        "Viele User wollen aber gerne wissen,ob auch ihr Computer",
        "solche Leerbau-Chips hat.  Dafür hab ich dieses Programm",
        "geschrieben.  Es durchsucht und  analysiert Ihren  Cache",
        "und andere Bausteine, die Informationen über das Vorhan-",
        "densein von Leerbau-Chips besitzen.                     ",
        "                                                        ",
        "Ich weise darauf hin,  daß ich keine Gewähr für die  Be-",
        "nutzung meines Programms gebe und daß die Anzahl der ge-",
        "fundenen Leerbau-Chips nicht korrekt sein muß.          ",
        "                                                        ",
        "Aber selbst wenn mein Programm Leerbau-Chips findet, sie",
        "haben keinen Einfluß auf Ihre Arbeit mit dem Computer !!",
    };
    for (int i = 0; i < 18; ++i)
        if (lines[i]) r.text(3, 3 + i, lines[i], WHITE, BLUE);
    r.text(3, 23, "Timon Hallstrup", WHITE, BLUE);
    return r;
}

// The scan's last screen, with the verdict for `count`.
inline Ref finished_scan(const Clock& c, const std::string& count,
                         const char* edition = kThisEdition) {
    Ref r = framed(c, edition);
    r.text(3, 3, "Systemanalyse [...............]", LIGHTGRAY, BLUE);
    r.text(35, 3, "ok", LIGHTGRAY, BLUE);
    for (int row : {8, 13}) {
        r.text(12, row - 2,
               row == 8 ? "1. Suche nach Leerbau-Chips:" : "2. Suche nach Leerbau-Chips:", WHITE,
               BLUE);
        r.text(6, row, "0% ", WHITE, BLUE);
        r.repeat(9, row, " ", 35, WHITE, RED);
        r.text(44, row, " 100%", WHITE, BLUE);
    }
    r.text(4, 20, "Analyse:", GREEN, BLUE);
    r.text(4, 21, "--------", GREEN, BLUE);
    r.text(4, 22, "Ihr Computer besitzt " + count + " Leerbau-Chips !!", GREEN, BLUE);
    return r;
}

// The farewell, with the working time as given.
inline Ref farewell(const std::string& working_time) {
    Ref r(BLACK);
    r.text(1, 2, "Vielen Dank für die Benutzung von Timon Hallstrup's ", WHITE, BLACK);
    r.text(53, 2, "Leerbau-Scanner", BLINK | GREEN, BLACK);
    r.text(1, 3, "Die Arbeitszeit betrug " + working_time, WHITE, BLACK);
    r.text(1, 5, "Kontakte über Email (Internet): leerbau-scanner@example.org", WHITE, BLACK);
    return r;
}

// One run of the scanner in a directory of its own with a count file,
// keys from the script, and the disk walk recorded by the scripted console.
class ScannerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        set_count("7\n");
        text::set_locale_utf8(true);
        fresh_console();
    }
    void TearDown() override { std::filesystem::current_path(old_dir_); }

    // A new console with nothing written and the clock back at its start, so
    // that one test can make several runs.
    void fresh_console() {
        console_ = std::make_unique<con::ScriptedConsole>();
        console_->stdout_to_screen = stdout_to_screen;
        console_->on_walk_disk = [this] { walked(); };
        con::install(console_.get());
        walks.clear();
    }
    con::ScriptedConsole& console() { return *console_; }
    const con::ScriptedConsole& console() const { return *console_; }

    // What the screen shows, told from a few cells.
    enum class Showing { Menu, Help, Scan, Farewell, Other };
    Showing showing() const {
        const con::Screen& s = console().screen();
        if (s.at(1, 1).ch == 0xC9 && s.at(13, 10).ch == 't' && s.at(3, 3).ch == ' ')
            return Showing::Menu;
        if (s.at(1, 1).ch == 0xC9 && s.at(3, 3).ch == 'H') return Showing::Help;
        if (s.at(1, 1).ch == 0xC9 && s.at(3, 3).ch == 'S') return Showing::Scan;
        if (s.at(1, 2).ch == 'V' && con::attr_bg(s.at(1, 2).attr) == 0) return Showing::Farewell;
        return Showing::Other;
    }

    // `n` cells of `row` from `col` on, as UTF-8.
    std::string cells(int col, int row, int n) const {
        std::string out;
        for (int c = col; c < col + n; ++c) {
            text::append_utf8(out, con::cp437_to_unicode(console().screen().at(c, row).ch));
        }
        return out;
    }

    void set_count(const std::string& content) { testutil::write_file("leerbau.1", content); }

    // Runs main with "-h" (placeholders, no hardware). True when the program
    // ended by itself (with 0), false when the script ran out of keys: a
    // run that reaches the menu with no keys in the script ends there.
    bool run() { return run_with({"-h"}); }

    // Runs main with the arguments `args`, with the same answer.
    bool run_with(std::vector<std::string> args) {
        std::vector<char*> argv;
        std::string name = "scanner";
        argv.push_back(name.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        try {
            EXPECT_EQ(scanner::main(static_cast<int>(argv.size() - 1), argv.data()), 0);
        } catch (const con::ScriptedConsole::ScriptEnded&) {
            return false;
        }
        return true;
    }

    // Standard output on the screen, as on a terminal; false: captured
    // (captured_stdout). Set before SetUp, or before fresh_console.
    bool stdout_to_screen = true;

    // The virtual moments at which the disk walk was started.
    std::vector<int64_t> walks;
    // How long each walk takes on the virtual clock.
    unsigned walk_ms = 0;

  private:
    void walked() {
        walks.push_back(console().elapsed_ms());
        console().delay(walk_ms);
    }

    std::unique_ptr<con::ScriptedConsole> console_;
    testutil::TempDir dir_;
    std::filesystem::path old_dir_;
};

// The moment of the first write of (col,row) with `ch` whose attribute
// satisfies `pred`, or -1.
template <typename Pred>
int64_t first_write_where(const con::ScriptedConsole& c, int col, int row, uint8_t ch, Pred pred,
                          int64_t after = -1) {
    for (const auto& w : c.writes()) {
        if (w.at_ms > after && w.col == col && w.row == row && w.cell.ch == ch && pred(w.cell.attr))
            return w.at_ms;
    }
    return -1;
}

}  // namespace screens
