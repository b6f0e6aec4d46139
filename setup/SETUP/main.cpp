#include "SETUP/setup.h"
#include "info.h"
#include "out.h"
#include "std_fds.h"
#include "text.h"

namespace {

constexpr const char* kUsage =
    "Aufruf: %s\n"
    "Lost einmal je Rechner die Anzahl der Leerbau-Chips aus, die der Scanner\n"
    "von da an meldet, und schreibt sie in die Datei leerbau.1 im aktuellen\n"
    "Verzeichnis. Ein zweiter Lauf ändert nichts. Andere Argumente werden\n"
    "nicht beachtet. Danach leerbau-scanner starten; er endet über den Knopf\n"
    "Abbruch im Menü oder jederzeit mit Strg-C.\n"
    "\n"
    "  --help     diese Hilfe zeigen und beenden\n"
    "  --version  die Version zeigen und beenden\n";

}  // namespace

int main(int argc, char** argv) {
    // Before any file is opened, the locale's own included.
    if (!std_fds::ensure_open()) return setup::kExitNotWritten;
    text::init_locale();
    // Answered before any file is looked at.
    const std::string name = info::program_name(argc, argv, "setup");
    out::set_program_name(name);
    if (const auto answer = info::answer(argc, argv, name, kUsage)) {
        return info::print_answer(*answer, name);
    }
    return setup::main();
}
