// The test kit's rule: a test or benchmark names nothing outside its own
// temporary folder, whatever the code under test does, as the tests run as
// root. An absolute path in the sources of tests/ and bench/ is allowed only
// where a comment on its line, or on the line above, says "system path:"
// and why it is read only and harmless; anything else (a link made to a
// system file, a file written, a fixed name in the shared temporary
// directory, the user's home) fails here until it is moved into the test's
// folder (docs/testing.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "system path:";

enum class Lang { cpp, shell };

// The line without its comment (a `//` or `#` outside quotes).
std::string code_of(const std::string& line, Lang lang) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || (c == '\'' && lang == Lang::shell)) {
            quote = c;
        } else if (lang == Lang::cpp && c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return line.substr(0, i);
        } else if (lang == Lang::shell && c == '#' && (i == 0 || line[i - 1] == ' ')) {
            return line.substr(0, i);
        }
    }
    return line;
}

bool starts_path(const std::string& s, size_t i) {
    return i + 1 < s.size() && s[i] == '/' && std::isalpha(static_cast<unsigned char>(s[i + 1]));
}

// The absolute paths and shared places one line of code names. (No
// std::regex: g++ 12 warns inside it in the sanitizer build.)
std::vector<std::string> places(const std::string& line, Lang lang) {
    std::vector<std::string> found;
    std::string code = code_of(line, lang);
    if (lang == Lang::cpp) {
        // A literal that starts with a slash, unless it continues a path
        // already begun ("/proc/" + pid + "/status") or is a separator in
        // text (<< "/" <<).
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i] != '"') continue;
            size_t end = i + 1;
            while (end < code.size() && code[end] != '"') end += code[end] == '\\' ? 2 : 1;
            const std::string text = code.substr(i + 1, end - i - 1);
            size_t before = code.find_last_not_of(' ', i == 0 ? 0 : i - 1);
            const bool continued = i > 0 && before != std::string::npos &&
                                   (code[before] == '+' ||
                                    (code[before] == '<' && before > 0 && code[before - 1] == '<'));
            if (!text.empty() && text[0] == '/' && !continued) found.push_back(text);
            i = end;
        }
        for (const char* shared : {"temp_directory_path", "getenv(\"HOME\")", "\"HOME="}) {
            if (code.find(shared) != std::string::npos) found.push_back(shared);
        }
    } else {
        if (code.rfind("#!", 0) == 0) return found;
        // Output thrown away or input from nothing: the shell's redirection
        // touches nothing but the null device.
        for (size_t at = code.find("/dev/null"); at != std::string::npos;
             at = code.find("/dev/null", at + 1)) {
            const size_t before = code.find_last_not_of(' ', at == 0 ? 0 : at - 1);
            if (at > 0 && before != std::string::npos &&
                (code[before] == '>' || code[before] == '<'))
                code.replace(at, 9, 9, ' ');
        }
        static const std::string kBefore = " \t\"'=:(<>";
        for (size_t i = 0; i < code.size(); ++i) {
            if (!starts_path(code, i) || (i > 0 && kBefore.find(code[i - 1]) == std::string::npos))
                continue;
            const size_t end = code.find_first_of(" \t\"';)", i);
            found.push_back(code.substr(i, end == std::string::npos ? end : end - i));
            if (end == std::string::npos) break;
            i = end;
        }
        for (const char* shared : {"$HOME", "~/"}) {
            if (code.find(shared) != std::string::npos) found.push_back(shared);
        }
    }
    return found;
}

struct Finding {
    std::string where;
    std::string path;
};

// Every place named in `file` without a reason beside it.
std::vector<Finding> unexplained(const fs::path& file, Lang lang) {
    std::vector<Finding> out;
    std::ifstream in(file);
    std::string line, before;
    for (int n = 1; std::getline(in, line); ++n, before = line) {
        const bool reason =
            line.find(kMarker) != std::string::npos || before.find(kMarker) != std::string::npos;
        if (reason) continue;
        for (const auto& p : places(line, lang))
            out.push_back({file.string() + ":" + std::to_string(n), p});
    }
    return out;
}

bool is_shell(const fs::path& file) {
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    return first.rfind("#!", 0) == 0 && first.find("sh") != std::string::npos;
}

// The lines below are text for the check to read, never run: their paths
// are opened, linked or written by nothing.
TEST(TestPaths, TheCheckSeesWhatLeavesTheFolder) {
    const struct {
        const char* line;
        Lang lang;
        size_t found;
    } cases[] = {
        // system path: text for the check, a target that does not exist.
        {R"(fs::create_symlink("/nowhere/target", dir / "leerbau.1");)", Lang::cpp, 1},
        {R"(const int fd = open("/dev/sda", O_WRONLY);)", Lang::cpp, 1},
        {R"(std::ofstream(std::filesystem::temp_directory_path() / "fixed") << 1;)", Lang::cpp, 1},
        {R"(const char* home = std::getenv("HOME");)", Lang::cpp, 1},
        {R"(read_file("/proc/" + pid + "/status");)", Lang::cpp, 1},
        {R"(path = dir.string() + "/leerbau.1";)", Lang::cpp, 0},
        {R"(os << a << "/" << b;  // "/etc" in a comment)", Lang::cpp, 0},
        {R"(echo x >/etc/motd)", Lang::shell, 1},
        {R"(cp "$f" /usr/local/bin/x)", Lang::shell, 1},
        {R"(rm -rf "$HOME/x")", Lang::shell, 1},
        {R"(cmake --build "$build" >/dev/null 2>&1  # /etc is named here only)", Lang::shell, 0},
        {R"(#!/usr/bin/env bash)", Lang::shell, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(places(c.line, c.lang).size(), c.found) << c.line;
}

// tests/web, tests/windows and tests/dos, and bench's web and Windows
// scripts, hold the other editions' harnesses (JavaScript, run through
// their own runners); the C++ and shell of the kit are checked here.
TEST(TestPaths, EveryPathOutsideTheFolderHasItsReason) {
    const fs::path source = SOURCE_DIR;
    const std::vector<fs::path> skipped = {source / "tests" / "web", source / "tests" / "windows",
                                           source / "tests" / "dos"};
    std::vector<Finding> all;
    size_t files = 0;
    for (const char* top : {"tests", "bench"}) {
        for (auto it = fs::recursive_directory_iterator(source / top);
             it != fs::recursive_directory_iterator(); ++it) {
            if (std::find(skipped.begin(), skipped.end(), it->path()) != skipped.end()) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file()) continue;
            const fs::path& f = it->path();
            // This file's own table holds such lines as text, never as paths.
            if (f.filename() == "paths_test.cpp") continue;
            const std::string ext = f.extension().string();
            std::vector<Finding> got;
            if (ext == ".cpp" || ext == ".h") {
                got = unexplained(f, Lang::cpp);
            } else if (ext.empty() && f.filename() != "web" && f.filename() != "windows" &&
                       is_shell(f)) {
                got = unexplained(f, Lang::shell);
            } else {
                continue;
            }
            ++files;
            all.insert(all.end(), got.begin(), got.end());
        }
    }
    EXPECT_GT(files, 30u) << "the sources were not found under " << source;
    for (const auto& f : all)
        ADD_FAILURE() << f.where << ": " << f.path
                      << " (move it into the test's folder, or say why it is harmless with a "
                         "comment \"system path: ...\")";
}

}  // namespace
