// The setup run in-process by other users than root: the count file's
// owner, group and mode, its ACL and extended attributes, all kept on the
// new file where the user may keep them.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "file_attrs.h"
#include "setup_fixture.h"
#include "shell_run.h"

namespace {

using namespace setup_tests;

// A user as a test can become one: ids, with the groups a login gives.
struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary
};
constexpr gid_t kGames = 2001, kStaff = 2002;
const User kRoot{0, 0, {}};
const User kAlice{1001, 1001, {kGames}};  // owns the shared file, in its group
const User kBob{1002, 1002, {}};          // in no group of the file
const User kCarol{1003, 1003, {kGames}};  // in the file's group
const User kDave{1004, 1004, {}};         // owns a file of a group he is not in

// Runs `fn` in a child that has become `u` (root stays root); what it
// returns is the child's exit code, and what it puts in *text comes back
// through a pipe. Returns -1 when the child could not become `u`.
int as_user(const User& u, const std::function<int(std::string*)>& fn, std::string* text) {
    int p[2];
    if (::pipe(p) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(p[0]);
        if (u.uid != 0 && (::setgroups(u.groups.size(), u.groups.data()) != 0 ||
                           ::setgid(u.gid) != 0 || ::setuid(u.uid) != 0)) {
            _exit(100);
        }
        std::string t;
        const int code = fn(&t);
        [[maybe_unused]] const ssize_t n = ::write(p[1], t.data(), t.size());
        _exit(code);
    }
    ::close(p[1]);
    text->clear();
    char buf[512];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) text->append(buf, size_t(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

// The new file's owner, group and mode, by who runs setup, on which file,
// in which directory: the owner is kept where the user is privileged, the
// group wherever the user may set it; a group that cannot be kept and that
// could do more than everyone else keeps the old file in place.
TEST_F(SetupRun, OwnerAndGroupKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users (CI runs as root)";
    const std::string &group_lost = said::kGroupLost, &no_new_file = said::kNoNewFile,
                      &widened = said::kGroupWidened, &owner_lost = said::kOwnerLost;
    constexpr uid_t kNobody = 65534;  // a user the user database knows, in no group here
    const struct {
        const char* what;
        uid_t uid;  // the count file's owner, group and mode before
        gid_t gid;
        mode_t mode;
        const User& runner;
        mode_t dir_mode;
        gid_t dir_gid;
        uid_t uid_after;  // ... and after
        gid_t gid_after;
        int exit_code;
        const std::string& message;
    } cases[] = {
        {"root keeps owner and group", 1001, kGames, 0640, kRoot, 0755, 0, 1001, kGames, 0, kOk},
        {"root keeps a set-gid bit", 1001, kGames, 02640, kRoot, 0755, 0, 1001, kGames, 0, kOk},
        {"the owner, in the group", 1001, kGames, 0640, kAlice, 0777, 0, 1001, kGames, 0, kOk},
        {"a member, not the owner", 1001, kGames, 0664, kCarol, 0777, 0, 1003, kGames, 0, kOk},
        {"a member, group-only file", 1001, kGames, 0660, kCarol, 0777, 0, 1003, kGames, 0, kOk},
        {"no member, group no more than others", 1001, kGames, 0666, kBob, 0777, 0, 1002, 1002, 0,
         kOk},
        {"the owner, not in the group it reads by", 1004, kGames, 0640, kDave, 0777, 0, 1004,
         kGames, 1, group_lost},
        {"no member, group denied what others may", 1001, kGames, 0606, kBob, 0777, 0, 1001, kGames,
         1, widened},
        {"a member, the owner would be locked out", kNobody, kGames, 0660, kCarol, 0777, 0, kNobody,
         kGames, 1, owner_lost},
        {"set-gid directory of the file's group", 1001, kGames, 0666, kBob, 02777, kGames, 1002,
         kGames, 0, kOk},
        {"set-gid directory of another group, a member", 1001, kGames, 0664, kCarol, 02777, kStaff,
         1003, kGames, 0, kOk},
        {"set-gid directory of another group, no member", 1001, kGames, 0666, kBob, 02777, kStaff,
         1002, kStaff, 0, kOk},
        {"sticky directory, another's file", 1001, kGames, 0666, kBob, 01777, 0, 1001, kGames, 1,
         kNotWritten},
        {"directory the user may not write", 1001, kGames, 0666, kBob, 0755, 0, 1001, kGames, 1,
         no_new_file},
    };
    const fs::path file = at(countfile::kName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        ASSERT_EQ(::chown(dir_.path().c_str(), 0, c.dir_gid), 0);
        ASSERT_EQ(::chmod(dir_.path().c_str(), c.dir_mode), 0);
        write_file(file, "99\n");
        ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

        std::string said;
        const int code = as_user(
            c.runner,
            [this](std::string* text) {
                const int r = run();
                *text = out;
                return r;
            },
            &said);
        EXPECT_EQ(code, c.exit_code);
        EXPECT_EQ(said, c.message);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid_after);
        EXPECT_EQ(st.st_gid, c.gid_after);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
        if (c.exit_code == 0) {
            EXPECT_EQ(lines_of(count_file()).size(), 400u);
        } else {
            EXPECT_EQ(count_file(), "99\n");
        }
        size_t names = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path())) ++names;
        EXPECT_EQ(names, 1u) << "nothing beside the count file";
    }
}

// The ACL (named users and groups, and the mask that the group bits of the
// mode are under an ACL) and the user.* attributes go to the new file
// exactly; a default ACL of the directory does not widen a file that had
// no ACL of its own.
TEST_F(SetupRun, AclAndAttributesKept) {
    using testutil::q;
    using testutil::sh;
    const fs::path file = at(countfile::kName);
    write_file(file, "99\n");
    ASSERT_TRUE(testutil::have("setfacl") && testutil::have("setfattr"))
        << "these need the packages acl and attr (.ci/run installs them)";
    if (const auto probe = sh("setfacl -m u:65534:r " + q(file)); probe.status != 0) {
        if (probe.out.find("not supported") != std::string::npos)
            GTEST_SKIP() << "the file system of " << dir_.path() << " holds no ACLs";
        FAIL() << probe.out;
    }
    const auto acl = [&] { return sh("getfacl -c -n " + q(file)).out; };
    const auto attrs = [&] { return sh("getfattr -d -m '^user\\.' -e hex " + q(file)).out; };
    const struct {
        const char* what;
        const User& runner;
        const char* setup;  // shell commands on $F (the count file) and $D (the directory)
    } cases[] = {
        {"a named user may write, the group only read", kRoot,
         "chmod 0640 \"$F\" && setfacl -m u:65534:rw,g::r,m::rw \"$F\""},
        {"a named group, a mask narrower than it", kRoot,
         "chmod 0600 \"$F\" && setfacl -m g:2002:rwx,m::r \"$F\""},
#ifndef LEERBAU_POSIX_ONLY
        {"user attributes, one of them binary", kRoot,
         "setfattr -n user.note -v hallo \"$F\" && setfattr -n user.bin -v 0x00ff10 \"$F\""},
        {"ACL and attributes, run by the owner", kAlice,
         "chown 1001:1001 \"$F\" \"$D\" && setfacl -m u:65534:r,g:2002:rw \"$F\" && "
         "setfattr -n user.note -v x \"$F\""},
#else
        // The POSIX-only build keeps no user.* attributes: macOS, FreeBSD
        // and Linux share no interface for them. The row above without them.
        {"ACL, run by the owner", kAlice,
         "chown 1001:1001 \"$F\" \"$D\" && setfacl -m u:65534:r,g:2002:rw \"$F\""},
#endif
        {"no ACL under a directory's default ACL", kRoot,
         "chmod 0640 \"$F\" && setfacl -d -m u:65534:rwx,m::rwx \"$D\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        ASSERT_EQ(sh("setfacl -b -k " + q(dir_.path()) + " && chown 0 " + q(dir_.path())).status,
                  0);
        write_file(file, "99\n");
        const auto prepared =
            sh("F=" + q(file) + " D=" + q(dir_.path()) + " && { " + c.setup + "; }");
        ASSERT_EQ(prepared.status, 0) << prepared.out;
        const std::string acl_before = acl(), attrs_before = attrs();
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        std::string said;
        EXPECT_EQ(as_user(
                      c.runner,
                      [this](std::string* text) {
                          const int r = run();
                          *text = out;
                          return r;
                      },
                      &said),
                  0);
        EXPECT_EQ(said, kOk);
        EXPECT_EQ(lines_of(count_file()).size(), 400u);
        EXPECT_EQ(acl(), acl_before);
        EXPECT_EQ(attrs(), attrs_before);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written";
    }
}

// A file system that holds no ACLs or extended attributes (procfs here, a
// FAT stick in use) has nothing to copy, which is no failure: else setup
// would refuse to write there at all.
TEST(FileAttrs, NothingToCopyFromAFileSystemWithout) {
    // system path: read only: this process's own status.
    const int from = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(from, 0);
    const testutil::TempDir dir;
    const fs::path file = dir.path() / "new";
    write_file(file, "99\n");
    const int to = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(to, 0);
    EXPECT_EQ(file_attrs::copy(from, to), 0);
    ::close(to);
    ::close(from);
}

}  // namespace
