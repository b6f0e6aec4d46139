// The terminal's answer to the start-up query, byte by byte: the mode
// reports, the cursor report that ends the answer, and what is not part of
// it (garbage, keys, reports of other rows); and the query's one bound and
// the keys typed before it, on a clock of the test's own.
#include "term_query.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vt_screen.h"

namespace {

// The query shows nothing on a screen with text (a terminal that never
// answers keeps it there until the bound), and the cursor's column tells
// whether the repeat was done.
TEST(TermQuery, ShowsNothingAndTheColumnTellsTheRepeat) {
    testutil::VtScreen vt(80, 25);
    vt.feed("\x1b[1;1Hprompt $ ls");
    vt.feed(con::term_query());
    for (int row = 1; row <= 25; ++row) {
        const std::string text = vt.row(row);
        EXPECT_EQ(text.find_first_not_of(' '), row == 1 ? 0 : std::string::npos) << row << text;
    }
    EXPECT_EQ(vt.row(1).rfind("prompt $ ls", 0), 0u);
    EXPECT_EQ(vt.cursor_row(), 2);
    EXPECT_EQ(vt.cursor_col(), 3);  // the repeat was done
}

using con::ModeState;

TEST(QueryReply, ReadsTheAnswer) {
    const struct {
        const char* name;
        std::string bytes;
        bool answered, rep;
        ModeState cursor, wrap;
        std::string rest;  // what follows the answer
    } cases[] = {
        {"xterm: modes set, repeat done", "\x1b[?25;1$y\x1b[?7;1$y\x1b[2;3R", true, true,
         ModeState::set, ModeState::set, ""},
        {"modes reset, no repeat", "\x1b[?25;2$y\x1b[?7;2$y\x1b[2;2R", true, false,
         ModeState::reset, ModeState::reset, ""},
        {"fixed modes count as they are", "\x1b[?25;4$y\x1b[?7;3$y\x1b[2;2R", true, false,
         ModeState::reset, ModeState::set, ""},
        {"modes not known to the terminal", "\x1b[?25;0$y\x1b[?7;0$y\x1b[2;3R", true, true,
         ModeState::unknown, ModeState::unknown, ""},
        {"no mode reports (mosh, screen)", "\x1b[2;2R", true, false, ModeState::unknown,
         ModeState::unknown, ""},
        {"keys after the answer are kept", "\x1b[2;2R\r\x1b[C", true, false, ModeState::unknown,
         ModeState::unknown, "\r\x1b[C"},
        {"garbage between the reports", "zz\x1b[?25;2$yq\r\x1b[5n\x1b[2;3R", true, true,
         ModeState::reset, ModeState::unknown, ""},
        {"a report of another row (F3 with Shift)", "\x1b[1;2R", false, false, ModeState::unknown,
         ModeState::unknown, ""},
        {"a column no terminal should answer", "\x1b[2;7R", true, false, ModeState::unknown,
         ModeState::unknown, ""},
        {"numbers too long", "\x1b[?25;00001$y\x1b[00002;3R", false, false, ModeState::unknown,
         ModeState::unknown, ""},
        {"a mode report without its $", "\x1b[?25;2y", false, false, ModeState::unknown,
         ModeState::unknown, ""},
        {"a sequence broken off by another", "\x1b[2;\x1b[?7;2$y", false, false, ModeState::unknown,
         ModeState::reset, ""},
        {"nothing", "", false, false, ModeState::unknown, ModeState::unknown, ""},
    };
    for (const auto& c : cases) {
        // Whole, and one byte at a time: a report may come in pieces.
        for (bool bytewise : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bytewise ? ", byte by byte" : ""));
            con::QueryReply reply;
            std::string rest;
            bool answered = false;
            if (bytewise) {
                for (char b : c.bytes) answered = reply.feed(std::string_view(&b, 1), rest);
            } else {
                answered = reply.feed(c.bytes, rest);
            }
            EXPECT_EQ(answered, c.answered);
            EXPECT_EQ(reply.report().answered, c.answered);
            EXPECT_EQ(reply.report().rep, c.rep);
            EXPECT_EQ(reply.report().cursor, c.cursor);
            EXPECT_EQ(reply.report().wrap, c.wrap);
            EXPECT_EQ(rest, c.rest);
        }
    }
}

// A terminal at the other end of a socket pair, on a clock of the test's
// own: each wait of the query lets `step_ms` pass and the terminal send its
// next piece (`pieces`, the first once the query has come), or, where the
// wait is given less time than that, lets that time pass with nothing sent.
class FakeTerminal {
  public:
    FakeTerminal() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~FakeTerminal() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int fd() const { return fds_[0]; }
    void typed(const std::string& keys) { send(keys); }

    std::vector<std::string> pieces;
    int64_t step_ms = 30;
    int64_t now = 1000;
    std::vector<int64_t> waits_ms;  // what each wait with a timeout was given

    con::QueryTime time() {
        return {[this] { return now; },
                [this](int fd, bool* ready, int64_t timeout_ns) {
                    if (timeout_ns > 0) terminal_turn(timeout_ns / 1000000);
                    pollfd p{fd, POLLIN, 0};
                    const int r = ::poll(&p, 1, 0);
                    *ready = r > 0;
                    return r;
                }};
    }

  private:
    void send(const std::string& s) {
        ASSERT_EQ(::write(fds_[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    void terminal_turn(int64_t timeout_ms) {
        waits_ms.push_back(timeout_ms);
        char buf[256];
        pollfd p{fds_[1], POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && ::read(fds_[1], buf, sizeof buf) > 0) asked_ = true;
        if (!asked_ || next_ >= pieces.size() || timeout_ms < step_ms) {
            now += timeout_ms;
            return;
        }
        now += step_ms;
        send(pieces[next_++]);
    }

    int fds_[2];
    bool asked_ = false;
    size_t next_ = 0;
};

// A terminal that keeps sending (garbage, or a key held down) without ever
// answering holds the start no longer than the bound from the query on:
// the bound is not started again by each piece read.
TEST(QueryTerminal, OneBoundHoweverMuchComes) {
    FakeTerminal t;
    ASSERT_GE(t.fd(), 0);
    t.pieces.assign(100, "z");
    std::string keys;
    const int64_t start = t.now;
    const con::TermReport r = con::query_terminal(t.fd(), 250, keys, t.time());
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(keys, "");
    EXPECT_LE(t.now - start, 250) << "the query waited past its bound";
    EXPECT_GE(t.now - start, 240) << "the query gave up before its bound";
    for (size_t i = 1; i < t.waits_ms.size(); ++i)
        EXPECT_LT(t.waits_ms[i], t.waits_ms[i - 1]) << "wait " << i << " got more time";
}

// Keys typed before the query are kept, in front of those typed after the
// answer; whatever comes between the query and the answer is not.
TEST(QueryTerminal, KeysTypedBeforeAreKept) {
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool answered;
        std::string keys;
    } cases[] = {
        {"answered, keys after it", {"\x1b[2;3R\r"}, true, "sa\r"},
        {"garbage before the answer", {"q\x1b[5n", "\x1b[2;2R"}, true, "sa"},
        {"no answer", {}, false, "sa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerminal t;
        ASSERT_GE(t.fd(), 0);
        t.typed("sa");
        t.pieces = c.pieces;
        std::string keys;
        const con::TermReport r = con::query_terminal(t.fd(), 250, keys, t.time());
        EXPECT_EQ(r.answered, c.answered);
        EXPECT_EQ(keys, c.keys);
    }
}

}  // namespace
