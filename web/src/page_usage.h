// The --help texts of the two programs as the page's prompt has them: its
// own commands, and the count kept by the browser. %s is the program's name.
#pragma once

namespace web {

inline constexpr const char* kScannerUsage =
    "Aufruf: %s [-h]\n"
    "Sucht den Rechner nach Leerbau-Chips ab, Chips, die nichts tun: eine lange\n"
    "Analyse auf einem Bildschirm von 80x25 Zeichen, danach die Anzahl der\n"
    "gefundenen Chips. Die Anzahl bewahrt dieser Browser auf; SETUP lost sie\n"
    "einmal je Browser aus.\n"
    "\n"
    "  -h         keine Abfrage der Hardware, die Hardware-Zeilen zeigen\n"
    "             Platzhalter (jedes erste Argument, das mit -h oder -H beginnt)\n"
    "  --help     diese Hilfe zeigen und beenden\n"
    "  --version  die Version zeigen und beenden\n"
    "\n"
    "Im Menü wählen Tab, Pfeil links und rechts oder s, a und h einen Knopf,\n"
    "Enter führt ihn aus. Ein Tipp auf einen Knopf tut beides.\n"
    "Beenden: der Knopf Abbruch im Menü (a, Enter) oder jederzeit Strg-C.\n";

inline constexpr const char* kSetupUsage =
    "Aufruf: %s\n"
    "Lost einmal je Browser die Anzahl der Leerbau-Chips aus, die der Scanner\n"
    "von da an meldet, und bewahrt sie in diesem Browser auf (die Datei\n"
    "leerbau.1). Ein zweiter Lauf ändert nichts, auch nicht in einem anderen\n"
    "Tab. Andere Argumente werden nicht beachtet. Danach SCANNER eingeben; er\n"
    "endet über den Knopf Abbruch im Menü oder jederzeit mit Strg-C.\n"
    "\n"
    "  --help     diese Hilfe zeigen und beenden\n"
    "  --version  die Version zeigen und beenden\n";

}  // namespace web
