// Runs one of the real programs as a child process (child.h), detached from
// any terminal (its own session), with standard input from /dev/null and
// both output streams captured; and a test's temporary directory. A file's
// content is files.h's, included here for the tests that use both.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "files.h"

namespace testutil {

struct Result {
    int exit_code = -1;  // -1 when killed by a signal
    std::string out;
    std::string err;
};

// Runs `bin args...` in `dir` with the locale `lc_all`, the variables `env`
// ("NAME=value") added to the environment, and `argv0` as argv[0] if given.
inline Result run(const std::string& bin, const std::vector<std::string>& args,
                  const std::filesystem::path& dir, const char* lc_all = "C.UTF-8",
                  const std::vector<std::string>& env = {}, const char* argv0 = nullptr) {
    const auto out_path = dir / ".stdout";
    const auto err_path = dir / ".stderr";
    Child c;
    c.argv = {bin};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.dir = dir.string();
    c.fds[1] = out_path.string();
    c.fds[2] = err_path.string();
    c.lc_all = lc_all;
    c.env = env;
    if (argv0 != nullptr) c.argv0 = argv0;
    const pid_t pid = spawn(c);
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return r;
}

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
  public:
    TempDir() {
        // system path: mkdtemp makes a new name there, never a fixed one.
        std::string tmpl = (std::filesystem::temp_directory_path() / "leerbau-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace testutil
