// Prints the reference screens of the screen tests as JSON, so that the
// browser tests compare the page's cells with the very same references:
//   {"menu": [Starten, Abbruch, Hilfe selected], "help": ..., "farewell": ...,
//    "varying": [[col, row, width], ...]}
// Each screen is 25 rows of {"text": 80 characters, "attrs": 80 attribute
// bytes}. The panel names the browser edition; the hardware lines are the
// placeholders of "-h"; the clock fields and the working time are blank and
// listed under "varying".
#include <cstdio>
#include <string>

#include "screens_fixture.h"

namespace {

std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string json_screen(const screens::Ref& r) {
    std::string out = "[";
    for (int row = 1; row <= con::kRows; ++row) {
        std::string text;
        std::string attrs;
        for (int col = 1; col <= con::kCols; ++col) {
            char buf[4];
            int len = 0;
            con::append_utf8(con::cp437_to_unicode(r.at(col, row).ch), buf, len);
            text.append(buf, static_cast<size_t>(len));
            attrs += (col > 1 ? "," : "") + std::to_string(r.at(col, row).attr);
        }
        out += (row > 1 ? ",\n  " : "\n  ");
        out += "{\"text\": " + json_string(text) + ", \"attrs\": [" + attrs + "]}";
    }
    return out + "]";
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
    // The date, the time of day and the elapsed time in the panel; the
    // working time in the farewell.
    out += ",\n\"varying\": [[64, 16, 10], [64, 18, 8], [64, 20, 8], [24, 3, 8]]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
