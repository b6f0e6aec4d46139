// The screenshot reader on the chart program's own screen: every character
// and colour it drew reads back as drawn, and its blinking character is
// seen in both phases.
#include <gtest/gtest.h>

#include "now.h"
#include "run_program.h"
#include "session.h"

namespace {

TEST(DosReader, ChartReadsBackAsDrawn) {
    const dos::Font& f = dos::font();
    testutil::TempDir dir;
    std::filesystem::create_directories(dir.path() / "d");
    dos::copy_tools(dir.path() / "d");
    dos::Session s(dir.path());
    s.type("D:\\CHART.COM");
    const dos::Shot shot = s.wait_for(
        [&](const dos::Shot& sh) { return f.read(sh, 2, 2).ch == 0x41; }, 20, "the chart");
    for (int ch = 0; ch < 256; ++ch) {
        const int col = ch % 64 + 1, row = ch / 64 + 1;
        EXPECT_TRUE(f.shows(shot, col, row, static_cast<uint8_t>(ch), 15, 0)) << ch;
        const dos::Cell c = f.read(shot, col, row);
        EXPECT_EQ(f.glyph(c.ch), f.glyph(static_cast<uint8_t>(ch))) << ch;
    }
    // Distinct glyphs read as themselves, with their colours.
    for (int ch : {0x41, 0x7A, 0xC9, 0xCD, 0xBA, 0xDF, 0xDC, 0xB2, 0x81, 0xE1}) {
        const dos::Cell c = f.read(shot, ch % 64 + 1, ch / 64 + 1);
        EXPECT_EQ(c.ch, ch);
        EXPECT_EQ(c.fg, 15);
        EXPECT_EQ(c.bg, 0);
    }
    for (int fg = 0; fg < 16; ++fg) EXPECT_TRUE(f.shows(shot, fg + 1, 6, 0xDB, fg, 0)) << fg;
    for (int bg = 0; bg < 8; ++bg) {
        EXPECT_TRUE(f.shows(shot, bg + 1, 7, ' ', 15, bg)) << bg;
        EXPECT_EQ(f.read(shot, bg + 1, 7).bg, bg);
    }
    // The blinking "X": shown and hidden, by turns.
    bool shown = false, hidden = false;
    const double until = testutil::now_s() + 10;
    while (!(shown && hidden) && testutil::now_s() < until) {
        const dos::Shot sh = s.shot();
        shown = shown || f.shows(sh, 1, 9, 'X', 15, 0);
        hidden = hidden || f.shows(sh, 1, 9, ' ', 15, 0);
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
}

}  // namespace
