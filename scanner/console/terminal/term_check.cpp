#include "term_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace con {

namespace {

constexpr int kExitCannotDraw = 1;  // as for a missing terminal: the screen cannot be drawn

}  // namespace

bool term_can_draw(const char* term) {
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

void require_drawing_term(const std::string& program) {
    const char* term = std::getenv("TERM");
    if (term_can_draw(term)) return;
    std::fflush(stdout);  // whatever the program already said comes first
    std::fprintf(stderr, "%s: Dieses Terminal kann den Bildschirm nicht zeigen (TERM=%s)\n",
                 program.c_str(), term != nullptr ? term : "");
    std::exit(kExitCannotDraw);
}

}  // namespace con
