/*
 * Feeds a program's output to libvterm and translates the cells of its screen layer into the plain
 * VtermCell and Rgb values that callers compare.
 */
#include "vterm_screen.h"

#include <vterm.h>

namespace testutil {

struct VtermScreen::Impl {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
};

VtermScreen::VtermScreen(int cols, int rows) : impl_(std::make_unique<Impl>()) {
    // libvterm takes rows before columns, the reverse of this class.
    impl_->vt = vterm_new(rows, cols);
    vterm_set_utf8(impl_->vt, 1);
    impl_->screen = vterm_obtain_screen(impl_->vt);
    vterm_screen_reset(impl_->screen, 1);
}

VtermScreen::~VtermScreen() {
    // Frees the screen as well, which belongs to the VTerm.
    vterm_free(impl_->vt);
}

void VtermScreen::feed(std::string_view bytes) {
    vterm_input_write(impl_->vt, bytes.data(), bytes.size());
}

VtermCell VtermScreen::at(int col, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &c);
    // A cell's colour may be a palette index, so both are converted before their rgb members are
    // read.
    vterm_screen_convert_color_to_rgb(impl_->screen, &c.fg);
    vterm_screen_convert_color_to_rgb(impl_->screen, &c.bg);
    VtermCell out;
    if (c.chars[0] != 0) out.ch = static_cast<char32_t>(c.chars[0]);
    out.fg = Rgb{c.fg.rgb.red, c.fg.rgb.green, c.fg.rgb.blue};
    out.bg = Rgb{c.bg.rgb.red, c.bg.rgb.green, c.bg.rgb.blue};
    out.blink = c.attrs.blink != 0;
    out.reverse = c.attrs.reverse != 0;
    return out;
}

}  // namespace testutil
