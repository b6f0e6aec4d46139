// Stand-ins for the system's null and full devices inside a folder of the
// test's own. A program under test that is given one of them as a standard
// stream reads and writes as through the real device (the node has the same
// device numbers), but whatever else it might do by mistake with its name or
// descriptor (change its mode or owner, rename over it, remove it) lands on
// the stand-in, not on the node the whole machine uses.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testutil {

// A device node `name` with the numbers (1, minor) of Linux's memory
// devices in `dir`. Making a node needs root; without it the program under
// test cannot change the system's node either (it is root's, in a folder
// only root may write), so the system's node is handed out then.
inline std::filesystem::path decoy_device(const std::filesystem::path& dir, const char* name,
                                          unsigned minor) {
    const std::filesystem::path node = dir / name;
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0) {
        ::chmod(node.c_str(), 0666);  // whatever the umask took
        return node;
    }
    // system path: only where no node may be made (no root), see above.
    return std::filesystem::path("/dev") / name;
}

// One folder of stand-ins for the whole test process, made at the first
// use and removed when the process that made it ends (not by a child that
// leaves through exit()).
class Decoys {
  public:
    Decoys() : owner_(::getpid()) {
        // system path: mkdtemp makes a new name there, never a fixed one.
        std::string tmpl = (std::filesystem::temp_directory_path() / "leerbau-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
        null_ = decoy_device(dir_, "null", 3);
        full_ = decoy_device(dir_, "full", 7);
    }
    ~Decoys() {
        std::error_code ec;
        if (::getpid() == owner_ && !dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Decoys(const Decoys&) = delete;
    Decoys& operator=(const Decoys&) = delete;
    const std::filesystem::path& null() const { return null_; }
    const std::filesystem::path& full() const { return full_; }

  private:
    std::filesystem::path dir_;
    pid_t owner_;
    std::filesystem::path null_, full_;
};

inline const Decoys& decoys() {
    static const Decoys d;
    return d;
}

// The null device (reads end at once, writes are thrown away) as a stand-in.
inline const std::filesystem::path& null_device() {
    return decoys().null();
}
// The full device (every write fails with ENOSPC) as a stand-in.
inline const std::filesystem::path& full_device() {
    return decoys().full();
}

}  // namespace testutil
