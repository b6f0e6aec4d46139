// The --help texts of SCANNER.COM and SETUP.COM, with %s for the name the
// program was started under: DOS's names (SCANNER, LEERBAU.1), its keys
// (Strg+Untbr beside Strg+C) and the switch a DOS user tries first (/?).
#pragma once

namespace dos {

inline constexpr const char* kScannerUsage =
    "Aufruf: %s [-h]\n"
    "Sucht den Rechner nach Leerbau-Chips ab, Chips, die nichts tun: eine lange\n"
    "Analyse auf einem Bildschirm von 80x25 Zeichen, danach die Anzahl der\n"
    "gefundenen Chips. Die Anzahl steht in der Datei LEERBAU.1 im aktuellen\n"
    "Verzeichnis; SETUP lost sie einmal je Rechner aus.\n"
    "\n"
    "  -h         keine Abfrage von ROM und DOS, die Hardware-Zeilen zeigen\n"
    "             Platzhalter (jedes erste Argument, das mit -h oder -H beginnt)\n"
    "  /?         diese Hilfe zeigen und beenden (ebenso -?, /help und --help)\n"
    "  --version  die Version zeigen und beenden\n"
    "\n"
    "Im Menü wählen Tab, Pfeil links und rechts oder s, a und h einen Knopf,\n"
    "Enter führt ihn aus. Ist NO_COLOR gesetzt, zeichnet der Scanner ohne Farben.\n"
    "Beenden: der Knopf Abbruch im Menü (a, Enter) oder jederzeit Strg+C oder\n"
    "Strg+Untbr.\n";

inline constexpr const char* kSetupUsage =
    "Aufruf: %s\n"
    "Lost einmal je Rechner die Anzahl der Leerbau-Chips aus, die der Scanner\n"
    "von da an meldet, und schreibt sie in die Datei LEERBAU.1 im aktuellen\n"
    "Verzeichnis. Ein zweiter Lauf ändert nichts. Andere Argumente werden nicht\n"
    "beachtet. Danach SCANNER starten; er endet über den Knopf Abbruch im Menü\n"
    "oder jederzeit mit Strg+C.\n"
    "\n"
    "  /?         diese Hilfe zeigen und beenden (ebenso -?, /help und --help)\n"
    "  --version  die Version zeigen und beenden\n";

}  // namespace dos
