// The count file's journal on DOS (LEERBAU.NEU written whole, committed and
// closed, then LEERBAU.1 deleted and LEERBAU.NEU renamed into its place):
// the leftovers a power cut can leave, planted by hand, are finished or
// dropped by both programs at their start; and DOSBox killed at each of the
// host's file calls that setup's replace makes (strace's injected SIGKILL
// on the n-th such call, found in an undisturbed run), after which both
// programs, started again, find the old file or the new one and nothing
// else.
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "dos_run.h"
#include "now.h"

namespace {

using namespace dos;
namespace fs = std::filesystem;

bool written_form(const std::string& content) {
    return std::regex_match(content, std::regex("(1?[0-9]\r\n){400}"));
}

// A whole new file, as setup would have written it.
std::string whole_new() {
    std::string s;
    for (int i = 0; i < 400; ++i) s += std::to_string((i * 7 + 3) % 20) + "\r\n";
    return s;
}

const char* const kSetUp = "\r\nSETUP erfolgreich beendet\r\n";
const std::string kAlready = cp437("\r\nSETUP wurde auf diesen Rechner schon durchgeführt\r\n");
const std::string kRunSetup = cp437("\r\nSie müssen erst SETUP starten\r\n");
const char* const kMissing = "\r\nKann Datei LEERBAU.1 nicht finden\r\n";
const char* const kMenu = "menu";

class Journal : public DosTest {
  protected:
    // Runs the scanner with -h: its start-up message, or "menu" when it took
    // the count and showed the menu (then left by Abbruch).
    std::string scanner() {
        run("SCANNER.COM -h > D:\\SCAN.TXT");
        const double until = testutil::now_s() + 30;
        while (testutil::now_s() < until) {
            if (testutil::read_file(d() / "END.TXT").find("end") != std::string::npos) {
                finish();
                return file("d/SCAN.TXT");
            }
            const Shot s = session().shot();
            if (cells_text(s, 41, 10, 5) == "Hilfe") {
                session().keys({"Right", "Return"});
                EXPECT_EQ(finish().exit_code, 0);
                return kMenu;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the scanner neither ended nor showed its menu";
        return "";
    }
    std::string setup() {
        EXPECT_EQ(run_to_end("SETUP.COM > D:\\SETUP.TXT").exit_code, 0);
        return file("d/SETUP.TXT");
    }
    bool has(const char* name) const { return fs::exists(c() / name); }
    std::string count_file() const { return file("c/LEERBAU.1"); }
};

// What a cut can leave (old: LEERBAU.1, new: LEERBAU.NEU), and what each
// program makes of it at its start.
struct Leftover {
    const char* name;
    bool old_there;
    const char* new_file;  // "whole", "half", "empty"
    bool scanner_first;
    const char* says;    // what the first program says (kMenu: the scanner's menu)
    const char* leaves;  // "old", "new", "written" (setup's own new file), "none"
};

const Leftover kLeftovers[] = {
    {"NewWholeOldGone_Scanner", false, "whole", true, kMenu, "new"},
    {"NewWholeOldGone_Setup", false, "whole", false, nullptr /* kAlready */, "new"},
    {"BothThere_Scanner", true, "whole", true, nullptr /* kRunSetup */, "old"},
    {"BothThere_Setup", true, "whole", false, kSetUp, "written"},
    {"NewHalfOldGone_Scanner", false, "half", true, kMissing, "none"},
    {"NewHalfOldThere_Setup", true, "half", false, kSetUp, "written"},
    {"NewEmptyOldThere_Scanner", true, "empty", true, nullptr /* kRunSetup */, "old"},
};

class JournalLeftover : public Journal, public ::testing::WithParamInterface<Leftover> {};

TEST_P(JournalLeftover, FinishedOrDroppedAtStart) {
    const Leftover& l = GetParam();
    const std::string nu = whole_new();
    const std::string content = std::string(l.new_file) == "whole"  ? nu
                                : std::string(l.new_file) == "half" ? nu.substr(0, 611)
                                                                    : "";
    testutil::write_file(c() / "LEERBAU.NEU", content);
    if (!l.old_there) fs::remove(c() / "LEERBAU.1");
    const std::string says = l.scanner_first ? scanner() : setup();
    std::string want_says = l.says ? l.says : l.scanner_first ? kRunSetup : kAlready;
    EXPECT_EQ(says, want_says);
    EXPECT_FALSE(has("LEERBAU.NEU"));
    const std::string leaves = l.leaves;
    if (leaves == "none") {
        EXPECT_FALSE(has("LEERBAU.1"));
    } else if (leaves == "old") {
        EXPECT_EQ(count_file(), delivered());
    } else if (leaves == "new") {
        EXPECT_EQ(count_file(), nu);
    } else {
        EXPECT_TRUE(written_form(count_file()));
        EXPECT_NE(count_file(), nu);
    }
}

void PrintTo(const Leftover& l, std::ostream* os) {
    *os << l.name;
}

INSTANTIATE_TEST_SUITE_P(Dos, JournalLeftover, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

// strace attached to DOSBox: its log, and its end.
class Strace {
  public:
    Strace(pid_t pid, const fs::path& log, const std::vector<std::string>& filter) {
        std::vector<std::string> argv = {"strace", "-f", "-y", "-qq", "-o", log.string()};
        argv.insert(argv.end(), filter.begin(), filter.end());
        argv.insert(argv.end(), {"-p", std::to_string(pid)});
        pid_ = spawn(argv, {}, log.string() + ".err");
        // Attached once the tracee is stopped under it: /proc says TracerPid.
        const double until = testutil::now_s() + 10;
        while (testutil::now_s() < until && !traced(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!traced(pid)) throw Failure("strace did not attach");
    }
    ~Strace() {
        if (pid_ > 0 && !ended(pid_)) {
            kill(pid_, SIGTERM);  // detaches from DOSBox
            const double until = testutil::now_s() + 5;
            while (!ended(pid_) && testutil::now_s() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        end(pid_);
    }
    static bool traced(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.starts_with("TracerPid:")) return std::stoi(line.substr(10)) != 0;
        return false;
    }

  private:
    pid_t pid_ = -1;
};

const std::vector<std::string> kFileCalls = {
    "-e",
    "trace=open,openat,creat,write,pwrite64,writev,close,unlink,unlinkat,rename,renameat,"
    "renameat2,fsync,fdatasync,ftruncate,lseek"};

// One moment of setup's replace: the n-th call of `name` (in DOSBox's
// thread `tid`'s count) from the moment strace attached.
struct Moment {
    std::string name;
    int nth = 0;
    std::string line;
};

TEST_F(Journal, KilledAtEachFileCallOfSetupsReplace) {
    // The undisturbed run, traced.
    std::vector<Moment> moments;
    {
        const fs::path log = dir_.path() / "trace.log";
        session();
        {
            Strace st(session().dosbox_pid(), log, kFileCalls);
            EXPECT_EQ(setup(), kSetUp);
        }
        std::ifstream in(log);
        std::string line;
        std::map<std::pair<std::string, std::string>, int> seen;  // (tid, call) -> count
        const std::string c_dir = c().string() + "/LEERBAU";
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, std::regex("^(\\d+) +([a-z0-9_]+)\\("))) continue;
            const int n = ++seen[{m[1], m[2]}];
            if (line.find(c_dir) == std::string::npos) continue;
            if (m[1] != std::to_string(session().dosbox_pid())) continue;
            moments.push_back({m[2], n, line.substr(0, 160)});
        }
    }
    // At least: the new file's creation, its writing, its closing, the
    // deletion and the rename.
    ASSERT_GE(moments.size(), 5u);
    std::set<std::string> names;
    for (const auto& m : moments) names.insert(m.name);
    EXPECT_TRUE(names.count("unlink") || names.count("unlinkat")) << "no deletion of LEERBAU.1";
    EXPECT_TRUE(names.count("rename") || names.count("renameat") || names.count("renameat2"))
        << "no rename";

    int k = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.line);
        std::printf("killed at %s #%d: %s\n", m.name.c_str(), m.nth, m.line.c_str());
        testutil::write_file(c() / "LEERBAU.1", delivered());
        fs::remove(c() / "LEERBAU.NEU");
        for (const char* f : {"SETUP.TXT", "SCAN.TXT"}) fs::remove(d() / f);
        restart();
        {
            Strace st(session().dosbox_pid(), dir_.path() / "kill.log",
                      {"-e", "trace=" + m.name, "-e",
                       "inject=" + m.name + ":signal=KILL:when=" + std::to_string(m.nth)});
            run("SETUP.COM > D:\\SETUP.TXT");
            const double until = testutil::now_s() + 30;
            while (session().running() && testutil::now_s() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_FALSE(session().running())
                << "DOSBox was not killed at " << m.name << " #" << m.nth;
        }
        // Whatever the cut left, on the disk: one of the two names whole.
        const bool old_whole =
            has("LEERBAU.1") && (count_file() == delivered() || written_form(count_file()));
        const bool new_whole = has("LEERBAU.NEU") && written_form(file("c/LEERBAU.NEU"));
        EXPECT_TRUE(old_whole || new_whole);
        // Then both programs, one order or the other by turns.
        restart();
        const bool scanner_first = k++ % 2 == 0;
        const std::string first = scanner_first ? scanner() : setup();
        const std::string after_first = has("LEERBAU.1") ? count_file() : "(none)";
        EXPECT_FALSE(has("LEERBAU.NEU"));
        if (scanner_first) {
            // The old file (setup is still to run) or the new one.
            const bool old = after_first == delivered();
            EXPECT_TRUE(old || written_form(after_first)) << after_first.substr(0, 40);
            EXPECT_EQ(first, old ? kRunSetup : std::string(kMenu));
            EXPECT_EQ(setup(), old ? std::string(kSetUp) : kAlready);
        } else {
            EXPECT_TRUE(first == kSetUp || first == kAlready) << first;
            EXPECT_TRUE(written_form(after_first)) << after_first.substr(0, 40);
            EXPECT_EQ(scanner(), kMenu);
        }
        EXPECT_TRUE(written_form(count_file()));
        EXPECT_FALSE(has("LEERBAU.NEU"));
    }
}

}  // namespace
