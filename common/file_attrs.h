// What a file carries beside its permission bits: its access ACL and its
// user.* extended attributes, copied from the file a new one replaces.
#pragma once

namespace file_attrs {

// Gives `to` the access ACL of `from` (or none, where `from` has none: a
// default ACL of the directory is not to widen what the old file allowed)
// and every user.* extended attribute of `from`. Call it while `to` is still
// writable to its owner: setting a user.* attribute needs write access.
// Returns 0, or the errno of what could not be copied. A file system without
// ACLs or extended attributes has nothing to copy. The Linux build
// (file_attrs_linux.cpp) copies both; the POSIX-only build
// (file_attrs_posix.cpp) only the ACL, as extended attributes have no
// portable interface; the page (web/src/file_attrs.cpp) neither, as its
// storage holds none.
int copy(int from, int to);

}  // namespace file_attrs
