#include "console/terminal.h"
#include "scanner/scanner.h"
#include "text.h"

int main(int argc, char** argv) {
    text::init_locale();
    con::install(con::terminal_console());
    return scanner::main(argc, argv);
}
