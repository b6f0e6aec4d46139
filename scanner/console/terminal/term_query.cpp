#include "term_query.h"

#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "sys.h"

namespace con {

namespace {

constexpr int kProbeRow = 2;
constexpr int kColumnAfterRepeat = 3;  // the blank in column 1, its repeat in 2
constexpr size_t kMaxParams = 32;      // longer is no answer of ours

int64_t mono_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// "n;m" as two numbers; false for anything else.
bool two_numbers(std::string_view s, int& a, int& b) {
    const size_t semi = s.find(';');
    if (semi == std::string_view::npos || semi == 0 || semi + 1 == s.size()) return false;
    auto number = [](std::string_view d, int& v) {
        if (d.size() > 4) return false;
        v = 0;
        for (char c : d) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    return number(s.substr(0, semi), a) && number(s.substr(semi + 1), b);
}

// DECRPM's second number: 1 set, 2 reset, 3 and 4 the same but fixed;
// 0 (a mode it does not know) and anything else tell nothing.
ModeState mode_state(int v) {
    if (v == 1 || v == 3) return ModeState::set;
    if (v == 2 || v == 4) return ModeState::reset;
    return ModeState::unknown;
}

}  // namespace

std::string_view term_query() {
    return "\x1b[?25$p\x1b[?7$p\x1b[2;1H\x1b[0m \x1b[1b\x1b[6n";
}

bool QueryReply::feed(std::string_view bytes, std::string& rest) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (report_.answered) {
            rest.append(bytes.substr(i));
            return true;
        }
        const char b = bytes[i];
        switch (state_) {
            case State::ground:
                if (b == '\x1b') state_ = State::esc;
                break;
            case State::esc:
                state_ = b == '[' ? State::csi : b == '\x1b' ? State::esc : State::ground;
                params_.clear();
                break;
            case State::csi:
                if (b >= 0x20 && b <= 0x3F) {
                    if (params_.size() < kMaxParams) params_.push_back(b);
                } else if (b >= 0x40 && b <= 0x7E) {
                    state_ = State::ground;
                    sequence(b);
                } else {
                    state_ = b == '\x1b' ? State::esc : State::ground;
                }
                break;
        }
    }
    return report_.answered;
}

void QueryReply::sequence(char final) {
    int a = 0;
    int b = 0;
    if (final == 'y' && params_.size() > 2 && params_.front() == '?' && params_.back() == '$') {
        // DECRPM: CSI ? mode ; state $ y
        if (!two_numbers(std::string_view(params_).substr(1, params_.size() - 2), a, b)) return;
        if (a == 25) report_.cursor = mode_state(b);
        if (a == 7) report_.wrap = mode_state(b);
    } else if (final == 'R' && two_numbers(params_, a, b) && a == kProbeRow) {
        // CPR: CSI row ; column R, in the probe's row (any other is no
        // answer of ours: a key, or a report to someone else).
        report_.answered = true;
        report_.rep = b == kColumnAfterRepeat;
    }
}

QueryTime system_time() {
    // Waited for through sys (select() where poll() cannot wait on a
    // terminal, as on macOS), as the console waits for keys.
    return {mono_ms, [](int fd, bool* ready, int64_t timeout_ns) {
                return sys::wait_readable(&fd, ready, 1, timeout_ns);
            }};
}

TermReport query_terminal(int fd, int bound_ms, std::string& keys, const QueryTime& time) {
    char buf[256];
    // What is waiting now was typed before the query could be answered.
    bool ready = false;
    while (time.wait(fd, &ready, 0) > 0 && ready) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return {};
        keys.append(buf, static_cast<size_t>(n));
    }
    const std::string_view q = term_query();
    for (size_t done = 0; done < q.size();) {
        const ssize_t w = ::write(fd, q.data() + done, q.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return {};
        done += static_cast<size_t>(w);
    }
    QueryReply reply;
    // One bound for the whole answer, from the moment the query is sent: a
    // terminal that keeps sending does not hold the start any longer.
    const int64_t end = time.now_ms() + bound_ms;
    for (int64_t left = bound_ms; left > 0; left = end - time.now_ms()) {
        const int r = time.wait(fd, &ready, left * 1000000);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !ready) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // the terminal is gone: the wait loop sees to that
        if (reply.feed(std::string_view(buf, static_cast<size_t>(n)), keys)) break;
    }
    return reply.report();
}

}  // namespace con
