// SETUP.COM: a leftover of an earlier run's journal is finished or dropped
// first, then the run.
#include "journal_dos.h"
#include "program.h"
#include "setup.h"

namespace dos {

extern const char kProgramName[] = "SETUP";

int program_main(int /*argc*/, char** /*argv*/) {
    DosFiles files;
    journal::recover(files);
    return setup::main();
}

}  // namespace dos
