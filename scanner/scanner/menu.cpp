// The main menu: the button bar, the selection and the dispatch to the
// three actions.
#include <cstdint>

#include "draw.h"
#include "scanner.h"

namespace scanner {

namespace {

enum class Button { Starten, Abbruch, Hilfe };  // in their cyclic order

constexpr int kBarCol = 7;
constexpr int kBarRow = 9;

struct HotLetter {
    int col;
    const char* letter;
};
constexpr HotLetter kS{12, "S"};
constexpr HotLetter kA{26, "A"};
constexpr HotLetter kH{41, "H"};

// `text` at (col,row) in foreground `fg`.
void put(int col, int row, int fg, const char* text) {
    con::textcolor(fg);
    text_at(col, row, text);
}

// Light top and left edges, dark bottom and right ones: a raised bar.
void bar() {
    const int row = kBarRow;
    con::textbackground(con::CYAN);
    put(kBarCol, row, con::LIGHTGRAY, "█");
    repeat("▀", 42);
    put(50, row, con::DARKGRAY, "█");
    put(kBarCol, row + 1, con::LIGHTGRAY, "█");
    repeat(" ", 42);
    put(50, row + 1, con::DARKGRAY, "█");
    put(kBarCol, row + 2, con::LIGHTGRAY, "█");
    con::textcolor(con::DARKGRAY);
    con::gotoxy(8, row + 2);
    repeat("▄", 42);
    con::cprintf("█");

    put(kS.col, row + 1, con::WHITE, kS.letter);
    put(13, row + 1, con::BLACK, "tarten");
    put(kA.col, row + 1, con::DARKGRAY, kA.letter);
    put(27, row + 1, con::BLACK, "bbruch");
    put(kH.col, row + 1, con::DARKGRAY, kH.letter);
    put(42, row + 1, con::BLACK, "ilfe");
}

// The selected button's hot letter in white, the two others in dark grey.
void show(const HotLetter& selected, const HotLetter& other1, const HotLetter& other2) {
    zeit_rechnen();
    con::textbackground(con::CYAN);
    put(selected.col, kBarRow + 1, con::WHITE, selected.letter);
    put(other1.col, kBarRow + 1, con::DARKGRAY, other1.letter);
    put(other2.col, kBarRow + 1, con::DARKGRAY, other2.letter);
    zeit_rechnen();
}

void show(Button b) {
    switch (b) {
        case Button::Starten:
            s_show();
            break;
        case Button::Abbruch:
            a_show();
            break;
        case Button::Hilfe:
            h_show();
            break;
    }
}

Button next(Button b) {
    switch (b) {
        case Button::Starten:
            return Button::Abbruch;
        case Button::Abbruch:
            return Button::Hilfe;
        case Button::Hilfe:
            break;
    }
    return Button::Starten;
}

Button previous(Button b) {
    switch (b) {
        case Button::Starten:
            return Button::Hilfe;
        case Button::Abbruch:
            return Button::Starten;
        case Button::Hilfe:
            break;
    }
    return Button::Abbruch;
}

// Reads keys until Enter and returns the button then selected.
Button choose() {
    Button sel = Button::Starten;
    for (;;) {
        const auto ch = static_cast<uint8_t>(my_getch());
        if (ch == con::key::kEnter) return sel;
        zeit_rechnen();
        switch (ch) {
            case 's':
                sel = Button::Starten;
                s_show();
                break;
            case 'a':
                sel = Button::Abbruch;
                a_show();
                break;
            case 'h':
                sel = Button::Hilfe;
                h_show();
                break;
            case con::key::kTab:
                sel = next(sel);
                zeit_rechnen();
                show(sel);
                break;
            case con::key::kExtended: {
                const int scan = con::getch();
                if (scan == con::scan::kLeft || scan == con::scan::kRight) {
                    sel = scan == con::scan::kLeft ? previous(sel) : next(sel);
                    zeit_rechnen();
                    show(sel);
                }
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

void s_show() {
    show(kS, kA, kH);
}
void a_show() {
    show(kA, kS, kH);
}
void h_show() {
    show(kH, kS, kA);
}

void win() {
    // After a scan or the help page the menu starts over: full redraw,
    // selection on Starten.
    for (;;) {
        frame();
        bar();
        switch (choose()) {
            case Button::Starten:
                my_start();
                break;
            case Button::Hilfe:
                my_hilfe();
                break;
            case Button::Abbruch:
                my_ende();
                return;
        }
    }
}

}  // namespace scanner
