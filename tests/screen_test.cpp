// The screen model and the console library on the scripted console.
#include <gtest/gtest.h>

#include "console.h"
#include "scripted.h"

namespace {

class ConsoleLib : public ::testing::Test {
  protected:
    void SetUp() override { con::install(&c_); }
    const con::Cell& at(int col, int row) { return c_.screen().at(col, row); }
    con::ScriptedConsole c_;
};

TEST_F(ConsoleLib, ColoursChangeOnlyTheirOwnPart) {
    const struct {
        int fg_call;  // -1: no textcolor call
        int bg_call;  // -1: no textbackground call
        int fg, bg;
        bool blink;
    } steps[] = {
        {15, 1, 15, 1, false}, {142, -1, 14, 1, true},  // blinking yellow, background kept
        {-1, 4, 14, 4, true},                           // background red, blink and yellow kept
        {130, -1, 2, 4, true},                          // blinking green
        {7, -1, 7, 4, false},                           // blink cleared by a plain colour
        {-1, 9, 7, 1, false},                           // backgrounds have three bits
    };
    for (const auto& s : steps) {
        if (s.fg_call >= 0) con::textcolor(s.fg_call);
        if (s.bg_call >= 0) con::textbackground(s.bg_call);
        const uint8_t a = c_.screen().attr();
        EXPECT_EQ(con::attr_fg(a), s.fg);
        EXPECT_EQ(con::attr_bg(a), s.bg);
        EXPECT_EQ(con::attr_blink(a), s.blink);
    }
}

TEST_F(ConsoleLib, ClearFillsWithCurrentAttributeAndHomes) {
    con::textbackground(1);
    con::textcolor(15);
    con::gotoxy(40, 12);
    con::clrscr();
    for (int r = 1; r <= con::kRows; ++r) {
        for (int col = 1; col <= con::kCols; ++col) {
            ASSERT_EQ(at(col, r), (con::Cell{' ', con::make_attr(15, 1)})) << col << "," << r;
        }
    }
    EXPECT_EQ(c_.screen().x(), 1);
    EXPECT_EQ(c_.screen().y(), 1);
}

TEST_F(ConsoleLib, CprintfStoresCodePage437AndAdvances) {
    con::clrscr();
    con::gotoxy(3, 5);
    con::cprintf("╔═ü%dß▓%c", 7, 'x');
    const uint8_t want[] = {0xC9, 0xCD, 0x81, '7', 0xE1, 0xB2, 'x'};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(at(3 + i, 5).ch, want[i]) << i;
    EXPECT_EQ(c_.screen().x(), 10);
    EXPECT_TRUE(c_.screen().row_text(5).starts_with("  ╔═ü7ß▓x "));
    // "%" signs of the text itself need no special care when passed as data.
    con::gotoxy(1, 6);
    con::cprintf("%s", "0% ▓ 100%");
    EXPECT_TRUE(c_.screen().row_text(6).starts_with("0% ▓ 100% "));
}

TEST_F(ConsoleLib, PrintfThroughScreenWhenTaken) {
    con::textbackground(0);
    con::textcolor(15);
    con::clrscr();
    con::printf("\nVielen Dank %s ", "dir");
    con::textcolor(130);
    con::cprintf("Leerbau");
    con::textcolor(15);
    con::printf("\nZeit %2d\n", 5);
    EXPECT_EQ(c_.screen().row_text(2).substr(0, 20), "Vielen Dank dir Leer");
    EXPECT_TRUE(con::attr_blink(at(17, 2).attr));
    EXPECT_FALSE(con::attr_blink(at(16, 2).attr));
    EXPECT_EQ(c_.screen().row_text(3).substr(0, 8), "Zeit  5 ");
    EXPECT_EQ(c_.screen().y(), 4);
    EXPECT_EQ(c_.captured_stdout, "");
}

TEST_F(ConsoleLib, PrintfToStdoutBeforeTakenOrWhenRedirected) {
    con::printf("\nvorher\n");
    EXPECT_FALSE(c_.screen_taken());
    EXPECT_EQ(c_.captured_stdout, "\nvorher\n");
    c_.stdout_to_screen = false;
    con::clrscr();
    con::printf("\nnachher\n");
    EXPECT_EQ(c_.captured_stdout, "\nvorher\n\nnachher\n");
    EXPECT_EQ(c_.screen().row_text(2).substr(0, 7), "       ");
}

TEST_F(ConsoleLib, NothingWrittenBelowTheScreen) {
    con::clrscr();
    con::gotoxy(79, 25);
    con::cprintf("ab");  // the second character would be the 2001st cell
    con::cprintf("cd");
    EXPECT_EQ(at(79, 25).ch, 'a');
    EXPECT_EQ(at(80, 25).ch, 'b');
    EXPECT_EQ(at(1, 1).ch, ' ');
    con::gotoxy(81, 1);  // off the screen: ignored
    con::gotoxy(0, 3);
    EXPECT_EQ(c_.screen().y(), 26);
}

// Standard output at the last row: dropped below it (the PC's console), or
// scrolled up a row (the page's prompt), whether by a line end or by text
// past the last cell.
TEST_F(ConsoleLib, StdoutAtTheLastRowDropsOrScrolls) {
    using AtBottom = con::Screen::AtBottom;
    struct Text {
        int col, row;
        const char* text;
    };
    const struct {
        const char* name;
        AtBottom mode;
        int start_col;  // on row 25, under "oben" on row 24
        const char* out;
        Text want[3];
        int x, y;
    } cases[] = {
        {"line end, dropped",
         AtBottom::drop,
         1,
         "unten\nweg",
         {{1, 24, "oben"}, {1, 25, "unten "}, {1, 23, " "}},
         1,
         26},
        {"line end, scrolled",
         AtBottom::scroll,
         1,
         "unten\nneu",
         {{1, 23, "oben"}, {1, 24, "unten "}, {1, 25, "neu "}},
         4,
         25},
        {"past the last cell, dropped",
         AtBottom::drop,
         79,
         "abcd",
         {{1, 24, "oben"}, {79, 25, "ab"}, {1, 25, " "}},
         1,
         26},
        {"past the last cell, scrolled",
         AtBottom::scroll,
         79,
         "abcd",
         {{1, 23, "oben"}, {78, 24, " ab"}, {1, 25, "cd "}},
         3,
         25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        con::Screen s;
        s.textcolor(con::WHITE);
        s.textbackground(con::BLUE);
        s.clear();
        s.gotoxy(1, 24);
        s.put_text("oben");
        s.gotoxy(c.start_col, 25);
        s.put_stdout_text(c.out, c.mode);
        for (const Text& w : c.want) {
            const std::string row = s.row_text(w.row);
            EXPECT_EQ(row.substr(static_cast<size_t>(w.col - 1), std::string(w.text).size()),
                      w.text)
                << "row " << w.row << ": " << row;
        }
        EXPECT_EQ(s.x(), c.x);
        EXPECT_EQ(s.y(), c.y);
        // A row scrolled in is light grey on black; the attribute in force
        // stays.
        const uint8_t last = c.mode == AtBottom::scroll ? con::make_attr(con::LIGHTGRAY, con::BLACK)
                                                        : con::make_attr(con::WHITE, con::BLUE);
        EXPECT_EQ(s.at(70, 25).attr, last);
        EXPECT_EQ(s.attr(), con::make_attr(con::WHITE, con::BLUE));
    }
}

TEST_F(ConsoleLib, VirtualClockAndKeys) {
    c_.set_clock(2026, 12, 31, 23, 59, 59, 50);
    c_.key_at(1500, 'x');
    EXPECT_FALSE(con::kbhit());
    EXPECT_EQ(con::ms_to_next_second(), 500u);
    EXPECT_FALSE(con::wait_key(con::ms_to_next_second()));
    con::date d{};
    con::getdate(&d);
    EXPECT_EQ(d.da_year, 2027);
    EXPECT_EQ(d.da_mon, 1);
    EXPECT_EQ(d.da_day, 1);
    EXPECT_TRUE(con::wait_key(5000));  // wakes when the key is due
    EXPECT_EQ(c_.elapsed_ms(), 1500);
    EXPECT_EQ(con::getch(), 'x');
    con::delay(250);
    con::time t{};
    con::gettime(&t);
    EXPECT_EQ(t.ti_hour, 0);
    EXPECT_EQ(t.ti_min, 0);
    EXPECT_EQ(t.ti_sec, 1);
    EXPECT_EQ(t.ti_hund, 25);
    EXPECT_THROW(con::getch(), con::ScriptedConsole::ScriptEnded);
}

// Drawing before any console is installed is a programming error that must
// say what went wrong, not crash on a null pointer.
TEST(ConsoleLibDeathTest, NoConsoleInstalledIsNamed) {
    con::install(nullptr);
    EXPECT_DEATH(con::clrscr(), "no console installed");
}

}  // namespace
