// What the setup runs of every platform share: the lines they draw, and
// what they say of the count file's replacement.
#include <array>

#include "countfile.h"
#include "countfile_write.h"
#include "rand15.h"
#include "setup.h"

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

}  // namespace setup
