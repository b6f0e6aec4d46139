// Shell commands for the installation and package tests: the exit status
// with standard output and standard error together, and man on a page file.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace testutil {

struct Shell {
    int status = -1;
    std::string out;  // standard output and standard error together
};

inline Shell sh(const std::string& cmd) {
    Shell r;
    if (FILE* p = popen(("(" + cmd + ") 2>&1").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

// A path quoted for the shell (the tests' paths hold no quote).
inline std::string q(const std::filesystem::path& p) {
    std::string quoted(1, '\'');
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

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
