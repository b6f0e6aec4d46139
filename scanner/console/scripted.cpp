/*
 * Runs a program against a simulated clock and a queue of keys, with no real waiting. now_ counts
 * milliseconds from 1970; delay moves it on, and getch and wait_key jump it towards the next key's
 * moment. As the screen's observer, the console logs each written cell with the time elapsed.
 * Asking for a key when none is left throws ScriptEnded.
 */
#include "scripted.h"

#include <algorithm>
#include <chrono>

namespace con {

namespace {
constexpr int64_t kDayMs = 24 * 3600 * 1000;
}

ScriptedConsole::ScriptedConsole() {
    set_clock(2026, 12, 23, 10, 0, 0);
    screen_.observe_writes(this);
}

void ScriptedConsole::cell_written(int col, int row) {
    writes_.push_back(Write{elapsed_ms(), col, row, screen_.at(col, row)});
}

void ScriptedConsole::set_clock(int year, int month, int day, int hour, int min, int sec,
                                int hund) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    now_ = static_cast<int64_t>(days.time_since_epoch().count()) * kDayMs +
           ((hour * 60 + min) * 60 + sec) * 1000 + hund * 10;
    // Key times count from here, so a later set_clock leaves the keys already queued at their old
    // moments.
    start_ = now_;
}

void ScriptedConsole::key_at(int64_t at_ms, int code) {
    int64_t at = start_ + at_ms;
    // Keeps the queue in time order: after a key at 500, one asked for at 200 is also due at 500.
    if (!keys_.empty()) at = std::max(at, keys_.back().at);
    keys_.push_back(Key{at, code});
}

void ScriptedConsole::extended_at(int64_t at_ms, int scan) {
    key_at(at_ms, 0);
    key_at(at_ms, scan);
}

void ScriptedConsole::keys_at(int64_t at_ms, std::string_view keys) {
    for (char c : keys) key_at(at_ms, static_cast<unsigned char>(c));
}

bool ScriptedConsole::kbhit() {
    return due();
}

int ScriptedConsole::getch() {
    if (keys_.empty()) throw ScriptEnded{};
    // A key that is already overdue must not turn the clock back.
    now_ = std::max(now_, keys_.front().at);
    const int code = keys_.front().code;
    keys_.pop_front();
    return code;
}

bool ScriptedConsole::wait_key(unsigned max_ms) {
    if (due()) return true;
    if (keys_.empty()) throw ScriptEnded{};
    // With the clock at 1000 and a key at 1300, a wait of 200 stops at 1200, one of 500 at 1300.
    now_ = std::min(now_ + static_cast<int64_t>(max_ms), keys_.front().at);
    return due();
}

unsigned ScriptedConsole::ms_to_next_second() {
    // On a full second this gives 1000, not 0, so a wait for the next second always moves the
    // clock.
    return static_cast<unsigned>(1000 - now_ % 1000);
}

void ScriptedConsole::delay(unsigned ms) {
    now_ += ms;
}

void ScriptedConsole::gettime(time* t) {
    const int64_t ms = now_ % kDayMs;
    t->ti_hour = static_cast<uint8_t>(ms / 3600000);
    t->ti_min = static_cast<uint8_t>(ms / 60000 % 60);
    t->ti_sec = static_cast<uint8_t>(ms / 1000 % 60);
    t->ti_hund = static_cast<uint8_t>(ms / 10 % 100);
}

void ScriptedConsole::getdate(date* d) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{now_ / kDayMs}}};
    d->da_year = static_cast<int16_t>(static_cast<int>(ymd.year()));
    d->da_mon = static_cast<uint8_t>(static_cast<unsigned>(ymd.month()));
    d->da_day = static_cast<uint8_t>(static_cast<unsigned>(ymd.day()));
}

}  // namespace con
