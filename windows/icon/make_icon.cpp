// make_icon FILE.ico: the programs' icon, painted from the scanner's menu
// as its own code draws it (the blue screen, the white double frame with
// the panel's divider, the button bar) in the PC's colours, at 16, 32 and
// 48 pixels. The screen keeps its shape of 640x400: it fills the width,
// and the rows above and below it are transparent.
//
// Each pixel stands for the cells it covers and takes the colour of the
// one that shows most: a frame line's white before a block's or another
// background's colour (the bar, the panel's headings), and these before
// the screen's blue; text, too small to read, leaves its background.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scanner.h"
#include "scripted.h"

namespace {

// The PC's 16 colours (VGA), as every edition shows them.
struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The menu as the scanner draws it (with -h and a count file of its own,
// in a folder of its own): the run ends where it waits for the first key.
con::Screen menu_screen() {
    std::string dir_template =
        (std::filesystem::temp_directory_path() / "leerbau-icon-XXXXXX").string();
    const char* dir = mkdtemp(dir_template.data());
    if (dir == nullptr) {
        std::perror("make_icon: mkdtemp");
        std::exit(1);
    }
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ofstream("leerbau.1") << "7\n";
    con::ScriptedConsole console;
    con::install(&console);
    std::string name = "scanner";
    std::string no_probe = "-h";
    char* argv[] = {name.data(), no_probe.data(), nullptr};
    try {
        scanner::main(2, argv);
    } catch (const con::ScriptedConsole::ScriptEnded&) {
        // at the menu, waiting for a key
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    return console.screen();
}

bool is_frame_line(uint8_t ch) {
    return ch >= 0xB3 && ch <= 0xDA;  // the box-drawing characters
}
bool is_block(uint8_t ch) {
    return ch == 0xDB || ch == 0xDC || ch == 0xDF || (ch >= 0xB0 && ch <= 0xB2);
}

// One pixel of an image `w` by `h` of the screen: the colour number of
// the cells it covers that shows most.
int pixel(const con::Screen& s, int x, int y, int w, int h) {
    const int screen_bg = con::attr_bg(s.at(2, 2).attr);
    const int c0 = x * con::kCols / w;
    const int c1 = std::max(c0 + 1, (x + 1) * con::kCols / w);
    const int r0 = y * con::kRows / h;
    const int r1 = std::max(r0 + 1, (y + 1) * con::kRows / h);
    int best = screen_bg;
    int best_rank = -1;
    int votes[3][16] = {};
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            const con::Cell& cell = s.at(c + 1, r + 1);
            const int fg = con::attr_fg(cell.attr);
            const int bg = con::attr_bg(cell.attr);
            if (is_frame_line(cell.ch)) {
                ++votes[2][fg];
            } else if (is_block(cell.ch)) {
                ++votes[1][fg];
            } else if (bg != screen_bg) {
                ++votes[1][bg];
            } else {
                ++votes[0][bg];
            }
        }
    }
    for (int rank = 2; rank >= 0 && best_rank < 0; --rank) {
        int most = 0;
        for (int colour = 0; colour < 16; ++colour) {
            if (votes[rank][colour] > most) {
                most = votes[rank][colour];
                best = colour;
                best_rank = rank;
            }
        }
    }
    return best;
}

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image of the icon file: a bitmap of 16 colours (the PC's), bottom
// row first, and its mask (1: transparent).
std::string image(const con::Screen& s, int size) {
    const int h = (size * 400 + 320) / 640;  // the screen's rows of pixels
    const int top = (size - h) / 2;
    std::string out;
    put32(out, 40);
    put32(out, static_cast<unsigned>(size));
    put32(out, static_cast<unsigned>(size * 2));  // the colours and the mask
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    for (const Rgb& c : kVga) {
        out += static_cast<char>(c.b);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.r);
        out += '\0';
    }
    const int colour_stride = (size / 2 + 3) / 4 * 4;
    const int mask_stride = (size / 8 + 3) / 4 * 4;
    std::string colours;
    std::string mask;
    for (int y = size - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(colour_stride), '\0');
        std::string mrow(static_cast<size_t>(mask_stride), '\0');
        for (int x = 0; x < size; ++x) {
            const bool inside = y >= top && y < top + h;
            const int c = inside ? pixel(s, x, y - top, size, h) : 0;
            row[static_cast<size_t>(x / 2)] |= static_cast<char>(x % 2 == 0 ? c << 4 : c);
            if (!inside) mrow[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        }
        colours += row;
        mask += mrow;
    }
    return out + colours + mask;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Aufruf: make_icon DATEI.ico\n", stderr);
        return 2;
    }
    const con::Screen screen = menu_screen();
    const int sizes[] = {16, 32, 48};
    std::vector<std::string> images;
    for (int size : sizes) images.push_back(image(screen, size));
    std::string file;
    put16(file, 0);
    put16(file, 1);  // an icon
    put16(file, static_cast<unsigned>(images.size()));
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        file += static_cast<char>(sizes[i]);
        file += static_cast<char>(sizes[i]);
        file += static_cast<char>(16);  // colours
        file += '\0';
        put16(file, 1);
        put16(file, 4);
        put32(file, static_cast<unsigned>(images[i].size()));
        put32(file, offset);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const auto& img : images) file += img;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << file;
    if (!out.flush()) {
        std::perror("make_icon");
        return 1;
    }
    return 0;
}
