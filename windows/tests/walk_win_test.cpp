// The disk walk on Windows: every entry of a tree seen once, nothing below
// a directory it must not enter, and its bounds.
#include "walk_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "walk.h"
#include "wtext.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh tree of three directories and two files. The process id in the root's
// name keeps test programs running side by side apart; tests within one process share the name, so
// TearDown must clear it before the next SetUp.
class Tree : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() / ("leerbau-walk-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(root_ / "a" / "b");
        fs::create_directories(root_ / "c");
        std::ofstream(root_ / "a" / "b" / "f.txt") << "x";
        std::ofstream(root_ / "top.txt") << "x";
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a file still held open cannot fail a
        // test here.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Returns the paths relative to the root and leaves the walk's own result in result_, which is
    // to be read only after this call.
    std::set<std::string> walk(const scanner::WalkLimits& limits = {}) {
        std::set<std::string> seen;
        result_ = scanner::walk_tree(root_.string().c_str(), limits, [&](const char* p) {
            // The generic form has forward slashes: a\b\f.txt under the root becomes a/b/f.txt.
            const std::string rel =
                fs::relative(fs::path(win::to_utf16(p)), root_).generic_string();
            // A set would swallow a repeated path silently, so the insertion itself is checked.
            EXPECT_TRUE(seen.insert(rel).second) << "twice: " << rel;
        });
        return seen;
    }
    fs::path root_;
    scanner::WalkResult result_;
};

TEST_F(Tree, SeesEveryEntryOnce) {
    const std::set<std::string> seen = walk();
    EXPECT_TRUE(result_.opened);
    EXPECT_FALSE(result_.stopped);
    // The root itself is not among the entries.
    const std::set<std::string> want = {"a", "a/b", "a/b/f.txt", "c", "top.txt"};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(result_.entries, want.size());
}

TEST_F(Tree, StopsAtItsEntryBound) {
    scanner::WalkLimits limits;
    limits.max_entries = 2;
    // Only the number is checked, as the order of entries is up to the file system.
    EXPECT_EQ(walk(limits).size(), 2u);
    EXPECT_TRUE(result_.stopped);
}

TEST_F(Tree, StopsAtItsTimeBound) {
    scanner::WalkLimits limits;
    // A limit of zero has run out before the first entry, however fast the machine.
    limits.time = std::chrono::milliseconds(0);
    EXPECT_TRUE(walk(limits).empty());
    EXPECT_TRUE(result_.stopped);
}

// Wine keeps none of these attributes on its files, so the decision is
// tested by itself.
TEST(Walk, EntersPlainDirectoriesOnly) {
    // Each refused directory below adds a single attribute to this one, so that attribute alone
    // decides.
    constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
    const struct {
        const char* what;
        DWORD attributes;
        bool enters;
    } cases[] = {
        {"a directory", kDir, true},
        {"a hidden system directory", kDir | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
        {"a file", FILE_ATTRIBUTE_ARCHIVE, false},
        {"a junction or directory link", kDir | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"a cloud placeholder (on open)", kDir | 0x00040000, false},
        {"a cloud placeholder (on data access)", kDir | 0x00400000, false},
        {"an offline directory", kDir | FILE_ATTRIBUTE_OFFLINE, false},
    };
    for (const auto& c : cases) EXPECT_EQ(scanner::walk_enters(c.attributes), c.enters) << c.what;
}

TEST(Walk, NoSuchRootIsNotOpened) {
    const scanner::WalkResult r = scanner::walk_tree("C:\\no such directory\\here", {});
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.entries, 0u);
}

}  // namespace
