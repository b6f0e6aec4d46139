// The count file opened on DOS, in place of the POSIX open (common/): only a
// file, never a device of that name.
#include "countfile.h"
#include "files.h"

namespace countfile {

int open_for_reading(int /*dirfd*/, struct stat* /*st*/) {
    return dos::open_read(kName);
}

}  // namespace countfile
