// The page's count file lies in the browser's storage, which holds no ACLs
// or extended attributes: only the permission bits, which the caller copies,
// go from the old file to the new one.
#include "file_attrs.h"

namespace file_attrs {

int copy(int, int) {
    return 0;
}

}  // namespace file_attrs
