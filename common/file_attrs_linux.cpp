// The access ACL and the user.* extended attributes, through Linux's
// extended-attribute calls. An access ACL is the attribute
// system.posix_acl_access; copied whole, it keeps the named users and
// groups and the mask (the group bits of the mode under an ACL), so the new
// file allows exactly what the old one did.
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "file_attrs.h"

namespace file_attrs {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// No attribute of that name, or none at all on this file system.
bool absent(int err) {
    return err == ENODATA || err == ENOTSUP;
}

// The value of attribute `name` of `fd` into *value: 0, or an errno. The
// size is asked first and asked again should the value grow meanwhile.
int get(int fd, const char* name, std::string* value) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return errno;
        value->resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value->data(), value->size());
        if (got >= 0) {
            value->resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

// The names of all attributes of `fd`, each ended by a NUL.
int list(int fd, std::string* names) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno;
        names->resize(static_cast<size_t>(size));
        const ssize_t got = ::flistxattr(fd, names->data(), names->size());
        if (got >= 0) {
            names->resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

int copy_user_attrs(int from, int to) {
    std::string names;
    if (const int err = list(from, &names); err != 0) return err == ENOTSUP ? 0 : err;
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.rfind("user.", 0) != 0) continue;
        std::string value;
        const int err = get(from, name.c_str(), &value);
        if (err == ENODATA) continue;  // removed since the list was read
        if (err != 0) return err;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
    }
    return 0;
}

int copy_access_acl(int from, int to) {
    std::string acl;
    const int err = get(from, kAccessAcl, &acl);
    if (absent(err)) {
        // None on the old file: none on the new one either, whatever a
        // default ACL of the directory gave it when it was made.
        if (::fremovexattr(to, kAccessAcl) != 0 && !absent(errno)) return errno;
        return 0;
    }
    if (err != 0) return err;
    if (::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) != 0) return errno;
    return 0;
}

}  // namespace

int copy(int from, int to) {
    if (const int err = copy_user_attrs(from, to); err != 0) return err;
    return copy_access_acl(from, to);
}

}  // namespace file_attrs
