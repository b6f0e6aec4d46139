// What the terminal itself says it can do, asked once at start-up.
//
// TERM names a terminfo entry, not the terminal in front of the user: mosh,
// GNU screen, tmux set-ups and many others call themselves xterm without
// doing all that xterm does. So the renderer sends only what every ECMA-48
// terminal understands, and a repeat (REP) only where the terminal has just
// shown that it performs one. The query asks three things in one write,
// after the modes are raw (so that nothing is echoed):
//
//   CSI ? 25 $ p, CSI ? 7 $ p   the cursor's visibility and auto-wrap as
//                               found (DECRQM), to put them back at the end
//   CSI 2;1 H  CSI 0 m  " "     a blank (in the plain attributes, so that
//   CSI 1 b                     it shows nothing) in row 2, one repeat of it
//   CSI 6 n                     where the cursor stands now (CPR)
//
// A terminal answers in order, so the cursor report comes last: column 3
// means the repeat was done, column 2 that it was ignored. A blank repeats
// as a letter does, and stays invisible on a terminal that never answers
// (dvtm), where the probe stands until the bound. The row 2 makes
// the report unlike any key (F3 with a modifier is CSI 1 ; m R), so that a
// report coming after the bound is dropped by the key decoder as a report.
// The first full frame clears the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace con {

// A DEC private mode as the terminal reports it.
enum class ModeState : uint8_t { unknown, set, reset };

struct TermReport {
    bool answered = false;                  // the cursor report came within the bound
    bool rep = false;                       // the repeat moved the cursor
    ModeState cursor = ModeState::unknown;  // ?25, the cursor shown
    ModeState wrap = ModeState::unknown;    // ?7, auto-wrap
};

// The bytes of the query.
std::string_view term_query();

// Reads the terminal's answer to term_query() from the bytes it sends: the
// mode reports and the cursor report, whatever else comes in between (which
// is dropped: it may be the terminal's garbage as well as keys).
class QueryReply {
  public:
    // Takes `bytes`; true once the cursor report has come. What follows it
    // in `bytes` is appended to `rest` (keys typed after the answer).
    bool feed(std::string_view bytes, std::string& rest);
    const TermReport& report() const { return report_; }

  private:
    void sequence(char final);

    enum class State : uint8_t { ground, esc, csi } state_ = State::ground;
    std::string params_;
    TermReport report_;
};

// The clock and the wait the query runs on: the monotonic clock and the
// console's wait for input, unless a test gives its own.
struct QueryTime {
    std::function<int64_t()> now_ms;
    // As sys::wait_readable on one descriptor.
    std::function<int(int fd, bool* ready, int64_t timeout_ns)> wait;
};
QueryTime system_time();

// Sends the query on `fd` (a terminal in raw mode) and waits for the answer
// at most `bound_ms` from the moment it is sent, never longer, whatever the
// terminal sends or fails to send. Input that was already waiting before
// the query (keys typed ahead) and input after the answer go to `keys`;
// nothing else read meanwhile does.
TermReport query_terminal(int fd, int bound_ms, std::string& keys,
                          const QueryTime& time = system_time());

}  // namespace con
