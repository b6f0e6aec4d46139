// SCANNER.COM: the scanner on the DOS console. A leftover of setup's
// journal is finished or dropped first, then the program runs; on every way
// out the console gives the screen back.
#include "dos_console.h"
#include "journal_dos.h"
#include "program.h"
#include "scanner.h"

namespace dos {

extern const char kProgramName[] = "SCANNER";

namespace {
void give_back() {
    console().give_back(interrupted());
}
}  // namespace

int program_main(int argc, char** argv) {
    DosFiles files;
    journal::recover(files);
    con::install(&console());
    at_exit(give_back);
    return scanner::main(argc, argv);
}

}  // namespace dos
