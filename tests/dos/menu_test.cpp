// The scanner's screens on DOS, cell by cell against the reference screens
// of the Linux edition's screen tests (screens_fixture.h) with the DOS
// edition's release line: the menu with its frame and panel, the selection
// moving both ways, the clock running, the help page and the farewell; the
// panel's facts of the machine DOSBox emulates; Ctrl-C and Ctrl-Break at
// the menu giving back the screen, the cursor and the video mode.
#include <ctime>

#include "dos_run.h"
#include "now.h"
#include "scan_progress.h"

namespace {

using namespace dos;
using namespace screens;

class Menu : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        testutil::write_file(c() / "LEERBAU.1", "7\r\n");
        scanner::HW = 0;  // the placeholders of "-h" in the references
        scanner::probe();
    }
    static Ref menu(int selected) {
        Ref r = framed({}, kDosEdition);
        button_bar(r, selected);
        return r;
    }
    // Starts the scanner (with -h unless told) and waits for the menu.
    void to_menu(const std::string& args = "-h") {
        run("SCANNER.COM " + args + " > D:\\OUT.TXT");
        expect_screen(menu(0), args == "-h" ? kClockCells : clock_and_machine(), "the menu", 20);
    }
    // Whether (col,row) shows `ch` and, in another shot, a blank: it blinks.
    ::testing::AssertionResult blinks(int col, int row, uint8_t ch, int fg, int bg) {
        bool on = false, off = false;
        const double until = testutil::now_s() + 6;
        while (!(on && off) && testutil::now_s() < until) {
            const Shot s = session().shot();
            on = on || font().shows(s, col, row, ch, fg, bg);
            off = off || font().shows(s, col, row, ' ', fg, bg);
        }
        if (on && off) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "seen on: " << on << ", seen off: " << off << "; the screen:\n"
               << font().text(session().shot());
    }
};

TEST_F(Menu, FrameAndPanelAsOnLinux) {
    to_menu();
    // The hot letter's white is steady, not blinking.
    const Shot a = session().shot();
    const Shot b = session().shot();
    for (const Shot* s : {&a, &b}) EXPECT_TRUE(font().shows(*s, 12, 10, 'S', WHITE, CYAN));
    // Read back as text, the bar's edges are the half blocks they are.
    EXPECT_EQ(cells_text(a, 8, 9, 2), "▀▀");
    EXPECT_EQ(cells_text(a, 48, 11, 2), "▄▄");
    EXPECT_EQ(font().read(a, 8, 9).fg, LIGHTGRAY);
    EXPECT_EQ(font().read(a, 8, 9).bg, CYAN);
}

TEST_F(Menu, TheMachineAsDosboxHasIt) {
    to_menu("");
    const Shot s = session().shot();
    EXPECT_EQ(cells_text(s, 62, 8, 17), "PC-Typ  = AT     ");
    const std::string floppy = cells_text(s, 72, 9, 7);
    EXPECT_TRUE(floppy == "A:     " || floppy == "A: B:  " || floppy == "genug  ") << floppy;
    EXPECT_EQ(cells_text(s, 62, 10, 17), "RAM size= 640 K  ");
    EXPECT_EQ(cells_text(s, 62, 13, 17), "BIOS ext= c000h  ");
    // The probe block's segment, in hexadecimal, and after the resize the
    // same number in decimal.
    const std::string seg = cells_text(s, 72, 11, 7), max = cells_text(s, 72, 12, 7);
    ASSERT_NE(seg.find('h'), std::string::npos) << seg;
    const unsigned long segment = std::stoul(seg.substr(0, seg.find('h')), nullptr, 16);
    EXPECT_GT(segment, 0u) << seg;
    EXPECT_EQ(std::stoul(max), segment) << max;
}

// The probe switch from the command line in the program segment prefix: only
// a first argument of "-h" or "-H" (and whatever follows them) turns the
// probe off.
struct Switch {
    const char* args;
    bool probe;
};

class ProbeSwitch : public Menu, public ::testing::WithParamInterface<Switch> {};

TEST_P(ProbeSwitch, PanelShowsTheMachineOrPlaceholders) {
    run(std::string("SCANNER.COM ") + GetParam().args + " > D:\\OUT.TXT");
    const Shot s = session().wait_for(
        [](const Shot& sh) { return cells_text(sh, 41, 10, 5) == "Hilfe"; }, 20, "the menu");
    EXPECT_EQ(cells_text(s, 62, 8, 13), GetParam().probe ? "PC-Typ  = AT " : "PC-Typ  = ???");
    EXPECT_EQ(cells_text(s, 62, 10, 14), GetParam().probe ? "RAM size= 640 " : "RAM size= 0 K ");
}

void PrintTo(const Switch& s, std::ostream* os) {
    *os << '"' << s.args << '"';
}

const Switch kSwitches[] = {
    {"-h", false}, {"-H", false}, {"-hello", false}, {"   -h", false}, {"-h x", false},
    {"/h", true},  {"h", true},   {"-", true},       {"-x", true},     {"x -h", true},
};

INSTANTIATE_TEST_SUITE_P(Dos, ProbeSwitch, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Keys at the menu, one after the other from Starten, and the selection
// each leaves. Keys that must change nothing come before one that does, so
// that what they did shows.
TEST_F(Menu, SelectionMovesBothWays) {
    to_menu();
    const struct {
        std::initializer_list<std::string> keys;
        int selected;
    } steps[] = {
        {{"Right"}, 1},
        {{"Right"}, 2},
        {{"Right"}, 0},  // from Hilfe round to Starten
        {{"Left"}, 2},   // and back
        {{"Left"}, 1},
        {{"Left"}, 0},
        {{"Tab"}, 1},
        {{"Tab"}, 2},
        {{"Tab"}, 0},
        {{"a"}, 1},
        {{"h"}, 2},
        {{"s"}, 0},
        {{"S", "A", "H", "Up", "Down", "Home", "Escape", "F1", "Right"}, 1},
        {{"s"}, 0},
        {{"Left"}, 2},
    };
    for (const auto& step : steps) {
        std::string what;
        for (const auto& k : step.keys) what += k + " ";
        SCOPED_TRACE(what);
        session().keys(step.keys);
        expect_screen(menu(step.selected), kClockCells,
                      "selection " + std::to_string(step.selected));
    }
}

TEST_F(Menu, ClockRuns) {
    to_menu();
    const Shot first = session().shot();
    const double host_then = testutil::now_s();
    const std::string elapsed = cells_text(first, 64, 20, 8);
    EXPECT_TRUE(elapsed.starts_with(" 0:00:0") || elapsed.starts_with(" 0:00:1")) << elapsed;
    // The date and the time of day as this machine has them (DOSBox starts
    // its clock from the host's).
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[40];
    std::snprintf(date, sizeof date, "%d.%d.%d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    EXPECT_EQ(cells_text(first, 64, 16, static_cast<int>(std::string(date).size())), date);
    const std::string tod = cells_text(first, 64, 18, 8);
    const int dos_s = std::stoi(tod.substr(0, 2)) * 3600 + std::stoi(tod.substr(3, 2)) * 60 +
                      std::stoi(tod.substr(6, 2));
    const int host_s = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    EXPECT_LE(std::abs(dos_s - host_s) % 86400, 5) << tod;
    // Later, both have moved on, second by second.
    const Shot later = session().wait_for(
        [&](const Shot& s) {
            return cells_text(s, 64, 20, 8) != elapsed && testutil::now_s() > host_then + 2.5;
        },
        10, "the elapsed time to move on");
    const std::string elapsed2 = cells_text(later, 64, 20, 8);
    EXPECT_GT(elapsed2, elapsed);
    EXPECT_NE(cells_text(later, 64, 18, 8), tod);
    EXPECT_EQ(differences(later, menu(0), kClockCells), "");
}

TEST_F(Menu, HelpPageAndBack) {
    to_menu();
    session().keys({"Left", "Return"});
    expect_screen(help_page({}, kDosEdition), kClockCells, "the help page");
    session().keys({"x"});
    expect_screen(menu(0), kClockCells, "the menu again");
}

TEST_F(Menu, FarewellEndsTheProgram) {
    to_menu();
    session().keys({"Right", "Return"});
    const RunEnd end = finish();
    EXPECT_EQ(end.exit_code, 0);
    // With standard output in a file, the screen shows only the blinking
    // name on black, the lines go to the file.
    Ref screen(BLACK);
    screen.text(1, 1, "Leerbau-Scanner", BLINK | GREEN, BLACK);
    EXPECT_EQ(differences(session().shot(), screen, {cursor_cell(end.probe)}), "");
    EXPECT_TRUE(blinks(1, 1, 'L', GREEN, BLACK));
    // The Linux edition's lines with CR LF, the working time as it came.
    std::string out = file("d/OUT.TXT");
    const size_t time_at = out.find("betrug ");
    ASSERT_NE(time_at, std::string::npos) << out;
    const std::string working_time = out.substr(time_at + 7, 8);
    EXPECT_TRUE(working_time.starts_with(" 0:00:")) << working_time;
    EXPECT_EQ(out, cp437("\r\nVielen Dank für die Benutzung von Timon Hallstrup's "
                         "\r\nDie Arbeitszeit betrug " +
                         working_time +
                         "\r\n"
                         "\r\nKontakte über Email (Internet): leerbau-scanner@example.org"
                         "\r\n  \r\n\r\n"));
    // The cursor is back for the prompt, in text mode 3.
    EXPECT_EQ(end.probe.substr(0, 19), kDosboxModeAndCursor);
}

TEST_F(Menu, FarewellOnTheScreen) {
    run("SCANNER.COM -h");
    expect_screen(menu(0), kClockCells, "the menu", 20);
    session().keys({"Right", "Return"});
    const RunEnd end = finish();
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(differences(session().shot(), farewell(""), {{24, 3, 8}, cursor_cell(end.probe)}),
              "");
    const std::string time = cells_text(session().shot(), 24, 3, 8);
    EXPECT_TRUE(time.starts_with(" 0:00:")) << time;
}

// Ctrl-C and Ctrl-Break at the menu and during the scan: the program ends
// at once, without the farewell, and the screen, the cursor and the video
// mode are as before it started, with no key left for the prompt.
// Ctrl-Break is F12 with BREAKKEY.COM resident (breakkey.cpp says why).
struct Break {
    const char* name;
    const char* key;
    bool in_scan;  // at the third dot of the scan, else at the menu
};

class Interrupt : public Menu, public ::testing::WithParamInterface<Break> {};

TEST_P(Interrupt, GivesBackScreenCursorAndMode) {
    const Break& b = GetParam();
    const bool brk = std::string(b.key) == "F12";
    run(std::string(brk ? "D:\\BREAKKEY.COM\r\n" : "") + "SCANNER.COM -h");
    expect_screen(menu(0), kClockCells, "the menu", 20);
    if (b.in_scan) {
        session().keys({"Return"});
        session().wait_for([](const Shot& s) { return scan_state(font(), s).dots >= 3; }, 20,
                           "the third dot");
    }
    session().keys({b.key});
    const RunEnd end = finish(10);
    // As the scanner ends on Linux by SIGINT: 128 + 2.
    EXPECT_EQ(end.exit_code, 130);
    // Mode 3 and DOSBox's own cursor of it, as before the start.
    EXPECT_EQ(end.probe.substr(0, 19), kDosboxModeAndCursor);
    EXPECT_TRUE(end.probe.ends_with(" key=none")) << end.probe;
    const Shot after = session().shot();
    ASSERT_GT(prompt_row(after), 0) << font().text(after);
    EXPECT_EQ(differences(after, typed_prompt(prompt_row(after), runs_), {cursor_cell(end.probe)}),
              "");
}

void PrintTo(const Break& b, std::ostream* os) {
    *os << b.name;
}

INSTANTIATE_TEST_SUITE_P(Dos, Interrupt,
                         ::testing::Values(Break{"CtrlC", "ctrl+c", false},
                                           Break{"CtrlBreak", "F12", false},
                                           Break{"CtrlCInScan", "ctrl+c", true},
                                           Break{"CtrlBreakInScan", "F12", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
