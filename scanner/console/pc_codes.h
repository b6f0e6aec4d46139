// The PC's named numbers: its sixteen colours and the key codes and scan
// codes that getch hands out. Declared once here, for the program, the key
// decoder, the renderer and every console alike.
#pragma once

namespace con {

// The PC's sixteen colours under their usual names, as textcolor takes them
// (textbackground takes the first eight), and the flag that, added to a
// foreground colour, makes it blink: BLINK + YELLOW is blinking yellow.
enum Color : int {
    BLACK = 0,
    BLUE = 1,
    GREEN = 2,
    CYAN = 3,
    RED = 4,
    MAGENTA = 5,
    BROWN = 6,
    LIGHTGRAY = 7,
    DARKGRAY = 8,
    LIGHTBLUE = 9,
    LIGHTGREEN = 10,
    LIGHTCYAN = 11,
    LIGHTRED = 12,
    LIGHTMAGENTA = 13,
    YELLOW = 14,
    WHITE = 15,
};
inline constexpr int BLINK = 128;

// Key codes as getch returns them. An extended key arrives as two codes:
// kExtended, then its scan code (below).
namespace key {
inline constexpr int kExtended = 0;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlL = 12;  // the terminal console's own: it repaints the screen
inline constexpr int kEnter = 13;  // whether the terminal sends CR or LF
inline constexpr int kEsc = 27;
}  // namespace key

// PC scan codes of the extended keys, the second code after kExtended.
namespace scan {
inline constexpr int kShiftTab = 15;
inline constexpr int kF1 = 59;  // F1..F10 are 59..68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
}  // namespace scan

}  // namespace con
