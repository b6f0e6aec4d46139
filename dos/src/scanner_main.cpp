// SCANNER.COM: the scanner, unchanged, behind the DOS console
// (platform::console in edition_dos.cpp), which brings the machine the
// probe asks (dos_machine.h) and the walk of drive C: (walk_dos.h). A
// leftover of setup's journal is finished or dropped first; on every way
// out, Ctrl-C and Ctrl-Break included, the console gives the screen back.
#include "dos_console.h"
#include "dos_program.h"
#include "journal_dos.h"
#include "program.h"
#include "scanner.h"

namespace dos {

extern const char kProgramName[] = "SCANNER";

namespace {
void give_back() {
    console().give_back_screen(interrupted());
}
}  // namespace

int program_main(int argc, char** argv) {
    DosFiles files;
    journal::recover(files);
    at_exit(give_back);
    return program::start(scanner::kProgram, argc, argv);
}

}  // namespace dos
