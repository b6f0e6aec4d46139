// The fixture of setup's in-process runs (setup_*_test.cpp): a directory
// of the test's own, one run of setup in it with its output and pause
// recorded, and the form of the file that setup writes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "countfile.h"
#include "countfile_write.h"
#include "messages.h"
#include "run_program.h"
#include "setup.h"

namespace setup_tests {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::write_file;

using said::kDone;
using said::kMissing;
using said::kNotWritten;
using said::kOk;

// The values of a file in the form setup writes: 400 lines of 0 to 19, each
// "%d\n". Empty when the text is not in that form.
inline std::vector<int> lines_of(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.size() > 2 ||
            line.find_first_not_of("0123456789") != std::string::npos ||
            (line.size() == 2 && line[0] == '0')) {
            return {};
        }
        const int v = std::stoi(line);
        if (v > countfile::kDrawnMax) return {};
        values.push_back(v);
    }
    if (text.empty() || text.back() != '\n' || values.size() != countfile::kLines) return {};
    return values;
}

class SetupRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dirfd_ = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dirfd_, 0);
    }
    void TearDown() override { ::close(dirfd_); }

    fs::path at(const char* name) const { return dir_.path() / name; }
    std::string count_file() const { return read_file(at(countfile::kName)); }

    // One run; `out` gets standard output, `events` the pause and the
    // messages in their order.
    int run(uint16_t seed = 4711, const countfile::Io* io = nullptr) {
        out.clear();
        events.clear();
        setup::Options o;
        o.dir = dirfd_;
        o.seed = seed;
        o.delay = [this](int ms) { events.push_back("delay " + std::to_string(ms)); };
        o.print = [this](std::string_view s) {
            out += s;
            events.push_back("print");
        };
        if (io != nullptr) o.io = io;
        return setup::run(o);
    }

    testutil::TempDir dir_;
    int dirfd_ = -1;
    std::string out;
    std::vector<std::string> events;
};

}  // namespace setup_tests
