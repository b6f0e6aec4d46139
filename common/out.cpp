#include "out.h"

#include <cstddef>

#include "platform.h"

namespace out {

namespace {

// Fixed buffers, not strings: the policy below is the same on a platform
// without a C++ run-time library. Only the first failure is told, so one
// line is all that is ever held.
constexpr size_t kNameMax = 64;
char g_name[kNameMax] = "leerbau";
size_t g_name_len = 7;
bool g_failed_before = false;
bool g_holding = false;
char g_held[256];
size_t g_held_len = 0;  // an error line kept while the screen holds the terminal

void append(char* buf, size_t cap, size_t& len, std::string_view s) {
    for (const char c : s) {
        if (len + 1 >= cap) return;
        buf[len++] = c;
    }
}

}  // namespace

void set_program_name(std::string_view name) {
    g_name_len = 0;
    append(g_name, kNameMax, g_name_len, name);
}

bool write(std::string_view utf8) {
    const char* why = platform::write_stdout(utf8);
    if (why == nullptr) return true;
    if (!g_failed_before) {
        g_failed_before = true;
        char line[sizeof g_held];
        size_t len = 0;
        append(line, sizeof line, len, std::string_view(g_name, g_name_len));
        append(line, sizeof line, len, ": Fehler beim Schreiben: ");
        append(line, sizeof line, len, why);
        line[len++] = '\n';
        if (g_holding) {
            g_held_len = 0;
            append(g_held, sizeof g_held, g_held_len, std::string_view(line, len));
        } else {
            platform::write_stderr(std::string_view(line, len));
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
    if (g_held_len == 0) return;
    char text[sizeof g_held + 8];
    size_t len = 0;
    append(text, sizeof text, len, lead);
    append(text, sizeof text, len, std::string_view(g_held, g_held_len));
    platform::write_stderr(std::string_view(text, len));
    g_held_len = 0;
}

}  // namespace out
