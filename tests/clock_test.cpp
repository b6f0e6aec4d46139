// The clock fields of the panel (time of day, elapsed time, date at a full
// hour), the key wait that keeps them running, and the farewell's working
// time.
#include "clock.h"

#include "screens_fixture.h"

namespace {

using namespace screens;

struct Moment {
    int year, month, day, hour, min, sec, hund;
};

struct Case {
    const char* name;
    Moment start;
    int64_t later_ms;     // when the fields are refreshed
    const char* time;     // row 18, 8 cells
    const char* elapsed;  // row 20, 8 cells
    const char* date;     // row 16, 10 cells
};

const Case kCases[] = {
    {"midnight passed", {2026, 12, 31, 23, 59, 50, 0}, 20000, " 0:00:10", " 0:00:20", "31.12.2026"},
    {"first second after midnight: new date over a blanked field",
     {2026, 12, 31, 23, 59, 50, 0},
     10500,
     " 0:00:00",
     " 0:00:10",
     "1.1.2027  "},
    {"longer date at midnight",
     {2026, 12, 9, 23, 59, 59, 0},
     1000,
     " 0:00:00",
     " 0:00:01",
     "10.12.2026"},
    {"full hour that is not midnight",
     {2026, 12, 23, 10, 59, 59, 50},
     500,
     "11:00:00",
     " 0:00:01",
     "23.12.2026"},
    {"an hour and more",
     {2026, 12, 23, 10, 0, 0, 0},
     3700000,
     "11:01:40",
     " 1:01:40",
     "23.12.2026"},
    {"hours below ten", {2026, 12, 23, 9, 5, 0, 0}, 3000, " 9:05:03", " 0:00:03", "23.12.2026"},
    {"hundredths ignored", {2026, 12, 23, 10, 0, 0, 99}, 20, "10:00:01", " 0:00:01", "23.12.2026"},
    {"beyond 32767 seconds",
     {2027, 1, 1, 0, 0, 1, 0},
     32768000,
     " 9:06:09",
     " 9:06:08",
     "1.1.2027  "},
    {"almost a day, over midnight",
     {2026, 12, 23, 14, 0, 0, 0},
     86399000,
     "13:59:59",
     "23:59:59",
     "23.12.2026"},
};

class ClockFields : public ScannerRun {
  protected:
    void start_at(const Moment& m) {
        fresh_console();
        console().set_clock(m.year, m.month, m.day, m.hour, m.min, m.sec, m.hund);
        con::gettime(&scanner::first_zeit);
    }
};

TEST_F(ClockFields, Refresh) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        start_at(c.start);
        scanner::frame();
        console().delay(static_cast<unsigned>(c.later_ms));
        con::textcolor(2);
        con::textbackground(4);
        scanner::zeit_rechnen();
        EXPECT_EQ(cells(64, 18, 8), c.time);
        EXPECT_EQ(cells(64, 20, 8), c.elapsed);
        EXPECT_EQ(cells(64, 16, 10), c.date);
        EXPECT_EQ(console().screen().attr(), con::make_attr(WHITE, BLUE));
        EXPECT_EQ(console().screen().at(72, 20).ch, ' ');  // nothing after the field
    }
}

TEST(ElapsedSeconds, WiderThanSixteenBits) {
    con::time from{0, 0, 0, 0};
    con::time to{6, 9, 0, 8};  // 9:06:08
    EXPECT_EQ(scanner::elapsed_seconds(from, to), 32768);
    con::time before{0, 23, 0, 0};
    con::time after{0, 22, 0, 0};  // 22:00 the next day
    EXPECT_EQ(scanner::elapsed_seconds(before, after), 23 * 3600);
    EXPECT_EQ(after.ti_hour, 46);  // the record itself carries the day over, as in the panel
}

class KeyWait : public ClockFields {};

TEST_F(KeyWait, KeyAlreadyWaitingReturnsAtOnceWithoutRefresh) {
    start_at({2026, 12, 23, 10, 0, 0, 30});
    console().key_at(0, 'x');
    EXPECT_EQ(scanner::my_getch(), 'x');
    EXPECT_TRUE(console().writes().empty());
    EXPECT_EQ(console().elapsed_ms(), 0);
}

// Until the key comes, the fields are rewritten once at the start and then
// at the start of each new second, and at no other moment.
TEST_F(KeyWait, RefreshesOncePerSecondOnTheSecond) {
    start_at({2026, 12, 23, 10, 0, 0, 30});
    console().key_at(2500, 'x');
    EXPECT_EQ(scanner::my_getch(), 'x');
    EXPECT_EQ(console().elapsed_ms(), 2500);
    std::vector<int64_t> moments;
    for (const auto& w : console().writes()) {
        if (w.col == 64 && w.row == 18) moments.push_back(w.at_ms);
    }
    EXPECT_EQ(moments, (std::vector<int64_t>{0, 700, 1700}));
    EXPECT_EQ(cells(64, 18, 8), "10:00:02");
}

// The working time of the farewell, leaving the menu with "a" and Enter.
TEST_F(ClockFields, FarewellWorkingTime) {
    const struct {
        Moment start;
        int64_t leave_ms;
        const char* line;
    } cases[] = {
        {{2026, 12, 23, 10, 0, 0, 0}, 75000, "\nDie Arbeitszeit betrug  0:01:15\n"},
        {{2026, 12, 23, 10, 0, 0, 0}, 3700000, "\nDie Arbeitszeit betrug  1:01:40\n"},
        {{2026, 12, 23, 10, 0, 0, 0}, 999, "\nDie Arbeitszeit betrug  0:00:00\n"},
        {{2026, 12, 31, 23, 59, 0, 0}, 120000, "\nDie Arbeitszeit betrug  0:02:00\n"},
        {{2026, 12, 23, 1, 0, 0, 0}, 40000000, "\nDie Arbeitszeit betrug 11:06:40\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + 1);
        fresh_console();
        console().set_clock(c.start.year, c.start.month, c.start.day, c.start.hour, c.start.min,
                            c.start.sec);
        console().stdout_to_screen = false;
        console().key_at(c.leave_ms, 'a');
        console().key_at(c.leave_ms, con::key::kEnter);
        EXPECT_TRUE(run());
        EXPECT_NE(console().captured_stdout.find(c.line), std::string::npos)
            << console().captured_stdout;
    }
}

}  // namespace
