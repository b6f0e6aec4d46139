// setup: draws the chip count once per computer and writes the count file.
#pragma once

namespace setup {

// The whole run; returns the process exit code.
int main();

}  // namespace setup
