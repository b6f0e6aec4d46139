// The scan's stages on the virtual clock: when each dot, "ok", bar cell, the
// notice and the verdict appear, where the disk walks run, and what happens
// to keys pressed meanwhile.
#include "screens_fixture.h"

namespace {

using namespace screens;

using ScanTest = ScannerRun;

auto any = [](uint8_t) { return true; };
auto bg_red = [](uint8_t a) { return con::attr_bg(a) == RED; };
auto blinking_yellow = [](uint8_t a) { return a == con::make_attr(BLINK | YELLOW, BLUE); };
auto steady_yellow = [](uint8_t a) { return a == con::make_attr(YELLOW, BLUE); };
auto grey = [](uint8_t a) { return a == con::make_attr(LIGHTGRAY, BLUE); };
auto green = [](uint8_t a) { return a == con::make_attr(GREEN, BLUE); };

struct Stage {
    std::string what;
    int col, row;
    uint8_t ch;
    std::function<bool(uint8_t)> attr;
    int64_t at;  // ms after Enter, without the walks
    bool after_walks;
};

// Every stage with its planned moment, from the pauses of the sequence.
std::vector<Stage> stages() {
    std::vector<Stage> s;
    for (int i = 1; i <= 15; ++i) {
        s.push_back({"dot " + std::to_string(i), i + 17, 3, '.', grey,
                     (i - 1) * 700 + (i > 4 ? 500 : 0), i > 8});
    }
    s.push_back({"ok", 35, 3, 'o', grey, 12500, true});
    s.push_back({"first bar", 9, 8, 0xB2, any, 14000, true});
    for (int i = 1; i <= 35; ++i) {
        s.push_back({"bar 1 cell " + std::to_string(i), i + 8, 8, ' ', bg_red,
                     14000 + 800 * i + (i >= 7 ? 1000 : 0), true});
    }
    s.push_back({"second bar", 9, 13, 0xB2, any, 45500, true});
    for (int i = 1; i <= 35; ++i) {
        s.push_back({"bar 2 cell " + std::to_string(i), i + 8, 13, ' ', bg_red,
                     45500 + 800 * i + (i >= 31 ? 1000 : 0), true});
    }
    s.push_back({"notice blinking", 4, 17, 'B', blinking_yellow, 75500, true});
    s.push_back({"notice steady", 4, 17, 'B', steady_yellow, 78500, true});
    s.push_back({"verdict", 4, 22, 'I', green, 79500, true});
    return s;
}

TEST_F(ScanTest, StagesAtTheirMoments) {
    // The walks take 1.5 s each on the virtual clock; everything after them
    // comes 3 s later than planned.
    walk_ms = 1500;
    console().key_at(0, con::key::kEnter);
    EXPECT_FALSE(run());
    for (const auto& st : stages()) {
        SCOPED_TRACE(st.what);
        EXPECT_EQ(first_write_where(console(), st.col, st.row, st.ch, st.attr),
                  st.at + (st.after_walks ? 2 * walk_ms : 0));
    }
    // The notice is erased when the verdict comes.
    EXPECT_EQ(first_write_where(console(), 4, 17, ' ', any, 70000), 79500 + 2 * walk_ms);
    EXPECT_EQ(cells(4, 17, 13), std::string(13, ' '));
    // Pauses of 79.5 s in all, the walks on top.
    EXPECT_EQ(console().elapsed_ms(), 79500 + 2 * walk_ms);
}

TEST_F(ScanTest, WalksTwiceAfterTheEighthDotWithTheClockRefreshedAfterEach) {
    walk_ms = 1500;
    console().key_at(0, con::key::kEnter);
    EXPECT_FALSE(run());
    const int64_t dot8 = 7 * 700 + 500;
    EXPECT_EQ(walks, (std::vector<int64_t>{dot8, dot8 + walk_ms}));
    // The time of day is rewritten the moment each walk ends.
    for (int64_t end : {dot8 + walk_ms, dot8 + 2 * walk_ms}) {
        SCOPED_TRACE(end);
        bool refreshed = false;
        for (const auto& w : console().writes())
            refreshed |= w.at_ms == end && w.col == 64 && w.row == 18;
        EXPECT_TRUE(refreshed);
    }
}

TEST_F(ScanTest, VerdictReportsTheCountAsRead) {
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {{"0\n", "0"}, {"-5\n", "-5"}, {"20\n", "20"}, {"", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fresh_console();
        set_count(c.file);
        console().key_at(0, con::key::kEnter);
        EXPECT_FALSE(run());
        const std::string want =
            std::string("Ihr Computer besitzt ") + c.shown + " Leerbau-Chips !!";
        EXPECT_EQ(cells(4, 22, static_cast<int>(want.size())), want);
    }
}

// Keys typed during the scan wait in the queue: the first ends the final
// wait at once, the others reach the menu (Tab, Enter: the farewell).
TEST_F(ScanTest, KeysPressedDuringTheScanStayQueued) {
    console().key_at(0, con::key::kEnter);
    console().key_at(5000, 'x');
    console().key_at(6000, con::key::kTab);
    console().key_at(7000, con::key::kEnter);
    EXPECT_TRUE(run());
    EXPECT_EQ(showing(), Showing::Farewell);
    EXPECT_EQ(console().elapsed_ms(), 79500);
    EXPECT_EQ(console().screen().row_text(3),
              "Die Arbeitszeit betrug  0:01:19" + std::string(49, ' '));
}

TEST_F(ScanTest, RunsAgainWithTheSameResult) {
    console().key_at(0, con::key::kEnter);
    console().key_at(80000, 'x');
    console().key_at(81000, con::key::kEnter);
    EXPECT_FALSE(run());
    EXPECT_EQ(walks.size(), 4u);
    EXPECT_EQ(console().elapsed_ms(), 81000 + 79500);
    EXPECT_EQ(cells(4, 22, 39), "Ihr Computer besitzt 7 Leerbau-Chips !!");
}

}  // namespace
