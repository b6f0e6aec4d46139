// SETUP.EXE: setup, with the count file written the Windows way
// (setup_win.cpp); the arguments from the wide command line.
#include "args.h"
#include "program.h"
#include "setup.h"

int main() {
    win::Args args;
    return program::start(setup::kProgram, args.argc(), args.argv());
}
