// The help page: what the program is about, signed by its author.
#include "scanner.h"

namespace scanner {

namespace {

// Sixteen lines of 56 characters each, blanks included, for rows 5 to 20.
constexpr const char* kHelp[16] = {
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

}  // namespace

void my_hilfe() {
    frame();  // leaves white on blue for all of the page
    con::gotoxy(3, 3);
    con::cprintf("Hilfetext zu Leerbau-Scanner !");
    for (int n = 1; n <= 16; ++n) {
        con::gotoxy(3, n + 4);
        con::cprintf("%s", kHelp[n - 1]);
    }
    con::gotoxy(3, 23);
    con::cprintf("Timon Hallstrup");
    my_getch();
}

}  // namespace scanner
