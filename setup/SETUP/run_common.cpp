// What the setup runs of every platform share: the steps of the run, the
// lines they draw, and what they say of the count file's replacement.
#include <array>

#include "countfile.h"
#include "countfile_write.h"
#include "out.h"
#include "program.h"
#include "rand15.h"
#include "setup.h"
#include "setup_usage.h"

namespace setup {

std::string draw_lines(Rand15& rng) {
    std::array<int16_t, countfile::kLines> values{};
    for (auto& v : values) v = draw_count(rng);  // the count first, then 399 filler values
    return countfile::format_lines(values);
}

int finish(countfile::Replaced replaced, const Options& o) {
    switch (replaced) {
        case countfile::Replaced::Yes:
            break;
        case countfile::Replaced::No:
            o.print(kNotWritten);
            return kExitNotWritten;
        case countfile::Replaced::NoNewFile:
            o.print(kNoNewFile);
            return kExitNotWritten;
        case countfile::Replaced::GroupLost:
            o.print(kGroupLost);
            return kExitNotWritten;
        case countfile::Replaced::GroupWidened:
            o.print(kGroupWidened);
            return kExitNotWritten;
        case countfile::Replaced::OwnerLost:
            o.print(kOwnerLost);
            return kExitNotWritten;
        case countfile::Replaced::AttrsLost:
            o.print(kAttrsLost);
            return kExitNotWritten;
        case countfile::Replaced::Swapped:
            o.print(kSwapped);
            return kExitNotWritten;
        case countfile::Replaced::NotDurable:
            o.print(kNotDurable);
            return kExitNotDurable;
    }

    o.delay(kPauseMs);
    o.print(kSucceeded);
    return kExitOk;
}

const char* Files::not_opened_message() const {
    return countfile::kMissingMessage;
}

int run_with(Files& files, const Options& o) {
    Rand15 rng(o.seed);  // seeded once, before anything else happens

    files.remove_old_program();

    // The count file must exist as a regular file. The lock is held from the
    // first value read until the new content has replaced the old.
    if (!files.open_locked(o)) {
        o.print(files.not_opened_message());
        return kExitOk;
    }
    if (countfile::is_set_up(files.first_value())) {
        o.print(kAlreadyDone);
        return kExitOk;
    }
    if (o.before_write) o.before_write();

    if (const std::string_view why = files.refusal(); !why.empty()) {
        o.print(why);
        return kExitNotWritten;
    }
    return finish(files.replace(draw_lines(rng)), o);
}

void print_stdout(std::string_view utf8) {
    out::write(utf8);
}

const program::Program kProgram = {"setup", kUsage,
                                   [](int, char**, std::string_view) { return main(); }, false};

}  // namespace setup
