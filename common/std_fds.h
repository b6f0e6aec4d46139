// Standard input, output and error as something other than our files.
#pragma once

namespace std_fds {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens afterwards can become one of them: a count file
// on descriptor 1 would receive the program's messages. Where /dev/null is
// missing, the root directory (read only) holds the place instead; writes to
// it fail harmlessly. Call before anything opens a file, locale files
// included. Returns false only when a descriptor could not be filled at all.
bool ensure_open();

}  // namespace std_fds
