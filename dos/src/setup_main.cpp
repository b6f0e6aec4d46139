// SETUP.COM: setup, with the count file written through the journal
// (setup_dos.cpp); a leftover of an earlier run's journal is finished or
// dropped first.
#include "dos_program.h"
#include "journal_dos.h"
#include "program.h"
#include "setup.h"

namespace dos {

extern const char kProgramName[] = "SETUP";

int program_main(int argc, char** argv) {
    DosFiles files;
    journal::recover(files);
    return program::start(setup::kProgram, argc, argv);
}

}  // namespace dos
