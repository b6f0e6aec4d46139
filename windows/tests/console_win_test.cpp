// The Windows console's pure parts: the PC key codes of console key events,
// the attribute of a cell, the order of the calls that wine draws right,
// and the text helpers around the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "console_order.h"
#include "keys_win.h"
#include "win_console.h"
#include "wtext.h"

namespace {

// Builds one event from an all-zero record, so the scan code stays 0 and keys_from_event has only
// the virtual key, the character, the control state and the repeat count to go by.
KEY_EVENT_RECORD key(WORD vk, wchar_t ch, DWORD state = 0, BOOL down = TRUE, WORD repeat = 1) {
    KEY_EVENT_RECORD e{};
    e.bKeyDown = down;
    e.wRepeatCount = repeat;
    e.wVirtualKeyCode = vk;
    e.uChar.UnicodeChar = ch;
    e.dwControlKeyState = state;
    return e;
}

// `codes` is everything one event must give, in order: one number for a plain key, a pair led by
// kExtended for a key without a character, nothing for an event that types nothing.
struct KeyCase {
    const char* what;
    KEY_EVENT_RECORD event;
    std::vector<int> codes;
};

// The two halves of a character beyond the BMP come as separate events. The first gives '?' and
// the second nothing, so the whole character counts as one unknown key and not two.
TEST(ConsoleKeys, EventsGiveThePcCodes) {
    using con::key::kExtended;
    namespace sc = con::scan;
    // The character decides for letters and umlauts, but not everywhere: Enter must give 13 even
    // when Ctrl turns its character into LF, and Tab with Shift becomes an extended key though its
    // character is still a tab. A repeat count multiplies the whole code, so an arrow held for 2
    // gives its pair twice.
    const KeyCase cases[] = {
        {"a letter", key('S', L's'), {'s'}},
        {"a capital", key('S', L'S', SHIFT_PRESSED), {'S'}},
        {"Enter", key(VK_RETURN, L'\r'), {con::key::kEnter}},
        {"Enter as LF (Ctrl-Enter)", key(VK_RETURN, L'\n', LEFT_CTRL_PRESSED), {13}},
        {"Tab", key(VK_TAB, L'\t'), {con::key::kTab}},
        {"Shift-Tab", key(VK_TAB, L'\t', SHIFT_PRESSED), {kExtended, sc::kShiftTab}},
        {"Esc", key(VK_ESCAPE, 27), {27}},
        {"Backspace", key(VK_BACK, 8), {8}},
        {"Left", key(VK_LEFT, 0), {kExtended, sc::kLeft}},
        {"Right", key(VK_RIGHT, 0), {kExtended, sc::kRight}},
        {"Up", key(VK_UP, 0), {kExtended, sc::kUp}},
        {"Down", key(VK_DOWN, 0), {kExtended, sc::kDown}},
        {"Home", key(VK_HOME, 0), {kExtended, sc::kHome}},
        {"End", key(VK_END, 0), {kExtended, sc::kEnd}},
        {"PgUp", key(VK_PRIOR, 0), {kExtended, sc::kPgUp}},
        {"PgDn", key(VK_NEXT, 0), {kExtended, sc::kPgDn}},
        {"Insert", key(VK_INSERT, 0), {kExtended, sc::kInsert}},
        {"Delete", key(VK_DELETE, 0), {kExtended, sc::kDelete}},
        {"F1", key(VK_F1, 0), {kExtended, sc::kF1}},
        {"F10", key(VK_F10, 0), {kExtended, sc::kF1 + 9}},
        {"F11", key(VK_F11, 0), {kExtended, sc::kF11}},
        {"F12", key(VK_F12, 0), {kExtended, sc::kF12}},
        {"ü as code page 437", key(0xBA, L'ü'), {0x81}},
        {"ß as code page 437", key(0xDB, L'ß'), {0xE1}},
        {"a character beyond code page 437", key(0, L'€'), {'?'}},
        {"a character beyond the BMP, first half", key(0, 0xD83D), {'?'}},
        {"its second half", key(0, 0xDE00), {}},
        {"Shift alone", key(VK_SHIFT, 0, SHIFT_PRESSED), {}},
        {"Ctrl alone", key(VK_CONTROL, 0, LEFT_CTRL_PRESSED), {}},
        {"a key released", key('S', L's', 0, FALSE), {}},
        {"a repeated key", key('A', L'a', 0, TRUE, 3), {'a', 'a', 'a'}},
        {"a repeated arrow", key(VK_RIGHT, 0, 0, TRUE, 2), {kExtended, 77, kExtended, 77}},
    };
    for (const auto& c : cases) {
        // A new vector for each case, so codes from one event cannot slip into the next
        // comparison.
        std::vector<int> got;
        win::keys_from_event(c.event, got);
        EXPECT_EQ(got, c.codes) << c.what;
    }
}

// The foreground is the low hex digit and the background the high one, so brown (6) on cyan (3) is
// 0x36.
TEST(ConsoleCells, AttributeKeepsColoursAndShowsBlinkSteady) {
    // The PC's attribute layout is the console's; only blink differs.
    EXPECT_EQ(win::console_attribute(con::make_attr(con::WHITE, con::BLUE)), 0x1F);
    EXPECT_EQ(win::console_attribute(con::make_attr(con::LIGHTGRAY, con::BLACK)), 0x07);
    EXPECT_EQ(win::console_attribute(con::make_attr(con::BROWN, con::CYAN)), 0x36);
    // With the blink bit the PC's byte is 0x9E; clearing bit 7 leaves 0x1E, yellow on plain blue.
    EXPECT_EQ(win::console_attribute(con::make_attr(con::BLINK + con::YELLOW, con::BLUE)), 0x1E);
    EXPECT_EQ(win::console_attribute(con::make_attr(con::BLINK + con::GREEN, con::BLACK)), 0x02);
}

// Neither half of the attribute decides alone: white is plain on blue but reverse on red, brown
// and cyan, and on cyan black is plain while dark grey is dim. A change to the mapping has to keep
// these combinations apart.
TEST(ConsoleCells, WithoutColoursGreyShadesKeepWhatColourTold) {
    const struct {
        const char* what;
        uint8_t attr;
        WORD mono;
    } cases[] = {
        {"white on blue: plain", con::make_attr(con::WHITE, con::BLUE), 0x07},
        {"a filled progress cell", con::make_attr(con::WHITE, con::RED), 0x70},
        {"a panel heading", con::make_attr(con::WHITE, con::BROWN), 0x70},
        {"the selected button's letter", con::make_attr(con::WHITE, con::CYAN), 0x70},
        {"the selected button's other letters", con::make_attr(con::BLACK, con::CYAN), 0x07},
        {"another button's letter", con::make_attr(con::DARKGRAY, con::CYAN), 0x08},
        {"blinking yellow", con::make_attr(con::BLINK + con::YELLOW, con::BLUE), 0x07},
    };
    for (const auto& c : cases) EXPECT_EQ(win::mono_attribute(c.attr), c.mono) << c.what;
    // A blank keeps only its background, reverse or not.
    EXPECT_EQ(win::cell_attribute(' ', con::make_attr(con::WHITE, con::RED), true), 0x70);
    // White on blue is plain 0x07 without colours, so its blank keeps only the black background.
    EXPECT_EQ(win::cell_attribute(' ', con::make_attr(con::WHITE, con::BLUE), true), 0x00);
}

// A blank usually takes its background's colour as foreground, 0x17 becoming 0x11. On light grey
// it is 0x70 instead: 0x77 would count as light grey text on a background other than black, where
// grey_entries begins a new call.
TEST(ConsoleCells, BlankShowsItsBackgroundOnly) {
    const uint8_t grey_on_blue = con::make_attr(con::LIGHTGRAY, con::BLUE);
    EXPECT_EQ(win::cell_attribute('x', grey_on_blue), 0x17);
    EXPECT_EQ(win::cell_attribute(' ', grey_on_blue), 0x11);
    EXPECT_EQ(win::cell_attribute(' ', con::make_attr(con::WHITE, con::LIGHTGRAY)), 0x70);
    EXPECT_EQ(win::cell_attribute(' ', con::make_attr(con::LIGHTGRAY, con::BLACK)), 0x00);
}

// The text that starts with LF covers the first character, which has nothing before it to look
// back at; the double LF shows that a CR just added does not count as one already there.
TEST(ConsoleText, LineEndsForFilesAreCrlf) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"\n", "\r\n"},
        {"\nSETUP erfolgreich beendet\n", "\r\nSETUP erfolgreich beendet\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"},  // a CRLF already there stays one
        {"\n\n", "\r\n\r\n"},
        {"no end", "no end"},
    };
    for (const auto& c : cases) EXPECT_EQ(win::crlf_lines(c.in), c.out) << c.in;
}

// The result is a view into `argv0` or into the fallback. Both are string literals here and so
// outlive the comparison.
TEST(ConsoleText, ProgramNameAsTyped) {
    const struct {
        const char* argv0;
        const char* name;
    } cases[] = {
        {"SCANNER.EXE", "SCANNER"},
        {"C:\\LEERBAU\\SCANNER.EXE", "SCANNER"},
        {"C:\\LEERBAU\\setup.exe", "setup"},
        {"..\\bin/SETUP.Exe", "SETUP"},
        {"C:scanner", "scanner"},
        {"Z:\\work\\scanner", "scanner"},
        {"C:\\LEERBAU\\", "LEERBAU"},
        {"", "fallback"},
        {".exe", "fallback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::program_name(c.argv0, "fallback"), c.name) << c.argv0;
}

// A round trip alone would also pass if both directions were wrong in matching ways, so the second
// check pins the UTF-16 of one character.
TEST(ConsoleText, Utf16RoundTrip) {
    const std::string s = "Kontakte über Email, Größe ═║█ €";
    EXPECT_EQ(win::to_utf8(win::to_utf16(s)), s);
    EXPECT_EQ(win::to_utf16("ü"), std::wstring(L"\u00fc"));
}

// Where a new call begins for wine: at light grey text on a background
// other than black that follows another foreground on that background.
TEST(ConsoleOrder, NewCallsAtLightGreyAfterAnotherColourOnItsBackground) {
    // `before` is the attribute that precedes the first cell, an int so that -1 can mean unknown
    // without being equal to a WORD. `entries` holds the indexes in `attrs` where a new call has
    // to begin.
    const struct {
        const char* what;
        std::vector<WORD> attrs;
        int before;
        std::vector<size_t> entries;
    } cases[] = {
        {"white, grey, white on blue", {0x1F, 0x1F, 0x17, 0x17, 0x1F}, 0x1F, {2}},
        {"grey first, after white on blue", {0x17, 0x1F}, 0x1F, {0}},
        {"grey first, nothing known before", {0x17}, -1, {0}},
        {"grey going on", {0x17, 0x17}, 0x17, {}},
        {"after the entry cell", {0x17}, win::kGreyEntry, {}},
        {"after another background", {0x17}, 0x3F, {}},
        {"grey on black: the reset is right", {0x1F, 0x07, 0x0F, 0x07}, -1, {}},
        {"a blank on blue between", {0x17, 0x11, 0x17}, 0x17, {2}},
        {"on light grey itself", {0x70, 0x77}, 0x70, {1}},
        {"nothing", {}, 0x1F, {}},
    };
    // In the first case index 2 is an entry because grey follows white on blue; index 3 only goes
    // on in grey, and white at index 4 needs none. With a blue blank between two greys, the
    // blank's 0x11 is another foreground on that background, so the grey after it is an entry
    // again.
    for (const auto& c : cases) {
        EXPECT_EQ(win::grey_entries(c.attrs, c.before), c.entries) << c.what;
    }
}

}  // namespace
