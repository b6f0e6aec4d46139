// The terminal's capabilities read from compiled terminfo entries: the two
// formats, absent and cancelled capabilities, damaged files, and where the
// entry is looked for.
#include "terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

// A compiled entry as tic writes it: the header, the names, `bools` boolean
// flags (bce at 28), `nums` numbers and `strings` string offsets (rep at
// 121, pointing at a small string table).
std::string entry(bool extended, int bools, bool bce, int strings, int rep_offset,
                  const std::string& names = "test|a terminal for tests") {
    std::string e;
    auto put16 = [&](int v) {
        e.push_back(static_cast<char>(v & 0xFF));
        e.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const int nums = 3;
    put16(extended ? 01036 : 0432);
    put16(static_cast<int>(names.size()) + 1);
    put16(bools);
    put16(nums);
    put16(strings);
    put16(8);  // string table size
    e += names;
    e.push_back('\0');
    for (int i = 0; i < bools; ++i) e.push_back(i == 28 && bce ? 1 : 0);
    if (e.size() % 2 != 0) e.push_back('\0');
    for (int i = 0; i < nums * (extended ? 2 : 1); ++i) put16(80);
    for (int i = 0; i < strings; ++i) put16(i == 121 ? rep_offset : -1);
    e += std::string("\x1b[%db\0\0\0", 8);
    return e;
}

TEST(TermCaps, FromCompiledEntries) {
    const struct {
        const char* name;
        std::string bytes;
        bool bce, rep;
    } cases[] = {
        {"legacy format, both", entry(false, 38, true, 200, 0), true, true},
        {"extended format, both", entry(true, 38, true, 200, 0), true, true},
        {"odd names length padded", entry(false, 37, true, 130, 0, "ab|c"), true, true},
        {"rep absent", entry(false, 38, true, 200, -1), true, false},
        {"rep cancelled", entry(false, 38, false, 200, -2), false, false},
        {"bce not set", entry(false, 38, false, 200, 0), false, true},
        {"tables too short for either", entry(false, 20, true, 100, 0), false, false},
        {"cut short", entry(false, 38, true, 200, 0).substr(0, 60), false, false},
        {"not an entry", std::string("#!/bin/sh\necho hello\n"), false, false},
        {"empty", std::string(), false, false},
    };
    for (const auto& c : cases) {
        const con::TermCaps caps = con::term_caps_from_entry(c.bytes);
        EXPECT_EQ(caps.bce, c.bce) << c.name;
        EXPECT_EQ(caps.rep, c.rep) << c.name;
    }
}

// The entry is found under its first letter or that letter's hex code, in
// $TERMINFO first; a TERM that could leave the directory finds nothing.
TEST(TermCaps, LookedUpByName) {
    testutil::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "x");
    fs::create_directories(dir.path() / "79");  // 'y'
    testutil::write_file(dir.path() / "x" / "xfull", entry(false, 38, true, 200, 0));
    testutil::write_file(dir.path() / "79" / "yhex", entry(false, 38, false, 200, 0));
    testutil::write_file(dir.path() / "x" / "xplain", entry(false, 38, false, 200, -1));
    const std::string old = getenv("TERMINFO") ? getenv("TERMINFO") : "";
    const bool had = getenv("TERMINFO") != nullptr;
    setenv("TERMINFO", dir.path().c_str(), 1);
    const struct {
        const char* term;
        bool bce, rep;
    } cases[] = {
        {"xfull", true, true},        {"yhex", false, true},
        {"xplain", false, false},     {"leerbau-nowhere", false, false},
        {"../x/xfull", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        const con::TermCaps caps = con::term_caps(c.term);
        EXPECT_EQ(caps.bce, c.bce) << c.term;
        EXPECT_EQ(caps.rep, c.rep) << c.term;
    }
    EXPECT_FALSE(con::term_caps(nullptr).rep);
    if (had) {
        setenv("TERMINFO", old.c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
}

// The machine's own entries, read here and by the curses tools, must agree
// (infocmp prints "bce," and "rep=..." where an entry has them).
TEST(TermCaps, AgreeWithInfocmp) {
    if (std::system("infocmp -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no infocmp here";
    for (const char* term : {"xterm-256color", "xterm", "screen", "linux", "vt100", "dumb"}) {
        testutil::TempDir dir;
        const std::string out = (dir.path() / "caps").string();
        const std::string cmd = std::string("infocmp -1 ") + term + " >" + out + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) continue;  // not installed on this machine
        const std::string caps = testutil::read_file(out);
        const con::TermCaps got = con::term_caps(term);
        EXPECT_EQ(got.bce, caps.find("\tbce,") != std::string::npos) << term;
        EXPECT_EQ(got.rep, caps.find("\trep=") != std::string::npos) << term;
    }
}

}  // namespace
