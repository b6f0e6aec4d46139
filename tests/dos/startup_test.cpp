// The scanner's start-up messages and setup's lines on DOS: standard output
// redirected into a file of D: and read here, byte for byte (code page 437,
// CR LF), with the exit code, and the screen left as it was (nothing drawn).
#include "about.h"
#include "dos/src/usage_dos.h"
#include "dos_run.h"

namespace {

using namespace dos;

struct Case {
    const char* name;
    const char* command;               // run from C:
    std::optional<std::string> count;  // LEERBAU.1's content; nullopt: no file
    std::string out;                   // UTF-8
};

// The help as `name` answers /?: its usage text, then where to report a
// fault, with DOS's line ends.
std::string help(const char* usage, const char* name) {
    const char* const argv[] = {name, "--help", nullptr};
    std::string lf = *about::answer(2, argv, name, usage), crlf;
    for (const char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return crlf;
}

const Case kCases[] = {
    {"ScannerDelivered", "SCANNER.COM > D:\\OUT.TXT", std::nullopt,
     "\r\nSie müssen erst SETUP starten\r\n"},
    {"ScannerMissing", "SCANNER.COM > D:\\OUT.TXT", "",
     "\r\nKann Datei LEERBAU.1 nicht finden\r\n"},
    {"Scanner21", "SCANNER.COM -h > D:\\OUT.TXT", "21\r\n",
     "\r\nSie müssen erst SETUP starten\r\n"},
    {"SetupMissing", "SETUP.COM > D:\\OUT.TXT", "", "\r\nKann Datei LEERBAU.1 nicht finden\r\n"},
    {"SetupDone", "SETUP.COM > D:\\OUT.TXT", "20\r\n",
     "\r\nSETUP wurde auf diesen Rechner schon durchgeführt\r\n"},
    {"SetupNoNumber", "SETUP.COM > D:\\OUT.TXT", "x\r\n",
     "\r\nSETUP wurde auf diesen Rechner schon durchgeführt\r\n"},
    // DOS's own way to ask for the help: answered, nothing else done (setup
    // leaves the delivered file as it is).
    {"ScannerSlashQuestion", "SCANNER.COM /? > D:\\OUT.TXT", "7\r\n",
     help(kScannerUsage, "SCANNER")},
    {"SetupSlashQuestionSecond", "SETUP.COM x /? > D:\\OUT.TXT", std::nullopt,
     help(kSetupUsage, "SETUP")},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class StartupMessage : public DosTest, public ::testing::WithParamInterface<Case> {};

TEST_P(StartupMessage, ToTheFileWithExitCodeZero) {
    const Case& c = GetParam();
    // nullopt: the delivered file as it is; "": none at all.
    if (c.count && c.count->empty())
        std::filesystem::remove(this->c() / "LEERBAU.1");
    else if (c.count)
        testutil::write_file(this->c() / "LEERBAU.1", *c.count);
    const std::string before = testutil::read_file(this->c() / "LEERBAU.1");
    const RunEnd end = run_to_end(c.command);
    EXPECT_EQ(file("d/OUT.TXT"), cp437(c.out));
    EXPECT_EQ(end.exit_code, 0);
    // Nothing drawn: the screen is the prompt's, with the command typed.
    const Shot after = session().shot();
    ASSERT_GT(prompt_row(after), 0) << font().text(after);
    EXPECT_EQ(differences(after, typed_prompt(prompt_row(after), runs_), {cursor_cell(end.probe)}),
              "");
    EXPECT_EQ(testutil::read_file(this->c() / "LEERBAU.1"), before);
    EXPECT_EQ(end.probe.substr(0, 19), kDosboxModeAndCursor);
}

INSTANTIATE_TEST_SUITE_P(Dos, StartupMessage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
