// DOSBox's screenshots (640x400 PNGs of the 80x25 text screen, 8x16 pixels
// a cell) read back as cells: code page 437 character, foreground and
// background. No font is copied: the glyphs and the 16 colours are cut from
// a screenshot of the chart program (chart.cpp), which draws every character
// once in known colours, and every later screenshot is read against them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellW = 8;
inline constexpr int kCellH = 16;

// One screenshot, RGB, 640x400.
struct Shot {
    std::vector<uint8_t> rgb;
    double at_s = 0;  // when it was taken (testutil::now_s)
    uint32_t pixel(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kCols * kCellW + x) * 3;
        return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

// A whole 640x400 PNG, or nothing (not there yet, half written, another size).
std::optional<Shot> read_png(const std::filesystem::path& file);

// A cell as read: fg -1 where the cell shows one colour only (a blank shows
// its background alone).
struct Cell {
    uint8_t ch = ' ';
    int fg = -1;
    int bg = 0;
};

// Where the chart program puts things (0-based cells): character c at row
// c / 64, column c % 64, white on black; a full block in each foreground
// colour f at (f, 5); a blank on each background b at (b, 6); a blinking
// white "X" at (0, 8).
inline constexpr int kChartColourRow = 5;
inline constexpr int kChartBackgroundRow = 6;
inline constexpr int kChartBlinkRow = 8;

using Glyph = std::array<uint16_t, kCellH>;  // 8 bits a pixel row, and a bit spare

class Font {
  public:
    // Cuts the glyphs and colours from a screenshot of the chart program;
    // nothing, with `why` said, when the shot is not the chart.
    static std::optional<Font> from_chart(const Shot& chart, std::string& why);

    // The cell at (col,row), 1-based, as read: where two characters look the
    // same (0x00, 0x20 and 0xFF; a glyph and its inverse with the colours
    // swapped) the more usual one. `ok` false: the cell shows something that
    // is no character of the chart in two of the 16 colours.
    Cell read(const Shot& s, int col, int row, bool* ok = nullptr) const;

    // Whether (col,row) shows character `ch` in `fg` on `bg` (the 16 colours,
    // bg 0-7): compared as pixels, so what looks alike is alike.
    bool shows(const Shot& s, int col, int row, uint8_t ch, int fg, int bg) const;

    // Row `row` (1-based) as UTF-8 text, 80 characters.
    std::string row_text(const Shot& s, int row) const;
    std::string text(const Shot& s) const;  // all 25 rows, a line each

    uint32_t colour(int i) const { return palette_[i]; }
    const Glyph& glyph(uint8_t ch) const { return glyphs_[ch]; }

  private:
    std::array<Glyph, 256> glyphs_{};
    std::array<uint32_t, 16> palette_{};
    std::map<Glyph, uint8_t> by_glyph_;  // the preferred character of each look
};

}  // namespace dos
