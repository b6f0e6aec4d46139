// Standard output and standard error on POSIX (platform.h): the text in
// the locale's encoding, written whole to descriptor 1 after whatever the
// C library still holds.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform.h"
#include "reason.h"
#include "text.h"
#include "write_all.h"

namespace platform {

const char* write_stdout(std::string_view utf8) {
    errno = 0;
    int err = std::fflush(stdout) == 0 ? 0 : (errno != 0 ? errno : EIO);
    if (err == 0) {
        const std::string bytes = text::for_locale(utf8);
        err = out::write_all(STDOUT_FILENO, bytes);
    }
    return err == 0 ? nullptr : reason::german(err);
}

void write_stderr(std::string_view utf8) {
    const std::string bytes = text::for_locale(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

}  // namespace platform
