// The --help texts of SCANNER.EXE and SETUP.EXE, with %s for the name the
// program was started under: the Linux ones with Windows' names (SCANNER,
// LEERBAU.1) and the switches a Windows user tries first (/?).
#pragma once

namespace win {

inline constexpr const char* kScannerUsage =
    "Aufruf: %s [-h]\n"
    "Sucht den Rechner nach Leerbau-Chips ab, Chips, die nichts tun: eine lange\n"
    "Analyse auf einem Bildschirm von 80x25 Zeichen (80x24 genügen), danach die\n"
    "Anzahl der gefundenen Chips. Die Anzahl steht in der Datei LEERBAU.1 im\n"
    "aktuellen Ordner; SETUP lost sie einmal je Rechner aus.\n"
    "\n"
    "  -h         keine Abfrage der Hardware, die Hardware-Zeilen zeigen\n"
    "             Platzhalter (jedes erste Argument, das mit -h oder -H beginnt)\n"
    "  /?         diese Hilfe zeigen und beenden (ebenso -?, /help und --help)\n"
    "  --version  die Version zeigen und beenden\n"
    "\n"
    "Im Menü wählen Tab, Pfeil links und rechts oder s, a und h einen Knopf,\n"
    "Enter führt ihn aus. Ist NO_COLOR gesetzt, zeichnet der Scanner ohne Farben.\n"
    "Beenden: der Knopf Abbruch im Menü (a, Enter) oder jederzeit Strg+C.\n";

inline constexpr const char* kSetupUsage =
    "Aufruf: %s\n"
    "Lost einmal je Rechner die Anzahl der Leerbau-Chips aus, die der Scanner\n"
    "von da an meldet, und schreibt sie in die Datei LEERBAU.1 im aktuellen\n"
    "Ordner. Ein zweiter Lauf ändert nichts. Andere Argumente werden nicht\n"
    "beachtet. Danach SCANNER starten; er endet über den Knopf Abbruch im Menü\n"
    "oder jederzeit mit Strg+C.\n"
    "\n"
    "  /?         diese Hilfe zeigen und beenden (ebenso -?, /help und --help)\n"
    "  --version  die Version zeigen und beenden\n";

}  // namespace win
