// The Leerbau scanner: program-wide state and routines.
//
// The program is plain and procedural: parameterless routines acting on the
// variables below, all set before the menu starts.
//
// The seam: everything the program asks of the machine goes through the one
// console that the platform gives (console.h, platform::console): the
// screen, the keys, the time and date, every pause, standard output, the
// probe's facts (machine.h) and the disk walk of the scan; the count file
// and the edition line come from the platform too (platform.h). The program
// never chooses a platform; each platform is one folder that brings its
// counterparts of the platform interface, its console and the mains, and
// names them in its CMakeLists (cmake/platform.cmake):
//   scanner/console   the console layer all platforms share (console.h,
//                     screen.h, cp437.h, machine.h, render.h, keys.h,
//                     walk.h) and the tests' scripted console (scripted.h)
//   scanner/console/terminal
//                     the terminal (terminal.h, terminal.cmake; its machine
//                     in proc_machine.h, the disk walk in walk.cpp, the
//                     Linux-only calls in linux/), with the POSIX files of
//                     common/ and setup/ and the mains main.cpp here and in
//                     setup/SETUP
//   web/src           the page: its console, prompt, storage and main
//   windows/src       the Windows console window, its machine and walk, the
//                     mains, and the Windows counterparts of platform.h and
//                     of setup's file layer
// A new platform is one more such folder, linking the same libraries
// (leerbau_scanner, leerbau_setup, leerbau_screen, leerbau_common).
//
// Where each routine lives:
//   startup.cpp   main, ini, probe_switch: the -h switch and the count check;
//                 kProgram, the scanner as the shared start and end run it
//   state.cpp     every program-wide variable, and reset_state
//   probe.cpp     probe, probe_with: the hardware summary (probe.h)
//   clock.cpp     zeit_rechnen, my_getch and the elapsed time (clock.h)
//   frame.cpp     frame: the double frame and the information panel
//   menu.cpp      win, s_show, a_show, h_show: the button bar and its keys
//   scan.cpp      my_start: the scan
//   help.cpp      my_hilfe: the help page
//   farewell.cpp  my_ende: the farewell
//   draw.h        text_at, repeat: how the screens write text
//   main.cpp      the terminal's main: its arguments to the shared start
//                 (program.h; the --help text in scanner_usage.h; the page
//                 has its own, which names the page's commands)
//
// Headers are included by their bare names, each library's folder being on
// the include path.
//
// Names: the program's own routines and variables keep their historic
// names (zeit_rechnen, my_getch, anzahl, HW, ...), so that they read as the
// program always has; everything else (helpers, constants, types, tests)
// is named in English.
#pragma once

#include <cstdint>

#include "console.h"

namespace program {
struct Program;  // program.h
}  // namespace program

namespace scanner {

// --- Start-up and count check -------------------------------------------

extern int16_t HW;            // 1: probe the hardware, 0: placeholders (-h)
extern con::time first_zeit;  // the moment the scanner started
extern int16_t anzahl;        // the chip count from the count file

// HW as the command line sets it: 0 when the first argument starts with
// "-h" or "-H", 1 otherwise.
int16_t probe_switch(int argc, const char* const* argv);

// The whole run on the installed console; always returns 0.
int main(int argc, char** argv);

// The scanner as the shared start and end run it (program.h): --help,
// --version, then main() on the platform's console (platform::console).
extern const program::Program kProgram;

// Fills the hardware summary and reads the count: 0 to go on to the menu,
// 1 to end (after one of the start-up messages).
int ini();

// --- Hardware probe -------------------------------------------------------

extern char CPU[4];     // PC type: "PC", "XT", "AT", "???"
extern char floppy[6];  // "A:", "A: B:", "genug", "???"
extern char BIOS[6];    // "c000h", "???"
extern int16_t mem1;    // conventional memory in kilobytes
extern uint16_t mem2;   // segment of the probe block
extern uint16_t mem3;   // the second memory figure

// Fills the summary above according to HW.
void probe();

// --- Clock and key wait ---------------------------------------------------

extern con::time zeit;  // time of day of the latest refresh
extern con::date d;     // the date shown in the panel

// Redraws the time of day, the elapsed time and, at a full hour, the date;
// leaves white on blue in force.
void zeit_rechnen();

// The next key, with the clock kept running until it comes.
int my_getch();

// --- Screens --------------------------------------------------------------

void frame();     // the framed screen with the information panel
void win();       // the main menu; returns when the program is to end
void s_show();    // selection on Starten
void a_show();    // selection on Abbruch
void h_show();    // selection on Hilfe
void my_start();  // the scan sequence
void my_hilfe();  // the help page
void my_ende();   // the farewell

// Puts every program-wide variable back to its value before start-up, so
// that one process (a test) can run the program several times.
void reset_state();

}  // namespace scanner
