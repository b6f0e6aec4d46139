// The scanner's start-up: the -h switch, the count check and its messages,
// in-process on the scripted console and on the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messages.h"
#include "run_program.h"
#include "scanner.h"
#include "screens_fixture.h"

namespace {

using said::kMissing;
using said::kNotSetUp;

TEST(Startup, ProbeSwitch) {
    const struct {
        std::vector<const char*> args;
        int16_t hw;
    } cases[] = {
        {{}, 1},
        {{"-h"}, 0},
        {{"-H"}, 0},
        {{"-hello"}, 0},
        {{"-hx"}, 0},
        {{"h"}, 1},
        // system path: "/h" is an argument in DOS's form, never opened.
        {{"/h"}, 1},
        {{"-"}, 1},
        {{"-x"}, 1},
        {{""}, 1},
        {{"x", "-h"}, 1},  // only the first argument counts
        {{"-h", "x"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"scanner"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        EXPECT_EQ(scanner::probe_switch(static_cast<int>(argv.size() - 1), argv.data()), c.hw)
            << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

// The scanner in-process, as the screen tests run it, but with no count
// file to begin with and standard output captured instead of shown.
class StartupRun : public screens::ScannerRun {
  protected:
    void SetUp() override {
        stdout_to_screen = false;
        ScannerRun::SetUp();
        std::filesystem::remove("leerbau.1");
    }
};

TEST_F(StartupRun, CountFileDecides) {
    const struct {
        const char* content;  // nullptr: no file
        const char* message;
        int16_t count;
    } cases[] = {
        {nullptr, kMissing.c_str(), 0},
        {"21\n", kNotSetUp.c_str(), 21},
        {"99\n", kNotSetUp.c_str(), 99},
        {"70000\n", kNotSetUp.c_str(), 32767},
        {"20\n", "", 20},
        {"-5\n", "", -5},
        {"", "", 0},
        {"abc\n", "", 0},
        {"7\nwhatever\n", "", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        std::filesystem::remove_all("leerbau.1");
        if (c.content) testutil::write_file("leerbau.1", c.content);
        fresh_console();
        run_with({});
        EXPECT_EQ(console().captured_stdout, c.message);
        EXPECT_EQ(scanner::anzahl, c.count);
        if (*c.message != '\0') {
            // Nothing is drawn before or after a start-up message.
            EXPECT_FALSE(console().screen_taken());
        }
        // Whatever the count file says, the hardware summary is filled.
        EXPECT_NE(scanner::CPU[0], '\0');
        EXPECT_STREQ(scanner::BIOS, "c000h");
        // The cursor is hidden from the start.
        EXPECT_FALSE(console().screen().cursor_visible());
    }
}

TEST_F(StartupRun, OnlyARegularFileIsACountFile) {
    std::filesystem::create_directory("leerbau.1");
    run_with({});
    EXPECT_EQ(console().captured_stdout, kMissing);
    std::filesystem::remove("leerbau.1");
    ASSERT_EQ(mkfifo("leerbau.1", 0600), 0);  // no writer: opening must not hang
    fresh_console();
    run_with({});
    EXPECT_EQ(console().captured_stdout, kMissing);
}

TEST_F(StartupRun, StartTimeIsNoted) {
    console().set_clock(2026, 12, 23, 9, 5, 3, 42);
    testutil::write_file("leerbau.1", "99\n");
    run_with({});
    EXPECT_EQ(scanner::first_zeit.ti_hour, 9);
    EXPECT_EQ(scanner::first_zeit.ti_min, 5);
    EXPECT_EQ(scanner::first_zeit.ti_sec, 3);
    EXPECT_EQ(scanner::first_zeit.ti_hund, 42);
}

TEST_F(StartupRun, SwitchGivesPlaceholdersEvenWithoutCountFile) {
    run_with({"-h"});
    EXPECT_EQ(console().captured_stdout, kMissing);
    EXPECT_STREQ(scanner::CPU, "???");
    EXPECT_STREQ(scanner::floppy, "???");
    EXPECT_STREQ(scanner::BIOS, "???");
}

// The real binary, with no terminal: the messages byte for byte, exit code
// 0, and the count file as it was.
TEST(StartupBinary, MessagesAndUntouchedCountFile) {
    const struct {
        const char* content;
        const char* locale;
        std::string out;
    } cases[] = {
        {nullptr, "C.UTF-8", kMissing},
        {"99\n", "C.UTF-8", kNotSetUp},
        {"21\r\n3\r\n", "C.UTF-8", kNotSetUp},
        {"99\n", "C", "\nSie muessen erst SETUP starten\n"},  // no mojibake outside UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        testutil::TempDir dir;
        if (c.content) testutil::write_file(dir.path() / "leerbau.1", c.content);
        const auto r = testutil::run(SCANNER_BIN, {}, dir.path(), c.locale);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        if (c.content) {
            EXPECT_EQ(testutil::read_file(dir.path() / "leerbau.1"), c.content);
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "leerbau.1"));
        }
    }
}

}  // namespace
