// The setup run in-process with faults injected into the replacement of
// the count file: each system call failing in turn, the new file swapped
// before the rename, what a killed run left behind, and the signals that
// end the program meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "countfile_write.h"
#include "setup_fixture.h"

namespace {

using namespace setup_tests;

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

}  // namespace
