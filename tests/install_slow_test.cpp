// The installation as a user gets it: cmake --install into a fresh prefix
// (not the configured one), the manual pages as man shows them, the steps
// of docs/package.md from copying the count file to the farewell, and the
// way back out through install_manifest.txt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "about.h"
#include "manual_pages.h"
#include "pty_session.h"
#include "run_program.h"
#include "shell_run.h"

namespace {

namespace fs = std::filesystem;
using testutil::q;
using testutil::sh;
using testutil::Shell;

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
        {"share/doc/leerbau/LICENSE", fs::perms(0644)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        const auto st = fs::status(root / f.path);
        ASSERT_TRUE(fs::is_regular_file(st));
        EXPECT_EQ(st.permissions() & fs::perms::all, f.perms);
    }
    // The documents the README links to, beside it as in the source tree.
    size_t docs = 0;
    for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs")) {
        if (e.path().extension() != ".md") continue;
        ++docs;
        const fs::path installed = root / "share/doc/leerbau/docs" / e.path().filename();
        SCOPED_TRACE(installed);
        ASSERT_TRUE(fs::is_regular_file(installed));
        EXPECT_EQ(fs::status(installed).permissions() & fs::perms::all, fs::perms(0644));
        EXPECT_EQ(testutil::read_file(installed), testutil::read_file(e.path()));
    }
    EXPECT_GT(docs, 0u);
    // Nothing under a name that clashes with a common command.
    EXPECT_FALSE(fs::exists(root / "bin/setup"));
    EXPECT_FALSE(fs::exists(root / "bin/scanner"));
    EXPECT_EQ(testutil::read_file(root / "share/leerbau/leerbau.1"),
              testutil::read_file(DELIVERED_COUNT_FILE));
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
        EXPECT_EQ(v.out.rfind(std::string(prog) + " (Leerbau-Scanner) 1.0\n", 0), 0u) << v.out;
    }
    // The pages name the data directory of the prefix installed to, which
    // is not the one this build was configured with.
    ASSERT_NE(prefix.string(), INSTALL_PREFIX);
    testutil::expect_pages_render(prefix / "share/man/man6", ".6",
                                  (prefix / "share/leerbau").string());
}

// Two prefixes from one build: each page names its own, even when both
// installs run at once.
TEST_F(Install, EachPrefixItsOwnPages) {
    const fs::path one = dir_.path() / "one";
    const fs::path two = dir_.path() / "two";
    const std::string install =
        std::string(CMAKE_COMMAND) + " --install " + q(BUILD_DIR) + " --prefix ";
    const Shell r = sh(install + q(one) + " & first=$!; " + install + q(two) +
                       "; second=$?; wait $first && exit $second");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const fs::path& prefix : {one, two}) {
        SCOPED_TRACE(prefix);
        for (const char* page : {"leerbau-scanner.6", "leerbau-setup.6"}) {
            const std::string text = testutil::read_file(prefix / "share/man/man6" / page);
            EXPECT_NE(text.find((prefix / "share/leerbau/leerbau.1").string()), std::string::npos);
            EXPECT_EQ(text.find(std::string(INSTALL_PREFIX) + "/share"), std::string::npos);
            EXPECT_EQ(text.find("@LEERBAU_"), std::string::npos) << "a placeholder left";
            EXPECT_EQ(text.find("@PROJECT_"), std::string::npos) << "a placeholder left";
        }
    }
}

// docs/package.md's way back out: every file the install wrote, as listed in
// install_manifest.txt, removed, and nothing of the installation left.
TEST_F(Install, UninstallByTheManifest) {
    const fs::path build = dir_.path() / "build";
    const fs::path prefix = dir_.path() / "prefix";
    const std::string cmake = CMAKE_COMMAND;
    Shell r = sh(cmake + " -S " + q(SOURCE_DIR) + " -B " + q(build) + " -DCMAKE_INSTALL_PREFIX=" +
                 q(prefix) + " -DLEERBAU_TESTS=OFF -DLEERBAU_BENCH=OFF >/dev/null && " + cmake +
                 " --build " + q(build) + " -j4 --target scanner setup >/dev/null && " + cmake +
                 " --install " + q(build));
    ASSERT_EQ(r.status, 0) << r.out;
    expect_installed_files(prefix);
    r = sh("cd " + q(build) + " && xargs -d '\\n' rm -f -- < install_manifest.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& e : fs::recursive_directory_iterator(prefix)) {
        EXPECT_TRUE(e.is_directory()) << e.path() << " left after the uninstall";
    }
}

// What docs/package.md says to type after installing, from copying the
// count file to the farewell.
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

}  // namespace
