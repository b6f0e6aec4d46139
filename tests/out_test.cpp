// The one write-everything loop: short writes, EINTR, a full non-blocking
// descriptor and a write that makes no progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "write_all.h"

namespace {

// A write that takes at most three bytes a call and is interrupted before
// every second one.
ssize_t stingy_write(int fd, const void* buf, size_t n) {
    static int calls = 0;
    if (++calls % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, buf, n < 3 ? n : 3);
}

ssize_t stuck_write(int, const void*, size_t) {
    return 0;
}

TEST(WriteAll, EveryByteThroughShortWritesAndEintr) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_EQ(out::write_all(p[1], "Leerbau-Chips", stingy_write), 0);
    close(p[1]);
    char buf[64];
    const ssize_t n = read(p[0], buf, sizeof buf);
    close(p[0]);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "Leerbau-Chips");
}

TEST(WriteAll, AFullNonBlockingDescriptorIsWaitedFor) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    const std::string data(1 << 20, 'x');  // far more than a pipe holds
    std::string got;
    std::thread reader([&] {
        const int flags = fcntl(p[0], F_GETFL);
        fcntl(p[0], F_SETFL, flags & ~O_NONBLOCK);
        char buf[65536];
        for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
    });
    EXPECT_EQ(out::write_all(p[1], data), 0);
    close(p[1]);
    reader.join();
    close(p[0]);
    EXPECT_EQ(got.size(), data.size());
}

TEST(WriteAll, NoProgressIsAnErrorNotASpin) {
    EXPECT_EQ(out::write_all(1, "x", stuck_write), EIO);
    EXPECT_EQ(out::write_all(-1, "x"), EBADF);
}

}  // namespace
