// --help and --version: answered on standard output with exit code 0,
// before either program looks at a file or the terminal; any other
// argument keeps its old meaning.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "about.h"
#include "platform.h"
#include "pty_session.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

TEST(Info, ProgramNameIsTheLastPathComponent) {
    const struct {
        const char* argv0;
        const char* name;
    } cases[] = {
        {"scanner", "scanner"},
        // system path: an argv[0] as text, never opened.
        {"/usr/games/leerbau-scanner", "leerbau-scanner"},
        {"./build/bin/setup", "setup"},
        {"bin/setup/", "setup"},
        {"", "fallback"},
        {nullptr, "fallback"},
    };
    for (const auto& c : cases) {
        // A missing first argument is an empty one (program::start).
        EXPECT_EQ(platform::program_name(c.argv0 ? c.argv0 : "", "fallback"), c.name)
            << (c.argv0 ? c.argv0 : "(null)");
    }
}

TEST(Info, OnlyTheWholeFirstArgumentIsAnswered) {
    const char* usage = "Aufruf: %s [-h]\n";
    auto ask = [&](std::vector<const char*> args) {
        // system path: an argv[0] as text, never opened.
        args.insert(args.begin(), "/x/leerbau-scanner");
        args.push_back(nullptr);
        return about::answer(static_cast<int>(args.size()) - 1, args.data(), "leerbau-scanner",
                             usage);
    };
    EXPECT_EQ(ask({"--help"}),
              "Aufruf: leerbau-scanner [-h]\n"
              "\n"
              "Fehler bitte an <leerbau-scanner@example.org> melden.\n");
    EXPECT_EQ(ask({"--version", "x"}),
              "leerbau-scanner (Leerbau-Scanner) 1.0\n"
              "Copyright (C) 2026 the Leerbau-Scanner authors\n"
              "Lizenz MIT (Expat) <https://opensource.org/license/mit>, ohne Gewährleistung.\n");
    for (const auto& args : std::vector<std::vector<const char*>>{{},
                                                                  {"-h"},
                                                                  {"-h", "--help"},
                                                                  {"--helpx"},
                                                                  {"--HELP"},
                                                                  {"--vers"},
                                                                  {"-help"},
                                                                  {"x", "--version"}}) {
        EXPECT_FALSE(ask(args).has_value()) << (args.empty() ? "(none)" : args[0]);
    }
}

// Both programs in a directory where a normal run would change something:
// setup would draw a count and delete leerbau#.exe.
class InfoBinary : public ::testing::Test {
  protected:
    void SetUp() override {
        testutil::write_file(dir_.path() / "leerbau.1", "99\n");
        testutil::write_file(dir_.path() / "leerbau#.exe", "MZ");
    }
    void expect_untouched() {
        EXPECT_EQ(testutil::read_file(dir_.path() / "leerbau.1"), "99\n");
        EXPECT_TRUE(fs::exists(dir_.path() / "leerbau#.exe"));
        EXPECT_FALSE(fs::exists(dir_.path() / "temp.tmp"));
    }
    testutil::TempDir dir_;
};

TEST_F(InfoBinary, HelpAndVersionTouchNothing) {
    const struct {
        const char* bin;
        const char* arg;
        const char* lc_all;
        std::vector<std::string> expected;  // lines that must be in the output
    } cases[] = {
        {SCANNER_BIN,
         "--help",
         "C.UTF-8",
         {"Aufruf: scanner [-h]\n", "  -h         keine Abfrage der Hardware", "Im Menü wählen Tab",
          "NO_COLOR", "Beenden: der Knopf Abbruch im Menü (a, Enter) oder jederzeit Strg-C.\n",
          "\nFehler bitte an <leerbau-scanner@example.org> melden.\n"}},
        {SCANNER_BIN, "--help", "C", {"Im Menue waehlen Tab", "Abbruch im Menue"}},

        {SETUP_BIN,
         "--help",
         "C.UTF-8",
         {"Aufruf: setup\n", "Ein zweiter Lauf ändert nichts.",
          "Abbruch im Menü oder jederzeit mit Strg-C", "leerbau-scanner@example.org"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bin) + " " + c.arg + " in " + c.lc_all);
        const auto r = testutil::run(c.bin, {c.arg}, dir_.path(), c.lc_all);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        for (const auto& line : c.expected) EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
        expect_untouched();
    }
}

// --version compared whole: the name it was started under, the version,
// the copyright and the licence line, nothing more, in both kinds of locale.
TEST_F(InfoBinary, VersionWhole) {
    const struct {
        const char* bin;
        const char* name;
        const char* lc_all;
        const char* no_warranty;
    } cases[] = {
        {SCANNER_BIN, "scanner", "C.UTF-8", "ohne Gewährleistung"},
        {SCANNER_BIN, "scanner", "C", "ohne Gewaehrleistung"},
        {SETUP_BIN, "setup", "C.UTF-8", "ohne Gewährleistung"},
        {SETUP_BIN, "setup", "C", "ohne Gewaehrleistung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bin) + " in " + c.lc_all);
        const auto r = testutil::run(c.bin, {"--version"}, dir_.path(), c.lc_all);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::string(c.name) +
                             " (Leerbau-Scanner) 1.0\n"
                             "Copyright (C) 2026 the Leerbau-Scanner authors\n"
                             "Lizenz MIT (Expat) <https://opensource.org/license/mit>, " +
                             c.no_warranty + ".\n");
        expect_untouched();
    }
}

TEST_F(InfoBinary, AnyOtherArgumentRunsAsBefore) {
    // The scanner still checks the count file, and setup still runs its
    // steps, the argument ignored.
    auto r = testutil::run(SCANNER_BIN, {"-h", "--help"}, dir_.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\nSie müssen erst SETUP starten\n");
    r = testutil::run(SCANNER_BIN, {"--helpx"}, dir_.path());
    EXPECT_EQ(r.out, "\nSie müssen erst SETUP starten\n");

    testutil::write_file(dir_.path() / "leerbau.1", "5\n");
    r = testutil::run(SETUP_BIN, {"--HELP"}, dir_.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\nSETUP wurde auf diesen Rechner schon durchgeführt\n");
    EXPECT_FALSE(fs::exists(dir_.path() / "leerbau#.exe"));  // setup ran: old program removed
}

TEST_F(InfoBinary, AnOutputThatCannotBeWrittenIsAnError) {
    for (const char* bin : {SCANNER_BIN, SETUP_BIN}) {
        SCOPED_TRACE(bin);
        const std::string cmd =
            "cd '" + dir_.path().string() + "' && '" + bin + "' --help >/dev/full 2>err.txt";
        const int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 1);
        EXPECT_NE(testutil::read_file(dir_.path() / "err.txt").find("Fehler beim Schreiben"),
                  std::string::npos);
        expect_untouched();
    }
}

// On a terminal: the text and nothing else, and the modes as they were.
TEST_F(InfoBinary, HelpOnATerminalLeavesItAsItWas) {
    for (const char* arg : {"--help", "--version"}) {
        SCOPED_TRACE(arg);
        testutil::PtySession::Options o;
        o.dir = dir_.path().string();
        testutil::PtySession s(SCANNER_BIN, {arg}, o);
        ASSERT_TRUE(s.wait_exit(5.0));
        ASSERT_TRUE(WIFEXITED(s.status()));
        EXPECT_EQ(WEXITSTATUS(s.status()), 0);
        s.pump(0.1);
        EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << s.output();
        EXPECT_NE(s.output().find("Leerbau"), std::string::npos) << s.output();
        EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
        expect_untouched();
    }
}

}  // namespace
