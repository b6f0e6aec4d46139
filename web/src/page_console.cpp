#include "page_console.h"

#include <emscripten.h>

#include <ctime>

#include "cp437.h"

// --- The page's side -------------------------------------------------------
// The page's script (page.js) keeps the key queue and draws the cells; the
// functions here are the program's only way to it.

// The macros' bodies are JavaScript, kept as written.
// clang-format off
// Gives the page the address of the screen's cells (80x25 pairs of a code
// page 437 byte and an attribute) and the Unicode character of each byte.
EM_JS(void, page_attach, (const void* cells, const char32_t* cp437), {
    const table = [];
    for (let i = 0; i < 256; ++i) table.push(String.fromCodePoint(HEAPU32[(cp437 >> 2) + i]));
    Module.leerbauAttach(cells, table, () => HEAPU8);
});

EM_JS(void, page_draw, (int col, int row, int cursor_visible),
      { Module.leerbauDraw(col, row, cursor_visible != 0); });

EM_JS(int, page_key_count, (), { return Module.leerbauKeys.length; });
// The next key: a code page 437 byte, 0 before an extended key's scan code,
// or minus a Unicode character the page could not map itself.
EM_JS(int, page_take_key, (), { return Module.leerbauKeys.shift(); });

// Sleeps for `ms` milliseconds (for ever when negative); with `on_key` a
// key that arrives ends the sleep early, and Ctrl-C always does. One timer, cleared when a key
// wins, so a wait costs one callback at most.
EM_ASYNC_JS(void, page_sleep, (int ms, int on_key), {
    await new Promise((resolve) => {
        let timer = 0;
        const done = () => {
            if (timer) clearTimeout(timer);
            Module.leerbauWake = null;
            resolve();
        };
        if (ms >= 0) timer = setTimeout(done, ms);
        Module.leerbauWake = done;
        Module.leerbauWakeOnKey = on_key != 0;
    });
});

// True once after Ctrl-C was pressed.
EM_JS(int, page_take_break, (), {
    const b = Module.leerbauBreak;
    Module.leerbauBreak = false;
    return b ? 1 : 0;
});

EM_JS(void, page_state, (const char* state), { Module.leerbauState = UTF8ToString(state); });
// clang-format on

// --- The console ---------------------------------------------------------------

namespace web {

namespace {

// The Unicode character of every code page 437 byte, for the page.
const char32_t* cp437_table() {
    static char32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = con::cp437_to_unicode(static_cast<uint8_t>(i));
    return table;
}

// Ends the running program if Ctrl-C came meanwhile.
void check_break() {
    if (page_take_break()) throw Interrupted{};
}

int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

tm local_now(int64_t* ms = nullptr) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm lt{};
    localtime_r(&ts.tv_sec, &lt);
    if (ms != nullptr) *ms = ts.tv_nsec / 1000000;
    return lt;
}

}  // namespace

void forget_break() {
    page_take_break();
}

PageConsole::PageConsole() {
    page_attach(&screen_.at(1, 1), cp437_table());
    // The prompt owns the screen from the start.
    ensure_taken();
}

PageConsole& page_console() {
    static PageConsole console;
    return console;
}

void set_state(const char* state) {
    page_state(state);
}

bool PageConsole::kbhit() {
    return page_key_count() > 0;
}

int PageConsole::getch() {
    // Drawn even when a key is waiting: what the program wrote before it
    // takes a key reaches the page, as it reached the PC's screen.
    present();
    check_break();
    while (page_key_count() == 0) {
        page_sleep(-1, 1);
        check_break();
    }
    const int key = page_take_key();
    if (key >= 0) return key;
    const int b = con::unicode_to_cp437(static_cast<char32_t>(-key));
    return b < 0 ? '?' : b;
}

bool PageConsole::wait_key(unsigned max_ms) {
    if (kbhit()) return true;
    present();
    page_sleep(static_cast<int>(max_ms), 1);
    check_break();
    return kbhit();
}

void PageConsole::wait_event() {
    if (kbhit()) return;
    present();
    page_sleep(-1, 1);
    check_break();
}

unsigned PageConsole::ms_to_next_second() {
    // Plus one, so that the clock shows the next second once the wait ends.
    return static_cast<unsigned>(1000 - now_ms() % 1000 + 1);
}

void PageConsole::delay(unsigned ms) {
    present();
    // Keys that come meanwhile stay in the page's queue for later.
    const int64_t end = now_ms() + ms;
    for (int64_t left = ms; left > 0; left = end - now_ms()) {
        page_sleep(static_cast<int>(left), 0);
        check_break();
    }
}

void PageConsole::present() {
    page_draw(screen_.x(), screen_.y(), screen_.cursor_visible() ? 1 : 0);
}

void PageConsole::gettime(con::time* t) {
    int64_t ms = 0;
    const tm lt = local_now(&ms);
    *t = con::time_of(lt, static_cast<int>(ms / 10));
}

void PageConsole::getdate(con::date* d) {
    *d = con::date_of(local_now());
}

void PageConsole::new_line() {
    screen_.put_stdout_text("\n", con::Screen::AtBottom::scroll);
}

void PageConsole::write_stdout(std::string_view utf8) {
    // As the screen's own standard output, but a line end on the last row
    // scrolls instead of dropping what follows.
    screen_.put_stdout_text(utf8, con::Screen::AtBottom::scroll);
}

}  // namespace web
