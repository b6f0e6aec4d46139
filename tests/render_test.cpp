// The renderer: the exact bytes a frame sends, and nothing more.
#include "render.h"

#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "screen.h"

namespace {

using con::ColorMode;
using con::Renderer;
using con::Screen;

// A screen already shown once: white on blue, a frame corner and a word,
// the cursor hidden as the scanner keeps it.
class RendererShown : public testing::Test {
  protected:
    void SetUp() override {
        screen.set_cursor_visible(false);
        screen.textbackground(con::BLUE);
        screen.textcolor(con::WHITE);
        screen.clear();
        screen.gotoxy(1, 1);
        screen.put(0xC9);
        screen.gotoxy(10, 5);
        screen.put_text("Hilfe");
        first = frame();
    }
    std::string frame() {
        std::string out;
        r.frame(screen, out);
        return out;
    }

    Screen screen;
    Renderer r{ColorMode::ansi16, true};
    std::string first;
};

TEST_F(RendererShown, FirstFrameClearsAndPaintsEveryCell) {
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[r\x1b[H\x1b[2J\x1b[?25l", 0), 0u) << first;
    // One attribute for the whole screen, sent once; the corner as UTF-8.
    EXPECT_EQ(first.find("\x1b[0;97;44m"), first.rfind("\x1b[0;97;44m"));
    EXPECT_NE(first.find("\xe2\x95\x94"), std::string::npos);
    EXPECT_NE(first.find("Hilfe"), std::string::npos);
}

TEST_F(RendererShown, UnchangedScreenSendsNothing) {
    EXPECT_EQ(frame(), "");
    // Drawing the same cells again is no change either.
    screen.clear();
    screen.gotoxy(1, 1);
    screen.put(0xC9);
    screen.gotoxy(10, 5);
    screen.put_text("Hilfe");
    EXPECT_EQ(frame(), "");
}

TEST_F(RendererShown, OneChangedCellSendsThatCellOnly) {
    screen.gotoxy(12, 5);
    screen.put_text("L");  // "Hilfe" -> "HiLfe"
    EXPECT_EQ(frame(), "\x1b[5;12HL");
}

TEST_F(RendererShown, AdjacentCellsShareOneMoveAndNewAttributeIsSentOnce) {
    screen.textcolor(con::YELLOW);
    screen.gotoxy(40, 25);
    screen.put_text("ab");
    screen.gotoxy(79, 25);
    screen.put_text("c");
    // Only the new colour; forward along the row, not to a new position.
    EXPECT_EQ(frame(), "\x1b[25;40H\x1b[93mab\x1b[37Cc");
}

TEST_F(RendererShown, NextRowStartIsCarriageReturnAndLineFeed) {
    screen.gotoxy(79, 5);
    screen.put_text("x");
    screen.gotoxy(1, 6);
    screen.put_text("y");
    EXPECT_EQ(frame(), "\x1b[5;79Hx\r\ny");
    // From the last column too, where a terminal may hold a wrap pending.
    screen.gotoxy(80, 6);
    screen.put_text("z");
    screen.gotoxy(1, 7);
    screen.put_text("w");
    EXPECT_EQ(frame(), "\x1b[78Cz\r\nw");
}

// A blank shows its background only: a blank that differs in foreground or
// blinking alone is no change, and one with a new background goes out in
// the foreground that needs the shortest SGR.
TEST_F(RendererShown, BlankForegroundIsFree) {
    screen.textcolor(con::BLINK + con::YELLOW);
    screen.gotoxy(30, 10);
    screen.put_text("   ");
    EXPECT_EQ(frame(), "");
    screen.textbackground(con::RED);
    screen.textcolor(con::YELLOW);
    screen.gotoxy(30, 11);
    screen.put_text("  ");
    EXPECT_EQ(frame(), "\x1b[11;30H\x1b[41m  ");
    screen.gotoxy(30, 12);
    screen.put_text(" Y");
    EXPECT_EQ(frame(), "\x1b[12;30H \x1b[93mY");
    // A new background: the blank takes the next letter's foreground.
    screen.textbackground(con::GREEN);
    screen.textcolor(con::LIGHTGRAY);
    screen.gotoxy(30, 14);
    screen.put_text(" g");
    EXPECT_EQ(frame(), "\x1b[14;30H\x1b[0;37;42m g");
    // Without colours the stand-ins show on a blank: white on cyan is
    // reverse video, black on cyan is not.
    Renderer mono(ColorMode::mono, true);
    std::string out;
    mono.frame(screen, out);
    screen.textbackground(con::CYAN);
    screen.textcolor(con::BLACK);
    screen.gotoxy(30, 13);
    screen.put_text(" ");
    out.clear();
    mono.frame(screen, out);
    screen.textcolor(con::WHITE);
    screen.gotoxy(30, 13);
    screen.put_text(" ");
    out.clear();
    mono.frame(screen, out);
    EXPECT_EQ(out, "\x1b[13;30H\x1b[0;7m ");
}

TEST_F(RendererShown, AttributeChangeAloneIsSent) {
    screen.textcolor(con::BLINK + con::YELLOW);
    screen.gotoxy(10, 5);
    screen.put_text("H");
    EXPECT_EQ(frame(), "\x1b[5;10H\x1b[5;93mH");
}

TEST_F(RendererShown, TwentyFourRowsShowRow25InPlaceOfRow24) {
    r.set_rows(24);
    EXPECT_EQ(frame().rfind("\x1b[0m\x1b[r\x1b[H\x1b[2J", 0), 0u);  // new mapping: repaint
    screen.gotoxy(5, 24);
    screen.put_text("x");  // row 24 is not shown
    EXPECT_EQ(frame(), "");
    screen.gotoxy(5, 25);
    screen.put_text("y");
    EXPECT_EQ(frame(), "\x1b[24;5Hy");
}

TEST_F(RendererShown, RowBelowTextFollowsWhatIsShown) {
    EXPECT_EQ(r.row_below_text(), 6);  // "Hilfe" on row 5
    screen.gotoxy(3, 20);
    screen.put_text("z");
    EXPECT_EQ(r.row_below_text(), 6);  // not sent yet
    frame();
    EXPECT_EQ(r.row_below_text(), 21);
    r.set_rows(24);
    screen.gotoxy(3, 25);
    screen.put_text("q");
    frame();
    EXPECT_EQ(r.row_below_text(), 25);  // row 25 stands on terminal row 24
}

TEST(Renderer, CodePageWithoutUtf8BecomesAsciiStandIns) {
    Screen screen;
    screen.put(0xC9);
    screen.put(0xCD);
    screen.put(0x81);  // ü
    screen.put(0xDB);
    Renderer r{ColorMode::ansi16, false};
    std::string out;
    r.frame(screen, out);
    EXPECT_NE(out.find("+=u#"), std::string::npos);
    for (unsigned char c : out) EXPECT_LT(c, 0x80);
}

// Brown must look brown: the VGA colour where the terminal can show it.
struct ColorCase {
    ColorMode mode;
    int fg, bg;
    const char* sgr;
};
const char* mode_name(ColorMode m) {
    switch (m) {
        case ColorMode::ansi16:
            return "ansi16";
        case ColorMode::xterm256:
            return "xterm256";
        case ColorMode::truecolor:
            return "truecolor";
        case ColorMode::mono:
            return "mono";
    }
    return "?";
}
std::string case_name(const ColorCase& c) {
    return std::string(mode_name(c.mode)) + "_fg" + std::to_string(c.fg) + "_bg" +
           std::to_string(c.bg);
}
void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << case_name(c);
}
class SgrTable : public testing::TestWithParam<ColorCase> {};
TEST_P(SgrTable, Bytes) {
    const auto& c = GetParam();
    EXPECT_EQ(con::sgr(con::make_attr(c.fg, c.bg), c.mode), c.sgr);
}
INSTANTIATE_TEST_SUITE_P(
    Colors, SgrTable,
    testing::Values(
        ColorCase{ColorMode::ansi16, con::BROWN, con::BLUE, "\x1b[0;33;44m"},
        ColorCase{ColorMode::ansi16, con::DARKGRAY, con::BLACK, "\x1b[0;90;40m"},
        ColorCase{ColorMode::ansi16, con::BLINK + con::GREEN, con::LIGHTGRAY, "\x1b[0;5;32;47m"},
        ColorCase{ColorMode::xterm256, con::BROWN, con::BLUE, "\x1b[0;38;5;130;48;5;19m"},
        ColorCase{ColorMode::xterm256, con::LIGHTGRAY, con::RED, "\x1b[0;38;5;248;48;5;124m"},
        ColorCase{ColorMode::truecolor, con::BROWN, con::BLACK, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
        ColorCase{ColorMode::truecolor, con::WHITE, con::CYAN,
                  "\x1b[0;38;2;255;255;255;48;2;0;170;170m"},
        // Without colours: no colour parameter at all, and what
        // colour alone told kept by other attributes.
        ColorCase{ColorMode::mono, con::WHITE, con::BLUE, "\x1b[0m"},       // the frame
        ColorCase{ColorMode::mono, con::LIGHTGRAY, con::BLUE, "\x1b[0m"},   // an empty bar cell
        ColorCase{ColorMode::mono, con::LIGHTGRAY, con::RED, "\x1b[0;7m"},  // a filled one
        ColorCase{ColorMode::mono, con::WHITE, con::BROWN, "\x1b[0;7m"},    // a panel heading
        ColorCase{ColorMode::mono, con::WHITE, con::CYAN, "\x1b[0;7m"},     // the selected letter
        ColorCase{ColorMode::mono, con::DARKGRAY, con::CYAN, "\x1b[0;2m"},  // the others
        ColorCase{ColorMode::mono, con::BLACK, con::CYAN, "\x1b[0m"},       // button text
        ColorCase{ColorMode::mono, con::BLINK + con::YELLOW, con::BLUE,
                  "\x1b[0;5m"},  // Bitte Warten
        ColorCase{ColorMode::mono, con::BLINK + con::GREEN, con::BLACK,
                  "\x1b[0;5m"}),  // the farewell's name
    [](const auto& info) { return case_name(info.param); });

// From a known attribute only what differs is sent; where an attribute goes
// off (blinking, a bright foreground with 16 colours), from a reset and then
// what stays. Without colours every change starts from a reset.
TEST(SgrChange, Table) {
    const struct {
        ColorMode mode;
        int from_fg, from_bg, to_fg, to_bg;
        const char* sgr;
    } cases[] = {
        {ColorMode::ansi16, con::WHITE, con::BLUE, con::WHITE, con::BLUE, ""},
        {ColorMode::ansi16, con::WHITE, con::BLUE, con::YELLOW, con::BLUE, "\x1b[93m"},
        {ColorMode::ansi16, con::WHITE, con::BLUE, con::WHITE, con::RED, "\x1b[41m"},
        {ColorMode::ansi16, con::BLINK + con::YELLOW, con::BLUE, con::YELLOW, con::BLUE,
         "\x1b[0;93;44m"},
        {ColorMode::ansi16, con::WHITE, con::BLUE, con::BLINK + con::WHITE, con::BLUE, "\x1b[5m"},
        {ColorMode::ansi16, con::WHITE, con::BLUE, con::LIGHTGRAY, con::BLUE, "\x1b[0;37;44m"},
        {ColorMode::ansi16, con::LIGHTGRAY, con::BLUE, con::WHITE, con::BLUE, "\x1b[97m"},
        {ColorMode::xterm256, con::WHITE, con::BLUE, con::LIGHTGRAY, con::BLUE, "\x1b[38;5;248m"},
        {ColorMode::xterm256, con::BLINK + con::GREEN, con::BLACK, con::WHITE, con::BLACK,
         "\x1b[0;38;5;231;48;5;16m"},
        {ColorMode::xterm256, con::LIGHTGRAY, con::BLUE, con::BLINK + con::WHITE, con::CYAN,
         "\x1b[5;38;5;231;48;5;37m"},
        {ColorMode::truecolor, con::WHITE, con::BLUE, con::BROWN, con::BLUE, "\x1b[38;2;170;85;0m"},
        {ColorMode::mono, con::WHITE, con::RED, con::WHITE, con::BLUE, "\x1b[0m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(con::sgr_change(con::make_attr(c.from_fg, c.from_bg),
                                  con::make_attr(c.to_fg, c.to_bg), c.mode),
                  c.sgr)
            << c.sgr;
    }
}

TEST(ColorModeFromEnv, Table) {
    struct {
        const char* term;
        const char* colorterm;
        const char* no_color;
        ColorMode mode;
    } cases[] = {
        {"xterm", nullptr, nullptr, ColorMode::ansi16},
        {nullptr, nullptr, nullptr, ColorMode::ansi16},
        {"xterm-256color", nullptr, nullptr, ColorMode::xterm256},
        {"tmux-256color", "", nullptr, ColorMode::xterm256},
        {"xterm-256color", "truecolor", nullptr, ColorMode::truecolor},
        {"xterm", "24bit", nullptr, ColorMode::truecolor},
        {"linux", "yes", nullptr, ColorMode::ansi16},
        // NO_COLOR wins over everything the terminal offers, unless empty.
        {"xterm-256color", "truecolor", "1", ColorMode::mono},
        {"xterm", nullptr, "0", ColorMode::mono},
        {"xterm-256color", "truecolor", "", ColorMode::truecolor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(con::color_mode_from_env(c.term, c.colorterm, c.no_color), c.mode)
            << (c.term ? c.term : "(null)") << " / " << (c.colorterm ? c.colorterm : "(null)")
            << " / " << (c.no_color ? c.no_color : "(null)");
    }
}

// Nothing a terminal may print as text: escape sequences, CR and LF only
// (Emacs's term shows a CAN as ^X).
TEST(RestoreSequence, CursorUnderTextOrCleanLineAtTheBottom) {
    const struct {
        int below, rows;
        const char* bytes;
    } cases[] = {
        {4, 25, "\x1b[4;1H\x1b[0m\x1b[?7h\x1b[?25h"},
        {25, 25, "\x1b[25;1H\x1b[0m\x1b[?7h\x1b[?25h"},
        // Text down to the last row: the prompt needs a line of its own.
        {26, 25, "\x1b[25;1H\x1b[0m\r\n\x1b[?7h\x1b[?25h"},
        {25, 24, "\x1b[24;1H\x1b[0m\r\n\x1b[?7h\x1b[?25h"},
        {0, 25, "\x1b[0m\x1b[?7h\x1b[?25h"},
    };
    for (const auto& c : cases) {
        const std::string got = con::restore_sequence(c.below, c.rows);
        EXPECT_EQ(got, c.bytes) << c.below;
        for (const char b : got) {
            EXPECT_TRUE(b == '\x1b' || b == '\r' || b == '\n' || b >= 0x20) << int(b);
        }
    }
}

TEST(SizeNotice, NamesNeededAndPresentSize) {
    EXPECT_EQ(con::size_notice(60, 20),
              std::vector<std::string>{"Fenster zu klein: mindestens 80x24 nötig, jetzt 60x20"});
    // Too narrow for one line: three short ones, each cut to the width.
    EXPECT_EQ(
        con::size_notice(30, 10),
        (std::vector<std::string>{"Fenster zu klein:", "mindestens 80x24 nötig,", "jetzt 30x10"}));
    EXPECT_EQ(con::size_notice(10, 2), (std::vector<std::string>{"Fenster zu", "mindestens"}));
}

}  // namespace
