// A real terminal emulator library (libvterm) behind a small interface, to
// read a program's output back cell by cell: character, colours as RGB,
// blink and reverse video.
#pragma once

#include <memory>
#include <string_view>

namespace testutil {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct VtermCell {
    char32_t ch = U' ';  // a blank for an empty cell
    Rgb fg, bg;
    bool blink = false;
    bool reverse = false;
};

class VtermScreen {
  public:
    VtermScreen(int cols, int rows);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    // (col,row), 1-based.
    VtermCell at(int col, int row) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testutil
