// The reasons the programs name in their German messages.
#include "reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(Reason, GermanForWhatTheProgramsMeet) {
    // The last row stands for a number without a wording of its own: 99999 must come back inside
    // the text.
    const struct {
        int err;
        const char* text;
    } cases[] = {
        {ENOSPC, "kein Platz mehr auf dem Datenträger"},
        {EPIPE, "der Empfänger liest nicht mehr"},
        {EMFILE, "zu viele offene Dateien"},
        {EFBIG, "Datei zu groß"},
        {EIO, "Ein-/Ausgabefehler"},
        {ENXIO, "kein solches Gerät"},
        {99999, "Fehler Nr. 99999"},
    };
    // A mismatch does not stop the loop, so the printed number tells which row failed.
    for (const auto& c : cases) EXPECT_STREQ(reason::german(c.err), c.text) << c.err;
}

}  // namespace
