// The count file opened while another program replaces it, as setup does
// (a new file renamed over the old one): the name means a regular file at
// every moment, so it is never reported missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "countfile_posix.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

TEST(CountFileOpen, ReplacedMeanwhileIsNeverMissing) {
    testutil::TempDir dir;
    testutil::write_file(dir.path() / "leerbau.1", "7\n");
    const int dirfd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirfd, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> renames{0};
    std::thread replacer([&] {
        const fs::path fresh = dir.path() / ".fresh";
        while (!stop) {
            testutil::write_file(fresh, "7\n");
            if (::rename(fresh.c_str(), (dir.path() / "leerbau.1").c_str()) == 0) ++renames;
        }
    });
    int missing = 0;
    constexpr int kOpens = 20000;
    for (int i = 0; i < kOpens; ++i) {
        const int fd = countfile::open_for_reading(dirfd);
        if (fd < 0) {
            ++missing;
            continue;
        }
        EXPECT_EQ(countfile::read_first_value(fd), 7);
        ::close(fd);
    }
    stop = true;
    replacer.join();
    ::close(dirfd);
    EXPECT_GT(renames, 100) << "the file was hardly replaced meanwhile";
    EXPECT_EQ(missing, 0) << "of " << kOpens << " opens during " << renames << " renames";
}

}  // namespace
