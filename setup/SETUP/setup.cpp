#include "setup.h"

namespace setup {

int main() { return 0; }  // placeholder until the setup run lands

}  // namespace setup
