// The terminal's answer to the start-up query, byte by byte: the mode
// reports, the cursor report that ends the answer, and what is not part of
// it (garbage, keys, reports of other rows).
#include "term_query.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
