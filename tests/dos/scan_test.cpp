// A whole scan on DOS in real time (about 80 s at DOSBox's fixed cycles),
// followed screenshot by screenshot: the dots fill the brackets from the
// left, "ok", both bars turn red cell by cell from the left, the wait
// notice blinks (shown and hidden by turns) and then is gone, and the
// verdict comes with the count from the file, minus sign and all; the last
// screen is the Linux edition's finished scan cell for cell. Any key then
// brings back the menu with Starten selected. The stages' times are the
// figures' matter (bench/dos); here the scan only must not end before its
// 79.5 s of pauses. Keys typed during the scan wait in the BIOS's buffer:
// the first ends the verdict's wait, the next reach the menu. Without a
// drive C: the listings fail quietly and the scan goes on.
#include "dos_run.h"
#include "now.h"
#include "scan_progress.h"

namespace {

using namespace dos;
using namespace screens;

using Scan = DosTest;

TEST_F(Scan, WholeScanWithVerdict) {
    testutil::write_file(c() / "LEERBAU.1", "-3\r\n");
    scanner::HW = 0;
    scanner::probe();
    run("SCANNER.COM -h");
    Ref menu = framed({}, kDosEdition);
    button_bar(menu, 0);
    expect_screen(menu, kClockCells, "the menu", 20);
    session().keys({"Return"});
    const double started = testutil::now_s();

    ScanState last;
    bool notice_shown = false, notice_hidden = false, notice_blinked = false, notice_gone = false;
    std::string trouble;
    Shot shot;
    while (!last.verdict) {
        ASSERT_LT(testutil::now_s() - started, 200) << "no verdict after 200 s:\n"
                                                    << font().text(shot);
        shot = session().shot();
        const ScanState st = scan_state(font(), shot);
        // Nothing goes back, and each thing comes after the last.
        if (!st.in_order)
            trouble += "out of order at " + std::to_string(shot.at_s - started) + " s\n";
        if (st.dots < last.dots || st.bar1 < last.bar1 || st.bar2 < last.bar2 ||
            (last.ok && !st.ok))
            trouble += "went back at " + std::to_string(shot.at_s - started) + " s\n";
        if (st.ok && st.dots < 15) trouble += "ok before the 15th dot\n";
        if (st.bar1 > 0 && !st.ok) trouble += "the first bar before ok\n";
        if (st.bar2 > 0 && st.bar1 < 35) trouble += "the second bar before the first was full\n";
        if (st.notice == ScanState::Shown) {
            if (st.bar2 < 35) trouble += "the notice before the second bar was full\n";
            if (notice_gone) trouble += "the notice again after it had gone\n";
            notice_blinked = notice_blinked || notice_hidden;
            notice_shown = true;
        }
        // Hidden between two shown: it blinks.
        if (st.notice == ScanState::Hidden && notice_shown) notice_hidden = true;
        if (st.verdict) notice_gone = st.notice == ScanState::Hidden;
        last = st;
    }
    const double total = shot.at_s - started;
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(notice_shown);
    EXPECT_TRUE(notice_blinked);
    EXPECT_TRUE(notice_gone);
    EXPECT_GE(total, 79.5) << "the pauses add up to 79.5 s";
    std::printf("the scan took %.1f s from Enter to the verdict\n", total);
    expect_screen(finished_scan({}, "-3", kDosEdition), kClockCells, "the finished scan");
    session().keys({"space"});
    expect_screen(menu, kClockCells, "the menu after the scan");
}

TEST_F(Scan, WithoutDriveCTheListingsFailQuietly) {
    for (const char* name : {"SCANNER.COM", "SETUP.COM"})
        std::filesystem::copy_file(c() / name, d() / name);
    testutil::write_file(d() / "LEERBAU.1", "5\r\n");
    Options o;
    o.drive_c = false;
    start(o);
    scanner::HW = 0;
    scanner::probe();
    run("SCANNER.COM -h");
    Ref menu = framed({}, kDosEdition);
    button_bar(menu, 0);
    expect_screen(menu, kClockCells, "the menu", 20);
    session().keys({"Return"});
    // The listings come after the eighth dot; two dots more and they are
    // over, with nothing of DOS's on the screen.
    const double until = testutil::now_s() + 30;
    for (;;) {
        const Shot shot = session().shot();
        const std::string text = font().text(shot);
        for (const char* word : {"Abort", "Retry", "Fail", "Ignore", "Drive", "drive"})
            ASSERT_EQ(text.find(word), std::string::npos) << text;
        const ScanState st = scan_state(font(), shot);
        ASSERT_TRUE(st.in_order) << text;
        ASSERT_TRUE(font().shows(shot, 1, 1, 0xC9, WHITE, BLUE)) << text;
        if (st.dots >= 10) break;
        ASSERT_LT(testutil::now_s(), until) << "the scan stopped at dot " << st.dots << ":\n"
                                            << text;
    }
    session().keys({"ctrl+c"});
    EXPECT_EQ(finish(10).exit_code, 130);
}

TEST_F(Scan, KeysTypedDuringTheScanWaitForTheirTurn) {
    testutil::write_file(c() / "LEERBAU.1", "0\r\n");
    scanner::HW = 0;
    scanner::probe();
    run("SCANNER.COM -h > D:\\OUT.TXT");
    Ref menu = framed({}, kDosEdition);
    button_bar(menu, 0);
    expect_screen(menu, kClockCells, "the menu", 20);
    session().keys({"Return"});
    session().wait_for([](const Shot& s) { return scan_state(font(), s).dots >= 3; }, 20,
                       "the third dot");
    // "x" ends the verdict's wait, Right then selects Abbruch.
    session().keys({"x", "Right"});
    button_bar(menu, 1);
    expect_screen(menu, kClockCells, "the menu with Abbruch, after the scan", 150);
    session().keys({"Return"});
    EXPECT_EQ(finish().exit_code, 0);
    EXPECT_NE(file("d/OUT.TXT").find("Vielen Dank"), std::string::npos);
}

}  // namespace
