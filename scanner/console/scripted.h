// A console for tests: the same 80x25 cells, keys from a script, each due at
// a virtual moment, and a virtual clock that only pauses and key waits move.
// A whole scan of 80 seconds runs in milliseconds, and every cell write is
// recorded with the virtual moment it happened.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace con {

class ScriptedConsole : public Console, private WriteObserver {
  public:
    // Thrown when the program waits for a key and the script has none left:
    // the end of a test's script ends the program run.
    struct ScriptEnded {};

    struct Write {
        int64_t at_ms;  // virtual milliseconds since the start
        int col;
        int row;
        Cell cell;
    };

    // The clock starts at 2026-12-23 10:00:00.00 unless set otherwise.
    ScriptedConsole();
    // The screen reports its writes to this object: not copyable.
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

    // Sets the virtual date and time of day; elapsed time counts from here.
    void set_clock(int year, int month, int day, int hour, int min, int sec, int hund = 0);

    // Virtual milliseconds since the clock was set.
    int64_t elapsed_ms() const { return now_ - start_; }

    // Queues a key due `at_ms` after the start (never before earlier keys).
    void key_at(int64_t at_ms, int code);
    // An extended key: 0, then its scan code.
    void extended_at(int64_t at_ms, int scan);
    // Every character of `keys` at `at_ms`.
    void keys_at(int64_t at_ms, std::string_view keys);

    // Standard output: through the screen (as on a terminal), or captured.
    bool stdout_to_screen = true;
    std::string captured_stdout;

    // Every cell write since the start, in order.
    const std::vector<Write>& writes() const { return writes_; }

    bool kbhit() override;
    int getch() override;
    bool wait_key(unsigned max_ms) override;
    unsigned ms_to_next_second() override;
    void delay(unsigned ms) override;
    void gettime(time* t) override;
    void getdate(date* d) override;
    bool stdout_is_screen() const override { return stdout_to_screen; }
    void write_stdout(std::string_view utf8) override { captured_stdout.append(utf8); }

    // An AT without floppy drives ("A:") and with 640 K; its memory blocks
    // are real ones from the heap.
    Machine& machine() override { return machine_; }
    // The disk walk touches no disk here: it calls `on_walk_disk`, if set
    // (a test records the moment, and may let virtual time pass).
    std::function<void()> on_walk_disk;
    void walk_disk() override {
        if (on_walk_disk) on_walk_disk();
    }

  private:
    void cell_written(int col, int row) override;

    struct Key {
        int64_t at;
        int code;
    };
    bool due() const { return !keys_.empty() && keys_.front().at <= now_; }

    FixedMachine machine_{0xFC, 0, 640};
    int64_t now_ = 0;  // virtual ms since 1970-01-01 00:00 local time
    int64_t start_ = 0;
    std::deque<Key> keys_;
    std::vector<Write> writes_;
};

}  // namespace con
