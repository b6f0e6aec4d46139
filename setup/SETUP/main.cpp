// The terminal's setup: POSIX's arguments to the shared start and end.
#include "program.h"
#include "setup.h"

int main(int argc, char** argv) {
    return program::start(setup::kProgram, argc, argv);
}
