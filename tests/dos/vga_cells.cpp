/*
 * Turns 640x400 screenshots of the text screen back into characters and colours. A PNG becomes a
 * Shot of packed RGB; a Shot of the chart yields a Font, with its palette, glyph masks and reverse
 * lookup; that Font then reads or checks cells of later Shots. The whole rests on exact pixel
 * equality, with no tolerance for scaling or smoothing. Cells are 0-based in the helpers and the
 * chart, but 1-based in the Font's reading methods.
 */
#include "vga_cells.h"

#include <png.h>

#include "cp437.h"
#include "text.h"

namespace dos {

std::optional<Shot> read_png(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    // Shot::pixel computes offsets from the fixed screen size without a bounds check, so no other
    // size may get through.
    if (image.width != kCols * kCellW || image.height != kRows * kCellH) {
        png_image_free(&image);
        return std::nullopt;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which derives the byte count from it: three
    // bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    Shot s;
    s.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, s.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return s;
}

namespace {

// The pixels of cell (c,r), 0-based, that have colour `rgb`, as a glyph.
Glyph mask_of(const Shot& s, int c, int r, uint32_t rgb) {
    Glyph g{};
    for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < kCellW; ++x)
            if (s.pixel(c * kCellW + x, r * kCellH + y) == rgb) g[y] |= uint16_t(0x80 >> x);
    return g;
}

Glyph inverse(Glyph g) {
    // ~ works on a wider int; without the 0xFF the spare high byte would be set and no inverse
    // would ever equal a mask.
    for (auto& row : g) row = uint16_t(~row & 0xFF);
    return g;
}

bool one_colour(const Shot& s, int c, int r, uint32_t* rgb) {
    *rgb = s.pixel(c * kCellW, r * kCellH);
    // The inverse of the empty glyph has all 128 pixels set.
    return mask_of(s, c, r, *rgb) == inverse(Glyph{});
}

}  // namespace

std::optional<Font> Font::from_chart(const Shot& chart, std::string& why) {
    Font f;
    for (int i = 0; i < 16; ++i) {
        if (!one_colour(chart, i, kChartColourRow, &f.palette_[i])) {
            why = "the chart's colour " + std::to_string(i) + " is not one colour";
            return std::nullopt;
        }
    }
    for (int i = 0; i < 8; ++i) {
        uint32_t bg = 0;
        if (!one_colour(chart, i, kChartBackgroundRow, &bg) || bg != f.palette_[i]) {
            why = "the chart's background " + std::to_string(i) + " is not foreground " +
                  std::to_string(i);
            return std::nullopt;
        }
    }
    // read() identifies a colour by its RGB value alone, so two equal entries would make the index
    // ambiguous.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < i; ++j)
            if (f.palette_[i] == f.palette_[j]) {
                why = "colours " + std::to_string(j) + " and " + std::to_string(i) + " look alike";
                return std::nullopt;
            }
    for (int ch = 0; ch < 256; ++ch) {
        // 'A' is 65, hence column 1 of row 1.
        const int c = ch % 64, r = ch / 64;
        const Glyph g = mask_of(chart, c, r, f.palette_[15]);
        // White and black masks complement each other only if every pixel is one of the two.
        if (inverse(mask_of(chart, c, r, f.palette_[0])) != g) {
            why = "character " + std::to_string(ch) + " is not white on black";
            return std::nullopt;
        }
        f.glyphs_[ch] = g;
    }
    if (f.glyphs_['A'] == f.glyphs_['B'] || f.glyphs_[' '] != Glyph{} ||
        f.glyphs_[0xDB] != inverse(Glyph{})) {
        why = "the chart's characters are not in their places";
        return std::nullopt;
    }
    // The usual look of each glyph: printable ASCII first, then the upper
    // half, then the control characters' pictures.
    auto add = [&](int from, int to) {
        // emplace keeps an entry already there, so the order of the calls below is the preference:
        // 0x20 claims the empty glyph before 0xFF and 0x00 come.
        for (int ch = from; ch <= to; ++ch) f.by_glyph_.emplace(f.glyphs_[ch], uint8_t(ch));
    };
    add(0x20, 0x7E);
    add(0x80, 0xFF);
    add(0x01, 0x1F);
    add(0x7F, 0x7F);
    add(0x00, 0x00);
    return f;
}

Cell Font::read(const Shot& s, int col, int row, bool* ok) const {
    const int c = col - 1, r = row - 1;
    const uint32_t first = s.pixel(c * kCellW, r * kCellH);
    int a = -1;
    for (int i = 0; i < 16; ++i)
        if (palette_[i] == first) a = i;
    if (ok) *ok = a >= 0;
    if (a < 0) return Cell{'?', -1, 0};
    const Glyph ga = mask_of(s, c, r, palette_[a]);
    if (ga == inverse(Glyph{})) {
        // Backgrounds stop at 7: a cell all in colour 7 reads as a blank on 7, one all in colour
        // 12 as a full block in 12.
        if (a < 8) return Cell{' ', -1, a};
        return Cell{0xDB, a, 0};
    }
    // The other colour: the first pixel that is not `a`.
    int b = -1;
    // Both loops stop once b is set; a pixel outside the palette fails the cell at once.
    for (int y = 0; y < kCellH && b < 0; ++y)
        for (int x = 0; x < kCellW && b < 0; ++x) {
            const uint32_t p = s.pixel(c * kCellW + x, r * kCellH + y);
            if (p == palette_[a]) continue;
            for (int i = 0; i < 16; ++i)
                if (palette_[i] == p) b = i;
            if (b < 0) {
                if (ok) *ok = false;
                return Cell{'?', -1, 0};
            }
        }
    const Glyph gb = mask_of(s, c, r, palette_[b]);
    // A pixel of a third colour is in neither mask, so the two no longer complement each other.
    if (inverse(ga) != gb) {
        if (ok) *ok = false;
        return Cell{'?', -1, 0};
    }
    // a as foreground needs b as a background (0-7), and the other way round.
    // Where both read (a half block and its other half in swapped colours),
    // the background is the colour of more pixels, or of the two halves the
    // darker, as screens mostly have it.
    const auto fa = by_glyph_.find(ga), fb = by_glyph_.find(gb);
    const bool a_fg = fa != by_glyph_.end() && b < 8;
    const bool b_fg = fb != by_glyph_.end() && a < 8;
    auto ink = [](const Glyph& g) {
        int n = 0;
        for (const uint16_t row : g) n += __builtin_popcount(row);
        return n;
    };
    // With 20 pixels of a and 108 of b, a is the foreground. At 64 each, the lower colour number
    // becomes the background: a = 7, b = 1 gives 7 on 1.
    const bool prefer_a = ink(ga) != ink(gb) ? ink(ga) < ink(gb) : b < a;
    if (a_fg && (!b_fg || prefer_a)) return Cell{fa->second, a, b};
    if (b_fg) return Cell{fb->second, b, a};
    if (ok) *ok = false;
    return Cell{'?', -1, 0};
}

bool Font::shows(const Shot& s, int col, int row, uint8_t ch, int fg, int bg) const {
    const Glyph& g = glyphs_[ch];
    for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < kCellW; ++x) {
            // The masks keep the indices inside the palette, so a bg of 9 is compared as 1.
            const uint32_t want = (g[y] & (0x80 >> x)) ? palette_[fg & 15] : palette_[bg & 7];
            if (s.pixel((col - 1) * kCellW + x, (row - 1) * kCellH + y) != want) return false;
        }
    return true;
}

std::string Font::row_text(const Shot& s, int row) const {
    std::string out;
    // The ok flag is not asked for here: an unreadable cell appears as '?', just like a real
    // question mark.
    for (int col = 1; col <= kCols; ++col)
        text::append_utf8(out, con::cp437_to_unicode(read(s, col, row).ch));
    return out;
}

std::string Font::text(const Shot& s) const {
    std::string out;
    for (int row = 1; row <= kRows; ++row) out += row_text(s, row) + "\n";
    return out;
}

}  // namespace dos
