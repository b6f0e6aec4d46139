// The hardware lines of the information panel, with the probe switched off
// by the command line and with it on.
#include <regex>

#include "screens_fixture.h"

namespace {

class Panel : public screens::ScannerRun {
protected:
    std::string line(int row) { return cells(62, row, 17); }
};

TEST_F(Panel, SwitchedOffShowsPlaceholders) {
    for (const char* arg : {"-h", "-H", "-hello"}) {
        SCOPED_TRACE(arg);
        fresh_console();
        run_with({arg});
        EXPECT_EQ(line(8), "PC-Typ  = ???    ");
        EXPECT_EQ(line(9), "Floppy  = ???    ");
        EXPECT_EQ(line(10), "RAM size= 0 K    ");
        EXPECT_EQ(line(11), "Segment = 0h     ");
        EXPECT_EQ(line(12), "Max. Nr.= 0      ");
        EXPECT_EQ(line(13), "BIOS ext= ???    ");
    }
}

TEST_F(Panel, SwitchedOnShowsTheFigures) {
    const std::vector<std::vector<std::string>> argument_lists = {{}, {"h"}, {"/h"}, {"-"}, {"x", "-h"}};
    for (const auto& args : argument_lists) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        fresh_console();
        run_with(args);
        EXPECT_TRUE(std::regex_match(line(8), std::regex("PC-Typ  = (AT|\\?\\?\\?) *")));
        EXPECT_TRUE(std::regex_match(line(9), std::regex("Floppy  = (A:|A: B:|genug) *")));
        EXPECT_TRUE(std::regex_match(line(10), std::regex("RAM size= [1-9][0-9]* K *"))) << line(10);
        std::smatch seg;
        const std::string l11 = line(11);
        ASSERT_TRUE(std::regex_match(l11, seg, std::regex("Segment = ([0-9a-f]+)h *"))) << l11;
        // The block's segment, once in hexadecimal and once in decimal.
        const std::string dec = std::to_string(std::stoul(seg[1], nullptr, 16));
        EXPECT_EQ(line(12), "Max. Nr.= " + dec + std::string(7 - dec.size(), ' '));
        EXPECT_EQ(line(13), "BIOS ext= c000h  ");
    }
}

}  // namespace
