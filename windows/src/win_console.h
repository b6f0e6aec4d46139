// The console in a Windows console window: the 80x25 cells written with
// WriteConsoleOutputW, keys read with ReadConsoleInputW as the PC's own key
// and scan codes, real time from GetLocalTime and every wait one
// WaitForSingleObject on the console's input with a timeout.
//
// The console is given back as it was found on every way out
// (give_back_win.h); the keys are read in keys_win.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "console.h"

namespace win {

// The process's one Windows console. The console window is taken when the
// screen is first drawn, so start-up messages need none. Standard input
// must be the console: redirected, or a pipe (as in MSYS or Cygwin
// terminals), drawing fails with one German line on standard error
// (starting with `program_name`) and exit code 1.
con::Console* windows_console(std::string_view program_name);

// The normal end: the last frame sent, the console given back, the cursor
// where the program's output left it.
void end_console();

// The exit code of a program that Ctrl-C or Ctrl-Break ended, as Windows
// gives it to every console program without a handler of its own.
inline constexpr DWORD kExitInterrupted = 0xC000013A;

// The console attribute of a PC attribute byte. The layout is the PC's
// (bits 0-3 foreground, 4-6 background); the PC's blink bit would be the
// console's bright background, so blinking text is shown steady instead.
WORD console_attribute(uint8_t pc_attr);

// The console attribute of a PC attribute byte without colours (NO_COLOR
// set and not empty), as the terminal shows it: light grey on black, and
// what colour alone told (mono.h) in the console's own grey shades: black
// on light grey for reverse, dark grey for dim; the console cannot blink.
WORD mono_attribute(uint8_t pc_attr);

// The console attribute a cell is sent with: console_attribute (or
// mono_attribute with `mono`), but a blank gets a foreground that shows
// nothing but its background (see the .cpp).
WORD cell_attribute(uint8_t ch, uint8_t pc_attr, bool mono = false);

}  // namespace win
