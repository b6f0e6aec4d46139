#include "out.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "text.h"

namespace out {

namespace {

std::string g_name = "leerbau";
bool g_failed_before = false;
bool g_holding = false;
std::string g_held;  // error lines kept while the screen holds the terminal

}  // namespace

int write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return EIO;  // no progress: give up rather than spin
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

void set_program_name(std::string_view name) {
    g_name = name;
}

bool write(std::string_view utf8) {
    errno = 0;
    int err = std::fflush(stdout) == 0 ? 0 : (errno != 0 ? errno : EIO);
    if (err == 0) {
        const std::string bytes = text::for_locale(utf8);
        err = write_all(STDOUT_FILENO, bytes);
    }
    if (err == 0) return true;
    if (!g_failed_before) {
        g_failed_before = true;
        const std::string line = g_name + ": Fehler beim Schreiben: " + std::strerror(err) + "\n";
        if (g_holding) {
            g_held += line;
        } else {
            std::fputs(line.c_str(), stderr);
        }
    }
    return false;
}

bool failed() {
    return g_failed_before;
}

void hold_errors() {
    g_holding = true;
}

void release_errors(std::string_view lead) {
    g_holding = false;
    if (g_held.empty()) return;
    std::fprintf(stderr, "%.*s%s", static_cast<int>(lead.size()), lead.data(), g_held.c_str());
    g_held.clear();
}

}  // namespace out
