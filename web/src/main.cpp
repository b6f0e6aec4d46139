// The web edition: the scanner and setup, unchanged, behind the page's
// console, started from a DOS-like prompt.
#include "page_console.h"
#include "page_storage.h"
#include "shell.h"
#include "walk.h"

namespace {

// A page has no disk to keep busy: the scan's walk does nothing, as the
// listing did where it could not run.
void no_walk() {}

}  // namespace

int main() {
    con::install(&web::page_console());
    scanner::disk_walk = no_walk;
    web::open_storage();
    web::run_shell();
}
