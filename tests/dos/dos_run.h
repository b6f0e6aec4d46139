// One test of the DOS edition: a folder of its own whose c/ (drive C:)
// holds copies of SCANNER.COM and SETUP.COM (build-dos/) and the delivered
// LEERBAU.1, and whose d/ (drive D:) holds the tests' tools and batch files
// and receives the programs' output, read on the host. A run is a batch file
// started at the C:\> prompt: the program with its output redirected, then
// the exit code, the video mode and the cursor written to files of D:, and
// last a tool that waits for a key, so that the screen stays as the program
// left it for the screenshots.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run_program.h"
#include "screens_fixture.h"
#include "session.h"

namespace dos {

// The panel's release line of this edition.
inline constexpr const char* kDosEdition = "   DOS-Ausgabe    ";

// What a batch run left in D:: the exit code, and the probe's line
// ("mode=03 cursor=0607 at=0100") right after the program.
struct RunEnd {
    int exit_code = -1;
    std::string probe;
};

class DosTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override { session_.reset(); }

    std::filesystem::path c() const { return dir_.path() / "c"; }
    std::filesystem::path d() const { return dir_.path() / "d"; }
    Session& session();
    // A new DOSBox on the same drives (after the last one was killed).
    void restart(const Options& o = {});
    void start(const Options& o = {});

    // Writes D:\GO.BAT running `command` (from C:, output redirected as the
    // command says) as the header above describes, and types "D:\GO".
    void run(const std::string& command);
    // Waits for the end of that run.
    RunEnd finish(double timeout_s = 30);
    // Both, for a program that ends by itself.
    RunEnd run_to_end(const std::string& command, double timeout_s = 30) {
        run(command);
        return finish(timeout_s);
    }

    // The screen once it shows `ref` (cells listed in `skip` not compared);
    // fails with the differences after `timeout_s`.
    Shot expect_screen(const screens::Ref& ref, const std::vector<std::array<int, 3>>& skip,
                       const std::string& what, double timeout_s = 10);

    std::string file(const std::string& path_on_host) const;

    testutil::TempDir dir_;
    std::unique_ptr<Session> session_;
    int runs_ = 0;  // batch files of run() in this DOSBox, GO1.BAT on
};

// The cells of `shot` that do not look like `ref`, one line each, with the
// screen as text after them; "" when all do. Cells in `skip` (col, row,
// width) are not compared. A blinking cell of `ref` may show either phase
// here; the tests that must see it blink take shots until both came.
std::string differences(const Shot& shot, const screens::Ref& ref,
                        const std::vector<std::array<int, 3>>& skip);

// The clock fields of the panel and the hardware values, as (col,row,width),
// for comparisons that leave them out.
inline const std::vector<std::array<int, 3>> kClockCells = {{64, 16, 10}, {64, 18, 8}, {64, 20, 8}};
std::vector<std::array<int, 3>> clock_and_machine();

// Cells (col,row) to (col+n-1,row) as UTF-8.
std::string cells_text(const Shot& s, int col, int row, int n);

// The screen with nothing but the prompt and "D:\GO<run>" typed at it in
// `row`, as each run starts (the session clears the screen before the
// first), and the last row of `shot` that shows such a prompt (0: none).
screens::Ref typed_prompt(int row, int run);
int prompt_row(const Shot& shot);

// The video mode and cursor lines DOSBox starts with, as the probe says
// them: the state every program must leave behind.
inline constexpr const char* kDosboxModeAndCursor = "mode=03 cursor=0607";

// The cell of the cursor the probe's line names (at=RRCC), to leave out of a
// comparison: the cursor blinks there.
std::array<int, 3> cursor_cell(const std::string& probe);

// The delivered count file, and a CP437 string from UTF-8.
std::string delivered();
std::string cp437(const std::string& utf8);

}  // namespace dos
