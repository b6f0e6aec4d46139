// The count file's journal on DOS (journal.h), on files in memory: the
// recovery's rules, and a power cut at every step of a replacement, which
// must leave the old file or the new one, never none and never a mix.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "journal.h"

namespace {

using journal::kCountFile;
using journal::kNewFile;

std::string lines(int n, const char* value = "7", const char* end = "\r\n") {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(value) + end;
    return s;
}

// The power goes: nothing after this step happens.
struct PowerCut {};

// Files in memory. Every change is a step; at step `cut_at` the power goes,
// in the middle of a write after half of its bytes.
class MemoryFiles : public journal::Files {
  public:
    std::map<std::string, std::string> files;
    int steps = 0;
    int cut_at = -1;
    std::optional<std::string> failing;  // a name whose write fails (disk full)

    bool exists(const char* name) override { return files.count(name) != 0; }
    bool read(const char* name, char* buf, size_t cap, size_t& n) override {
        const auto it = files.find(name);
        if (it == files.end()) return false;
        n = std::min(cap, it->second.size());
        it->second.copy(buf, n);
        return true;
    }
    bool write_new(const char* name, std::string_view content) override {
        step();
        files[name] = "";
        if (steps == cut_at) {
            files[name] = std::string(content.substr(0, content.size() / 2));
            throw PowerCut{};
        }
        if (failing == name) {
            files[name] = std::string(content.substr(0, 10));
            return false;
        }
        step();  // written whole, committed, closed
        files[name] = std::string(content);
        return true;
    }
    bool remove(const char* name) override {
        step();
        return files.erase(name) != 0;
    }
    bool rename(const char* from, const char* to) override {
        step();
        if (files.count(to) != 0 || files.count(from) == 0) return false;  // DOS's rules
        files[to] = files[from];
        files.erase(from);
        return true;
    }

  private:
    void step() {
        if (++steps == cut_at) throw PowerCut{};
    }
};

TEST(DosJournal, WholeIsTheFormSetupWrites) {
    struct Case {
        std::string content;
        bool whole;
    };
    const Case cases[] = {
        {lines(400), true},
        {lines(400, "19"), true},
        {lines(400, "0", "\n"), true},  // LF alone
        {lines(399), false},
        {lines(401), false},
        {lines(399) + "7", false},  // the last line end missing: cut short
        {lines(399) + "20\r\n", false},
        {"-1\r\n" + lines(399), false},
        {"99\r\n" + lines(399), false},  // the delivered first value
        {"007\r\n" + lines(399), true},
        {"0007\r\n" + lines(399), false},
        {" 7\r\n" + lines(399), false},
        {lines(200) + "\r\n" + lines(199), false},  // an empty line
        {lines(399) + "7\r\r\n", false},
        {"", false},
        {std::string(1600, '\0'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(journal::is_whole(c.content), c.whole) << c.content.substr(0, 12);
    }
}

TEST(DosJournal, RecoveryRules) {
    const std::string old_file = "99\r\n";
    const std::string whole = lines(400);
    const std::string half = whole.substr(0, 700);
    struct Case {
        std::optional<std::string> count_file, new_file;
        journal::Recovery recovery;
        std::optional<std::string> count_after;
    };
    const Case cases[] = {
        {old_file, std::nullopt, journal::Recovery::Nothing, old_file},
        {std::nullopt, std::nullopt, journal::Recovery::Nothing, std::nullopt},
        {std::nullopt, whole, journal::Recovery::Installed, whole},
        {old_file, whole, journal::Recovery::Dropped, old_file},
        {old_file, half, journal::Recovery::Dropped, old_file},
        {std::nullopt, half, journal::Recovery::Dropped, std::nullopt},
        {std::nullopt, whole + "7\r\n", journal::Recovery::Dropped, std::nullopt},
    };
    for (const auto& c : cases) {
        MemoryFiles f;
        if (c.count_file) f.files[kCountFile] = *c.count_file;
        if (c.new_file) f.files[kNewFile] = *c.new_file;
        EXPECT_EQ(journal::recover(f), c.recovery);
        EXPECT_EQ(f.files.count(kNewFile), 0u);
        if (c.count_after) {
            EXPECT_EQ(f.files[kCountFile], *c.count_after);
        } else {
            EXPECT_EQ(f.files.count(kCountFile), 0u);
        }
    }
}

TEST(DosJournal, ReplaceWritesTheNewContentUnderTheName) {
    MemoryFiles f;
    f.files[kCountFile] = "99\r\n";
    f.files[kNewFile] = "left over";
    EXPECT_EQ(journal::replace(f, lines(400, "3")), journal::Outcome::Replaced);
    EXPECT_EQ(f.files.size(), 1u);
    EXPECT_EQ(f.files[kCountFile], lines(400, "3"));
}

TEST(DosJournal, AFailedWriteLeavesTheOldFileAndNothingElse) {
    MemoryFiles f;
    f.files[kCountFile] = "99\r\n";
    f.failing = kNewFile;
    EXPECT_EQ(journal::replace(f, lines(400)), journal::Outcome::NotWritten);
    EXPECT_EQ(f.files.size(), 1u);
    EXPECT_EQ(f.files[kCountFile], "99\r\n");
}

TEST(DosJournal, APowerCutAtAnyStepLeavesTheOldOrTheNew) {
    const std::string old_file = "99\r\n";
    const std::string new_file = lines(400, "12");
    // Count the steps of an undisturbed run, then cut at each of them; the
    // next start's recovery (itself cut at each of its steps, then run
    // again) must leave exactly one of the two files under the name.
    MemoryFiles plain;
    plain.files[kCountFile] = old_file;
    journal::replace(plain, new_file);
    ASSERT_GT(plain.steps, 3);
    int saw_old = 0;
    int saw_new = 0;
    for (int cut = 1; cut <= plain.steps; ++cut) {
        for (int second_cut = 0; second_cut <= 3; ++second_cut) {
            MemoryFiles f;
            f.files[kCountFile] = old_file;
            f.cut_at = cut;
            try {
                journal::replace(f, new_file);
            } catch (const PowerCut&) {
            }
            f.steps = 0;
            f.cut_at = second_cut == 0 ? -1 : second_cut;
            try {
                journal::recover(f);
            } catch (const PowerCut&) {
            }
            f.cut_at = -1;
            journal::recover(f);
            ASSERT_EQ(f.files.count(kNewFile), 0u) << "cut at " << cut;
            ASSERT_EQ(f.files.count(kCountFile), 1u) << "cut at " << cut;
            const std::string& now = f.files[kCountFile];
            ASSERT_TRUE(now == old_file || now == new_file) << "cut at " << cut;
            (now == old_file ? saw_old : saw_new)++;
        }
    }
    EXPECT_GT(saw_old, 0);
    EXPECT_GT(saw_new, 0);
}

TEST(DosJournal, DosLinesEndInCrLf) {
    EXPECT_EQ(journal::dos_lines("7\n12\n"), "7\r\n12\r\n");
    EXPECT_EQ(journal::dos_lines(""), "");
    EXPECT_EQ(journal::dos_lines("x"), "x");
}

}  // namespace
