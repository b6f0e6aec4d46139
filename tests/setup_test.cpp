// The setup run in-process, in a directory of its own: the first values and
// what each leads to, the 400 lines, the two side files, odd kinds of count
// file, and writes that fail at each system call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SETUP/rand15.h"
#include "SETUP/setup.h"
#include "countfile.h"
#include "countfile_write.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::write_file;

const std::string kMissing = countfile::kMissingMessage;
const std::string kDone(setup::kAlreadyDone);
const std::string kOk(setup::kSucceeded);
const std::string kNotWritten(setup::kNotWritten);

// The values of a file in the form setup writes: 400 lines of 0 to 19, each
// "%d\n". Empty when the text is not in that form.
std::vector<int> lines_of(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.size() > 2 || line.find_first_not_of("0123456789") != std::string::npos ||
            (line.size() == 2 && line[0] == '0')) {
            return {};
        }
        const int v = std::stoi(line);
        if (v > countfile::kDrawnMax) return {};
        values.push_back(v);
    }
    if (text.empty() || text.back() != '\n' || values.size() != countfile::kLines) return {};
    return values;
}

class SetupRun : public ::testing::Test {
protected:
    void SetUp() override {
        dirfd_ = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dirfd_, 0);
    }
    void TearDown() override { ::close(dirfd_); }

    fs::path at(const char* name) const { return dir_.path() / name; }
    std::string count_file() const { return read_file(at(countfile::kName)); }

    // One run; `out` gets standard output, `events` the pause and the
    // messages in their order.
    int run(uint16_t seed = 4711, const countfile::Io* io = nullptr) {
        out.clear();
        events.clear();
        setup::Options o;
        o.dir = dirfd_;
        o.seed = seed;
        o.delay = [this](int ms) { events.push_back("delay " + std::to_string(ms)); };
        o.print = [this](std::string_view s) {
            out += s;
            events.push_back("print");
        };
        if (io != nullptr) o.io = io;
        return setup::run(o);
    }

    testutil::TempDir dir_;
    int dirfd_ = -1;
    std::string out;
    std::vector<std::string> events;
};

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
    EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 5), (std::vector<int>{10, 3, 6, 10, 18}));
    EXPECT_GT(std::set<int>(values.begin(), values.end()).size(), 10u) << "not all alike";

    // What the scanner will read is the first line.
    std::FILE* fp = std::fopen(at(countfile::kName).c_str(), "r");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(countfile::read_first_value(fp), 10);
    std::fclose(fp);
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

// A count file far larger than any setup writes is not read into memory to
// be rewritten: it stays as it is, and setup says it could not write.
TEST_F(SetupRun, CountFileFarTooLarge) {
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");
    fs::resize_file(file, countfile::kMaxRewrittenSize + 1);  // sparse: costs no disk
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, kNotWritten);
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(countfile::kMaxRewrittenSize + 1));
    EXPECT_EQ(read_file(file).substr(0, 3), "99\n");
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

TEST_F(SetupRun, CountFileOfOtherKinds) {
    const fs::path file = at(countfile::kName);

    // A directory cannot be opened as the count file.
    fs::create_directory(file);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kMissing);
    EXPECT_TRUE(fs::is_directory(file));
    fs::remove(file);

    // Nor can a pipe, and it must not hang the run waiting for a writer.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kMissing);
    fs::remove(file);

    // A link is read through, as the scanner reads it: one to a set-up file
    // says so, a dangling one is a missing file ...
    write_file(at("shared.1"), "7\n");
    fs::create_symlink("shared.1", file);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kDone);
    fs::remove(file);
    fs::create_symlink("nowhere.1", file);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kMissing);
    EXPECT_FALSE(fs::exists(at("nowhere.1")));
    fs::remove(file);

    // ... but one to a file that still needs setting up is not written
    // through.
    write_file(at("shared.1"), "99\n");
    fs::create_symlink("shared.1", file);
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, std::string(setup::kSymlink));
    EXPECT_EQ(read_file(at("shared.1")), "99\n");
    EXPECT_TRUE(fs::is_symlink(file));
}

TEST_F(SetupRun, CountFileWithoutPermissions) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes regardless of permissions";
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");

    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kMissing);

    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, kNotWritten);

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(file), "99\n");
}

// Faults injected into the rewrite: each system call fails in turn.
struct Fault {
    const char* what;
    int fail_reserve = 0;      // error number, 0 for none
    int pwrite_after = -1;     // bytes that go out before writing fails; -1 never
    int pwrite_chunk = 0;      // short writes of this size; 0 for whole
    int fail_fsync_call = 0;   // 1-based number of the failing fsync; 0 never
    int fail_truncate_call = 0;
    bool restore_fails = false;
};
Fault g_fault;
long g_written, g_fsyncs, g_truncates;
bool g_failed;

int fault_reserve(int fd, off_t len) {
    if (g_fault.fail_reserve != 0) {
        g_failed = true;
        return g_fault.fail_reserve;
    }
    return countfile::system_io().reserve(fd, len);
}
ssize_t fault_pwrite(int fd, const void* buf, size_t n, off_t at) {
    if (g_failed ? g_fault.restore_fails
                 : g_fault.pwrite_after >= 0 && g_written >= g_fault.pwrite_after) {
        g_failed = true;
        errno = EIO;
        return -1;
    }
    if (!g_failed && g_fault.pwrite_after >= 0) {
        n = std::min<size_t>(n, static_cast<size_t>(g_fault.pwrite_after - g_written));
    }
    if (g_fault.pwrite_chunk > 0) n = std::min<size_t>(n, static_cast<size_t>(g_fault.pwrite_chunk));
    const ssize_t done = ::pwrite(fd, buf, n, at);
    if (!g_failed && done > 0) g_written += done;
    return done;
}
int fault_ftruncate(int fd, off_t len) {
    if ((g_failed && g_fault.restore_fails) || ++g_truncates == g_fault.fail_truncate_call) {
        g_failed = true;
        errno = EIO;
        return -1;
    }
    return ::ftruncate(fd, len);
}
int fault_fsync(int fd) {
    if (++g_fsyncs == g_fault.fail_fsync_call) {
        g_failed = true;
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
const countfile::Io kFaultIo = {fault_reserve, fault_pwrite, fault_ftruncate, fault_fsync};

TEST_F(SetupRun, WriteFailsAtEachStep) {
    const std::string short_old = "99\n";
    const std::string long_old = "99\n" + std::string(3000, '7') + "\n";  // longer than the new content
    const struct {
        Fault fault;
        const std::string& old;
        int exit_code;
    } cases[] = {
        {{.what = "disk full at the reservation", .fail_reserve = ENOSPC}, short_old, 1},
        {{.what = "file-size limit at the reservation", .fail_reserve = EFBIG}, long_old, 1},
        {{.what = "I/O error after 10 bytes", .pwrite_after = 10}, short_old, 1},
        {{.what = "I/O error after 10 bytes, long file", .pwrite_after = 10}, long_old, 1},
        {{.what = "flush of the data fails", .fail_fsync_call = 1}, long_old, 1},
        {{.what = "cut to length fails", .fail_truncate_call = 1}, long_old, 1},
        {{.what = "flush after the cut fails", .fail_fsync_call = 2}, long_old, 1},
        {{.what = "putting back fails too", .pwrite_after = 10, .restore_fails = true}, short_old, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.what);
        write_file(at(countfile::kName), c.old);
        g_fault = c.fault;
        g_written = g_fsyncs = g_truncates = 0;
        g_failed = false;

        EXPECT_EQ(run(4711, &kFaultIo), c.exit_code);
        EXPECT_TRUE(g_failed) << "the fault was not reached";
        EXPECT_EQ(events, std::vector<std::string>{"print"}) << "no pause, one message";
        if (c.exit_code == setup::kExitNotWritten) {
            EXPECT_EQ(out, kNotWritten);
            EXPECT_EQ(count_file(), c.old) << "the old content is back";
        } else {
            EXPECT_EQ(out, std::string(setup::kNotRestored));
        }
    }

    // Short writes are no failure: the loop goes on until all is out.
    write_file(at(countfile::kName), long_old);
    g_fault = {.what = "short writes", .pwrite_chunk = 7};
    g_written = g_fsyncs = g_truncates = 0;
    g_failed = false;
    EXPECT_EQ(run(4711, &kFaultIo), 0);
    EXPECT_EQ(out, kOk);
    EXPECT_EQ(lines_of(count_file()).size(), 400u);
}

}  // namespace
