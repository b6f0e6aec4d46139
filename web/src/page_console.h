// The console in a web page: the same 80x25 cells, drawn by the page's
// script; keys from the page's keyboard events; real time from the
// browser. A pause or a key wait suspends the program (Asyncify) until a
// timer or a key resolves it, so the page stays responsive and nothing
// runs while the program waits.
#pragma once

#include <string_view>

#include "console.h"

namespace web {

// Thrown from a pause or a key wait when Ctrl-C was pressed: the program
// ends there, as on Linux, and the prompt takes over.
struct Interrupted {};

// Forgets a Ctrl-C that came after the program's last pause or key wait: it
// was meant for that program, and must not end the prompt's own key wait.
void forget_break();

class PageConsole : public con::Console {
  public:
    PageConsole();

    bool kbhit() override;
    int getch() override;
    bool wait_key(unsigned max_ms) override;
    // Draws what was written and sleeps until a key comes or the page
    // wakes the program for news of its own (the storage's first answer).
    void wait_event();
    unsigned ms_to_next_second() override;
    void delay(unsigned ms) override;
    void present() override;
    void gettime(con::time* t) override;
    void getdate(con::date* d) override;

    // No ROM, no BIOS, no /proc or /sys: an unknown PC type ("???"), no
    // drives (read as one, "A:"), 640 K; memory blocks from the WebAssembly
    // heap. And no disk walk: a page has no disk to keep busy.
    con::Machine& machine() override { return machine_; }

    // Standard output always lands on the page's screen, which scrolls
    // like the PC's at its last row (see write_stdout).
    bool stdout_is_screen() const override { return false; }
    void write_stdout(std::string_view utf8) override;

    // Moves the output position to the start of the next row, scrolling at
    // the last one.
    void new_line();

  private:
    con::FixedMachine machine_{0x00, 0, 640};
};

PageConsole& page_console();

// Tells the page which program runs now: "prompt", "scanner" or "setup".
void set_state(const char* state);

}  // namespace web
