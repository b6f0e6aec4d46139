// Systems without the Linux extended-attribute calls: only the permission
// bits, which the caller copies, go from the old file to the new one.
#include "file_attrs.h"

namespace file_attrs {

int copy(int, int) {
    return 0;
}

}  // namespace file_attrs
