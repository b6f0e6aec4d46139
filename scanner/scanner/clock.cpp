// The clock fields of the information panel and the key wait that keeps
// them running.
#include "clock.h"

#include <cstdio>

#include "scanner.h"

namespace scanner {

namespace {

constexpr int kClockCol = 64;
constexpr int kDateRow = 16;
constexpr int kTimeRow = 18;
constexpr int kElapsedRow = 20;

int32_t seconds_of_day(const con::time& t) {
    return int32_t{t.ti_hour} * 3600 + int32_t{t.ti_min} * 60 + int32_t{t.ti_sec};
}

}  // namespace

int32_t elapsed_seconds(const con::time& from, con::time& to) {
    if (to.ti_hour < from.ti_hour) to.ti_hour = static_cast<uint8_t>(to.ti_hour + 24);
    return seconds_of_day(to) - seconds_of_day(from);
}

Hms split_seconds(int32_t sec) {
    return Hms{static_cast<int>(sec / 3600), static_cast<int>(sec / 60 - (sec / 3600) * 60),
               static_cast<int>(sec % 60)};
}

void zeit_rechnen() {
    con::gettime(&zeit);
    con::gotoxy(kClockCol, kTimeRow);
    con::textbackground(con::BLUE);
    con::textcolor(con::WHITE);
    con::cprintf("%2d:%02d:%02d", zeit.ti_hour, zeit.ti_min, zeit.ti_sec);

    const Hms e = split_seconds(elapsed_seconds(first_zeit, zeit));
    con::gotoxy(kClockCol, kElapsedRow);
    con::cprintf("%2d:%02d:%02d", e.h, e.m, e.s);

    // The first second of every full hour: the date may have changed (at
    // midnight). The field is ten wide; padding with blanks keeps a shorter
    // date such as 1.1.2027 from showing the tail of 31.12.2026.
    if (zeit.ti_sec == 0 && zeit.ti_min == 0) {
        con::getdate(&d);
        char text[16];
        std::snprintf(text, sizeof text, "%d.%d.%d", d.da_day, d.da_mon, d.da_year);
        con::gotoxy(kClockCol, kDateRow);
        con::cprintf("%-10s", text);
    }
}

int my_getch() {
    // Sleeps until a key comes or the clock reaches its next whole second,
    // so the fields tick on time without a busy loop. A key already waiting
    // is returned at once.
    while (!con::kbhit()) {
        zeit_rechnen();
        con::wait_key(con::ms_to_next_second());
    }
    return con::getch();
}

}  // namespace scanner
