// The setup run in-process on count files that are not plain: too large,
// of other kinds than a regular file, without permissions, behind a link
// or with a second name, in a directory that keeps every name, and the old
// file's permissions on the new one.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "countfile_posix.h"
#include "decoys.h"
#include "own_fs.h"
#include "setup_fixture.h"

namespace {

using namespace setup_tests;

// A count file far larger than any setup writes is not what it seems: it
// stays as it is, and setup says why it did not write.
TEST_F(SetupRun, CountFileFarTooLarge) {
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");
    fs::resize_file(file, setup::kMaxCountFileSize + 1);  // sparse: costs no disk
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, said::kTooLarge);
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(setup::kMaxCountFileSize + 1));
    EXPECT_EQ(read_file(file).substr(0, 3), "99\n");
}

TEST_F(SetupRun, CountFileOfOtherKinds) {
    const fs::path file = at(countfile::kName);

    // A directory cannot be opened as the count file.
    fs::create_directory(file);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kMissing);
    EXPECT_TRUE(fs::is_directory(file));
    fs::remove(file);

    // Nor can a pipe, and it must not hang the run waiting for a writer.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kMissing);
    fs::remove(file);

    // A link is read through, as the scanner reads it: one to a set-up file
    // says so, a dangling one is a missing file ...
    write_file(at("shared.1"), "7\n");
    fs::create_symlink("shared.1", file);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kDone);
    fs::remove(file);
    fs::create_symlink("nowhere.1", file);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(out, kMissing);
    EXPECT_FALSE(fs::exists(at("nowhere.1")));
    fs::remove(file);

    // ... but one to a file that still needs setting up is not written
    // through.
    write_file(at("shared.1"), "99\n");
    fs::create_symlink("shared.1", file);
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, said::kSymlink);
    EXPECT_EQ(read_file(at("shared.1")), "99\n");
    EXPECT_TRUE(fs::is_symlink(file));
}

TEST_F(SetupRun, CountFileWithoutPermissions) {
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");
    const auto cases = [&] {
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out, kMissing);

        fs::permissions(file, fs::perms::owner_read);
        EXPECT_EQ(run(), setup::kExitNotWritten);
        EXPECT_EQ(out, kNotWritten);

        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_file(file), "99\n");
    };
    if (::geteuid() != 0) {
        cases();
        return;
    }
    // Root reads and writes regardless of permissions: the cases run in a
    // child that has become an ordinary user (nobody), owning the directory.
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(dir_.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            _exit(2);
        cases();
        _exit(HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "as nobody: status " << status << " (2: could not become nobody)";
}

// A directory that keeps every name (append-only, chattr +a): a new file
// could be made but neither renamed nor removed, so none is made and the
// count file stays as it was. On a tmpfs of the test's own, in a mount
// namespace of its own, as the flag needs root on a shared file system.
TEST_F(SetupRun, AppendOnlyDirectoryGetsNoNewFile) {
    const fs::path own = dir_.path() / "own";
    fs::create_directory(own);
    testutil::Tmpfs fs_of_its_own(own);
    if (!fs_of_its_own.ok()) GTEST_SKIP() << fs_of_its_own.why();
    write_file(own / countfile::kName, "99\n");
    int d = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(d, 0);
    int flags = 0;
    ASSERT_EQ(::ioctl(d, FS_IOC_GETFLAGS, &flags), 0) << std::strerror(errno);
    flags |= FS_APPEND_FL;
    ASSERT_EQ(::ioctl(d, FS_IOC_SETFLAGS, &flags), 0) << std::strerror(errno);
    std::swap(d, dirfd_);
    EXPECT_EQ(run(), setup::kExitNotWritten);
    std::swap(d, dirfd_);
    EXPECT_EQ(out, said::kNotWritten);
    EXPECT_EQ(read_file(own / countfile::kName), "99\n");
#ifndef LEERBAU_POSIX_ONLY  // POSIX has no way to ask for the flag
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(own)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{countfile::kName});
#endif
    flags &= ~FS_APPEND_FL;
    ::ioctl(d, FS_IOC_SETFLAGS, &flags);
    ::close(d);
}

// The new file takes the old one's permission bits; the old one is replaced,
// not written, so a descriptor that still reads it sees the old bytes.
TEST_F(SetupRun, ReplacedWithTheOldPermissions) {
    const fs::path file = at(countfile::kName);
    for (const mode_t mode : {0600, 0640, 0664, 0444 | 0200}) {
        SCOPED_TRACE(mode);
        write_file(file, "99\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const int before = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(before, 0);

        EXPECT_EQ(run(), 0);
        EXPECT_EQ(out, kOk);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(lines_of(count_file()).size(), 400u);
        EXPECT_EQ(countfile::read_first_value(before), 99);
        ::close(before);
    }
}

// Names that are no regular file, for both names setup opens: leerbau.1
// then counts as missing, leerbau#.exe as absent, and neither is opened at
// all (inotify sees every open of the node behind the name), as some
// devices act on the open alone.
TEST_F(SetupRun, OnlyRegularFilesAreOpened) {
    enum Kind { Fifo, LinkToFifo, Device, LinkToDevice, LinkToNullElsewhere, Directory, Socket };
    const struct {
        const char* what;
        Kind kind;
    } kinds[] = {
        {"a FIFO", Fifo},
        {"a symbolic link to a FIFO", LinkToFifo},
        {"a character device", Device},
        {"a symbolic link to a character device", LinkToDevice},
        {"an absolute link to a null device in another folder", LinkToNullElsewhere},
        {"a directory", Directory},
        {"a socket", Socket},
    };
    const bool root = ::geteuid() == 0;
    for (const char* name : {countfile::kName, setup::kOldProgram}) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(name) + " is " + k.what);
            if ((k.kind == Device || k.kind == LinkToDevice) && !root) {
                ADD_FAILURE() << "making a device needs root (CI runs as root)";
                continue;
            }
            testutil::TempDir d;
            ASSERT_EQ(::close(dirfd_), 0);
            dirfd_ = ::open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(dirfd_, 0);
            testutil::TempDir elsewhere;
            fs::path node =
                d.path() / (k.kind == LinkToFifo || k.kind == LinkToDevice ? "node" : name);
            const fs::path named = d.path() / name;
            int sock = -1;
            switch (k.kind) {
                case Fifo:
                case LinkToFifo:
                    ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
                    break;
                case Device:
                case LinkToDevice:
                    // A copy of /dev/null: harmless however often opened.
                    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
                        ADD_FAILURE() << "mknod: " << std::strerror(errno);
                        continue;
                    }
                    break;
                case LinkToNullElsewhere:
                    // The null device's stand-in: a followed link opens a
                    // node of the test's own, never the machine's.
                    node = testutil::decoy_device(elsewhere.path(), "null", 3);
                    fs::create_symlink(node, named);
                    break;
                case Directory:
                    fs::create_directory(named);
                    break;
                case Socket: {
                    sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un sa{};
                    sa.sun_family = AF_UNIX;
                    const std::string path = named.string();
                    ASSERT_LT(path.size(), sizeof sa.sun_path);
                    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
                    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
                    break;
                }
            }
            if (k.kind == LinkToFifo || k.kind == LinkToDevice) fs::create_symlink("node", named);
            const bool watched = k.kind != Socket && (k.kind != LinkToNullElsewhere ||
                                                      node.parent_path() == elsewhere.path());
            const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(in, 0);
            if (watched) {
                ASSERT_GE(::inotify_add_watch(in, node.c_str(), IN_OPEN), 0);
            }
            const bool count_file = name == std::string(countfile::kName);
            if (!count_file) write_file(d.path() / countfile::kName, "99\n");

            EXPECT_EQ(run(), 0);
            EXPECT_EQ(out, count_file ? kMissing : kOk);
            char events_buf[4096];
            EXPECT_LT(::read(in, events_buf, sizeof events_buf), 0) << "opened";
            ::close(in);
            if (sock >= 0) ::close(sock);
            EXPECT_TRUE(fs::exists(fs::symlink_status(named))) << "left where it is";
            EXPECT_FALSE(fs::exists(d.path() / setup::kTempFile));
        }
    }
}

// A count file with a second name is neither written through (the other
// name would change too) nor replaced (they would part): setup refuses.
TEST_F(SetupRun, HardLinkNotWritten) {
    write_file(at("copy.1"), "99\n");
    fs::create_hard_link(at("copy.1"), at(countfile::kName));
    EXPECT_EQ(run(), setup::kExitNotWritten);
    EXPECT_EQ(out, said::kHardLink);
    EXPECT_EQ(read_file(at("copy.1")), "99\n");
    EXPECT_EQ(fs::hard_link_count(at(countfile::kName)), 2u);
}

}  // namespace
