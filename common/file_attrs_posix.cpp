// The access ACL, through the POSIX.1e calls that Linux (libacl), macOS and
// FreeBSD share. Copied whole, it keeps the named users and groups and the
// mask (the group bits of the mode under an ACL), so the new file allows
// exactly what the old one did. Extended attributes have no interface common
// to these systems: they are not copied here.
#include <sys/types.h>
// After sys/types.h, which it needs on macOS and the BSDs.
#include <sys/acl.h>

#include <cerrno>

#include "file_attrs.h"

namespace file_attrs {

namespace {

// The file system holds no ACLs at all. The new file lies on the same one
// as the old, so there is nothing to copy.
bool unsupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// Frees an ACL's working storage when it goes out of scope.
class Acl {
  public:
    explicit Acl(acl_t acl) : acl_(acl) {}
    ~Acl() {
        if (acl_ != nullptr) acl_free(acl_);
    }
    Acl(const Acl&) = delete;
    Acl& operator=(const Acl&) = delete;
    acl_t get() const { return acl_; }

  private:
    acl_t acl_;
};

// Where the system reports that `from` has no ACL of its own (macOS answers
// ENOENT; Linux and FreeBSD give the three entries of the mode instead), the
// new file is to have none either: one that a directory's inheritable
// entries gave it is cleared by an empty ACL.
int clear_acl(int to) {
    const Acl got(acl_get_fd(to));
    if (got.get() == nullptr) return errno == ENOENT || unsupported(errno) ? 0 : errno;
    const Acl none(acl_init(0));
    if (none.get() == nullptr) return errno;
    return acl_set_fd(to, none.get()) == 0 ? 0 : errno;
}

}  // namespace

int copy(int from, int to) {
    const Acl acl(acl_get_fd(from));
    if (acl.get() == nullptr) {
        if (unsupported(errno)) return 0;
        if (errno == ENOENT) return clear_acl(to);
        return errno;
    }
    // The old file's ACL as it is, also where it is only the mode's three
    // entries: a default ACL of the directory may have given the new file
    // named entries, and setting the three entries removes them.
    return acl_set_fd(to, acl.get()) == 0 ? 0 : errno;
}

}  // namespace file_attrs
