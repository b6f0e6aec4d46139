// The start-up's bounds as the program itself computes them, read from the
// timeouts it gives its waits (strace shows them), not from how long
// anything took: the terminfo lookup's child is given 500 ms, the
// terminal's answer 250 ms from the query on. And keys typed before the
// query reach the menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_session.h"
#include "run_program.h"
#include "shell_run.h"
#include "term_query.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPatience = 10;

struct Wait {
    double timeout_s;
    bool after_query;
};

// The waits with a timeout in an strace log, in order: ppoll and pselect6
// (the Linux and the POSIX-only build) with a timespec, poll in ms.
std::vector<Wait> waits_in(const fs::path& trace) {
    std::vector<Wait> out;
    bool asked = false;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("write(") && line.find("\"\\33[?25$p") != std::string::npos)
            asked = true;
        const size_t call_end = line.find(" = ");
        if (line.starts_with("ppoll(") || line.starts_with("pselect6(")) {
            const size_t at = line.find("{tv_sec=");
            if (at == std::string::npos || at > call_end) continue;
            const char* p = line.c_str() + at + 8;
            char* rest = nullptr;
            const double sec = std::strtod(p, &rest);
            const size_t ns_at = line.find("tv_nsec=", at);
            if (ns_at == std::string::npos) continue;
            out.push_back({sec + std::strtod(line.c_str() + ns_at + 8, nullptr) / 1e9, asked});
        } else if (line.starts_with("poll(") && call_end != std::string::npos) {
            const size_t comma = line.rfind(", ", call_end);
            if (comma == std::string::npos) continue;
            out.push_back({std::strtod(line.c_str() + comma + 2, nullptr) / 1000, asked});
        }
    }
    return out;
}

TEST(StartUpBounds, AsTheProgramSetsThem) {
    const testutil::Shell strace = testutil::sh("command -v strace");
    ASSERT_EQ(strace.status, 0) << "needs strace (.ci/run installs it)";
    testutil::TempDir dir;
    testutil::write_file(dir.path() / "leerbau.1", "7\n");
    const fs::path trace = dir.path() / "trace";
    testutil::PtySession::Options o;
    o.dir = dir.path().string();
    testutil::PtySession s(
        strace.out.substr(0, strace.out.find('\n')),
        {"-o", trace.string(), "-e", "trace=ppoll,pselect6,poll,write", SCANNER_BIN, "-h"}, o);
    ASSERT_TRUE(s.wait_for("ilfe", kPatience)) << s.output();
    s.type("a\r");
    ASSERT_TRUE(s.wait_exit(kPatience));

    const std::vector<Wait> waits = waits_in(trace);
    const Wait* lookup = nullptr;
    const Wait* answer = nullptr;
    for (const Wait& w : waits) {
        if (w.timeout_s <= 0) continue;
        if (!w.after_query && lookup == nullptr) lookup = &w;
        if (w.after_query && answer == nullptr) answer = &w;
    }
    ASSERT_NE(lookup, nullptr) << "no wait for the terminfo lookup in "
                               << testutil::read_file(trace);
    ASSERT_NE(answer, nullptr) << "no wait for the answer in " << testutil::read_file(trace);
    EXPECT_GT(lookup->timeout_s, 0.4);
    EXPECT_LE(lookup->timeout_s, 0.5) << "the terminfo lookup's bound";
    EXPECT_GT(answer->timeout_s, 0.2);
    EXPECT_LE(answer->timeout_s, 0.25) << "the start-up query's bound";
}

// A key typed before the program starts (before its query, then) is kept:
// "a" selects Abbruch, so Enter ends the program with the farewell instead
// of starting the scan.
TEST(StartUpBounds, KeysTypedBeforeTheQueryAreKept) {
    testutil::TempDir dir;
    testutil::write_file(dir.path() / "leerbau.1", "7\n");
    testutil::PtySession::Options o;
    o.dir = dir.path().string();
    o.typed_ahead.push_back('a');
    testutil::PtySession s(SCANNER_BIN, {"-h"}, o);
    ASSERT_TRUE(s.wait_for(std::string(con::term_query()), kPatience)) << s.output();
    const size_t asked = s.output().size();
    ASSERT_TRUE(s.wait_for("ilfe", kPatience, asked)) << s.output();
    s.settle(0.3);
    s.type("\r");
    EXPECT_TRUE(s.wait_exit(kPatience)) << "the typed \"a\" was lost: Enter started the scan";
}

}  // namespace
