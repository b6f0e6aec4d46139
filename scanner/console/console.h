// The console: everything the scanner sees of the machine it runs on. The
// screen, the keys, the time of day, the date, every pause and the text for
// standard output pass through one Console. The terminal console drives the
// controlling terminal; the scripted console (for tests) runs a virtual
// clock and takes its keys from a script.
//
// The free functions below are the console library the program is written
// against, with the names and meanings of the PC's run-time library.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "screen.h"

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
static_assert(BLINK == kBlink, "the blink flag is the attribute's blink bit");

// Key codes as getch returns them. An extended key arrives as two codes:
// kExtended, then its scan code (below).
namespace key {
inline constexpr int kExtended = 0;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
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

// The platform's time-of-day record.
struct time {
    uint8_t ti_min;
    uint8_t ti_hour;
    uint8_t ti_hund;  // hundredths of a second
    uint8_t ti_sec;
};

// The platform's date record.
struct date {
    int16_t da_year;
    uint8_t da_day;
    uint8_t da_mon;
};

class Console {
  public:
    virtual ~Console() = default;

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }

    // The screen is taken on the first drawing call; before that, standard
    // output is printed plainly and nothing is cleared or drawn.
    bool screen_taken() const { return taken_; }
    void ensure_taken() {
        if (!taken_) {
            taken_ = true;
            take_screen();
        }
    }

    // Keys: PC key codes, an extended key as 0 followed by its scan code.
    virtual bool kbhit() = 0;
    virtual int getch() = 0;
    // Sleeps until a key is waiting or `max_ms` have passed; true if a key is
    // waiting.
    virtual bool wait_key(unsigned max_ms) = 0;
    // Milliseconds until the time of day reaches its next whole second.
    virtual unsigned ms_to_next_second() = 0;

    virtual void delay(unsigned ms) = 0;
    // Sends what the screen shows now, before work that takes time without a
    // pause or key wait (the disk walk of the scan).
    virtual void flush() {}
    // Runs `work`, which takes time without a pause (the disk walk), where
    // it cannot hold the program up, for at most `max_ms`: meanwhile
    // signals, a hang-up, resizes and continues are seen to as in a pause,
    // and keys are queued. True if the work ended within its bound. Here it
    // simply runs in place, unbounded: the scripted console's work is a
    // stand-in and the page has no disk to walk. The terminal console runs
    // it in a child, and where it cannot start one it does not run it at all
    // (and returns false): work that may hang is never run in the program.
    virtual bool run_bounded(const std::function<void()>& work, unsigned max_ms) {
        (void)max_ms;
        work();
        return true;
    }
    virtual void gettime(time* t) = 0;
    virtual void getdate(date* d) = 0;

    // Where printf text goes: through the screen when standard output is the
    // terminal the screen is on (and the screen is taken), else out as bytes.
    virtual bool stdout_is_screen() const = 0;
    virtual void write_stdout(std::string_view utf8) = 0;

  protected:
    virtual void take_screen() {}

    Screen screen_;

  private:
    bool taken_ = false;
};

// Makes `c` the console that the functions below use.
void install(Console* c);
// The installed console; with none installed, says so on standard error
// and aborts.
Console& current();

void clrscr();
void gotoxy(int col, int row);
void textcolor(int color);
void textbackground(int color);
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void _setcursortype(int type);  // 0 hides the cursor
int kbhit();
int getch();
void delay(unsigned ms);
void gettime(time* t);
void getdate(date* d);

// Standard output, as the program's printf.
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Waits for a key for at most `max_ms`, sleeping; true if one is waiting.
bool wait_key(unsigned max_ms);
unsigned ms_to_next_second();

// Sends the screen as it stands now (see Console::flush).
void flush();

// Runs work that takes time, bounded (see Console::run_bounded).
bool run_bounded(const std::function<void()>& work, unsigned max_ms);

}  // namespace con
