// The renderer's output read back by a real terminal emulator (libvterm):
// the program's screens (the menu, the finished scan drawn over it, the
// farewell over that) in every colour mode, sent by the renderer (only the
// changes, attributes as changes, repeats and erases where allowed), must
// show the same cells as a plain reference: every cell placed and coloured
// on its own. In true colour each cell must have exactly its character and
// its VGA colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render.h"
#include "screens_fixture.h"
#include "text.h"
#include "vterm_screen.h"

namespace {

using namespace screens;
using con::ColorMode;
using testutil::Rgb;

// The VGA palette: what each PC colour number looks like.
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

struct ReadbackCase {
    const char* name;
    ColorMode mode;
    con::TermCaps caps;
};

void PrintTo(const ReadbackCase& c, std::ostream* os) {
    *os << c.name;
}

class Readback : public ScannerRun, public ::testing::WithParamInterface<ReadbackCase> {
  protected:
    // The menu, then the finished scan, then the farewell, each as the
    // program leaves the screen.
    std::vector<con::Screen> screens() {
        std::vector<con::Screen> out;
        EXPECT_FALSE(run());  // the script is empty: the menu waits for a key
        out.push_back(console().screen());
        fresh_console();
        console().key_at(0, con::key::kEnter);
        EXPECT_FALSE(run());  // ends in the wait after the verdict
        out.push_back(console().screen());
        fresh_console();
        console().keys_at(0, "a\r");
        EXPECT_TRUE(run());
        out.push_back(console().screen());
        return out;
    }
};

// Every cell on its own: a cursor move, its whole attribute from a reset,
// its character.
std::string reference(const con::Screen& s, ColorMode mode) {
    std::string out = "\x1b[0m\x1b[H\x1b[2J";
    for (int row = 1; row <= con::kRows; ++row) {
        for (int col = 1; col <= con::kCols; ++col) {
            const con::Cell& cell = s.at(col, row);
            out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
            out += con::sgr(cell.attr, mode);
            text::append_utf8(out, con::cp437_to_unicode(cell.ch));
        }
    }
    return out;
}

void expect_same_cell(const testutil::VtermCell& got, const testutil::VtermCell& want, int col,
                      int row) {
    SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
    EXPECT_EQ(got.ch, want.ch);
    EXPECT_EQ(got.bg, want.bg);
    EXPECT_EQ(got.reverse, want.reverse);
    if (want.ch != U' ') {  // a blank's foreground colour and blink cannot be seen
        EXPECT_EQ(got.fg, want.fg);
        EXPECT_EQ(got.blink, want.blink);
    }
}

TEST_P(Readback, RendererShowsWhatThePlainReferenceShows) {
    const auto& c = GetParam();
    con::Renderer renderer(c.mode, true, c.caps);
    con::Renderer without_caps(c.mode, true);
    testutil::VtermScreen got(80, 25);
    testutil::VtermScreen want(80, 25);
    size_t short_bytes = 0;
    size_t plain_bytes = 0;
    for (const con::Screen& s : screens()) {
        std::string a, b;
        renderer.frame(s, a);
        without_caps.frame(s, b);
        got.feed(a);
        want.feed(reference(s, c.mode));
        short_bytes += a.size();
        plain_bytes += b.size();
        for (int row = 1; row <= con::kRows; ++row) {
            for (int col = 1; col <= con::kCols; ++col) {
                expect_same_cell(got.at(col, row), want.at(col, row), col, row);
                if (c.mode != ColorMode::truecolor || HasFailure()) continue;
                // True colour: exactly the model's character and colours.
                const con::Cell& m = s.at(col, row);
                const auto cell = got.at(col, row);
                ASSERT_EQ(cell.ch, con::cp437_to_unicode(m.ch)) << col << "," << row;
                ASSERT_EQ(cell.bg, kVga[con::attr_bg(m.attr)]) << col << "," << row;
                if (m.ch != ' ') {
                    ASSERT_EQ(cell.fg, kVga[con::attr_fg(m.attr)]) << col << "," << row;
                    ASSERT_EQ(cell.blink, con::attr_blink(m.attr)) << col << "," << row;
                }
            }
        }
        ASSERT_FALSE(HasFailure());
    }
    // Repeats and erases are there to save bytes: they must never cost more.
    EXPECT_LE(short_bytes, plain_bytes);
}

// The rows are gone down to by line feeds: a scrolling region that a
// program before left set must not scroll the screen.
using ReadbackAfterScrollRegion = ScannerRun;
TEST_F(ReadbackAfterScrollRegion, RowsStayInPlace) {
    EXPECT_FALSE(run());  // the menu
    const con::Screen& s = console().screen();
    con::Renderer renderer(ColorMode::xterm256, true);
    std::string out;
    renderer.frame(s, out);
    testutil::VtermScreen got(80, 25);
    got.feed("\x1b[3;10r\x1b[25;1H");
    got.feed(out);
    for (int row = 1; row <= con::kRows; ++row) {
        for (int col = 1; col <= con::kCols; ++col) {
            ASSERT_EQ(got.at(col, row).ch, con::cp437_to_unicode(s.at(col, row).ch))
                << col << "," << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Readback,
    ::testing::Values(ReadbackCase{"ansi16_rep_bce", ColorMode::ansi16, {true, true}},
                      ReadbackCase{"xterm256_rep_bce", ColorMode::xterm256, {true, true}},
                      ReadbackCase{"xterm256_bce_only", ColorMode::xterm256, {true, false}},
                      ReadbackCase{"xterm256_rep_only", ColorMode::xterm256, {false, true}},
                      ReadbackCase{"truecolor_rep_bce", ColorMode::truecolor, {true, true}},
                      ReadbackCase{"truecolor_bce_only", ColorMode::truecolor, {true, false}},
                      ReadbackCase{"truecolor_plain", ColorMode::truecolor, {false, false}},
                      ReadbackCase{"mono_rep_bce", ColorMode::mono, {true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
