// What make_icon, a program for the build machine, brings to the shared
// scanner (platform.h) beside the POSIX counterparts: the edition line of
// the programs whose icon it paints, and a console that only satisfies the
// shared start, which make_icon never takes (it installs a scripted console
// of its own and runs scanner::main on it).
#include "platform.h"
#include "scripted.h"

namespace platform {

std::string_view edition() {
    return "Windows-Ausgabe";
}

con::Console* console(std::string_view /*program_name*/) {
    static con::ScriptedConsole console;
    return &console;
}

}  // namespace platform
