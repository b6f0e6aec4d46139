// SCANNER.EXE: the scanner, unchanged, behind the Windows console
// (platform::console in win_console.cpp), which brings the machine the
// probe asks (machine_win.h) and the disk walk of Windows (walk_win.cpp);
// the arguments from the wide command line.
#include "args.h"
#include "program.h"
#include "scanner.h"

int main() {
    win::Args args;
    return program::start(scanner::kProgram, args.argc(), args.argv());
}
