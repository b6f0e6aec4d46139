/*
 * Offers a console that never reads a key: polling and timed waits report none, while a blocking
 * read answers at once with a carriage return. Timed waits go through delay(), so they last their
 * full length. All callers of terminal_console() share one object, created at the first call.
 */
#include "terminal.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "text.h"

namespace con {

namespace {

// Placeholder until the real terminal lands: real time and pauses, standard
// output written plainly.
class TerminalConsole : public Console {
public:
    bool kbhit() override { return false; }
    int getch() override { return 13; }
    bool wait_key(unsigned max_ms) override {
        delay(max_ms);
        return false;
    }
    unsigned ms_to_next_second() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        // Runs from 1000 at the start of a second down to 1, never 0: at 250.7 ms past, 1000 - 250
        // gives 750.
        return static_cast<unsigned>(1000 - ts.tv_nsec / 1000000);
    }
    void delay(unsigned ms) override {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // A signal ends nanosleep early with the remainder written back into ts, so the next round
        // sleeps only what is left.
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
    void gettime(time* t) override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm lt{};
        localtime_r(&ts.tv_sec, &lt);
        t->ti_hour = static_cast<uint8_t>(lt.tm_hour);
        t->ti_min = static_cast<uint8_t>(lt.tm_min);
        t->ti_sec = static_cast<uint8_t>(lt.tm_sec);
        t->ti_hund = static_cast<uint8_t>(ts.tv_nsec / 10000000);
    }
    void getdate(date* d) override {
        const time_t now = ::time(nullptr);
        tm lt{};
        localtime_r(&now, &lt);
        d->da_year = static_cast<int16_t>(lt.tm_year + 1900);
        d->da_mon = static_cast<uint8_t>(lt.tm_mon + 1);
        d->da_day = static_cast<uint8_t>(lt.tm_mday);
    }
    bool stdout_is_screen() const override { return false; }
    void write_stdout(std::string_view utf8) override { text::print(utf8); }
};

}  // namespace

Console* terminal_console() {
    static TerminalConsole console;
    return &console;
}

}  // namespace con
