#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace con {

namespace {
Console* g_console = nullptr;

std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    char buf[512];
    const int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    big.resize(static_cast<size_t>(n));
    return big;
}
}  // namespace

time time_of(const std::tm& lt, int hundredths) {
    return time{static_cast<uint8_t>(lt.tm_min), static_cast<uint8_t>(lt.tm_hour),
                static_cast<uint8_t>(hundredths), static_cast<uint8_t>(lt.tm_sec)};
}

date date_of(const std::tm& lt) {
    return date{static_cast<int16_t>(lt.tm_year + 1900), static_cast<uint8_t>(lt.tm_mday),
                static_cast<uint8_t>(lt.tm_mon + 1)};
}

void install(Console* c) {
    g_console = c;
}

Console& current() {
    // A programming error, not a user's: said plainly, then a core dump
    // that shows the caller, instead of a null dereference.
    if (g_console == nullptr) {
        std::fputs("con::current: no console installed (con::install was not called)\n", stderr);
        std::abort();
    }
    return *g_console;
}

void clrscr() {
    current().ensure_taken();
    current().screen().clear();
}

void gotoxy(int col, int row) {
    current().ensure_taken();
    current().screen().gotoxy(col, row);
}

void textcolor(int color) {
    current().screen().textcolor(color);
}
void textbackground(int color) {
    current().screen().textbackground(color);
}

int cprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string s = vformat(fmt, ap);
    va_end(ap);
    current().ensure_taken();
    current().screen().put_text(s);
    return static_cast<int>(s.size());
}

void _setcursortype(int type) {
    current().screen().set_cursor_visible(type != 0);
}

int kbhit() {
    return current().kbhit() ? 1 : 0;
}
// What the screen shows goes out before every wait: the program draws,
// then time passes.
int getch() {
    Console& c = current();
    // Only a read that will wait needs the frame out first: keys already
    // queued (a paste) are taken without a frame each, and the screen goes
    // out once when they are gone.
    if (!c.kbhit()) c.present();
    return c.getch();
}
void delay(unsigned ms) {
    Console& c = current();
    c.present();
    c.delay(ms);
}
void gettime(time* t) {
    current().gettime(t);
}
void getdate(date* d) {
    current().getdate(d);
}
bool wait_key(unsigned max_ms) {
    Console& c = current();
    c.present();
    return c.wait_key(max_ms);
}
unsigned ms_to_next_second() {
    return current().ms_to_next_second();
}
// The walk takes real time without a pause.
void walk_disk() {
    Console& c = current();
    c.present();
    c.walk_disk();
}
void end() {
    Console& c = current();
    c.present();
    c.give_back();
}

int printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string s = vformat(fmt, ap);
    va_end(ap);
    Console& c = current();
    if (c.screen_taken() && c.stdout_is_screen()) {
        c.screen().put_stdout_text(s);
    } else {
        c.write_stdout(s);
    }
    return static_cast<int>(s.size());
}

}  // namespace con
