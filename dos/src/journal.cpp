/*
 * Swaps in a new count file in steps that recover can settle after a cut, with is_whole deciding
 * whether a leftover may be installed. Run recover before replace, which deletes any leftover,
 * perhaps the only whole copy.
 */
#include "journal.h"

namespace journal {

namespace {

constexpr int kLines = 400;
constexpr int kMaxValue = 19;

}  // namespace

bool is_whole(std::string_view content) {
    int lines = 0;
    size_t i = 0;
    while (i < content.size()) {
        int value = 0;
        int digits = 0;
        // At most three digits keep value small; in "0019" the 9 then stands where the line end
        // must, giving false.
        while (i < content.size() && content[i] >= '0' && content[i] <= '9' && digits < 3) {
            value = value * 10 + (content[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || value > kMaxValue) return false;
        if (i < content.size() && content[i] == '\r') ++i;
        if (i >= content.size() || content[i] != '\n') return false;
        ++i;
        if (++lines > kLines) return false;
    }
    return lines == kLines;
}

Recovery recover(Files& files) {
    if (!files.exists(kNewFile)) return Recovery::Nothing;
    if (!files.exists(kCountFile)) {
        // One byte over the largest file, so 1600 bytes of lines plus a stray one fail is_whole.
        char buf[kMaxWhole + 1];
        size_t n = 0;
        if (files.read(kNewFile, buf, sizeof buf, n) && is_whole(std::string_view(buf, n)) &&
            files.rename(kNewFile, kCountFile)) {
            return Recovery::Installed;
        }
    }
    files.remove(kNewFile);
    return Recovery::Dropped;
}

Outcome replace(Files& files, std::string_view content) {
    // Nothing of an earlier run may be mistaken for this one's.
    if (files.exists(kNewFile)) files.remove(kNewFile);
    if (!files.write_new(kNewFile, content)) {
        files.remove(kNewFile);
        return Outcome::NotWritten;
    }
    if (!files.remove(kCountFile)) {
        files.remove(kNewFile);
        return Outcome::NotWritten;
    }
    // A failed rename leaves the new file in place, as the old one is already gone.
    return files.rename(kNewFile, kCountFile) ? Outcome::Replaced : Outcome::NotWritten;
}

// Expects bare LFs, as CR LF would become CR CR LF. The line "5" grows from 2 bytes to 3, hence
// the reserve.
std::string dos_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace journal
