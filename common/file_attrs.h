// What a file carries beside its permission bits: its access ACL and its
// user.* extended attributes, copied from the file a new one replaces.
#pragma once

namespace file_attrs {

// Gives `to` the access ACL of `from` (or none, where `from` has none: a
// default ACL of the directory is not to widen what the old file allowed)
// and every user.* extended attribute of `from`. Call it while `to` is still
// writable to its owner: setting a user.* attribute needs write access.
// Returns 0, or the errno of what could not be copied. A file system without
// extended attributes has nothing to copy. Where the system offers no way to
// read them (file_attrs_posix.cpp), nothing is copied and 0 is returned.
int copy(int from, int to);

}  // namespace file_attrs
