// The Debian package as a distribution would make it: dpkg-buildpackage on
// a copy of the source tree, lintian as the judge, the file list, and the
// programs and pages run straight from the unpacked package.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "about.h"
#include "manual_pages.h"
#include "run_program.h"
#include "scanner_usage.h"
#include "setup_usage.h"
#include "shell_run.h"

namespace {

namespace fs = std::filesystem;
using testutil::q;
using testutil::sh;
using testutil::Shell;

// Built once for the whole suite: it takes the better part of a minute.
class Package : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testutil::TempDir;
        const fs::path src = dir_->path() / ("leerbau-" + std::string(about::kVersion));
        fs::create_directories(src);
        // The tree as it would be checked out: what git knows of, without the
        // build directories; a plain copy less those where there is no git.
        const std::string copy =
            "cd " + q(SOURCE_DIR) +
            " && if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then"
            " git ls-files -z --cached --others --exclude-standard | tar -cf - --null -T -;"
            " else tar -cf - --exclude='./build*' --exclude='./obj-*' --exclude=./play"
            " --exclude=./.git .; fi | tar -C " +
            q(src) + " -xf -";
        Shell r = sh(copy);
        if (r.status != 0) {
            build_log_ = "copy failed: " + r.out;
            return;
        }
        r = sh("cd " + q(src) +
               " && DEB_BUILD_OPTIONS=\"parallel=$(nproc)\" dpkg-buildpackage -us -uc -b");
        build_log_ = r.out;
        if (r.status != 0) return;
        for (const auto& e : fs::directory_iterator(dir_->path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("leerbau_" + std::string(about::kVersion) + "_", 0) != 0) continue;
            if (e.path().extension() == ".deb") deb_ = e.path();
            if (e.path().extension() == ".changes") changes_ = e.path();
        }
        root_ = dir_->path() / "root";
        if (!deb_.empty() && sh("dpkg-deb -x " + q(deb_) + " " + q(root_)).status != 0)
            root_.clear();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(deb_.empty()) << "no package was built:\n" << build_log_;
        ASSERT_FALSE(root_.empty()) << "the package could not be unpacked";
    }

    static inline testutil::TempDir* dir_ = nullptr;
    static inline std::string build_log_;
    static inline fs::path deb_, changes_, root_;
};

TEST_F(Package, LintianFindsNoErrorNorWarning) {
    ASSERT_FALSE(changes_.empty());
    const Shell r = sh("lintian --pedantic --info --display-experimental " + q(changes_));
    // lintian's exit status covers errors only; warnings are read from its lines.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(Package, ControlFields) {
    const struct {
        const char* field;
        std::string value;
    } fields[] = {
        {"Package", "leerbau"},
        {"Version", std::string(about::kVersion)},
        {"Section", "games"},
        {"Priority", "optional"},
        {"Maintainer", "Leerbau-Scanner Team <" + std::string(about::kContact) + ">"},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(sh("dpkg-deb -f " + q(deb_) + " " + f.field).out, f.value + "\n") << f.field;
    }
    EXPECT_NE(sh("dpkg-deb -f " + q(deb_) + " Depends").out.find("libc6"), std::string::npos);
}

// Exactly these files, and nothing else: the programs in /usr/games, the
// pages in section 6 compressed, copyright and changelog beside the README,
// and the documents it links to as they are in the source tree's docs/.
TEST_F(Package, FileList) {
    std::set<std::string> expected = {
        "usr/games/leerbau-scanner",
        "usr/games/leerbau-setup",
        "usr/share/doc/leerbau/README.md.gz",
        "usr/share/doc/leerbau/changelog.gz",
        "usr/share/doc/leerbau/copyright",
        "usr/share/leerbau/leerbau.1",
        "usr/share/man/man6/leerbau-scanner.6.gz",
        "usr/share/man/man6/leerbau-setup.6.gz",
    };
    for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs")) {
        if (e.path().extension() != ".md") continue;
        const std::string doc = "usr/share/doc/leerbau/docs/" + e.path().filename().string();
        expected.insert(doc);
        EXPECT_EQ(testutil::read_file(root_ / doc), testutil::read_file(e.path())) << doc;
    }
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        if (!e.is_directory()) found.insert(fs::relative(e.path(), root_).string());
    }
    EXPECT_EQ(found, expected);
    for (const char* prog : {"usr/games/leerbau-scanner", "usr/games/leerbau-setup"}) {
        EXPECT_EQ(fs::status(root_ / prog).permissions() & fs::perms::all, fs::perms(0755)) << prog;
    }
    EXPECT_EQ(testutil::read_file(root_ / "usr/share/leerbau/leerbau.1"),
              testutil::read_file(DELIVERED_COUNT_FILE));
    EXPECT_EQ(testutil::read_file(root_ / "usr/share/doc/leerbau/copyright"),
              testutil::read_file(fs::path(SOURCE_DIR) / "debian/copyright"));
}

TEST_F(Package, ProgramsAndPagesRunFromTheUnpackedTree) {
    testutil::TempDir play;
    const struct {
        const char* prog;
        const char* usage;
    } programs[] = {{"leerbau-scanner", scanner::kUsage}, {"leerbau-setup", setup::kUsage}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.prog);
        const std::string bin = (root_ / "usr/games" / p.prog).string();
        const auto v = testutil::run(bin, {"--version"}, play.path());
        EXPECT_EQ(v.exit_code, 0);
        EXPECT_EQ(v.out, std::string(p.prog) + " (Leerbau-Scanner) " +
                             std::string(about::kVersion) +
                             "\nCopyright (C) 2026 the Leerbau-Scanner authors\n"
                             "Lizenz MIT (Expat) <https://opensource.org/license/mit>, ohne "
                             "Gewährleistung.\n");
        // --help under the installed name, the text of the program's own
        // usage with the address for faults.
        const char* argv[] = {bin.c_str(), "--help", nullptr};
        const auto help = testutil::run(bin, {"--help"}, play.path());
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out, about::answer(2, argv, p.prog, p.usage).value_or("?"));
        EXPECT_NE(help.out.find(std::string("Aufruf: ") + p.prog), std::string::npos) << help.out;
        // Stripped: no symbol table and no debugging sections (those went to
        // the -dbgsym package).
        const Shell sections = sh("readelf -S -W " + q(bin));
        ASSERT_EQ(sections.status, 0) << sections.out;
        EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << sections.out;
        EXPECT_EQ(sections.out.find(".debug_"), std::string::npos) << sections.out;
    }
    // setup draws a count from the delivered file, as a player would.
    fs::copy_file(root_ / "usr/share/leerbau/leerbau.1", play.path() / "leerbau.1");
    const auto setup = testutil::run((root_ / "usr/games/leerbau-setup").string(), {}, play.path());
    EXPECT_EQ(setup.exit_code, 0);
    EXPECT_EQ(setup.out, "\nSETUP erfolgreich beendet\n");
    // system path: text the pages must name, nothing opened.
    testutil::expect_pages_render(root_ / "usr/share/man/man6", ".6.gz", "/usr/share/leerbau");
}

}  // namespace
