// The setup run in-process, in a directory of its own, on plain count
// files: the first values and what each leads to, the 400 lines from the
// seed, the two side files, and two setups at once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "countfile_posix.h"
#include "rand15.h"
#include "setup_fixture.h"

namespace {

using namespace setup_tests;

// The programs' constants say what the kit restates (messages.h).
TEST(SetupMessages, TheConstantsAreTheTextsUsersRead) {
    const struct {
        std::string_view constant;
        const std::string& text;
    } cases[] = {
        {countfile::kMissingMessage, said::kMissing},
        {setup::kAlreadyDone, said::kDone},
        {setup::kSucceeded, said::kOk},
        {setup::kNotWritten, said::kNotWritten},
        {setup::kNotDurable, said::kNotDurable},
        {setup::kSymlink, said::kSymlink},
        {setup::kHardLink, said::kHardLink},
        {setup::kTooLarge, said::kTooLarge},
        {setup::kNoNewFile, said::kNoNewFile},
        {setup::kGroupLost, said::kGroupLost},
        {setup::kGroupWidened, said::kGroupWidened},
        {setup::kOwnerLost, said::kOwnerLost},
        {setup::kAttrsLost, said::kAttrsLost},
        {setup::kSwapped, said::kSwapped},
        {setup::kWaitingForLock, said::kWaitingForLock},
    };
    for (const auto& c : cases) EXPECT_EQ(c.constant, c.text);
}

TEST_F(SetupRun, FirstValues) {
    const std::string long_delivered = "99\n" + std::string(5000, 'x') + "\n";
    const struct {
        const char* what;
        std::optional<std::string> content;  // nullopt: no count file
        const std::string& message;
        bool rewritten;
    } cases[] = {
        {"delivered form", "99\n", kOk, true},
        {"25", "25\n", kOk, true},
        {"21, lowest not set up", "21\n", kOk, true},
        {"20, never drawn but accepted", "20\n", kDone, false},
        {"0", "0\n", kDone, false},
        {"negative", "-5\n", kDone, false},
        {"empty", "", kDone, false},
        {"no number", "Leerbau\n", kDone, false},
        {"beyond 16 bits saturates", "70000\n", kOk, true},
        {"would wrap to 20 in 16 bits", "65556\n", kOk, true},
        {"longer than the new content", long_delivered, kOk, true},
        {"missing file", std::nullopt, kMissing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at(countfile::kName));
        if (c.content) write_file(at(countfile::kName), *c.content);

        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out, c.message);
        if (!c.content) {
            EXPECT_FALSE(fs::exists(at(countfile::kName))) << "setup never creates the file";
        } else if (c.rewritten) {
            EXPECT_EQ(lines_of(count_file()).size(), 400u) << count_file().substr(0, 40);
            EXPECT_EQ(events, (std::vector<std::string>{"delay 2000", "print"}));
        } else {
            EXPECT_EQ(count_file(), *c.content);
            EXPECT_EQ(events, std::vector<std::string>{"print"}) << "no pause";
        }
    }
}

TEST_F(SetupRun, TwoRunsInARow) {
    write_file(at(countfile::kName), "99\n");
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(out, kOk);
    const std::string first = count_file();

    EXPECT_EQ(run(2), 0);
    EXPECT_EQ(out, kDone);
    EXPECT_EQ(count_file(), first);
}

// The C sample generator with seed 1 gives 16838, 5758, 10113, 17515, 31051
// (the well-known first values); (r * 20) / 32768 turns them into these.
TEST_F(SetupRun, LinesFromTheSeed) {
    write_file(at(countfile::kName), "99\n");
    ASSERT_EQ(run(1), 0);
    const std::vector<int> values = lines_of(count_file());
    ASSERT_EQ(values.size(), 400u) << count_file().substr(0, 40);
    EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 5),
              (std::vector<int>{10, 3, 6, 10, 18}));
    EXPECT_GT(std::set<int>(values.begin(), values.end()).size(), 10u) << "not all alike";

    // What the scanner will read is the first line.
    const int fd = countfile::open_for_reading(dirfd_);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(countfile::read_first_value(fd), 10);
    ::close(fd);
}

TEST(SetupDraw, EveryCountFromZeroToNineteen) {
    setup::Rand15 one(1);
    EXPECT_EQ(one.next(), 16838);
    EXPECT_EQ(one.next(), 5758);
    EXPECT_EQ(one.next(), 10113);

    // The first count of every possible seed: all within 0..19, and each of
    // the twenty values drawn for some computer.
    std::set<int> seen;
    for (uint32_t seed = 0; seed <= 0xFFFF; ++seed) {
        setup::Rand15 rng(static_cast<uint16_t>(seed));
        const int c = setup::draw_count(rng);
        ASSERT_GE(c, 0) << seed;
        ASSERT_LE(c, countfile::kDrawnMax) << seed;
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(SetupRun, OldProgramAndTempFile) {
    const struct {
        const char* what;
        bool old_program;
        const char* user_temp;  // content of a temp.tmp of the user's own
    } cases[] = {
        {"leerbau#.exe present", true, nullptr},
        {"nothing present", false, nullptr},
        {"user's temp.tmp, leerbau#.exe present", true, "meine Notizen\n"},
        {"user's temp.tmp, no leerbau#.exe", false, "meine Notizen\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(at(countfile::kName), "99\n");
        if (c.old_program) write_file(at(setup::kOldProgram), "MZ");
        if (c.user_temp) write_file(at(setup::kTempFile), c.user_temp);

        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out, kOk);
        EXPECT_FALSE(fs::exists(at(setup::kOldProgram)));
        if (c.user_temp) {
            EXPECT_EQ(read_file(at(setup::kTempFile)), c.user_temp);
            fs::remove(at(setup::kTempFile));
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(at(setup::kTempFile))));
        }
    }
}

// A directory of that name is no program: removing the old program leaves it alone.
TEST_F(SetupRun, OldProgramThatIsADirectory) {
    write_file(at(countfile::kName), "99\n");
    fs::create_directory(at(setup::kOldProgram));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kOk);
    EXPECT_TRUE(fs::is_directory(at(setup::kOldProgram)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(at(setup::kTempFile))));
}

// A temp.tmp that is a symbolic link, even a dangling one, is not followed:
// nothing is made at its target and the link stays.
TEST_F(SetupRun, TempFileLinkNotFollowed) {
    write_file(at(countfile::kName), "99\n");
    write_file(at(setup::kOldProgram), "MZ");
    fs::create_symlink("elsewhere", at(setup::kTempFile));

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kOk);
    EXPECT_FALSE(fs::exists(at("elsewhere")));
    EXPECT_TRUE(fs::is_symlink(at(setup::kTempFile)));
}

// The lock ends with the replacement, before the pause: a second setup that
// waits for it goes on while the first still pauses.
TEST_F(SetupRun, LockNotHeldThroughThePause) {
    write_file(at(countfile::kName), "99\n");
    std::promise<void> holding, second_done;
    std::string second_out;
    std::thread second;
    bool second_ended_in_pause = false;
    setup::Options first;
    first.dir = dirfd_;
    first.seed = 1;
    first.print = [](std::string_view) {};
    first.before_write = [&] {
        // The second starts while the first holds the lock before writing.
        second = std::thread([&] {
            setup::Options o;
            o.dir = dirfd_;
            o.delay = [](int) {};
            o.print = [&](std::string_view s) { second_out += s; };
            setup::run(o);
            second_done.set_value();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    first.delay = [&](int) {
        second_ended_in_pause =
            second_done.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    EXPECT_EQ(setup::run(first), 0);
    second.join();
    EXPECT_TRUE(second_ended_in_pause) << "the second waited for the first's pause";
    EXPECT_EQ(second_out, kDone);
}

// Two setups at once in one directory. The first is held with the count
// file locked, after it has read the delivered value and before it writes;
// the second starts at a few moments during that hold. Exactly one draws.
TEST_F(SetupRun, TwoSetupsAtOnce) {
    const struct {
        const char* what;
        int second_after_ms;  // when the second starts, after the first holds
        int hold_ms;          // how long the first is held
        bool notice;          // the second says that it waits (after a second)
    } cases[] = {
        {"second starts at the same moment", 0, 50, false},
        {"second starts during a short hold", 10, 100, false},
        {"second starts during a long hold", 100, 400, false},
        {"second waits long before the first goes on", 0, 1800, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(at(countfile::kName), "99\n");
        std::string out1, out2;
        std::promise<void> held;
        auto run_one = [this](uint16_t seed, std::string* text, std::function<void()> hook) {
            setup::Options o;
            o.dir = dirfd_;
            o.seed = seed;
            o.delay = [](int) {};
            o.print = [text](std::string_view s) { *text += s; };
            o.before_write = std::move(hook);
            return setup::run(o);
        };
        std::thread first([&] {
            run_one(1, &out1, [&] {
                held.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(c.hold_ms));
            });
        });
        held.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.second_after_ms));
        bool second_reached_write = false;
        const int second = run_one(2, &out2, [&] { second_reached_write = true; });
        first.join();

        EXPECT_EQ(out1, kOk);
        EXPECT_EQ(out2, (c.notice ? said::kWaitingForLock : "") + kDone)
            << "the second must wait, then find the file set up";
        EXPECT_EQ(second, 0);
        EXPECT_FALSE(second_reached_write);
        const std::vector<int> lines = lines_of(count_file());
        ASSERT_EQ(lines.size(), 400u) << count_file().substr(0, 40);
        EXPECT_EQ(lines[0], 10) << "the first run's draw (seed 1)";
    }
}

}  // namespace
