// The setup run in-process, in a directory of its own: the first values and
// what each leads to, the 400 lines, the two side files, odd kinds of count
// file, and writes that fail at each system call.
#include "setup.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "countfile_posix.h"
#include "countfile_write.h"
#include "decoys.h"
#include "file_attrs.h"
#include "messages.h"
#include "own_fs.h"
#include "rand15.h"
#include "run_program.h"
#include "shell_run.h"

namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::write_file;

using said::kDone;
using said::kMissing;
using said::kNotWritten;
using said::kOk;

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

// The values of a file in the form setup writes: 400 lines of 0 to 19, each
// "%d\n". Empty when the text is not in that form.
std::vector<int> lines_of(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.size() > 2 ||
            line.find_first_not_of("0123456789") != std::string::npos ||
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

// A count file far larger than any setup writes is not what it seems: it
// stays as it is, and setup says why it did not write.
TEST_F(SetupRun, CountFileFarTooLarge) {
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");
    fs::resize_file(file, setup::kMaxCountFileSize + 1);  // sparse: costs no disk
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, said::kTooLarge);
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(setup::kMaxCountFileSize + 1));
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
    EXPECT_EQ(out, said::kSymlink);
    EXPECT_EQ(read_file(at("shared.1")), "99\n");
    EXPECT_TRUE(fs::is_symlink(file));
}

TEST_F(SetupRun, CountFileWithoutPermissions) {
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");
    const auto cases = [&] {
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out, kMissing);

        fs::permissions(file, fs::perms::owner_read);
        EXPECT_EQ(run(), setup::kExitNotWritten);
        EXPECT_EQ(out, kNotWritten);

        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_file(file), "99\n");
    };
    if (::geteuid() != 0) {
        cases();
        return;
    }
    // Root reads and writes regardless of permissions: the cases run in a
    // child that has become an ordinary user (nobody), owning the directory.
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(dir_.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            _exit(2);
        cases();
        _exit(HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "as nobody: status " << status << " (2: could not become nobody)";
}

// Faults injected into the replacement: each system call fails in turn.
struct Fault {
    const char* what;
    int create_error = 0;  // errno of the first attempt to make the new file; 0 for none
    int write_after = -1;  // bytes that go out before writing fails with ENOSPC; -1 never
    int write_chunk = 0;   // short writes of this size; 0 for whole
    int attrs_error = 0;   // errno of copying the ACL and attributes; 0 for none
    bool fail_fchmod = false;
    int fail_fsync_call = 0;  // 1-based number of the failing fsync (1: file, 2: directory)
    int fsync_error = EIO;
    int close_error = 0;  // errno of closing the new file (after it is closed); 0 for none
    bool fail_rename = false;
    int link_error = 0;  // errno of the first naming of an unnamed new file; 0 for none
};
Fault g_fault;
long g_written, g_fsyncs, g_creates;
bool g_failed;

int fail_with(int err) {
    g_failed = true;
    errno = err;
    return -1;
}
int fault_create(int dir, const char* name, int flags, mode_t mode) {
    if (++g_creates == 1 && g_fault.create_error != 0) return fail_with(g_fault.create_error);
    return ::openat(dir, name, flags, mode);
}
ssize_t fault_write(int fd, const void* buf, size_t n) {
    if (g_fault.write_after >= 0) {
        if (g_written >= g_fault.write_after) return fail_with(ENOSPC);
        n = std::min<size_t>(n, static_cast<size_t>(g_fault.write_after - g_written));
    }
    if (g_fault.write_chunk > 0 && n > static_cast<size_t>(g_fault.write_chunk)) {
        g_failed = true;  // a short write is what this row is about
        n = static_cast<size_t>(g_fault.write_chunk);
    }
    const ssize_t done = ::write(fd, buf, n);
    if (done > 0) g_written += done;
    return done;
}
int fault_copy_attrs(int from, int to) {
    return g_fault.attrs_error != 0 ? fail_with(g_fault.attrs_error)
                                    : countfile::system_io().copy_attrs(from, to);
}
int fault_fchmod(int fd, mode_t mode) {
    return g_fault.fail_fchmod ? fail_with(EPERM) : ::fchmod(fd, mode);
}
int fault_fsync(int fd) {
    return ++g_fsyncs == g_fault.fail_fsync_call ? fail_with(g_fault.fsync_error) : ::fsync(fd);
}
int fault_close(int fd) {
    const int r = ::close(fd);
    return g_fault.close_error != 0 ? fail_with(g_fault.close_error) : r;
}
int fault_rename(int from_dir, const char* from, int to_dir, const char* to) {
    return g_fault.fail_rename ? fail_with(EIO) : ::renameat(from_dir, from, to_dir, to);
}
long g_links;
int fault_link(int fd, int dir, const char* name) {
    if (++g_links == 1 && g_fault.link_error != 0) return fail_with(g_fault.link_error);
    return countfile::system_io().link(fd, dir, name);
}
const countfile::Io kFaultIo = {fault_create, fault_write, fault_copy_attrs, fault_fchmod,
                                fault_fsync,  fault_close, fault_rename,     fault_link};

TEST_F(SetupRun, WriteFailsAtEachStep) {
    const std::string& no_new_file = said::kNoNewFile;
    const std::string& not_durable = said::kNotDurable;
    const std::string& attrs_lost = said::kAttrsLost;
    const struct {
        Fault fault;
        int exit_code;
        const std::string& message;
    } cases[] = {
        {{.what = "directory allows no new file", .create_error = EACCES}, 1, no_new_file},
        {{.what = "read-only directory entry", .create_error = EPERM}, 1, no_new_file},
        {{.what = "disk full when making the file", .create_error = ENOSPC}, 1, kNotWritten},
        {{.what = "disk full at the first byte", .write_after = 0}, 1, kNotWritten},
        {{.what = "disk full after 10 bytes", .write_after = 10}, 1, kNotWritten},
        {{.what = "ACL cannot be set", .attrs_error = EPERM}, 1, attrs_lost},
        {{.what = "attributes not supported", .attrs_error = ENOTSUP}, 1, attrs_lost},
        {{.what = "permission bits cannot be set", .fail_fchmod = true}, 1, kNotWritten},
        {{.what = "flush of the new file fails", .fail_fsync_call = 1}, 1, kNotWritten},
        {{.what = "close of the new file fails (NFS)", .close_error = EIO}, 1, kNotWritten},
        {{.what = "close: disk quota", .close_error = EDQUOT}, 1, kNotWritten},
        {{.what = "rename fails", .fail_rename = true}, 1, kNotWritten},
        // The directory's flush, by its errno: an I/O error, or a file
        // system shut down after one, leaves the rename unsure; one that
        // cannot flush a directory at all has done what it can.
        {{.what = "directory flush: EIO", .fail_fsync_call = 2, .fsync_error = EIO},
         2,
         not_durable},
        {{.what = "directory flush: EROFS", .fail_fsync_call = 2, .fsync_error = EROFS},
         2,
         not_durable},
        {{.what = "directory flush: EINVAL", .fail_fsync_call = 2, .fsync_error = EINVAL}, 0, kOk},
        {{.what = "directory flush: ENOTSUP", .fail_fsync_call = 2, .fsync_error = ENOTSUP},
         0,
         kOk},
    // No failure: a name that is taken is passed over, short writes go on.
#ifdef LEERBAU_POSIX_ONLY  // the new file is made with its name
        {{.what = "first name taken", .create_error = EEXIST}, 0, kOk},
#else  // the new file gets its name once it is whole
        {{.what = "first name taken", .link_error = EEXIST}, 0, kOk},
        {{.what = "the whole file cannot be named", .link_error = EIO}, 1, kNotWritten},
#endif
        {{.what = "short writes", .write_chunk = 7}, 0, kOk},
    };
    const std::string old = "99\n" + std::string(3000, '7') + "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.what);
        write_file(at(countfile::kName), old);
        g_fault = c.fault;
        g_written = g_fsyncs = g_creates = g_links = 0;
        g_failed = false;

        EXPECT_EQ(run(4711, &kFaultIo), c.exit_code);
        EXPECT_EQ(out, c.message);
        EXPECT_TRUE(g_failed) << "the fault was not reached";
        if (c.exit_code == setup::kExitOk) {
            EXPECT_EQ(events, (std::vector<std::string>{"delay 2000", "print"}));
        } else {
            EXPECT_EQ(events, std::vector<std::string>{"print"}) << "no pause, one message";
        }
        if (c.exit_code == setup::kExitNotWritten) {
            EXPECT_EQ(count_file(), old) << "the old file stays";
        } else {
            EXPECT_EQ(lines_of(count_file()).size(), 400u) << "the new content is in place";
        }
        // Nothing is left beside the count file, whatever happened.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{countfile::kName});
    }
}

// Someone who may write the directory puts something else under the new
// file's name after it was written and before the rename. That is neither
// installed nor removed, and the old file stays. The link points at a decoy
// inside the test's own folder: a slip that follows it shows in the decoy,
// and never reaches a file of the machine's.
enum class Swap { Symlink, OtherFile, Removed };
Swap g_swap;
std::string g_swap_dir;
constexpr const char* kDecoy = "decoy";
constexpr const char* kDecoyText = "the decoy's own text\n";
int swap_then_close(int fd) {
    for (const auto& e : fs::directory_iterator(g_swap_dir)) {
        const std::string n = e.path().filename();
        if (n.rfind(".leerbau.1.neu-", 0) != 0) continue;
        fs::remove(e.path());
        if (g_swap == Swap::Symlink) fs::create_symlink(kDecoy, e.path());
        if (g_swap == Swap::OtherFile) write_file(e.path(), "0\n");
    }
    return ::close(fd);
}

TEST_F(SetupRun, NewFileSwappedBeforeTheRename) {
    countfile::Io io = countfile::system_io();
    io.close = swap_then_close;
    g_swap_dir = dir_.path();
    const struct {
        const char* what;
        Swap swap;
        size_t left;  // names in the directory afterwards
    } cases[] = {
        {"a symbolic link in its place", Swap::Symlink, 3},
        {"another file in its place", Swap::OtherFile, 3},
        {"removed", Swap::Removed, 2},
    };
    write_file(at(kDecoy), kDecoyText);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(at(countfile::kName), "99\n");
        g_swap = c.swap;
        EXPECT_EQ(run(4711, &io), setup::kExitNotWritten);
        EXPECT_EQ(out, said::kSwapped);
        EXPECT_EQ(events, std::vector<std::string>{"print"}) << "no pause";
        EXPECT_FALSE(fs::is_symlink(at(countfile::kName)));
        EXPECT_EQ(count_file(), "99\n");
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path());
        EXPECT_EQ(names.size(), c.left) << "what was swapped in is left where it was";
        EXPECT_EQ(read_file(at(kDecoy)), kDecoyText) << "nothing was written through the link";
        for (const auto& p : names) {
            if (p.filename() != countfile::kName && p.filename() != kDecoy) fs::remove(p);
        }
    }
}

// What a setup killed between making its new file and renaming it left
// behind is removed by the next one, under the lock, whatever that one
// then does; nothing else is: not a name only like it, not a link, a
// directory, a file with further names or another user's file of that form.
TEST_F(SetupRun, LeftoversOfAKilledRunRemoved) {
    const char* leftover = ".leerbau.1.neu-k7q2x9a0";
    const std::vector<std::string> kept = {".leerbau.1.neu-abc",      ".leerbau.1.neu-ABCDEFGH",
                                           "leerbau.1.neu-abcdefgh",  ".leerbau.1.neu-link0000",
                                           ".leerbau.1.neu-dir00000", ".leerbau.1.neu-hard0000",
                                           ".leerbau.1.neu-nobody00"};
    for (const char* first : {"99\n", "7\n"}) {
        SCOPED_TRACE(std::string("count file ") + first);
        write_file(at(countfile::kName), first);
        write_file(at(leftover), "1\n2\n");
        for (size_t i = 0; i < 3; ++i) write_file(at(kept[i].c_str()), "x");
        write_file(at(kDecoy), kDecoyText);
        fs::create_symlink(kDecoy, at(kept[3].c_str()));
        fs::create_directory(at(kept[4].c_str()));
        fs::create_hard_link(at(kDecoy), at(kept[5].c_str()));
        write_file(at(kept[6].c_str()), "x");
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(at(kept[6].c_str()).c_str(), 65534, 65534), 0);  // nobody
        }

        run();
        EXPECT_EQ(out, first[0] == '9' ? kOk : kDone);
        EXPECT_FALSE(fs::exists(fs::symlink_status(at(leftover)))) << "the leftover stays";
        for (const auto& k : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(at(k.c_str())))) << k;
        EXPECT_EQ(read_file(at(kDecoy)), kDecoyText);
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            if (e.path().filename() != countfile::kName) fs::remove_all(e.path());
        }
    }
}

// A directory that keeps every name (append-only, chattr +a): a new file
// could be made but neither renamed nor removed, so none is made and the
// count file stays as it was. On a tmpfs of the test's own, in a mount
// namespace of its own, as the flag needs root on a shared file system.
TEST_F(SetupRun, AppendOnlyDirectoryGetsNoNewFile) {
    const fs::path own = dir_.path() / "own";
    fs::create_directory(own);
    testutil::Tmpfs fs_of_its_own(own);
    if (!fs_of_its_own.ok()) GTEST_SKIP() << fs_of_its_own.why();
    write_file(own / countfile::kName, "99\n");
    int d = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(d, 0);
    int flags = 0;
    ASSERT_EQ(::ioctl(d, FS_IOC_GETFLAGS, &flags), 0) << std::strerror(errno);
    flags |= FS_APPEND_FL;
    ASSERT_EQ(::ioctl(d, FS_IOC_SETFLAGS, &flags), 0) << std::strerror(errno);
    std::swap(d, dirfd_);
    EXPECT_EQ(run(), setup::kExitNotWritten);
    std::swap(d, dirfd_);
    EXPECT_EQ(out, said::kNotWritten);
    EXPECT_EQ(read_file(own / countfile::kName), "99\n");
#ifndef LEERBAU_POSIX_ONLY  // POSIX has no way to ask for the flag
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(own)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{countfile::kName});
#endif
    flags &= ~FS_APPEND_FL;
    ::ioctl(d, FS_IOC_SETFLAGS, &flags);
    ::close(d);
}

// Ctrl-C, TERM, HUP and QUIT that come while the new file exists take
// effect once it has taken the old one's place, so none of them leaves it
// behind; until then nothing is said.
int g_end_signal;
ssize_t signal_then_write(int fd, const void* buf, size_t n) {
    ::raise(g_end_signal);
    return ::write(fd, buf, n);
}

TEST_F(SetupRun, EndSignalsWaitForTheReplacement) {
    countfile::Io io = countfile::system_io();
    io.write = signal_then_write;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        write_file(at(countfile::kName), "99\n");
        g_end_signal = sig;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::signal(sig, SIG_DFL);
            run(4711, &io);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(lines_of(count_file()).size(), 400u) << "the replacement was done first";
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{countfile::kName});
    }
}

// The new file takes the old one's permission bits; the old one is replaced,
// not written, so a descriptor that still reads it sees the old bytes.
TEST_F(SetupRun, ReplacedWithTheOldPermissions) {
    const fs::path file = at(countfile::kName);
    for (const mode_t mode : {0600, 0640, 0664, 0444 | 0200}) {
        SCOPED_TRACE(mode);
        write_file(file, "99\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const int before = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(before, 0);

        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out, kOk);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(lines_of(count_file()).size(), 400u);
        EXPECT_EQ(countfile::read_first_value(before), 99);
        ::close(before);
    }
}

// Names that are no regular file, for both names setup opens: leerbau.1
// then counts as missing, leerbau#.exe as absent, and neither is opened at
// all (inotify sees every open of the node behind the name), as some
// devices act on the open alone.
TEST_F(SetupRun, OnlyRegularFilesAreOpened) {
    enum Kind { Fifo, LinkToFifo, Device, LinkToDevice, LinkToNullElsewhere, Directory, Socket };
    const struct {
        const char* what;
        Kind kind;
    } kinds[] = {
        {"a FIFO", Fifo},
        {"a symbolic link to a FIFO", LinkToFifo},
        {"a character device", Device},
        {"a symbolic link to a character device", LinkToDevice},
        {"an absolute link to a null device in another folder", LinkToNullElsewhere},
        {"a directory", Directory},
        {"a socket", Socket},
    };
    const bool root = ::geteuid() == 0;
    for (const char* name : {countfile::kName, setup::kOldProgram}) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(name) + " is " + k.what);
            if ((k.kind == Device || k.kind == LinkToDevice) && !root) {
                ADD_FAILURE() << "making a device needs root (CI runs as root)";
                continue;
            }
            testutil::TempDir d;
            ASSERT_EQ(::close(dirfd_), 0);
            dirfd_ = ::open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(dirfd_, 0);
            testutil::TempDir elsewhere;
            fs::path node =
                d.path() / (k.kind == LinkToFifo || k.kind == LinkToDevice ? "node" : name);
            const fs::path named = d.path() / name;
            int sock = -1;
            switch (k.kind) {
                case Fifo:
                case LinkToFifo:
                    ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
                    break;
                case Device:
                case LinkToDevice:
                    // A copy of /dev/null: harmless however often opened.
                    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
                        ADD_FAILURE() << "mknod: " << std::strerror(errno);
                        continue;
                    }
                    break;
                case LinkToNullElsewhere:
                    // The null device's stand-in: a followed link opens a
                    // node of the test's own, never the machine's.
                    node = testutil::decoy_device(elsewhere.path(), "null", 3);
                    fs::create_symlink(node, named);
                    break;
                case Directory:
                    fs::create_directory(named);
                    break;
                case Socket: {
                    sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un sa{};
                    sa.sun_family = AF_UNIX;
                    const std::string path = named.string();
                    ASSERT_LT(path.size(), sizeof sa.sun_path);
                    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
                    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
                    break;
                }
            }
            if (k.kind == LinkToFifo || k.kind == LinkToDevice) fs::create_symlink("node", named);
            const bool watched = k.kind != Socket && (k.kind != LinkToNullElsewhere ||
                                                      node.parent_path() == elsewhere.path());
            const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(in, 0);
            if (watched) {
                ASSERT_GE(::inotify_add_watch(in, node.c_str(), IN_OPEN), 0);
            }
            const bool count_file = name == std::string(countfile::kName);
            if (!count_file) write_file(d.path() / countfile::kName, "99\n");

            EXPECT_EQ(run(), 0);
            EXPECT_EQ(out, count_file ? kMissing : kOk);
            char events_buf[4096];
            EXPECT_LT(::read(in, events_buf, sizeof events_buf), 0) << "opened";
            ::close(in);
            if (sock >= 0) ::close(sock);
            EXPECT_TRUE(fs::exists(fs::symlink_status(named))) << "left where it is";
            EXPECT_FALSE(fs::exists(d.path() / setup::kTempFile));
        }
    }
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

// A user as a test can become one: ids, with the groups a login gives.
struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary
};
constexpr gid_t kGames = 2001, kStaff = 2002;
const User kRoot{0, 0, {}};
const User kAlice{1001, 1001, {kGames}};  // owns the shared file, in its group
const User kBob{1002, 1002, {}};          // in no group of the file
const User kCarol{1003, 1003, {kGames}};  // in the file's group
const User kDave{1004, 1004, {}};         // owns a file of a group he is not in

// Runs `fn` in a child that has become `u` (root stays root); what it
// returns is the child's exit code, and what it puts in *text comes back
// through a pipe. Returns -1 when the child could not become `u`.
int as_user(const User& u, const std::function<int(std::string*)>& fn, std::string* text) {
    int p[2];
    if (::pipe(p) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(p[0]);
        if (u.uid != 0 && (::setgroups(u.groups.size(), u.groups.data()) != 0 ||
                           ::setgid(u.gid) != 0 || ::setuid(u.uid) != 0)) {
            _exit(100);
        }
        std::string t;
        const int code = fn(&t);
        [[maybe_unused]] const ssize_t n = ::write(p[1], t.data(), t.size());
        _exit(code);
    }
    ::close(p[1]);
    text->clear();
    char buf[512];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) text->append(buf, size_t(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

// The new file's owner, group and mode, by who runs setup, on which file,
// in which directory: the owner is kept where the user is privileged, the
// group wherever the user may set it; a group that cannot be kept and that
// could do more than everyone else keeps the old file in place.
TEST_F(SetupRun, OwnerAndGroupKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users (CI runs as root)";
    const std::string &group_lost = said::kGroupLost, &no_new_file = said::kNoNewFile,
                      &widened = said::kGroupWidened, &owner_lost = said::kOwnerLost;
    constexpr uid_t kNobody = 65534;  // a user the user database knows, in no group here
    const struct {
        const char* what;
        uid_t uid;  // the count file's owner, group and mode before
        gid_t gid;
        mode_t mode;
        const User& runner;
        mode_t dir_mode;
        gid_t dir_gid;
        uid_t uid_after;  // ... and after
        gid_t gid_after;
        int exit_code;
        const std::string& message;
    } cases[] = {
        {"root keeps owner and group", 1001, kGames, 0640, kRoot, 0755, 0, 1001, kGames, 0, kOk},
        {"root keeps a set-gid bit", 1001, kGames, 02640, kRoot, 0755, 0, 1001, kGames, 0, kOk},
        {"the owner, in the group", 1001, kGames, 0640, kAlice, 0777, 0, 1001, kGames, 0, kOk},
        {"a member, not the owner", 1001, kGames, 0664, kCarol, 0777, 0, 1003, kGames, 0, kOk},
        {"a member, group-only file", 1001, kGames, 0660, kCarol, 0777, 0, 1003, kGames, 0, kOk},
        {"no member, group no more than others", 1001, kGames, 0666, kBob, 0777, 0, 1002, 1002, 0,
         kOk},
        {"the owner, not in the group it reads by", 1004, kGames, 0640, kDave, 0777, 0, 1004,
         kGames, 1, group_lost},
        {"no member, group denied what others may", 1001, kGames, 0606, kBob, 0777, 0, 1001, kGames,
         1, widened},
        {"a member, the owner would be locked out", kNobody, kGames, 0660, kCarol, 0777, 0, kNobody,
         kGames, 1, owner_lost},
        {"set-gid directory of the file's group", 1001, kGames, 0666, kBob, 02777, kGames, 1002,
         kGames, 0, kOk},
        {"set-gid directory of another group, a member", 1001, kGames, 0664, kCarol, 02777, kStaff,
         1003, kGames, 0, kOk},
        {"set-gid directory of another group, no member", 1001, kGames, 0666, kBob, 02777, kStaff,
         1002, kStaff, 0, kOk},
        {"sticky directory, another's file", 1001, kGames, 0666, kBob, 01777, 0, 1001, kGames, 1,
         kNotWritten},
        {"directory the user may not write", 1001, kGames, 0666, kBob, 0755, 0, 1001, kGames, 1,
         no_new_file},
    };
    const fs::path file = at(countfile::kName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        ASSERT_EQ(::chown(dir_.path().c_str(), 0, c.dir_gid), 0);
        ASSERT_EQ(::chmod(dir_.path().c_str(), c.dir_mode), 0);
        write_file(file, "99\n");
        ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

        std::string said;
        const int code = as_user(
            c.runner,
            [this](std::string* text) {
                const int r = run();
                *text = out;
                return r;
            },
            &said);
        EXPECT_EQ(code, c.exit_code);
        EXPECT_EQ(said, c.message);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid_after);
        EXPECT_EQ(st.st_gid, c.gid_after);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
        if (c.exit_code == 0) {
            EXPECT_EQ(lines_of(count_file()).size(), 400u);
        } else {
            EXPECT_EQ(count_file(), "99\n");
        }
        size_t names = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path())) ++names;
        EXPECT_EQ(names, 1u) << "nothing beside the count file";
    }
}

// The ACL (named users and groups, and the mask that the group bits of the
// mode are under an ACL) and the user.* attributes go to the new file
// exactly; a default ACL of the directory does not widen a file that had
// no ACL of its own.
TEST_F(SetupRun, AclAndAttributesKept) {
    using testutil::q;
    using testutil::sh;
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");
    ASSERT_TRUE(testutil::have("setfacl") && testutil::have("setfattr"))
        << "these need the packages acl and attr (.ci/run installs them)";
    if (const auto probe = sh("setfacl -m u:65534:r " + q(file)); probe.status != 0) {
        if (probe.out.find("not supported") != std::string::npos)
            GTEST_SKIP() << "the file system of " << dir_.path() << " holds no ACLs";
        FAIL() << probe.out;
    }
    const auto acl = [&] { return sh("getfacl -c -n " + q(file)).out; };
    const auto attrs = [&] { return sh("getfattr -d -m '^user\\.' -e hex " + q(file)).out; };
    const struct {
        const char* what;
        const User& runner;
        const char* setup;  // shell commands on $F (the count file) and $D (the directory)
    } cases[] = {
        {"a named user may write, the group only read", kRoot,
         "chmod 0640 \"$F\" && setfacl -m u:65534:rw,g::r,m::rw \"$F\""},
        {"a named group, a mask narrower than it", kRoot,
         "chmod 0600 \"$F\" && setfacl -m g:2002:rwx,m::r \"$F\""},
#ifndef LEERBAU_POSIX_ONLY
        {"user attributes, one of them binary", kRoot,
         "setfattr -n user.note -v hallo \"$F\" && setfattr -n user.bin -v 0x00ff10 \"$F\""},
        {"ACL and attributes, run by the owner", kAlice,
         "chown 1001:1001 \"$F\" \"$D\" && setfacl -m u:65534:r,g:2002:rw \"$F\" && "
         "setfattr -n user.note -v x \"$F\""},
#else
        // The POSIX-only build keeps no user.* attributes: macOS, FreeBSD
        // and Linux share no interface for them. The row above without them.
        {"ACL, run by the owner", kAlice,
         "chown 1001:1001 \"$F\" \"$D\" && setfacl -m u:65534:r,g:2002:rw \"$F\""},
#endif
        {"no ACL under a directory's default ACL", kRoot,
         "chmod 0640 \"$F\" && setfacl -d -m u:65534:rwx,m::rwx \"$D\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        ASSERT_EQ(sh("setfacl -b -k " + q(dir_.path()) + " && chown 0 " + q(dir_.path())).status,
                  0);
        write_file(file, "99\n");
        const auto prepared =
            sh("F=" + q(file) + " D=" + q(dir_.path()) + " && { " + c.setup + "; }");
        ASSERT_EQ(prepared.status, 0) << prepared.out;
        const std::string acl_before = acl(), attrs_before = attrs();
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        std::string said;
        EXPECT_EQ(as_user(
                      c.runner,
                      [this](std::string* text) {
                          const int r = run();
                          *text = out;
                          return r;
                      },
                      &said),
                  0);
        EXPECT_EQ(said, kOk);
        EXPECT_EQ(lines_of(count_file()).size(), 400u);
        EXPECT_EQ(acl(), acl_before);
        EXPECT_EQ(attrs(), attrs_before);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written";
    }
}

// A file system that holds no ACLs or extended attributes (procfs here, a
// FAT stick in use) has nothing to copy, which is no failure: else setup
// would refuse to write there at all.
TEST(FileAttrs, NothingToCopyFromAFileSystemWithout) {
    // system path: read only: this process's own status.
    const int from = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(from, 0);
    const testutil::TempDir dir;
    const fs::path file = dir.path() / "new";
    write_file(file, "99\n");
    const int to = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(to, 0);
    EXPECT_EQ(file_attrs::copy(from, to), 0);
    ::close(to);
    ::close(from);
}

// A count file with a second name is neither written through (the other
// name would change too) nor replaced (they would part): setup refuses.
TEST_F(SetupRun, HardLinkNotWritten) {
    write_file(at("copy.1"), "99\n");
    fs::create_hard_link(at("copy.1"), at(countfile::kName));
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, said::kHardLink);
    EXPECT_EQ(read_file(at("copy.1")), "99\n");
    EXPECT_EQ(fs::hard_link_count(at(countfile::kName)), 2u);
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
