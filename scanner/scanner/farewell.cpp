// The farewell: a black screen with thanks, the working time and a contact
// line, left standing when the program has ended.
#include "about.h"
#include "author.h"
#include "clock.h"
#include "scanner.h"

namespace scanner {

void my_ende() {
    con::gettime(&zeit);
    con::textbackground(con::BLACK);
    con::textcolor(con::WHITE);
    const Hms t = split_seconds(elapsed_seconds(first_zeit, zeit));
    con::clrscr();

    const char* a = kAuthor;
    con::printf("\nVielen Dank für die Benutzung von %c%c%c%c%c %c%c%c%c%c%c%c%c%c's ", a[0], a[1],
                a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13]);
    con::textcolor(con::BLINK + con::GREEN);
    con::cprintf("Leerbau-Scanner");
    con::textcolor(con::WHITE);
    con::printf("\nDie Arbeitszeit betrug %2d:%02d:%02d\n", t.h, t.m, t.s);
    con::printf("\nKontakte über Email (Internet): %.*s", static_cast<int>(about::kContact.size()),
                about::kContact.data());
    con::printf("\n  \n\n");
}

}  // namespace scanner
