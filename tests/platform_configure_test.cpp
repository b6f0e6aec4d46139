// The seam in the build: a platform is a folder that names its own
// counterparts, and one that names too little, or none at all, stops at
// configure time with a message that says what is missing, instead of
// building on another platform's files.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"
#include "shell_run.h"

namespace {

namespace fs = std::filesystem;
using testutil::q;

// A platform folder in `dir` whose CMakeLists adds the shared folders and
// then calls `platform` (its counterparts, as files made empty beside it).
void write_platform(const fs::path& dir, const std::string& name, const std::string& platform) {
    fs::create_directories(dir / "src");
    for (const char* f : {"src/common.cpp", "src/setup.cpp", "src/scanner.cpp"}) {
        testutil::write_file(dir / f, "");
    }
    const std::string root = SOURCE_DIR;
    std::string text = "cmake_minimum_required(VERSION 3.20)\n";
    text += "include(" + root + "/cmake/version.cmake)\n";
    text += "project(p VERSION ${LEERBAU_VERSION} LANGUAGES CXX)\n";
    text += "set(root " + root + ")\n";
    text += "include(${root}/cmake/sources.cmake)\n";
    text += "include(${root}/cmake/platform.cmake)\n";
    if (!name.empty()) text += "set(LEERBAU_PLATFORM " + name + ")\n";
    for (const char* folder :
         {"common common", "scanner/console console", "scanner/scanner scanner", "setup setup"}) {
        text += std::string("add_subdirectory(${root}/") + folder + ")\n";
    }
    text += platform + "\n";
    testutil::write_file(dir / "CMakeLists.txt", text);
}

testutil::Shell configure(const fs::path& source, const fs::path& build,
                          const std::string& options = "") {
    return testutil::sh(std::string(CMAKE_COMMAND) + " -S " + q(source) + " -B " + q(build) + " " +
                        options);
}

TEST(PlatformConfigure, AFolderThatNamesEveryPartConfigures) {
    testutil::TempDir dir;
    write_platform(dir.path() / "p", "toy",
                   "leerbau_platform(COMMON src/common.cpp SETUP src/setup.cpp "
                   "SCANNER src/scanner.cpp INCLUDE src)");
    const testutil::Shell r = configure(dir.path() / "p", dir.path() / "b");
    EXPECT_EQ(r.status, 0) << r.out;
}

// A shared source that cannot serve a platform is given up by name, and
// leaves its target; a name that is no shared source stops the configure.
TEST(PlatformConfigure, ASharedSourceIsReplacedByName) {
    testutil::TempDir dir;
    write_platform(dir.path() / "p", "toy",
                   "leerbau_platform(COMMON src/common.cpp SETUP src/setup.cpp "
                   "SCANNER src/scanner.cpp REPLACE common/about.cpp scanner/console/console.cpp)\n"
                   "foreach(t leerbau_common leerbau_screen)\n"
                   "  get_target_property(s ${t} SOURCES)\n"
                   "  message(STATUS \"${t}: ${s}\")\n"
                   "endforeach()");
    const testutil::Shell r = configure(dir.path() / "p", dir.path() / "b");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("leerbau_common: answer.cpp;countfile.cpp;out.cpp"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("src/common.cpp"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("about.cpp"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("leerbau_screen: cp437.cpp;machine.cpp"), std::string::npos) << r.out;

    testutil::TempDir other;
    write_platform(other.path() / "p", "toy",
                   "leerbau_platform(COMMON src/common.cpp SETUP src/setup.cpp "
                   "SCANNER src/scanner.cpp REPLACE common/gone.cpp)");
    const testutil::Shell bad = configure(other.path() / "p", other.path() / "b");
    EXPECT_NE(bad.status, 0) << bad.out;
    EXPECT_NE(bad.out.find("REPLACE common/gone.cpp is no shared source"), std::string::npos)
        << bad.out;
}

TEST(PlatformConfigure, WhatIsMissingStopsTheConfigure) {
    const struct {
        const char* what;
        const char* name;  // LEERBAU_PLATFORM, or none
        const char* platform;
        const char* said;
    } cases[] = {
        {"no platform set", "", "", "is built for a platform, and none is set"},
        {"no counterparts named", "toy", "leerbau_platform()",
         "platform toy names no COMMON sources"},
        {"no file layer for setup", "toy",
         "leerbau_platform(COMMON src/common.cpp SCANNER src/scanner.cpp)",
         "platform toy names no SETUP sources"},
        {"no edition and console", "toy",
         "leerbau_platform(COMMON src/common.cpp SETUP src/setup.cpp)",
         "platform toy names no SCANNER sources"},
        {"a counterpart that is not there", "toy",
         "leerbau_platform(COMMON src/common.cpp src/gone.cpp SETUP src/setup.cpp "
         "SCANNER src/scanner.cpp)",
         "COMMON source src/gone.cpp does not exist"},
    };
    for (const auto& c : cases) {
        testutil::TempDir dir;
        write_platform(dir.path() / "p", c.name, c.platform);
        const testutil::Shell r = configure(dir.path() / "p", dir.path() / "b");
        EXPECT_NE(r.status, 0) << c.what << "\n" << r.out;
        // CMake wraps its messages: the words are compared without the breaks.
        std::string flat;
        for (const char ch : r.out) {
            if (ch == '\n') continue;
            if (ch == ' ' && !flat.empty() && flat.back() == ' ') continue;
            flat += ch;
        }
        EXPECT_NE(flat.find(c.said), std::string::npos) << c.what << "\n" << r.out;
    }
}

// The top folder builds the terminal only: any other name stops there too.
TEST(PlatformConfigure, TheTopFolderRefusesAnotherPlatform) {
    testutil::TempDir dir;
    const testutil::Shell r =
        configure(SOURCE_DIR, dir.path() / "b", "-DLEERBAU_PLATFORM=dos -DLEERBAU_TESTS=OFF");
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("LEERBAU_PLATFORM=dos"), std::string::npos) << r.out;
}

}  // namespace
