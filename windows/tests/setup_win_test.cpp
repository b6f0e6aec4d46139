// setup on Windows, the program itself (SETUP.EXE beside this test's
// folder) run in a directory of its own: what it says (UTF-8 with CRLF, as
// its output is a pipe here), its exit code, and what becomes of the count
// file and the files around it.
#include <gtest/gtest.h>
#include <windows.h>
// (after windows.h, whose types they use)
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "about.h"
#include "args.h"
#include "countfile.h"
#include "countfile_write_win.h"
#include "files.h"
#include "setup.h"
#include "usage_win.h"
#include "wtext.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::write_file;

namespace {

fs::path bin_dir() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path().parent_path() / "bin";
}

// A directory of its own, removed with all it holds.
class Dir {
  public:
    Dir() {
        static int n = 0;
        path_ =
            fs::temp_directory_path() /
            ("leerbau-setup-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++n));
        fs::create_directories(path_);
    }
    ~Dir() {
        for (const auto& e : fs::directory_iterator(path_)) {
            SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }
    // The names in it, sorted, as one text.
    std::string names() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(path_))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        std::string out;
        for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
        return out;
    }

  private:
    fs::path path_;
};

struct Started {
    PROCESS_INFORMATION pi{};
    HANDLE out_read = nullptr;
};

// Starts `exe` in `dir` with standard output and error into a pipe and
// standard input from NUL.
Started start(const fs::path& exe, const fs::path& dir, const std::wstring& args = L"") {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    Started s;
    HANDLE out_write = nullptr;
    EXPECT_TRUE(CreatePipe(&s.out_read, &out_write, &sa, 0));
    SetHandleInformation(s.out_read, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                   OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = out_write;
    si.hStdError = out_write;
    std::wstring cmd = L"\"" + exe.wstring() + L"\"" + args;
    EXPECT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, dir.c_str(), &si, &s.pi))
        << GetLastError();
    CloseHandle(out_write);
    CloseHandle(nul);
    return s;
}

struct Result {
    DWORD code = 0;
    std::string out;
};

Result finish(Started& s) {
    Result r;
    char buf[512];
    DWORD n = 0;
    while (ReadFile(s.out_read, buf, sizeof buf, &n, nullptr) && n > 0) r.out.append(buf, n);
    WaitForSingleObject(s.pi.hProcess, 30000);
    GetExitCodeProcess(s.pi.hProcess, &r.code);
    CloseHandle(s.pi.hProcess);
    CloseHandle(s.pi.hThread);
    CloseHandle(s.out_read);
    return r;
}

Result run_setup(const Dir& dir) {
    Started s = start(bin_dir() / "SETUP.EXE", dir.path());
    return finish(s);
}

// A message of setup.h as it arrives in a file: CRLF line ends, UTF-8.
std::string as_redirected(std::string_view message) {
    return win::crlf_lines(message);
}

// 400 lines, each a value from 0 to 19.
void expect_drawn(const std::string& content) {
    std::istringstream in(content);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        const int v = std::stoi(line);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, countfile::kDrawnMax);
    }
    EXPECT_EQ(lines, countfile::kLines);
}

const std::string kDelivered = "99\n";

TEST(SetupWin, DrawsOnceAndRefusesTheSecondTime) {
    Dir dir;
    write_file(dir / "leerbau.1", kDelivered);
    const Result first = run_setup(dir);
    EXPECT_EQ(first.code, 0u);
    EXPECT_EQ(first.out, as_redirected(setup::kSucceeded));
    const std::string drawn = read_file(dir / "leerbau.1");
    expect_drawn(drawn);
    EXPECT_EQ(dir.names(), "leerbau.1");  // no new file left behind

    const Result second = run_setup(dir);
    EXPECT_EQ(second.code, 0u);
    EXPECT_EQ(second.out, as_redirected(setup::kAlreadyDone));
    EXPECT_NE(second.out.find("durchgef\xc3\xbc"
                              "hrt\r\n"),
              std::string::npos)
        << "UTF-8, CRLF";
    EXPECT_EQ(read_file(dir / "leerbau.1"), drawn);
}

// The ways a Windows user asks for the help: both programs answer them, as
// the first argument or a later one, and do nothing else (setup draws
// nothing, the scanner opens no screen: with no console it would say so).
TEST(SetupWin, SlashQuestionMarkAnswersWithTheHelpAndNothingElse) {
    const struct {
        const char* exe;
        const char* name;
        const char* usage;
    } programs[] = {{"SETUP.EXE", "SETUP", win::kSetupUsage},
                    {"SCANNER.EXE", "SCANNER", win::kScannerUsage}};
    for (const auto& p : programs) {
        const char* const ask[] = {p.name, "--help", nullptr};
        const std::string help = as_redirected(about::answer(2, ask, p.name, p.usage).value());
        EXPECT_EQ(help.find("leerbau-scanner "), std::string::npos) << "the Linux name";
        for (const wchar_t* args : {L" /?", L" -?", L" /help", L" /HELP", L" /Help", L" -h /?",
                                    L" x /help", L" --help"}) {
            Dir dir;
            write_file(dir / "leerbau.1", kDelivered);
            Started s = start(bin_dir() / p.exe, dir.path(), args);
            const Result r = finish(s);
            const std::string what = std::string(p.exe) + win::to_utf8(args);
            EXPECT_EQ(r.code, 0u) << what;
            EXPECT_EQ(r.out, help) << what;
            EXPECT_EQ(read_file(dir / "leerbau.1"), kDelivered) << what;
            EXPECT_EQ(dir.names(), "leerbau.1") << what;
        }
    }
    // Anything else is no question: setup runs.
    Dir dir;
    write_file(dir / "leerbau.1", kDelivered);
    Started s = start(bin_dir() / "SETUP.EXE", dir.path(), L" /?x -help ?");
    EXPECT_EQ(finish(s).out, as_redirected(setup::kSucceeded));
}

// Count files that setup leaves as they are, with what it says.
TEST(SetupWin, BadCountFilesAreLeftAsTheyWere) {
    const std::string huge = "99\n" + std::string(17 * 1024 * 1024, '7');
    const struct {
        const char* what;
        std::string content;
        std::string_view message;
        DWORD code;
    } cases[] = {
        {"garbage reads as 0: set up", "Leerbau\n", setup::kAlreadyDone, 0},
        {"a set-up count", "7\n3\n", setup::kAlreadyDone, 0},
        {"a huge file", huge, setup::kTooLarge, 1},
    };
    for (const auto& c : cases) {
        Dir dir;
        write_file(dir / "leerbau.1", c.content);
        const Result r = run_setup(dir);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.out, as_redirected(c.message)) << c.what;
        EXPECT_TRUE(read_file(dir / "leerbau.1") == c.content) << c.what;
        EXPECT_EQ(dir.names(), "leerbau.1") << c.what;
    }
}

TEST(SetupWin, NoCountFileOrADirectoryOfItsNameIsMissing) {
    Dir none;
    Result r = run_setup(none);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out, as_redirected(countfile::kMissingMessage));
    EXPECT_EQ(none.names(), "");

    Dir with_dir;
    fs::create_directory(with_dir / "leerbau.1");
    r = run_setup(with_dir);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.out, as_redirected(countfile::kMissingMessage));
    EXPECT_TRUE(fs::is_directory(with_dir / "leerbau.1"));
}

TEST(SetupWin, ReadOnlyCountFileIsNotWritten) {
    Dir dir;
    write_file(dir / "leerbau.1", kDelivered);
    SetFileAttributesW((dir / "leerbau.1").c_str(), FILE_ATTRIBUTE_READONLY);
    const Result r = run_setup(dir);
    EXPECT_EQ(r.code, 1u);
    EXPECT_EQ(r.out, as_redirected(setup::kNotWritten));
    EXPECT_EQ(read_file(dir / "leerbau.1"), kDelivered);
    EXPECT_EQ(dir.names(), "leerbau.1");
}

TEST(SetupWin, HardLinkIsNotWrittenThrough) {
    Dir dir;
    write_file(dir / "other", kDelivered);
    ASSERT_TRUE(CreateHardLinkW((dir / "leerbau.1").c_str(), (dir / "other").c_str(), nullptr));
    const Result r = run_setup(dir);
    EXPECT_EQ(r.code, 1u);
    EXPECT_EQ(r.out, as_redirected(setup::kHardLink));
    EXPECT_EQ(read_file(dir / "other"), kDelivered);
    EXPECT_EQ(dir.names(), "leerbau.1 other");
}

// Another program holds the count file open (an editor, a backup program)
// and shares with others what `share` says (HOLD.EXE): setup reads it where
// it may, never replaces it, and leaves no new file beside it, whether it
// stops before the replacement (no writing shared) or at the replacement
// itself, which fails (no deleting shared). Sharing nothing, it cannot
// even be read, and setup says why.
TEST(SetupWin, CountFileHeldByAnotherProgramIsNotWritten) {
    const struct {
        const wchar_t* share;
        std::string_view message;
        DWORD code;
    } cases[] = {
        {L"r", setup::kNotWritten, 1},
        {L"rw", setup::kNotWritten, 1},
        {L"-", countfile::kHeldMessage, 0},
    };
    for (const auto& c : cases) {
        const std::string what = "sharing " + win::to_utf8(c.share);
        Dir dir;
        write_file(dir / "leerbau.1", kDelivered);
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE in_read = nullptr;
        HANDLE in_write = nullptr;
        ASSERT_TRUE(CreatePipe(&in_read, &in_write, &sa, 0));
        SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
        // HOLD.EXE reads its standard input; it lets go at the line sent below.
        HANDLE out_read = nullptr;
        HANDLE out_write = nullptr;
        ASSERT_TRUE(CreatePipe(&out_read, &out_write, &sa, 0));
        SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in_read;
        si.hStdOutput = out_write;
        si.hStdError = out_write;
        const fs::path hold = bin_dir().parent_path() / "tests" / "HOLD.EXE";
        std::wstring cmd = L"\"" + hold.wstring() + L"\" leerbau.1 " + c.share;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(hold.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, dir.path().c_str(), &si, &pi));
        CloseHandle(in_read);
        CloseHandle(out_write);
        char buf[16] = {};
        DWORD n = 0;
        ReadFile(out_read, buf, sizeof buf - 1, &n, nullptr);
        ASSERT_EQ(std::string(buf, 4), "held") << what;

        const Result r = run_setup(dir);
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_EQ(r.out, as_redirected(c.message)) << what;
        WriteFile(in_write, "\n", 1, &n, nullptr);
        CloseHandle(in_write);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        CloseHandle(out_read);
        EXPECT_EQ(read_file(dir / "leerbau.1"), kDelivered) << what;
        EXPECT_EQ(dir.names(), "leerbau.1") << what << ": no new file left behind";
    }
}

// The new file is hidden and temporary while it is written, and neither
// once it is the count file. Of the two, only those the file system keeps
// are looked at: wine keeps none of them on a file of its own (its
// hidden attribute is that of every name that begins with a dot) but the
// one it can store in an extended attribute of the Unix file, hidden.
TEST(SetupWin, NewFileIsHiddenAndTemporaryWhileWritten) {
    Dir dir;
    write_file(dir / "leerbau.1", kDelivered);
    constexpr DWORD kHiddenTemporary = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
    const HANDLE probe = CreateFileW((dir / "probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     kHiddenTemporary, nullptr);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    CloseHandle(probe);
    const DWORD kept = GetFileAttributesW((dir / "probe").c_str()) & kHiddenTemporary;
    DeleteFileW((dir / "probe").c_str());
    std::printf("the file system keeps of hidden and temporary: %lx\n", kept);
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    SetCurrentDirectoryW(dir.path().c_str());
    DWORD while_written = 0;
    const auto r = countfile::replace_here(
        "7\n", nullptr, false, 1000,
        [&](const std::wstring& name) { while_written = GetFileAttributesW(name.c_str()); });
    SetCurrentDirectoryW(cwd);
    EXPECT_EQ(r.outcome, countfile::Replaced::Yes);
    EXPECT_EQ(while_written & kept, kept) << std::hex << while_written;
    EXPECT_NE(while_written & FILE_ATTRIBUTE_HIDDEN, 0u) << std::hex << while_written;
    const DWORD after = GetFileAttributesW((dir / "leerbau.1").c_str());
    EXPECT_EQ(after & kHiddenTemporary, 0u) << std::hex << after;
    EXPECT_EQ(dir.names(), "leerbau.1");
    EXPECT_EQ(read_file(dir / "leerbau.1"), "7\n");
}

// What a setup killed while writing left (a new file of its own name) goes
// at the next run, whatever that run finds; names that are not its own, a
// folder and a read-only file stay.
TEST(SetupWin, LeftoversOfItsOwnNamesGoAtTheNextRun) {
    const char* const leftovers[] = {".leerbau.1.neu-abcdefgh", ".leerbau.1.neu-0123z9ab"};
    const char* const others[] = {".leerbau.1.neu-abc", ".leerbau.1.neu-abcdefghi",
                                  ".leerbau.1.neu-QRSTUVWX", "leerbau.1.neu-abcdefgh",
                                  ".leerbau.1.neu-abcd.fgh"};
    for (const std::string& count : {kDelivered, std::string("5\n")}) {
        Dir dir;
        write_file(dir / "leerbau.1", count);
        for (const char* name : leftovers) {
            write_file(dir / name, "3\n");
            SetFileAttributesW((dir / name).c_str(),
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
        }
        for (const char* name : others) write_file(dir / name, "mine");
        fs::create_directory(dir / ".leerbau.1.neu-dddddddd");
        write_file(dir / ".leerbau.1.neu-rrrrrrrr", "mine");
        SetFileAttributesW((dir / ".leerbau.1.neu-rrrrrrrr").c_str(), FILE_ATTRIBUTE_READONLY);

        const Result r = run_setup(dir);
        EXPECT_EQ(r.code, 0u) << count;
        EXPECT_EQ(dir.names(),
                  ".leerbau.1.neu-QRSTUVWX .leerbau.1.neu-abc .leerbau.1.neu-abcd.fgh "
                  ".leerbau.1.neu-abcdefghi .leerbau.1.neu-dddddddd .leerbau.1.neu-rrrrrrrr "
                  "leerbau.1 leerbau.1.neu-abcdefgh")
            << count;
        for (const char* name : others) EXPECT_EQ(read_file(dir / name), "mine") << name;
    }
}

// The access list of a file as SDDL, or "(none)".
std::string dacl_of(const fs::path& p) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(p.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS) {
        return "(none)";
    }
    LPWSTR text = nullptr;
    std::string out = "(none)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        out = win::to_utf8(text);
        LocalFree(text);
    }
    LocalFree(sd);
    return out;
}

// The new count file gets the old one's access list: here one that lets
// only its owner and the system in. A new file of setup's own would let
// everyone read.
TEST(SetupWin, TheAccessListGoesOverToTheNewFile) {
    Dir dir;
    write_file(dir / "leerbau.1", kDelivered);
    std::wstring name = (dir / "leerbau.1").wstring();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR owner_sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                    &owner, nullptr, nullptr, nullptr, &owner_sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    LPWSTR owner_text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(owner, &owner_text));
    const std::wstring sddl = L"D:P(A;;FA;;;SY)(A;;FA;;;" + std::wstring(owner_text) + L")";
    LocalFree(owner_text);
    LocalFree(owner_sd);
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                     &sd, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
    const DWORD set =
        SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, dacl, nullptr);
    LocalFree(sd);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    const std::string before = dacl_of(dir / "leerbau.1");
    if (before.find(";;;WD)") != std::string::npos) {
        // Wine in a folder that others may enter: it gives the file bits
        // for others, and the list it makes up lets everyone read. The
        // test of the console (ACL.EXE) looks at the copy in a folder of
        // mode 0700, where wine keeps the list closed.
        GTEST_SKIP() << "the list set is not kept: " << before;
    }

    const Result r = run_setup(dir);
    EXPECT_EQ(r.out, as_redirected(setup::kSucceeded));
    expect_drawn(read_file(dir / "leerbau.1"));
    EXPECT_EQ(dacl_of(dir / "leerbau.1"), before);
}

TEST(SetupWin, OldProgramIsDeletedAndAUsersTempFileKept) {
    Dir dir;
    write_file(dir / "leerbau.1", "5\n");
    write_file(dir / "leerbau#.exe", "MZ");
    write_file(dir / "temp.tmp", "mine");
    const Result r = run_setup(dir);
    EXPECT_EQ(r.out, as_redirected(setup::kAlreadyDone));
    EXPECT_EQ(dir.names(), "leerbau.1 temp.tmp");
    EXPECT_EQ(read_file(dir / "temp.tmp"), "mine");
}

// Two setups at once draw once: while this one holds the lock, between the
// first value read and the new file in place, a second SETUP.EXE waits;
// then it finds the count set up.
TEST(SetupWin, TwoSetupsAtOnceDrawOnce) {
    Dir dir;
    write_file(dir / "leerbau.1", kDelivered);
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    SetCurrentDirectoryW(dir.path().c_str());

    Started second{};
    bool waited = false;
    setup::Options o;
    o.seed = 1;
    o.delay = [](int) {};
    o.print = [](std::string_view) {};
    o.before_write = [&] {
        second = start(bin_dir() / "SETUP.EXE", dir.path());
        // Time enough for it to start and reach the lock (wine starts a
        // program in a few hundred milliseconds, a loaded machine slower).
        waited = WaitForSingleObject(second.pi.hProcess, 3000) == WAIT_TIMEOUT;
    };
    const int code = setup::run(o);
    SetCurrentDirectoryW(cwd);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(waited) << "the second setup did not wait for the first";
    const std::string drawn = read_file(dir / "leerbau.1");
    expect_drawn(drawn);
    const Result r = finish(second);
    EXPECT_EQ(r.code, 0u);
    // It said that it waits, after a second of waiting.
    EXPECT_EQ(r.out, as_redirected(setup::kWaitingForLock) + as_redirected(setup::kAlreadyDone));
    EXPECT_EQ(read_file(dir / "leerbau.1"), drawn);
    EXPECT_EQ(dir.names(), "leerbau.1");
}

}  // namespace
