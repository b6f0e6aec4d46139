// setup's file layer on DOS (setup.h): the shared run (run_with) on DOS's
// file calls. The count file is replaced through the journal (journal.h).
// DOS runs one program at a time, so there is no lock to take.
#include <cstdint>
#include <string>

#include "countfile.h"
#include "countfile_write.h"
#include "dos_io.h"
#include "files.h"
#include "journal_dos.h"
#include "setup.h"
#include "timer.h"

namespace setup {

namespace {

// Seconds since 1 January 1970 of DOS's date and time (local time: DOS
// knows no other), as the C library's time() gives them.
uint32_t calendar_time() {
    rt::Regs d;
    d.ax = 0x2A00;
    rt::intr<0x21>(d);
    rt::Regs t;
    t.ax = 0x2C00;
    rt::intr<0x21>(t);
    // Days from the civil date (Howard Hinnant's algorithm), March-based.
    int32_t y = d.cx;
    const int32_t m = d.dx >> 8;
    const int32_t day = d.dx & 0xFF;
    y -= m <= 2 ? 1 : 0;
    const int32_t era = y / 400;
    const int32_t yoe = y - era * 400;
    const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int32_t days = era * 146097 + doe - 719468;
    return static_cast<uint32_t>(days) * 86400u + (t.cx >> 8) * 3600u + (t.cx & 0xFF) * 60u +
           (t.dx >> 8);
}

class DosSetupFiles : public Files {
  public:
    ~DosSetupFiles() override {
        if (handle_ != dos::kNoHandle) dos::close(handle_);
    }

    // "leerbau#.exe", if it can be opened, is deleted, and "temp.tmp" made
    // with the marker and deleted again; a "temp.tmp" of the user's own is
    // neither overwritten nor deleted.
    void remove_old_program() override {
        const int h = dos::open_read(kOldProgram);
        if (h == dos::kNoHandle) return;
        dos::close(h);
        dos::remove(kOldProgram);
        const int t = dos::create_new(kTempFile);
        if (t == dos::kNoHandle) return;
        dos::write(t, kTempContent.data(), kTempContent.size());
        dos::close(t);
        dos::remove(kTempFile);
    }

    bool open_locked(const Options& /*o*/) override {
        handle_ = dos::open_read(countfile::kName);
        return handle_ != dos::kNoHandle;
    }

    int16_t first_value() override {
        const int h = handle_;
        const int16_t first = countfile::read_first_value_with(
            [h](char* buf, size_t n) { return dos::read(h, buf, n); });
        // Closed before the journal deletes the file: DOS may not delete an
        // open one (SHARE).
        dos::close(handle_);
        handle_ = dos::kNoHandle;
        return first;
    }

    std::string_view refusal() override {
        // A read-only LEERBAU.1 cannot be deleted, and is left as it is.
        return dos::read_only(countfile::kName) ? kNotWritten : std::string_view{};
    }

    countfile::Replaced replace(std::string_view content) override {
        dos::DosFiles files;
        return journal::replace(files, journal::dos_lines(content)) == journal::Outcome::Replaced
                   ? countfile::Replaced::Yes
                   : countfile::Replaced::No;
    }

  private:
    int handle_ = dos::kNoHandle;
};

}  // namespace

void sleep_ms(int ms) {
    dos::pause_ms(static_cast<uint32_t>(ms));
}

int run(const Options& o) {
    DosSetupFiles files;
    return run_with(files, o);
}

int main() {
    Options o;
    o.seed = static_cast<uint16_t>(calendar_time());
    return run(o);
}

}  // namespace setup
