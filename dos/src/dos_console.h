// The DOS console: the screen model's cells written straight into the text
// screen's memory (B800, or B000 in the monochrome card's mode 7), keys from
// the BIOS, the time and date from DOS, pauses paced from the BIOS's tick
// count, and standard output through DOS (code page 437, CR LF).
#pragma once

#include <cstdint>
#include <string_view>

#include "console.h"
#include "dos_machine.h"

namespace dos {

class DosConsole : public con::Console {
  public:
    DosConsole();

    bool kbhit() override;
    int getch() override;
    void delay(unsigned ms) override;
    void gettime(con::time* t) override;
    void getdate(con::date* d) override;
    bool wait_key(unsigned max_ms) override;
    unsigned ms_to_next_second() override;
    bool stdout_is_screen() const override { return stdout_is_console_; }
    void write_stdout(std::string_view utf8) override;
    con::Machine& machine() override { return machine_; }
    void walk_disk() override;

    // Gives the screen back at the program's end: after an orderly end the
    // last screen stays, with the cursor shown below its text; after Ctrl-C
    // or Ctrl-Break the screen, cursor and video mode are as before the
    // start. Only the first call counts.
    void give_back_screen(bool interrupted);

  protected:
    void take_screen() override;
    // The changed cells into the text memory.
    void present() override;
    void give_back() override { give_back_screen(false); }

  private:
    uint16_t cell_word(const con::Cell& c) const;

    DosMachine machine_;
    bool stdout_is_console_ = false;
    uint16_t video_seg_ = 0xB800;
    bool mono_ = false;
    // What the machine had before the screen was taken.
    uint8_t old_mode_ = 3;
    uint8_t old_page_ = 0;
    bool mode_set_ = false;
    uint16_t old_cursor_shape_ = 0x0607;
    uint16_t old_cursor_pos_ = 0;
    bool saved_ = false;
    // What the text memory holds now, so that only changed cells are written.
    uint16_t shown_[con::kRows * con::kCols] = {};
    bool shown_valid_ = false;
    bool cursor_hidden_ = false;
    bool given_back_ = false;
};

// The console of the running program, made and installed once.
DosConsole& console();

}  // namespace dos
