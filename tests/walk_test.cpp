// The scan's disk walk on a small tree of its own: what it looks at, what it
// leaves alone, and where it stops.
#include "walk.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "own_fs.h"
#include "pty_session.h"
#include "run_program.h"
#include "sandbox.h"
#include "stalled_fuse.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
    con::WalkResult result;
    std::vector<std::string> paths;  // relative to the root, sorted
    bool hung = false;               // the walk had not ended after 10 s
};

// How the walk may look at entries: as the kernel allows it, or with the
// calls taken away that an older kernel or a sandbox lacks.
struct Kernel {
    const char* name;
    const std::vector<testutil::Denied>* denied;  // nullptr: nothing taken away
};
const Kernel kKernels[] = {
    {"openat2", nullptr},
    {"no_openat2", &testutil::kNoOpenat2},
    {"no_openat2_no_statx", &testutil::kNoOpenat2NoStatx},
};

// Walks `root` in a child and reports what it saw. The child takes away
// the calls `k` names, and as root gives up its privileges, so that a
// directory without read permission really cannot be read. A child whose
// walk has not ended after 10 s is killed and reported hung.
Seen walk(const fs::path& root, const con::WalkLimits& limits, const Kernel& k = kKernels[0]) {
    const std::string prefix = root.string() + "/";
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing of the test's kept open: a walk that hangs on a stalled
        // mount must not hold that mount's connection open as well.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != fds[1]) close(fd);
        }
        std::string why;
        if (k.denied != nullptr && !testutil::deny(*k.denied, why)) _exit(3);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
        std::vector<std::string> paths;
        const con::WalkResult r = con::walk_tree(root.c_str(), limits, [&](const char* p) {
            paths.push_back(std::string(p).substr(prefix.size()));
        });
        std::string out = std::to_string(r.opened) + " " + std::to_string(r.stopped) + " " +
                          std::to_string(r.entries) + "\n";
        for (const auto& p : paths) out += p + "\n";
        if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Seen s;
    std::string in;
    const double end = testutil::now_s() + 10;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const double left = end - testutil::now_s();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left * 1000) + 1) == 0) {
            s.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // A child stuck in the kernel dies only once the mount goes; it is
    // left to be reaped with the test.
    if (s.hung) return s;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    size_t pos = in.find('\n');
    if (pos == std::string::npos) return s;
    int opened = 0, stopped = 0;
    size_t entries = 0;
    std::sscanf(in.substr(0, pos).c_str(), "%d %d %zu", &opened, &stopped, &entries);
    s.result = {opened != 0, stopped != 0, entries};
    for (size_t start = pos + 1; (pos = in.find('\n', start)) != std::string::npos; start = pos + 1)
        s.paths.push_back(in.substr(start, pos - start));
    std::sort(s.paths.begin(), s.paths.end());
    return s;
}

void PrintTo(const Kernel& k, std::ostream* os) {
    *os << k.name;
}
std::string kernel_name(const ::testing::TestParamInfo<Kernel>& info) {
    return info.param.name;
}

// The cases of the walk, each as the kernel allows it and through each
// fallback of an older kernel or a sandbox.
class Walk : public ::testing::TestWithParam<Kernel> {
  protected:
    // root/ f1, a/ (f2, b/ (f3)), a link back to root, a link to a/, a link
    // to a file, and locked/ (f4) that may not be read.
    void SetUp() override {
        root_ = dir_.path() / "tree";
        fs::create_directories(root_ / "a" / "b");
        fs::create_directory(root_ / "locked");
        for (const char* f : {"f1", "a/f2", "a/b/f3", "locked/f4"})
            testutil::write_file(root_ / f, "x");
        fs::create_directory_symlink(root_, root_ / "loop");
        fs::create_directory_symlink(root_ / "a", root_ / "to_a");
        fs::create_symlink(root_ / "f1", root_ / "to_f1");
        // Readable for the unprivileged child, all but locked/.
        for (const auto& p : {dir_.path(), root_, root_ / "a", root_ / "a" / "b"})
            fs::permissions(p, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        fs::permissions(root_ / "locked", fs::perms::none);
    }
    void TearDown() override { fs::permissions(root_ / "locked", fs::perms::owner_all); }

    testutil::TempDir dir_;
    fs::path root_;
};

TEST_P(Walk, FollowsNoLinkAndSkipsWhatItMayNotRead) {
    const Seen s = walk(root_, con::WalkLimits{}, GetParam());
    ASSERT_FALSE(s.hung);
    EXPECT_TRUE(s.result.opened);
    EXPECT_FALSE(s.result.stopped);
    const std::vector<std::string> want = {"a",      "a/b",  "a/b/f3", "a/f2", "f1",
                                           "locked", "loop", "to_a",   "to_f1"};
    EXPECT_EQ(s.paths, want);
    EXPECT_EQ(s.result.entries, want.size());
}

TEST_P(Walk, StopsAtItsBounds) {
    const struct {
        const char* name;
        con::WalkLimits limits;
        bool stopped;
        size_t entries;
    } cases[] = {
        {"three entries", {std::chrono::milliseconds(60000), 3}, true, 3},
        {"exactly the tree", {std::chrono::milliseconds(60000), 9}, false, 9},
        {"no time left", {std::chrono::milliseconds(0), SIZE_MAX}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen s = walk(root_, c.limits, GetParam());
        ASSERT_FALSE(s.hung);
        EXPECT_EQ(s.result.stopped, c.stopped);
        EXPECT_EQ(s.result.entries, c.entries);
        EXPECT_EQ(s.paths.size(), c.entries);
    }
}

// A tree on a file system of its own (a tmpfs) with another one mounted
// inside it: the mount point's name is seen, what lies below it is not, and
// the mounted root is not even opened (inotify sees every open of it), as
// opening it would ask a file system that may not answer. Two tmpfs have
// the same major device number (0) and differ in the minor one only, so a
// device test that takes either number for the whole would step in.
TEST_P(Walk, StaysOnOneFileSystem) {
    const fs::path tree = dir_.path() / "own";
    fs::create_directory(tree);
    testutil::Tmpfs outer(tree);
    if (!outer.ok()) GTEST_SKIP() << outer.why();
    fs::create_directories(tree / "a");
    fs::create_directory(tree / "mnt");
    testutil::write_file(tree / "f1", "x");
    testutil::write_file(tree / "a" / "f2", "x");
    testutil::Tmpfs inner(tree / "mnt");
    ASSERT_TRUE(inner.ok()) << inner.why();
    fs::create_directory(tree / "mnt" / "sub");
    testutil::write_file(tree / "mnt" / "f3", "x");
    testutil::write_file(tree / "mnt" / "sub" / "f4", "x");
    struct stat a {
    }, b{};
    ASSERT_EQ(stat(tree.c_str(), &a), 0);
    ASSERT_EQ(stat((tree / "mnt").c_str(), &b), 0);
    ASSERT_NE(a.st_dev, b.st_dev);
    const int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(inotify_add_watch(in, (tree / "mnt").c_str(), IN_OPEN), 0);

    const Seen s = walk(tree, {std::chrono::milliseconds(60000), 1000}, GetParam());
    ASSERT_FALSE(s.hung);
    EXPECT_FALSE(s.result.stopped);
    const std::vector<std::string> want = {"a", "a/f2", "f1", "mnt"};
    EXPECT_EQ(s.paths, want);
    char events[4096];
    EXPECT_LT(read(in, events, sizeof events), 0) << "the mounted root was opened";
    close(in);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Walk, ::testing::ValuesIn(kKernels), kernel_name);

TEST(WalkRoot, MissingIsNoFailure) {
    const testutil::TempDir dir;
    const con::WalkResult r = con::walk_tree((dir.path() / "missing").c_str(), {});
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.entries, 0u);
}

#ifndef LEERBAU_POSIX_ONLY
// A mount point below the root whose file system never answers is passed
// by its name: the walk ends and the file system is never asked, through
// openat2 and without it. (With lstat alone, on a kernel before statx and
// in the POSIX-only build, a mount point cannot be told without asking its
// root; there the child's bound keeps the scan going.) The tree sits on a
// tmpfs of its own, whose major device number (0) is the FUSE mount's, so
// that the test does not rest on the machine's device numbers.
using WalkPastStalledMount = Walk;

TEST_P(WalkPastStalledMount, NeverAsksIt) {
    const fs::path tree = dir_.path() / "own";
    fs::create_directory(tree);
    testutil::Tmpfs own(tree);
    if (!own.ok()) GTEST_SKIP() << own.why();
    testutil::write_file(tree / "f1", "x");
    fs::create_directory(tree / "mnt");
    testutil::StalledFuse fuse((tree / "mnt").string());
    if (!fuse.ok()) GTEST_SKIP() << fuse.why();
    const Seen s = walk(tree, {std::chrono::milliseconds(60000), SIZE_MAX}, GetParam());
    ASSERT_FALSE(s.hung) << "the walk hung on the mount point";
    EXPECT_NE(std::find(s.paths.begin(), s.paths.end(), "mnt"), s.paths.end());
    for (const auto& p : s.paths) EXPECT_NE(p.rfind("mnt/", 0), 0u) << p;
    EXPECT_EQ(fuse.requests(), 0) << "the walk asked the mounted file system";
}

INSTANTIATE_TEST_SUITE_P(Kernels, WalkPastStalledMount, ::testing::Values(kKernels[0], kKernels[1]),
                         kernel_name);
#endif

}  // namespace
