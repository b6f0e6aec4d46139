// The console: everything the scanner sees of the machine it runs on. The
// screen, the keys, the time of day, the date, every pause, the text for
// standard output, the hardware probe's facts and the disk walk of the scan
// pass through one Console, which the platform makes (platform::console)
// and the scanner's start installs: the terminal console (terminal.h) on
// the controlling terminal, the Windows console (windows/src), the page's
// console (web/src), the scripted console (scripted.h) of the tests, with a
// virtual clock and keys from a script. The program never chooses a
// platform.
//
// The free functions below are the console library the program is written
// against, with the names and meanings of the PC's run-time library.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "machine.h"
#include "pc_codes.h"
#include "screen.h"

namespace con {

static_assert(BLINK == kBlink, "the blink flag is the attribute's blink bit");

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

// The records of a moment of local time as the C library breaks it down;
// `hundredths` of its second. Every console that reads a real clock fills
// gettime and getdate through these.
time time_of(const std::tm& lt, int hundredths);
date date_of(const std::tm& lt);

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

    // --- The PC library's own calls ---------------------------------------

    // Whether a key is waiting, without taking it. A console whose screen
    // goes out only when time passes (the terminal) presents the frame here
    // too when no key is queued yet: a program that polls the keyboard in a
    // loop still shows what it drew.
    virtual bool kbhit() = 0;
    // The next key, waiting for it: PC key codes, an extended key as 0
    // followed by its scan code.
    virtual int getch() = 0;
    virtual void delay(unsigned ms) = 0;
    virtual void gettime(time* t) = 0;
    virtual void getdate(date* d) = 0;

    // --- What a machine other than the PC needs besides -------------------

    // Sleeps until a key is waiting or `max_ms` have passed; true if a key is
    // waiting. The clock's key wait sleeps in it instead of polling kbhit.
    virtual bool wait_key(unsigned max_ms) = 0;
    // Milliseconds until the time of day reaches its next whole second.
    virtual unsigned ms_to_next_second() = 0;

    // Where printf text goes: through the screen when standard output is the
    // terminal the screen is on (and the screen is taken), else out as bytes.
    virtual bool stdout_is_screen() const = 0;
    virtual void write_stdout(std::string_view utf8) = 0;

    // --- The machine behind the console -----------------------------------

    // What the hardware probe asks in place of the ROM BIOS and DOS.
    virtual Machine& machine() = 0;
    // The scan's disk activity, in place of the PC's listing of drive C:
    // into the null device: work that only keeps the disk busy, and bounded
    // in time, so that a disk that does not answer cannot hold the program
    // up. Here there is none, as where that listing could not run (the page
    // has no disk).
    virtual void walk_disk() {}

  protected:
    virtual void take_screen() {}

    // Sends what the screen shows now. A console whose screen goes out only
    // when time passes overrides it; the console library (the free
    // functions below) calls it before every wait (getch, delay, wait_key),
    // before the disk walk, and at the end, so that a console need not.
    virtual void present() {}
    // The end of the program (con::end, after the last present): the screen
    // given back as it was found, the cursor below the program's output.
    virtual void give_back() {}

    Screen screen_;

  private:
    friend int getch();
    friend void delay(unsigned ms);
    friend bool wait_key(unsigned max_ms);
    friend void walk_disk();
    friend void end();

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

// The scan's disk activity (see Console::walk_disk).
void walk_disk();

// The end of the program on the installed console: its last frame sent and
// the screen given back.
void end();

}  // namespace con
