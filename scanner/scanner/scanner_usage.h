// The scanner's --help text, with %s for the name the program was started under.
#pragma once

namespace scanner {

// The adjacent literals join into one format string with a single %s, handed to the shared start
// through kProgram. The wording mirrors code elsewhere and must change with it: probe_switch tests
// only the first argument's first two characters, so "-hallo" counts as -h but "--help" does not,
// and choose() takes s, a and h in lower case only.
inline constexpr const char* kUsage =
    "Aufruf: %s [-h]\n"
    "Sucht den Rechner nach Leerbau-Chips ab, Chips, die nichts tun: eine lange\n"
    "Analyse auf einem Bildschirm von 80x25 Zeichen, danach die Anzahl der\n"
    "gefundenen Chips. Die Anzahl steht in der Datei leerbau.1 im aktuellen\n"
    "Verzeichnis; SETUP lost sie einmal je Rechner aus.\n"
    "\n"
    "  -h         keine Abfrage der Hardware, die Hardware-Zeilen zeigen\n"
    "             Platzhalter (jedes erste Argument, das mit -h oder -H beginnt)\n"
    "  --help     diese Hilfe zeigen und beenden\n"
    "  --version  die Version zeigen und beenden\n"
    "\n"
    "Im Menü wählen Tab, Pfeil links und rechts oder s, a und h einen Knopf,\n"
    "Enter führt ihn aus. Ist NO_COLOR gesetzt, zeichnet der Scanner ohne Farben.\n"
    "Beenden: der Knopf Abbruch im Menü (a, Enter) oder jederzeit Strg-C.\n";

}  // namespace scanner
