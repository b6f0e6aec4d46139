// Whole screens of the scanner (menu, help page, finished scan, farewell)
// compared cell by cell with references painted from the fixture's tables of
// texts, positions and colours (screens_fixture.h).
#include "screens_fixture.h"

namespace {

using namespace screens;

using ScreensTest = ScannerRun;

TEST_F(ScreensTest, MenuAsDrawn) {
    EXPECT_FALSE(run());
    Ref want = framed({"23.12.2026", "10:00:00", " 0:00:00"});
    button_bar(want, 0);
    EXPECT_EQ(differences(console().screen(), want), "");
}

TEST_F(ScreensTest, HelpPage) {
    console().key_at(0, 'h');
    console().key_at(2000, con::key::kEnter);
    EXPECT_FALSE(run());
    EXPECT_EQ(differences(console().screen(), help_page({"23.12.2026", "10:00:02", " 0:00:02"})),
              "");
}

TEST_F(ScreensTest, FinishedScan) {
    console().key_at(0, con::key::kEnter);
    EXPECT_FALSE(run());
    EXPECT_EQ(console().elapsed_ms(), 79500);
    EXPECT_EQ(
        differences(console().screen(), finished_scan({"23.12.2026", "10:01:19", " 0:01:19"}, "7")),
        "");
}

TEST_F(ScreensTest, MenuRedrawnWithStartenAfterScanAndHelp) {
    // Hilfe was selected last; the menu comes back with Starten.
    console().key_at(0, 'h');
    console().key_at(0, con::key::kEnter);
    console().key_at(1000, 'x');  // leaves the help page
    console().key_at(1000, 13);   // starts the scan
    console().key_at(1000, 'x');  // queued: ends the scan's final wait
    EXPECT_FALSE(run());
    Ref want = framed({"23.12.2026", "10:01:20", " 0:01:20"});
    button_bar(want, 0);
    EXPECT_EQ(differences(console().screen(), want), "");
}

TEST_F(ScreensTest, Farewell) {
    console().extended_at(0, con::scan::kRight);
    console().key_at(75000, 13);
    EXPECT_TRUE(run());
    EXPECT_EQ(differences(console().screen(), farewell(" 0:01:15")), "");
    EXPECT_FALSE(console().screen().cursor_visible());
    EXPECT_EQ(console().captured_stdout, "");
}

TEST_F(ScreensTest, FarewellWithStdoutRedirected) {
    console().stdout_to_screen = false;
    console().extended_at(0, con::scan::kRight);
    console().key_at(75000, 13);
    EXPECT_TRUE(run());
    EXPECT_EQ(console().captured_stdout,
              "\nVielen Dank für die Benutzung von Timon Hallstrup's "
              "\nDie Arbeitszeit betrug  0:01:15\n"
              "\nKontakte über Email (Internet): leerbau-scanner@example.org"
              "\n  \n\n");
    Ref want(BLACK);
    want.text(1, 1, "Leerbau-Scanner", BLINK | GREEN, BLACK);
    EXPECT_EQ(differences(console().screen(), want), "");
}

// Row 24 holds nothing but the walls, and column 80 nothing at all, in
// every write of a run through all screens.
TEST_F(ScreensTest, Row24AndColumn80StayEmpty) {
    console().key_at(0, con::key::kEnter);  // scan
    console().key_at(80000, 'x');           // back to the menu
    console().key_at(81000, 'h');
    console().key_at(81000, 13);   // help
    console().key_at(82000, 'x');  // back
    console().key_at(83000, 'a');
    console().key_at(83000, 13);  // farewell
    EXPECT_TRUE(run());
    int checked = 0;
    for (const auto& w : console().writes()) {
        const bool wall = w.row == 24 && (w.col == 1 || w.col == 60 || w.col == 79);
        if (w.row == 24 && !wall) {
            EXPECT_EQ(w.cell.ch, ' ') << "col " << w.col << " at " << w.at_ms;
        }
        if (wall) {
            EXPECT_TRUE(w.cell.ch == 0xBA || w.cell.ch == ' ') << "col " << w.col;
        }
        if (w.col == 80) {
            EXPECT_EQ(w.cell.ch, ' ') << "row " << w.row << " at " << w.at_ms;
        }
        checked += w.row == 24 || w.col == 80;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
