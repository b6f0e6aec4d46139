// setup on DOS, run twice from the prompt: the first run writes the count
// file (400 lines, CR LF, each a value from 0 to 19) and says so, the
// second refuses and leaves the file as the first left it; no file of the
// journal is left behind, and LEERBAU#.EXE, where there is one, is gone
// without a TEMP.TMP left.
#include <regex>
#include <set>

#include "dos_run.h"

namespace {

using namespace dos;
namespace fs = std::filesystem;

// The names in C: (upper case, as DOS makes them).
std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Whether `content` is what setup writes: 400 lines of 0 to 19, CR LF.
bool written_form(const std::string& content) {
    return std::regex_match(content, std::regex("(1?[0-9]\r\n){400}"));
}

using SetupRun = DosTest;

TEST_F(SetupRun, FirstRunWritesSecondRefuses) {
    const RunEnd first = run_to_end("SETUP.COM > D:\\FIRST.TXT");
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(file("d/FIRST.TXT"), "\r\nSETUP erfolgreich beendet\r\n");
    const std::string written = file("c/LEERBAU.1");
    EXPECT_TRUE(written_form(written)) << written.substr(0, 80);
    EXPECT_EQ(names(c()), (std::set<std::string>{"LEERBAU.1", "SCANNER.COM", "SETUP.COM"}));

    const RunEnd second = run_to_end("SETUP.COM > D:\\SECOND.TXT");
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(file("d/SECOND.TXT"),
              cp437("\r\nSETUP wurde auf diesen Rechner schon durchgeführt\r\n"));
    EXPECT_EQ(file("c/LEERBAU.1"), written);
    EXPECT_EQ(names(c()), (std::set<std::string>{"LEERBAU.1", "SCANNER.COM", "SETUP.COM"}));

    // The scanner now takes the count: it goes to the menu (and Abbruch
    // ends it).
    run("SCANNER.COM -h > D:\\SCAN.TXT");
    session().wait_for([](const Shot& s) { return cells_text(s, 41, 10, 5) == "Hilfe"; }, 15,
                       "the menu");
    session().keys({"Right", "Return"});
    EXPECT_EQ(finish().exit_code, 0);
    EXPECT_NE(file("d/SCAN.TXT").find("Vielen Dank"), std::string::npos);
}

TEST_F(SetupRun, DeletesLeerbauExeWithoutTempLeft) {
    testutil::write_file(c() / "LEERBAU#.EXE", "MZ");
    EXPECT_EQ(run_to_end("SETUP.COM > D:\\OUT.TXT").exit_code, 0);
    EXPECT_EQ(file("d/OUT.TXT"), "\r\nSETUP erfolgreich beendet\r\n");
    EXPECT_EQ(names(c()), (std::set<std::string>{"LEERBAU.1", "SCANNER.COM", "SETUP.COM"}));
}

// Two machines (two DOSBox starts a few seconds apart) draw their counts
// from the time: the files differ.
TEST_F(SetupRun, DrawSeededFromTheTime) {
    EXPECT_EQ(run_to_end("SETUP.COM > D:\\OUT.TXT").exit_code, 0);
    const std::string first = file("c/LEERBAU.1");
    testutil::write_file(c() / "LEERBAU.1", delivered());
    restart();
    EXPECT_EQ(run_to_end("SETUP.COM > D:\\OUT.TXT").exit_code, 0);
    EXPECT_TRUE(written_form(file("c/LEERBAU.1")));
    EXPECT_NE(file("c/LEERBAU.1"), first);
}

// Where LEERBAU.NEU cannot be created (a folder holds the name), setup
// says so with exit code 1 and leaves LEERBAU.1 as it was.
TEST_F(SetupRun, NewFileCannotBeMade) {
    fs::create_directory(c() / "LEERBAU.NEU");
    const RunEnd end = run_to_end("SETUP.COM > D:\\OUT.TXT");
    EXPECT_EQ(file("d/OUT.TXT"), "\r\nKann die Anzahl nicht in LEERBAU.1 schreiben\r\n");
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_EQ(file("c/LEERBAU.1"), delivered());
    EXPECT_TRUE(fs::is_directory(c() / "LEERBAU.NEU"));
    EXPECT_EQ(names(c()),
              (std::set<std::string>{"LEERBAU.1", "LEERBAU.NEU", "SCANNER.COM", "SETUP.COM"}));
}

}  // namespace
