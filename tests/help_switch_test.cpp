// The help switches of the DOS and Windows programs: /?, -? and /help in any
// case, anywhere on the command line, answered as --help is; anything else
// as the plain answer has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about.h"

namespace {

constexpr const char* kUsage = "Aufruf: %s\n";

std::optional<std::string> answered(std::vector<const char*> args) {
    std::vector<const char*> argv{"T"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    return about::answer_with_help_switches(argc, argv.data(), "T", kUsage);
}

std::optional<std::string> plain(std::vector<const char*> args) {
    std::vector<const char*> argv{"T"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    return about::answer(argc, argv.data(), "T", kUsage);
}

TEST(HelpSwitch, AnsweredAsHelpWhereverItStands) {
    const std::optional<std::string> help = plain({"--help"});
    ASSERT_TRUE(help);
    // system path: none; these are the switches, never opened.
    for (const char* s : {"/?", "-?", "/help", "/HELP", "/Help"}) {
        EXPECT_EQ(answered({s}), help) << s;
        // Second or third: setup takes no arguments and must not run.
        EXPECT_EQ(answered({"-h", s}), help) << s;
        EXPECT_EQ(answered({"x", "y", s}), help) << s;
    }
    // --help as everywhere: only as the whole first argument.
    EXPECT_EQ(answered({"--help"}), help);
    EXPECT_EQ(answered({"x", "--help"}), std::nullopt);
    // system path: none; near-misses of the switches, never opened.
    for (const char* s : {"/h", "?", "/??", "/helpme", "-help", "--version", "-h"}) {
        EXPECT_EQ(answered({s}), plain({s})) << s;
    }
    EXPECT_EQ(answered({}), std::nullopt);
}

}  // namespace
