// Shell commands for tests: the exit status with standard output and
// standard error together, or standard output alone where it is data (a
// window's id, a pane's text); whether a tool is there; man on a page file.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace testutil {

struct Shell {
    int status = -1;
    std::string out;  // standard output; from sh(), standard error with it
};

// Runs `cmd` as it is, reading its standard output to the end.
inline Shell read_command(const std::string& cmd) {
    Shell r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

inline Shell sh(const std::string& cmd) {
    return read_command("(" + cmd + ") 2>&1");
}

// Standard output alone; standard error goes to the test's own.
inline std::string output_of(const std::string& cmd) {
    return read_command(cmd).out;
}

// A path quoted for the shell (the tests' paths hold no quote).
inline std::string q(const std::filesystem::path& p) {
    std::string quoted(1, '\'');
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

// Whether `cmd` is a command here (on PATH, or the shell's own).
inline bool have(const char* cmd) {
    return sh(std::string("command -v ") + cmd).status == 0;
}

// man on a page file (compressed or not), 80 columns wide, with groff's
// warnings kept in the output; no pager, no sandbox (it may not start
// inside a container).
inline Shell man_page(const std::filesystem::path& page) {
    return sh(
        "MANWIDTH=80 MAN_DISABLE_SECCOMP=1 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8 man --warnings "
        "-l " +
        q(page));
}

}  // namespace testutil
