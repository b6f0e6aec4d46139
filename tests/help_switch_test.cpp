// The help switches of the DOS and Windows programs: /?, -? and /help in any
// case, anywhere on the command line, answered as --help is; anything else
// as the plain answer has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about.h"

namespace {

TEST(HelpSwitch, AnsweredAsHelpWhereverItStands) {
    const std::string help =
        *about::answer(2, std::vector<const char*>{"T", "--help"}.data(), "T", "Aufruf: %s\n");
    const struct {
        std::vector<const char*> args;  // after the program's own name
        bool helps;
    } cases[] = {
        {{"/?"}, true},
        {{"-?"}, true},
        {{"/help"}, true},
        {{"/HELP"}, true},
        {{"/Help"}, true},
        {{"--help"}, true},
        {{"-h", "/?"}, true},  // second: setup takes
                               // no arguments and
                               // must not run
        {{"x", "y", "-?"}, true},
        {{"/h"}, false},
        {{"?"}, false},
        {{"/??"}, false},
        {{"/helpme"}, false},
        {{"-help"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"T"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        const auto a = about::answer_with_help_switches(argc, argv.data(), "T", "Aufruf: %s\n");
        const std::string what = c.args.empty() ? "(none)" : c.args.back();
        if (c.helps) {
            EXPECT_EQ(a, help) << what;
        } else {
            EXPECT_EQ(a, about::answer(argc, argv.data(), "T", "Aufruf: %s\n")) << what;
        }
    }
}

}  // namespace
