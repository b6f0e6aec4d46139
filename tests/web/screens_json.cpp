// Prints the reference screens of the screen tests as JSON, so that the
// browser tests compare the page's cells with the very same references:
//   {"menu": [Starten, Abbruch, Hilfe selected], "help": ..., "farewell": ...,
//    "scan": ..., "varying": [[col, row, width], ...]}
// Each screen is 25 rows of {"text": 80 characters, "attrs": 80 attribute
// bytes}. The panel names the browser edition; the hardware lines are the
// placeholders of "-h"; the clock fields and the working time are blank and
// listed under "varying". The scan's last screen (the verdict with 7 chips)
// is the scanner's own, drawn on the scripted console, with this build's
// edition in the panel: the tests of the other consoles compare how they
// show those very cells.
#include <cstdio>
#include <filesystem>
#include <string>

#include "screens_fixture.h"
#include "text.h"

namespace {

std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

template <typename Cells>
std::string json_screen(const Cells& r) {
    std::string out = "[";
    for (int row = 1; row <= con::kRows; ++row) {
        std::string line;
        std::string attrs;
        for (int col = 1; col <= con::kCols; ++col) {
            text::append_utf8(line, con::cp437_to_unicode(r.at(col, row).ch));
            if (col > 1) attrs += ',';
            attrs += std::to_string(r.at(col, row).attr);
        }
        out += (row > 1 ? ",\n  " : "\n  ");
        out += "{\"text\": " + json_string(line) + ", \"attrs\": [" + attrs + "]}";
    }
    return out + "]";
}

// The screen after a whole scan of the scanner with "-h" and a count of 7,
// on the scripted console (in virtual time) in a folder of its own.
std::string scan_screen() {
    testutil::TempDir dir;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    testutil::write_file("leerbau.1", "7\n");
    con::ScriptedConsole console;
    con::install(&console);
    console.key_at(0, con::key::kEnter);
    std::string name = "scanner";
    std::string no_probe = "-h";
    char* argv[] = {name.data(), no_probe.data(), nullptr};
    try {
        scanner::main(2, argv);
    } catch (const con::ScriptedConsole::ScriptEnded&) {
        // waiting for a key at the verdict: the screen is complete
    }
    std::filesystem::current_path(old);
    return json_screen(console.screen());
}

}  // namespace

int main() {
    scanner::HW = 0;
    scanner::probe();
    const screens::Clock blank{"", "", ""};
    std::string out = "{\"menu\": [";
    for (int selected = 0; selected < 3; ++selected) {
        screens::Ref r = screens::framed(blank, screens::kBrowserEdition);
        screens::button_bar(r, selected);
        out += (selected > 0 ? ",\n" : "\n") + json_screen(r);
    }
    out += "],\n\"help\": " + json_screen(screens::help_page(blank, screens::kBrowserEdition));
    out += ",\n\"farewell\": " + json_screen(screens::farewell(""));
    out += ",\n\"scan\": " + scan_screen();
    // The date, the time of day and the elapsed time in the panel; the
    // working time in the farewell.
    out += ",\n\"varying\": [[64, 16, 10], [64, 18, 8], [64, 20, 8], [24, 3, 8]]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
