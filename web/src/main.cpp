// The web edition: the scanner and setup, unchanged, behind the page's
// console, started from a DOS-like prompt.
#include "page_console.h"
#include "page_storage.h"
#include "shell.h"

int main() {
    con::install(&web::page_console());
    web::open_storage();
    web::run_shell();
}
