// The scan's disk walk: depth first, one open directory at a time, nothing
// kept but the paths of the directories still to visit.
#include "walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace scanner {

namespace {

std::string join(const std::string& dir, const char* name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

bool is_dot_or_dotdot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

WalkResult walk_tree(const char* root, const WalkLimits& limits,
                     const std::function<void(const char* path)>& on_entry) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + limits.time;
    WalkResult result;

    // The root is taken as given, even through a link; below it no link is
    // followed and no other file system entered.
    const int root_fd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return result;
    struct stat root_st {};
    if (::fstat(root_fd, &root_st) != 0) {
        ::close(root_fd);
        return result;
    }
    ::close(root_fd);
    result.opened = true;
    const dev_t dev = root_st.st_dev;

    std::vector<std::string> pending{root};
    bool first = true;
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();

        // O_NOFOLLOW and the device check close the gap between seeing a
        // directory and opening it: a link or mount put there meanwhile is
        // not entered.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (first ? 0 : O_NOFOLLOW);
        first = false;
        const int fd = ::open(dir.c_str(), flags);
        if (fd < 0) continue;  // not ours to read: skipped
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != dev) {
            ::close(fd);
            continue;
        }
        DIR* dp = ::fdopendir(fd);
        if (dp == nullptr) {
            ::close(fd);
            continue;
        }
        while (const dirent* e = ::readdir(dp)) {
            if (is_dot_or_dotdot(e->d_name)) continue;
            if (result.entries >= limits.max_entries || clock::now() >= deadline) {
                result.stopped = true;
                ::closedir(dp);
                return result;
            }
            ++result.entries;
            struct stat es {};
            if (::fstatat(::dirfd(dp), e->d_name, &es, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const bool descend = S_ISDIR(es.st_mode) && es.st_dev == dev;
            if (!descend && !on_entry) continue;
            std::string path = join(dir, e->d_name);
            if (on_entry) on_entry(path.c_str());
            if (descend) pending.push_back(std::move(path));
        }
        ::closedir(dp);
    }
    return result;
}

void walk_root() { walk_tree("/", WalkLimits{}); }

void (*disk_walk)() = walk_root;

}  // namespace scanner
