// The hardware lines of the information panel, with the probe switched off
// by the command line and with it on.
#include <set>

#include "screens_fixture.h"
#include "version_line.h"

namespace {

class Panel : public screens::ScannerRun {
  protected:
    std::string line(int row) { return cells(62, row, 17); }
    // The figure behind the ten characters of a line's label.
    std::string value(int row) {
        std::string v = line(row).substr(10);
        return v.substr(0, v.find_last_not_of(' ') + 1);
    }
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
    const std::vector<std::vector<std::string>> argument_lists = {
        {},
        {"h"},
        // system path: "/h" is an argument in DOS's form, never opened.
        {"/h"},
        {"-"},
        {"x", "-h"}};
    for (const auto& args : argument_lists) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        fresh_console();
        run_with(args);
        EXPECT_EQ(line(8).substr(0, 10), "PC-Typ  = ");
        EXPECT_TRUE((std::set<std::string>{"AT", "???"}.count(value(8)))) << value(8);
        EXPECT_TRUE((std::set<std::string>{"A:", "A: B:", "genug"}.count(value(9)))) << value(9);
        const std::string ram = value(10);
        ASSERT_GE(ram.size(), 3u);
        EXPECT_EQ(ram.substr(ram.size() - 2), " K");
        EXPECT_GT(std::stoi(ram), 0);
        const std::string seg = value(11);
        ASSERT_FALSE(seg.empty());
        ASSERT_EQ(seg.back(), 'h');
        EXPECT_EQ(seg.find_first_not_of("0123456789abcdef"), seg.size() - 1) << seg;
        // The block's segment, once in hexadecimal and once in decimal.
        EXPECT_EQ(value(12), std::to_string(std::stoul(seg, nullptr, 16)));
        EXPECT_EQ(line(13), "BIOS ext= c000h  ");
    }
}

// Each edition's name, centred in the panel as the reference screens have it.
TEST(ReleaseLine, NamesTheEditionCentred) {
    const struct {
        const char* edition;
        const char* line;
    } cases[] = {
        {"Linux-Ausgabe", screens::kLinuxEdition},     {"POSIX-Ausgabe", screens::kPosixEdition},
        {"Browser-Ausgabe", screens::kBrowserEdition}, {"", "                  "},
        {"18-Zeichen-Ausgabe", "18-Zeichen-Ausgabe"},
    };
    for (const auto& c : cases) EXPECT_EQ(scanner::release_line(c.edition), c.line) << c.edition;
}

}  // namespace
