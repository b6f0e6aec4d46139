// The scan's disk walk on a small tree of its own: what it looks at, what it
// leaves alone, and where it stops.
#include "walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
    con::WalkResult result;
    std::vector<std::string> paths;  // relative to the root, sorted
};

// Walks `root` and reports what it saw. As root, the walk runs in a child
// that has given up its privileges, so that a directory without read
// permission really cannot be read.
Seen walk(const fs::path& root, const con::WalkLimits& limits) {
    const std::string prefix = root.string() + "/";
    auto go = [&] {
        Seen s;
        s.result = con::walk_tree(root.c_str(), limits, [&](const char* p) {
            s.paths.push_back(std::string(p).substr(prefix.size()));
        });
        std::sort(s.paths.begin(), s.paths.end());
        return s;
    };
    if (geteuid() != 0) return go();

    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        const Seen s = go();
        std::string out = std::to_string(s.result.opened) + " " + std::to_string(s.result.stopped) +
                          " " + std::to_string(s.result.entries) + "\n";
        for (const auto& p : s.paths) out += p + "\n";
        if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        in.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Seen s;
    size_t pos = in.find('\n');
    if (pos == std::string::npos) return s;
    int opened = 0, stopped = 0;
    size_t entries = 0;
    std::sscanf(in.substr(0, pos).c_str(), "%d %d %zu", &opened, &stopped, &entries);
    s.result = {opened != 0, stopped != 0, entries};
    for (size_t start = pos + 1; (pos = in.find('\n', start)) != std::string::npos; start = pos + 1)
        s.paths.push_back(in.substr(start, pos - start));
    return s;
}

class Walk : public ::testing::Test {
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

TEST_F(Walk, FollowsNoLinkAndSkipsWhatItMayNotRead) {
    const Seen s = walk(root_, con::WalkLimits{});
    EXPECT_TRUE(s.result.opened);
    EXPECT_FALSE(s.result.stopped);
    const std::vector<std::string> want = {"a",      "a/b",  "a/b/f3", "a/f2", "f1",
                                           "locked", "loop", "to_a",   "to_f1"};
    EXPECT_EQ(s.paths, want);
    EXPECT_EQ(s.result.entries, want.size());
}

TEST_F(Walk, StopsAtItsBounds) {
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
        const Seen s = walk(root_, c.limits);
        EXPECT_EQ(s.result.stopped, c.stopped);
        EXPECT_EQ(s.result.entries, c.entries);
        EXPECT_EQ(s.paths.size(), c.entries);
    }
}

TEST_F(Walk, MissingRootIsNoFailure) {
    const con::WalkResult r = con::walk_tree((root_ / "gone").c_str(), {});
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.entries, 0u);
}

// /dev holds mount points of other file systems (pts, shm, mqueue): their
// names are seen, their contents are not.
TEST(WalkDev, StaysOnOneFileSystem) {
    struct stat dev {
    }, pts{};
    if (stat("/dev", &dev) != 0 || stat("/dev/pts", &pts) != 0 || dev.st_dev == pts.st_dev)
        GTEST_SKIP() << "/dev/pts is no separate file system here";
    std::vector<std::string> seen;
    const con::WalkResult r = con::walk_tree("/dev", {std::chrono::milliseconds(60000), 100000},
                                             [&](const char* p) { seen.emplace_back(p); });
    EXPECT_FALSE(r.stopped);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/dev/pts"), seen.end());
    for (const auto& p : seen) EXPECT_NE(p.rfind("/dev/pts/", 0), 0u) << p;
}

}  // namespace
