// What the page brings to the shared scanner (platform.h): its edition line
// and its one console, on which the prompt runs as well.
#include "page_console.h"
#include "platform.h"

namespace platform {

std::string_view edition() {
    return "Browser-Ausgabe";
}

con::Console* console(std::string_view /*program_name: the page says nothing on stderr*/) {
    return &web::page_console();
}

}  // namespace platform
