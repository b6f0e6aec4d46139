// The terminal's scanner: POSIX's arguments to the shared start and end.
#include "program.h"
#include "scanner.h"

int main(int argc, char** argv) {
    return program::start(scanner::kProgram, argc, argv);
}
