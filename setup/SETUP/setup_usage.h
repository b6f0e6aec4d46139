// setup's --help text, with %s for the name the program was started under.
#pragma once

namespace setup {

inline constexpr const char* kUsage =
    "Aufruf: %s\n"
    "Lost einmal je Rechner die Anzahl der Leerbau-Chips aus, die der Scanner\n"
    "von da an meldet, und schreibt sie in die Datei leerbau.1 im aktuellen\n"
    "Verzeichnis. Ein zweiter Lauf ändert nichts. Andere Argumente werden\n"
    "nicht beachtet. Danach leerbau-scanner starten; er endet über den Knopf\n"
    "Abbruch im Menü oder jederzeit mit Strg-C.\n"
    "\n"
    "  --help     diese Hilfe zeigen und beenden\n"
    "  --version  die Version zeigen und beenden\n";

}  // namespace setup
