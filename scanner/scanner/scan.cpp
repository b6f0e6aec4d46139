// The scan: about 80 seconds of staged analysis, a dotted line, two bars
// turning red, a blinking notice and the verdict with the count from the
// count file. Nothing is measured; the only real work is the disk walk.
#include <cstdint>

#include "draw.h"
#include "scanner.h"

namespace scanner {

namespace {

// "0% ", 35 bar cells, " 100%": the per cent signs are plain text.
constexpr char kBar[] = "0% ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓ 100%";
constexpr int kBarCells = 35;

// A pause with the clock brought up to date after it.
void tick() {
    con::delay(500);
    zeit_rechnen();
}

void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
}

// One system analysis dot every 700 ms, a longer stop after the fourth and
// the disk walked twice after the eighth.
void dotted_line() {
    con::textcolor(con::LIGHTGRAY);
    con::textbackground(con::BLUE);
    text_at(3, 3, "Systemanalyse [               ]");
    for (int16_t i = 1; i <= 15; ++i) {
        zeit_rechnen();
        con::textcolor(con::LIGHTGRAY);
        text_at(i + 17, 3, ".");
        if (i == 4) tick();
        if (i == 8) {
            // A walk that fails leaves nothing to report: the scan goes on.
            con::walk_disk();
            zeit_rechnen();
            con::walk_disk();
            zeit_rechnen();
        }
        con::delay(500);
        zeit_rechnen();
        con::delay(200);
    }
}

// The bar on `row` turns red cell by cell, one cell every 800 ms; cell
// `slow_cell` comes a second later than the rhythm would have it.
void progress_bar(int title_row, const char* title, int row, int16_t slow_cell) {
    text_at(12, title_row, title);
    text_at(6, row, kBar);
    for (int16_t i = 1; i <= kBarCells; ++i) {
        zeit_rechnen();
        con::delay(500);
        zeit_rechnen();
        con::delay(300);
        if (i == slow_cell) ticks(2);
        con::textbackground(con::RED);
        text_at(i + 8, row, " ");
    }
}

}  // namespace

void my_start() {
    frame();
    zeit_rechnen();

    dotted_line();
    ticks(3);
    con::textcolor(con::LIGHTGRAY);
    text_at(35, 3, "ok");
    ticks(3);

    progress_bar(6, "1. Suche nach Leerbau-Chips:", 8, 7);
    ticks(5);
    progress_bar(11, "2. Suche nach Leerbau-Chips:", 13, 31);
    ticks(2);

    con::textcolor(con::BLINK + con::YELLOW);  // on the blue of the last tick
    text_at(4, 17, "Bitte Warten");
    ticks(6);
    con::textcolor(con::YELLOW);
    text_at(4, 17, "Bitte Warten");
    ticks(2);
    text_at(4, 17, "             ");

    con::textcolor(con::GREEN);
    text_at(4, 20, "Analyse:");
    text_at(4, 21, "--------");
    con::gotoxy(4, 22);
    con::cprintf("Ihr Computer besitzt %d Leerbau-Chips !!", anzahl);

    my_getch();
}

}  // namespace scanner
