// The standing layout: the double frame, the divider and the information
// panel on the right.
#include "about.h"
#include "author.h"
#include "draw.h"
#include "platform.h"
#include "scanner.h"
#include "version_line.h"

namespace scanner {

namespace {

static_assert(about::kVersion.size() <= kVersionMax, "the version must fit the panel");

// The frame's walls: columns of the left wall, the divider and the right
// wall, rows of the top and bottom walls.
constexpr int kLeftCol = 1;
constexpr int kDividerCol = 60;
constexpr int kRightCol = 79;
constexpr int kTopRow = 1;
constexpr int kBottomRow = 25;

void borders() {
    con::gotoxy(kLeftCol, kTopRow);
    con::cprintf("╔");
    repeat("═", kRightCol - kLeftCol - 1);
    con::cprintf("╗");
    for (int row = kTopRow + 1; row < kBottomRow; ++row) {
        con::gotoxy(kLeftCol, row);
        con::cprintf("║");
        con::gotoxy(kRightCol, row);
        con::cprintf("║");
    }
    con::gotoxy(kLeftCol, kBottomRow);
    con::cprintf("╚");
    repeat("═", kRightCol - kLeftCol - 1);
    con::cprintf("╝");

    con::gotoxy(kDividerCol, kTopRow);
    con::cprintf("╦");
    for (int row = kTopRow + 1; row < kBottomRow; ++row) {
        con::gotoxy(kDividerCol, row);
        con::cprintf("║");
    }
    con::gotoxy(kDividerCol, kBottomRow);
    con::cprintf("╩");
}

void panel() {
    con::textbackground(con::BROWN);
    text_at(62, 2, "Leerbau-Scanner");
    con::textbackground(con::BLUE);
    text_at(61, 3, version_line(about::kVersion).c_str());
    // Row 4 names the edition, which the platform gives.
    text_at(61, 4, release_line(platform::edition()).c_str());
    con::gotoxy(63, 5);
    const char* a = kAuthor;
    con::cprintf("%c%c%c%c%c %c%c%c%c%c%c%c%c%c", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                 a[8], a[9], a[10], a[11], a[12], a[13]);
    text_at(60, 6, "╟──────────────────╢");

    con::textbackground(con::BROWN);
    text_at(62, 7, "Hardware:");
    con::textbackground(con::BLUE);
    con::gotoxy(62, 8);
    con::cprintf("PC-Typ  = %s", CPU);
    con::gotoxy(62, 9);
    con::cprintf("Floppy  = %s", floppy);
    con::gotoxy(62, 10);
    con::cprintf("RAM size= %d K", mem1);
    con::gotoxy(62, 11);
    con::cprintf("Segment = %xh", static_cast<unsigned>(mem2));
    con::gotoxy(62, 12);
    con::cprintf("Max. Nr.= %u", static_cast<unsigned>(mem3));
    con::gotoxy(62, 13);
    con::cprintf("BIOS ext= %s", BIOS);
    text_at(60, 14, "╟──────────────────╢");

    text_at(62, 15, "Datum:");
    con::getdate(&d);
    con::gotoxy(64, 16);
    con::cprintf("%d.%d.%d", d.da_day, d.da_mon, d.da_year);
    text_at(62, 17, "Zeit:");
    text_at(62, 19, "Laufzeit:");
    text_at(64, 20, "00:00:00");
}

}  // namespace

void frame() {
    con::textbackground(con::BLUE);
    con::clrscr();
    con::textcolor(con::WHITE);
    borders();
    panel();
    // The placeholder on row 20 gives way to the elapsed time at once.
    zeit_rechnen();
    zeit_rechnen();
}

}  // namespace scanner
