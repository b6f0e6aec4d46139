// The scan's disk walk: depth first, one open directory at a time, nothing
// kept but the paths of the directories still to visit. How an entry is
// looked at, so that no other file system is entered, is walk_look.h.
#include "walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "walk_look.h"

namespace con {

namespace {

using walk_look::Look;

// Paths below the root, "" for the root itself.
std::string join(const std::string& dir, const char* name) {
    return dir.empty() ? std::string(name) : dir + '/' + name;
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
    result.opened = true;
    const dev_t dev = root_st.st_dev;
    const std::string prefix = std::string(root) + (std::string(root).ends_with('/') ? "" : "/");

    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();

        const int fd = walk_look::open_dir(root_fd, dir.empty() ? "." : dir.c_str());
        if (fd < 0) continue;  // not ours to read, or no longer there: skipped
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
                ::close(root_fd);
                return result;
            }
            ++result.entries;
            const Look look = walk_look::look_at(::dirfd(dp), e->d_name, dev);
            if (look == Look::gone) continue;
            if (look != Look::dir && !on_entry) continue;
            std::string rel = join(dir, e->d_name);
            if (on_entry) on_entry((prefix + rel).c_str());
            if (look == Look::dir) pending.push_back(std::move(rel));
        }
        ::closedir(dp);
    }
    ::close(root_fd);
    return result;
}

std::string walk_root() {
    // The tests point the walk at a tree of their own.
    const char* root = std::getenv("LEERBAU_WALK_ROOT");
    return root == nullptr || *root == '\0' ? "/" : root;
}

}  // namespace con
