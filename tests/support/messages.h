// What the programs say on standard output, restated here once, word for
// word, for every test that checks it.
//
// The tests restate the messages instead of reading the programs' own
// constants (countfile.h, setup.h): a user reads the text, not the
// constant, and a test that took its expectation from the program would
// follow any change of it without a sound. One test (setup_plain_test.cpp)
// checks that the constants are these texts, so the two cannot drift apart
// unnoticed either.
#pragma once

#include <string>

namespace said {

// Both programs, when there is no count file.
inline const std::string kMissing = "\nKann Datei LEERBAU.1 nicht finden\n";
// The scanner, while the count file is as delivered.
inline const std::string kNotSetUp = "\nSie müssen erst SETUP starten\n";

// setup.
inline const std::string kOk = "\nSETUP erfolgreich beendet\n";
inline const std::string kDone = "\nSETUP wurde auf diesen Rechner schon durchgeführt\n";
inline const std::string kNotWritten = "\nKann die Anzahl nicht in LEERBAU.1 schreiben\n";
inline const std::string kNotDurable =
    "\nDie Anzahl steht in LEERBAU.1, ist aber nicht sicher auf der Platte\n";
inline const std::string kSymlink =
    "\nLEERBAU.1 ist ein symbolischer Link, SETUP schreibt nicht hinein\n";
inline const std::string kHardLink =
    "\nLEERBAU.1 hat weitere Namen (harter Link), SETUP schreibt nicht hinein\n";
inline const std::string kTooLarge =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: die Datei ist zu groß (über 16 MiB)\n";
inline const std::string kNoNewFile =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: im Verzeichnis kann keine neue Datei "
    "angelegt werden\n";
inline const std::string kGroupLost =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: SETUP kann die Gruppe der Datei nicht "
    "beibehalten, und ihre Mitglieder verlören den Zugriff\n";
inline const std::string kGroupWidened =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: SETUP kann die Gruppe der Datei nicht "
    "beibehalten, und ihren Mitgliedern wäre mehr erlaubt als bisher\n";
inline const std::string kOwnerLost =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: SETUP kann den Besitzer der Datei nicht "
    "beibehalten, und er verlöre den Zugriff\n";
inline const std::string kAttrsLost =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: die Zugriffsrechte (ACL) oder die "
    "erweiterten Attribute der Datei lassen sich nicht übernehmen\n";
inline const std::string kSwapped =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: die neue Datei wurde vor dem Umbenennen "
    "ausgetauscht\n";
inline const std::string kWaitingForLock =
    "\nSETUP wartet auf ein anderes Programm, das LEERBAU.1 gesperrt hält (Strg-C bricht ab)\n";

// Standard output that cannot take the programs' last words, and the
// German reason each program names on standard error for it.
struct LostOutput {
    const char* name;
    bool broken_pipe;  // a pipe whose reader has gone, else a full disk
    const char* reason;
};
inline constexpr LostOutput kLostOutputs[] = {
    {"a full disk", false, "kein Platz mehr auf dem Datenträger"},
    {"a pipe nobody reads", true, "der Empfänger liest nicht mehr"},
};

}  // namespace said
