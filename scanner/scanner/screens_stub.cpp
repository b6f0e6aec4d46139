// Placeholder screens until the menu lands: a usable count ends the run here.
#include "scanner.h"

namespace scanner {

con::time zeit{};
con::date d{};

void zeit_rechnen() {}
int my_getch() { return con::getch(); }
void frame() {}
void win() {}
void s_show() {}
void a_show() {}
void h_show() {}
void my_start() {}
void my_hilfe() {}
void my_ende() {}

}  // namespace scanner
