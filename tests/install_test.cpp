// The installation as a user gets it: cmake --install into a fresh prefix,
// the manual pages as man shows them, the README's steps from copying the
// count file to the farewell, and the Debian package made by cpack from the
// same rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "info.h"
#include "pty_session.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

struct Shell {
    int status = -1;
    std::string out;  // standard output and standard error together
};

Shell sh(const std::string& cmd) {
    Shell r;
    if (FILE* p = popen(("(" + cmd + ") 2>&1").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

std::string q(const fs::path& p) {
    return "'" + p.string() + "'";
}

bool have(const char* cmd) {
    return sh(std::string("command -v ") + cmd).status == 0;
}

// man on a page file, 80 columns wide, with groff's warnings (on standard
// error, which sh() keeps with the page); no pager, no sandbox (it may not
// start inside a container).
Shell man_page(const fs::path& page) {
    return sh(
        "MANWIDTH=80 MAN_DISABLE_SECCOMP=1 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8 man --warnings "
        "-l " +
        q(page));
}

// The files of an installation under `root` (a prefix), with their modes.
void expect_installed_files(const fs::path& root) {
    const struct {
        const char* path;
        fs::perms perms;
    } files[] = {
        {"bin/leerbau-scanner", fs::perms(0755)},
        {"bin/leerbau-setup", fs::perms(0755)},
        {"share/leerbau/leerbau.1", fs::perms(0644)},
        {"share/man/man6/leerbau-scanner.6", fs::perms(0644)},
        {"share/man/man6/leerbau-setup.6", fs::perms(0644)},
        {"share/doc/leerbau/README.md", fs::perms(0644)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        const auto st = fs::status(root / f.path);
        ASSERT_TRUE(fs::is_regular_file(st));
        EXPECT_EQ(st.permissions() & fs::perms::all, f.perms);
    }
    // Nothing under a name that clashes with a common command.
    EXPECT_FALSE(fs::exists(root / "bin/setup"));
    EXPECT_FALSE(fs::exists(root / "bin/scanner"));
    EXPECT_EQ(testutil::read_file(root / "share/leerbau/leerbau.1"),
              testutil::read_file(DELIVERED_COUNT_FILE));
}

void expect_pages_render(const fs::path& root, const std::string& data_dir) {
    if (!have("man")) GTEST_SKIP() << "no man on this machine";
    const struct {
        const char* page;
        const char* name_line;
        const char* topic;  // what a user looks for on this page
    } pages[] = {
        // The monochrome drawing is stated where a user looks for it.
        {"leerbau-scanner.6", "leerbau-scanner - sucht den Rechner nach Leerbau-Chips ab",
         "NO_COLOR"},
        {"leerbau-setup.6", "leerbau-setup  -  lost  die Anzahl der Leerbau-Chips", "leerbau#.exe"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const fs::path file = root / "share/man/man6" / p.page;
        const Shell r = man_page(file);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(p.name_line), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("BESCHREIBUNG"), std::string::npos);
        EXPECT_NE(r.out.find("Leerbau-Scanner " + std::string(info::kVersion)), std::string::npos);
        EXPECT_NE(r.out.find(data_dir + "/leerbau.1"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(p.topic), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
    }
}

class Install : public ::testing::Test {
  protected:
    testutil::TempDir dir_;
};

TEST_F(Install, EveryFileInPlaceAndThePagesRender) {
    const fs::path prefix = dir_.path() / "prefix";
    const Shell r =
        sh(std::string(CMAKE_COMMAND) + " --install " + q(BUILD_DIR) + " --prefix " + q(prefix));
    ASSERT_EQ(r.status, 0) << r.out;
    expect_installed_files(prefix);
    for (const char* prog : {"leerbau-scanner", "leerbau-setup"}) {
        const auto v = testutil::run((prefix / "bin" / prog).string(), {"--version"}, dir_.path());
        EXPECT_EQ(v.out, std::string(prog) + " (Leerbau-Scanner) 1.0\n");
    }
    // The pages name the data directory of the configured prefix.
    expect_pages_render(prefix, INSTALL_DATA_DIR);
}

// What the README says to type after installing, from copying the count
// file to the farewell.
TEST_F(Install, FromTheCountFileToTheFarewell) {
    const fs::path prefix = dir_.path() / "prefix";
    ASSERT_EQ(
        sh(std::string(CMAKE_COMMAND) + " --install " + q(BUILD_DIR) + " --prefix " + q(prefix))
            .status,
        0);
    const fs::path play = dir_.path() / "leerbau";
    fs::create_directory(play);
    fs::copy_file(prefix / "share/leerbau/leerbau.1", play / "leerbau.1");

    const auto setup = testutil::run((prefix / "bin/leerbau-setup").string(), {}, play);
    EXPECT_EQ(setup.exit_code, 0);
    EXPECT_EQ(setup.out, "\nSETUP erfolgreich beendet\n");

    testutil::PtySession::Options o;
    o.dir = play.string();
    testutil::PtySession s((prefix / "bin/leerbau-scanner").string(), {}, o);
    ASSERT_TRUE(s.wait_for("ilfe", 5.0)) << s.output();  // the menu (H is coloured apart)
    s.type("\x1b[C");                                    // Right: Abbruch
    s.type("\r");
    ASSERT_TRUE(s.wait_exit(5.0)) << s.output();
    ASSERT_TRUE(WIFEXITED(s.status()));
    EXPECT_EQ(WEXITSTATUS(s.status()), 0);
    EXPECT_NE(s.output().find("Vielen Dank f\xc3\xbcr die Benutzung"), std::string::npos);
    EXPECT_TRUE(testutil::same_termios(s.current_termios(), s.initial_termios()));
}

// cpack refuses a build directory whose prefix is not the package's.
TEST_F(Install, PackageOnlyFromAUsrBuild) {
    if (std::string(INSTALL_PREFIX) == "/usr") GTEST_SKIP() << "this build is configured for /usr";
    const Shell r =
        sh(std::string(CPACK_COMMAND) + " --config " +
           q(fs::path(BUILD_DIR) / "CPackConfig.cmake") + " -B " + q(dir_.path() / "pkg"));
    EXPECT_NE(r.out.find("configure it with -DCMAKE_INSTALL_PREFIX=/usr"), std::string::npos)
        << r.out;
    EXPECT_NE(r.status, 0);
    if (fs::exists(dir_.path() / "pkg")) {
        for (const auto& e : fs::directory_iterator(dir_.path() / "pkg")) {
            EXPECT_NE(e.path().extension(), ".deb") << e.path();
        }
    }
}

// The Debian package: a build of its own for /usr, packed by cpack, then
// looked at with dpkg-deb and unpacked to run what it holds.
TEST_F(Install, DebianPackage) {
    if (LEERBAU_SANITIZED) GTEST_SKIP() << "packed once, in the build without sanitizers";
    if (!have("dpkg-deb")) GTEST_SKIP() << "no dpkg-deb on this machine";
    const fs::path build = dir_.path() / "build";
    const std::string cmake = CMAKE_COMMAND;
    Shell r = sh(cmake + " -S " + q(SOURCE_DIR) + " -B " + q(build) +
                 " -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DLEERBAU_TESTS=OFF && " +
                 cmake + " --build " + q(build) + " -j\"$(nproc)\" && cd " + q(build) + " && " +
                 CPACK_COMMAND);
    ASSERT_EQ(r.status, 0) << r.out;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(build)) {
        if (e.path().extension() == ".deb") deb = e.path();
    }
    ASSERT_FALSE(deb.empty()) << r.out;
    EXPECT_EQ(deb.filename().string().rfind("leerbau_1.0_", 0), 0u) << deb;

    r = sh("dpkg-deb -f " + q(deb) + " Package Version Section Priority");
    EXPECT_EQ(r.out, "Package: leerbau\nVersion: 1.0\nSection: games\nPriority: optional\n");
    r = sh("dpkg-deb -f " + q(deb) + " Depends");
    EXPECT_NE(r.out.find("libc6"), std::string::npos) << r.out;

    const fs::path root = dir_.path() / "root";
    ASSERT_EQ(sh("dpkg-deb -x " + q(deb) + " " + q(root)).status, 0);
    expect_installed_files(root / "usr");
    // Stripped: no symbol table left in the programs.
    EXPECT_EQ(sh("nm " + q(root / "usr/bin/leerbau-scanner")).out.find("my_start"),
              std::string::npos);
    const auto v =
        testutil::run((root / "usr/bin/leerbau-scanner").string(), {"--help"}, dir_.path());
    EXPECT_EQ(v.exit_code, 0);
    EXPECT_NE(v.out.find("Aufruf: leerbau-scanner [-h]"), std::string::npos) << v.out;
    expect_pages_render(root / "usr", "/usr/share/leerbau");
}

}  // namespace
