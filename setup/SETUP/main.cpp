#include "SETUP/setup.h"
#include "text.h"

int main() {
    text::init_locale();
    return setup::main();
}
