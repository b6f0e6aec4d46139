// The setup run on DOS (setup.h), step by step as on the other systems:
// seed from the clock, remove the old program file, check the count file,
// draw 400 values, put them in its place through the journal (journal.h),
// pause, report. DOS has no second program running meanwhile, so there is
// no lock; the journal keeps the file whole against a power cut.
#include <cstdint>
#include <string>

#include "countfile.h"
#include "countfile_write.h"
#include "dos_console.h"
#include "dos_io.h"
#include "files.h"
#include "journal_dos.h"
#include "rand15.h"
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

// "leerbau#.exe", if it can be opened, is deleted, and "temp.tmp" made
// with the marker and deleted again; a "temp.tmp" of the user's own is
// neither overwritten nor deleted.
void remove_old_program() {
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

}  // namespace

void sleep_ms(int ms) {
    dos::pause_ms(static_cast<uint32_t>(ms));
}

void print_stdout(std::string_view utf8) {
    dos::console().write_stdout(utf8);
}

int main() {
    Options o;
    o.seed = static_cast<uint16_t>(calendar_time());
    remove_old_program();

    const int h = dos::open_read(countfile::kName);
    if (h == dos::kNoHandle) {
        o.print(countfile::kMissingMessage);
        return kExitOk;
    }
    const int16_t first = countfile::read_first_value(h);
    dos::close(h);
    if (countfile::is_set_up(first)) {
        o.print(kAlreadyDone);
        return kExitOk;
    }

    Rand15 rng(o.seed);
    dos::DosFiles files;
    const journal::Outcome done = journal::replace(files, journal::dos_lines(draw_lines(rng)));
    return finish(
        done == journal::Outcome::Replaced ? countfile::Replaced::Yes : countfile::Replaced::No, o);
}

}  // namespace setup
