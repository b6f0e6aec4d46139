/*
 * Runs DOS programs in a DOSBox session and compares its screenshots with reference screens. SetUp
 * fills the two drive folders, run writes a batch file there and types its name, and finish waits
 * for that batch's end marker and collects the exit code and the probe line. Both sides talk only
 * through files on D: and the screen, so run must come before finish. The session starts lazily,
 * on first use, unless a test calls start with options of its own.
 */
#include "dos_run.h"

#include <fstream>

#include "cp437.h"
#include "text.h"

namespace dos {

namespace fs = std::filesystem;

std::string delivered() {
    return testutil::read_file(DELIVERED_COUNT_FILE);
}

std::string cp437(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // The loop has no step of its own: decode_utf8 moves i past the character, so the two
        // bytes of "ü" become one CP437 byte.
        const char32_t cp = text::decode_utf8(utf8, i);
        out += static_cast<char>(cp < 0x80 ? static_cast<int>(cp) : con::unicode_to_cp437(cp));
    }
    return out;
}

std::string cells_text(const Shot& s, int col, int row, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        text::append_utf8(out, con::cp437_to_unicode(font().read(s, col + i, row).ch));
    return out;
}

std::vector<std::array<int, 3>> clock_and_machine() {
    std::vector<std::array<int, 3>> v = kClockCells;
    for (int row = 8; row <= 13; ++row) v.push_back({72, row, 7});
    return v;
}

screens::Ref typed_prompt(int row, int run) {
    screens::Ref r(con::BLACK);
    r.text(1, row, "C:\\>D:\\GO" + std::to_string(run), con::LIGHTGRAY, con::BLACK);
    return r;
}

int prompt_row(const Shot& shot) {
    // From the bottom up, so that the newest prompt wins over older ones still on the screen; the
    // run number is not compared.
    for (int row = kRows; row >= 1; --row)
        if (font().row_text(shot, row).starts_with("C:\\>D:\\GO")) return row;
    return 0;
}

std::array<int, 3> cursor_cell(const std::string& probe) {
    const size_t at = probe.find("at=");
    // Needs "at=" and four hex digits after it; otherwise a zero width is returned, which skips no
    // cell.
    if (at == std::string::npos || probe.size() < at + 7) return {0, 0, 0};
    // Row in the high byte, column in the low one, both from 0: at=0100 gives column 1, row 2.
    const unsigned v = static_cast<unsigned>(std::stoul(probe.substr(at + 3, 4), nullptr, 16));
    return {static_cast<int>(v & 0xFF) + 1, static_cast<int>(v >> 8) + 1, 1};
}

namespace {

bool skipped(const std::vector<std::array<int, 3>>& skip, int col, int row) {
    for (const auto& [c, r, n] : skip)
        if (row == r && col >= c && col < c + n) return true;
    return false;
}

}  // namespace

std::string differences(const Shot& shot, const screens::Ref& ref,
                        const std::vector<std::array<int, 3>>& skip) {
    const Font& f = font();
    std::string out;
    int shown = 0;
    for (int row = 1; row <= kRows; ++row)
        for (int col = 1; col <= kCols; ++col) {
            if (skipped(skip, col, row)) continue;
            const con::Cell& want = ref.at(col, row);
            const int fg = con::attr_fg(want.attr), bg = con::attr_bg(want.attr);
            // A blinking cell shows its character or, half of the time, a blank.
            const bool ok = f.shows(shot, col, row, want.ch, fg, bg) ||
                            (con::attr_blink(want.attr) && f.shows(shot, col, row, ' ', fg, bg));
            if (ok) continue;
            // Counting goes on past the twelfth line: 15 differing cells give 12 lines and "... 3
            // more".
            if (++shown > 12) continue;
            const Cell got = f.read(shot, col, row);
            char line[128];
            std::snprintf(line, sizeof line,
                          "(%d,%d): got 0x%02X fg %d bg %d, want 0x%02X fg %d bg %d%s\n", col, row,
                          got.ch, got.fg, got.bg, want.ch, fg, bg,
                          con::attr_blink(want.attr) ? " blinking" : "");
            out += line;
        }
    if (shown > 12) out += "... " + std::to_string(shown - 12) + " more\n";
    if (!out.empty()) out += "the screen:\n" + f.text(shot);
    return out;
}

void DosTest::SetUp() {
    fs::create_directories(c());
    fs::create_directories(d());
    for (const char* name : {"SCANNER.COM", "SETUP.COM"})
        fs::copy_file(fs::path(DOS_PROGRAMS_DIR) / name, c() / name);
    testutil::write_file(c() / "LEERBAU.1", delivered());
    copy_tools(d());
    font();  // cut once, before the test's own DOSBox
}

void DosTest::start(const Options& o) {
    session_ = std::make_unique<Session>(dir_.path(), o);
}

void DosTest::restart(const Options& o) {
    // The old session must be gone before another uses the same folders. With runs_ back at 0, the
    // next run sends no Escape, as no earlier batch waits for a key.
    session_.reset();
    runs_ = 0;
    start(o);
}

Session& DosTest::session() {
    if (!session_) start();
    return *session_;
}

void DosTest::run(const std::string& command) {
    // A leftover END.TXT would let finish return at once with the previous run's results.
    for (const char* f : {"RC.TXT", "PROBE.TXT", "END.TXT"}) fs::remove(d() / f);
    // The exit code as the batch file's IF ERRORLEVEL tells it (n or more).
    std::string bat = "@ECHO OFF\r\n" + command + "\r\n";
    // Exact from 0 to 9 and for 130 (the end by Ctrl-C), the least of a
    // range above.
    const int levels[] = {255, 131, 130, 129, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Highest first, since IF ERRORLEVEL also holds for greater codes: exit code 3 fails every
    // test down to 4 and jumps to R3, while 20 is reported as 10.
    for (const int n : levels)
        bat += "IF ERRORLEVEL " + std::to_string(n) + " GOTO R" + std::to_string(n) + "\r\n";
    bat += "ECHO 0> D:\\RC.TXT\r\nGOTO DONE\r\n";
    for (const int n : levels)
        bat += ":R" + std::to_string(n) + "\r\nECHO " + std::to_string(n) +
               "> D:\\RC.TXT\r\nGOTO DONE\r\n";
    bat += ":DONE\r\nD:\\PROBE.COM > D:\\PROBE.TXT\r\nECHO end> D:\\END.TXT\r\nD:\\PROBE.COM W\r\n";
    // A file of its own each run: DOSBox reads a batch file line by line
    // from where it was, so the last one, still waiting for its key, must
    // not change under it.
    const std::string name = "GO" + std::to_string(++runs_);
    testutil::write_file(d() / (name + ".BAT"), bat);
    // The previous batch still waits for a key in its last line; this one ends it and brings back
    // the prompt.
    if (runs_ > 1) session().keys({"Escape"});
    session().type("D:\\" + name);
}

RunEnd DosTest::finish(double timeout_s) {
    try {
        // END.TXT is written after RC.TXT and PROBE.TXT, so both are complete once it says "end".
        session().wait_file(d() / "END.TXT", "end", timeout_s);
    } catch (const Failure& e) {
        std::string screen = "(no screen)";
        if (session().running()) screen = font().text(session().shot());
        throw Failure(std::string(e.what()) + "; the screen:\n" + screen);
    }
    RunEnd r;
    const std::string rc = file("d/RC.TXT");
    // stoi stops at the line end ECHO wrote; without a code, exit_code stays -1.
    if (!rc.empty()) r.exit_code = std::stoi(rc);
    r.probe = file("d/PROBE.TXT");
    while (!r.probe.empty() && (r.probe.back() == '\n' || r.probe.back() == '\r'))
        r.probe.pop_back();
    return r;
}

Shot DosTest::expect_screen(const screens::Ref& ref, const std::vector<std::array<int, 3>>& skip,
                            const std::string& what, double timeout_s) {
    // Kept outside the lambda so that, on a timeout, it still holds the differences of the last
    // shot compared.
    std::string diff;
    try {
        return session().wait_for(
            [&](const Shot& s) { return (diff = differences(s, ref, skip)).empty(); }, timeout_s,
            what);
    } catch (const Failure&) {
        ADD_FAILURE() << what << " differs:\n" << diff;
        throw;
    }
}

std::string DosTest::file(const std::string& path_on_host) const {
    return testutil::read_file(dir_.path() / path_on_host);
}

}  // namespace dos
