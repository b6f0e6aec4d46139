#include "shell.h"

#include <cctype>
#include <ctime>

#include "about.h"
#include "page_console.h"
#include "page_storage.h"
#include "page_usage.h"
#include "scanner.h"
#include "setup.h"

namespace web {

namespace {

constexpr const char* kPrompt = "C:\\LEERBAU>";
constexpr const char* kCommands = "Befehle: SETUP, SCANNER, SCANNER -H";
constexpr const char* kNotFound = "Befehl oder Dateiname nicht gefunden";
constexpr const char* kNotKept =
    "Dieser Browser speichert nichts: die Anzahl gilt nur bis zum Neuladen.";
constexpr const char* kCountNotKept =
    "Die Anzahl ist nicht gespeichert: sie gilt nur bis zum Neuladen.";
// Said when the stored count file is gone; the delivered one takes its
// place, as at a first visit.
constexpr const char* kVanished =
    "Die gespeicherte LEERBAU.1 ist fort: die Daten dieser Seite wurden gelöscht.";
// Room for a command line on one row after the prompt.
constexpr size_t kMaxLine = 64;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void say(std::string_view utf8) {
    page_console().write_stdout(utf8);
}

void say_line(const char* text) {
    say(text);
    say("\n");
}

void grey_on_black() {
    con::textcolor(con::LIGHTGRAY);
    con::textbackground(con::BLACK);
}

// The prompt always starts a row of its own.
void prompt() {
    grey_on_black();
    PageConsole& c = page_console();
    if (c.screen().x() != 1) c.new_line();
    say(kPrompt);
}

bool storage_news(const std::string& line);

// Reads one line, echoed at the output position. Keys that make no
// character (the arrows, function keys) are ignored. Until the browser's
// storage has answered, its answer is awaited beside the keys.
std::string read_line() {
    PageConsole& c = page_console();
    con::_setcursortype(1);
    std::string line;
    for (;;) {
        while (!c.kbhit() && !storage_news(line)) c.wait_event();
        if (!c.kbhit()) continue;
        const int key = c.getch();
        if (key == con::key::kEnter) break;
        if (key == con::key::kExtended) {
            c.getch();  // the scan code
        } else if (key == con::key::kBackspace || key == con::key::kEsc) {
            const size_t n = key == con::key::kEsc ? line.size() : (line.empty() ? 0 : 1);
            for (size_t i = 0; i < n; ++i) {
                line.pop_back();
                con::gotoxy(c.screen().x() - 1, c.screen().y());
                c.screen().put(' ');
                con::gotoxy(c.screen().x() - 1, c.screen().y());
            }
        } else if (key >= 32 && key != 127 && line.size() < kMaxLine) {
            line.push_back(static_cast<char>(key));
            c.screen().put(static_cast<uint8_t>(key));
        }
    }
    c.new_line();
    return line;
}

// The words of a line as a C main sees them, with the program's name first.
struct Argv {
    explicit Argv(const char* name, const std::vector<std::string>& args) : words{name} {
        words.insert(words.end(), args.begin(), args.end());
        for (auto& w : words) ptrs.push_back(w.data());
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    std::vector<std::string> words;
    std::vector<char*> ptrs;
};

// Why the browser keeps nothing, as said on the prompt's screen.
const char* storage_reason(Storage s) {
    switch (s) {
        case Storage::Kept:
            break;
        case Storage::Missing:
            return "Dieser Browser hat keinen Speicher für Seiten (IndexedDB).";
        case Storage::Refused:
            return "Der Browser verweigert dieser Seite seinen Speicher (IndexedDB).";
        case Storage::NoAnswer:
            return "Der Speicher des Browsers (IndexedDB) antwortet nicht.";
        case Storage::Full:
            return "Der Speicher des Browsers ist voll.";
        case Storage::WriteFailed:
            return "Der Browser konnte die Anzahl nicht speichern.";
    }
    return "";
}

// The two lines that say why the browser keeps no count.
void say_not_kept() {
    say(storage_reason(storage_state()));
    say("\n");
    say(kNotKept);
    say("\n");
}

// Whether the storage's answer is still to be said, and whether the
// greeting is still the last thing on the screen.
bool g_news_due = true;
bool g_first_prompt = true;

void greeting() {
    grey_on_black();
    con::clrscr();
    say("Leerbau-Scanner ");
    say(about::kVersion);
    say(" im Browser\n");
    say(kCommands);
    say("\n");
    if (!g_news_due && storage_state() != Storage::Kept) say_not_kept();
    say("\n");
}

// Once the browser's storage has answered, and only once: when it keeps
// nothing, says why above the prompt, and draws the prompt and the `line`
// typed so far again below that. At the first prompt the greeting is drawn
// again as it stands when the answer comes first. Returns whether anything
// was drawn.
bool storage_news(const std::string& line) {
    if (!g_news_due || !storage_answered()) return false;
    fetch_once();
    g_news_due = false;
    if (storage_state() == Storage::Kept) return false;
    if (g_first_prompt) {
        greeting();
    } else {
        // The prompt's row gives way to the lines. A prompt and its line
        // take at most kMaxLine + 11 columns, which leaves the last one.
        grey_on_black();
        con::Screen& s = page_console().screen();
        const int row = s.y();
        s.gotoxy(1, row);
        for (int col = 1; col < con::kCols; ++col) s.put(' ');
        s.gotoxy(1, row);
        say_not_kept();
    }
    prompt();
    for (const char ch : line) page_console().screen().put(static_cast<uint8_t>(ch));
    return true;
}

// Before a command that needs the count file: the browser's answer, a few
// seconds at most, and why it keeps nothing if that is its answer.
void storage_for_command() {
    wait_storage();
    if (!g_news_due) return;
    g_news_due = false;
    if (storage_state() != Storage::Kept) {
        grey_on_black();
        say_not_kept();
    }
}

// --help and --version, as the programs answer them on Linux; at the
// prompt, as its commands, in any case.
bool answered(Argv& a, const char* usage) {
    if (a.argc() >= 2) {
        const std::string first = lower(a.words[1]);
        if (first == "--help" || first == "--version") {
            a.words[1] = first;
            a.ptrs[1] = a.words[1].data();
        }
    }
    const auto text = about::answer(a.argc(), a.ptrs.data(), a.words[0], usage);
    if (text) say(*text);
    return text.has_value();
}

void run_scanner(const std::vector<std::string>& args) {
    Argv a("scanner", args);
    if (answered(a, kScannerUsage)) return;
    storage_for_command();
    // The count as the browser holds it now, whatever another tab did.
    if (reload_storage()) say_line(kVanished);
    set_state("scanner");
    scanner::main(a.argc(), a.ptrs.data());
}

void run_setup(const std::vector<std::string>& args) {
    Argv a("setup", args);
    if (answered(a, kSetupUsage)) return;
    storage_for_command();
    set_state("setup");
    // One setup at a time across the browser's tabs where the browser has
    // a lock, deciding on the count as the browser holds it under it.
    const StorageLock lock;
    setup::Options o;
    o.seed = static_cast<uint16_t>(std::time(nullptr) & 0xFFFF);
    o.delay = [](int ms) { con::delay(static_cast<unsigned>(ms)); };
    o.io = &page_io();
    Storage before = Storage::Kept;
    // A run whose new file another tab's came before (where no lock kept
    // them apart) is said nothing of: it wrote nothing, and the run is
    // made again on the file that tab stored, which finds it set up.
    for (int attempt = 0;; ++attempt) {
        if (reload_storage()) say_line(kVanished);
        before = storage_state();
        std::string said;
        o.print = [&said](std::string_view utf8) { said += utf8; };
        try {
            setup::run(o);
        } catch (...) {
            say(said);
            throw;
        }
        if (!lost_to_another_tab() || attempt == 3) {
            say(said);
            break;
        }
    }
    if (before == Storage::Kept && storage_state() != Storage::Kept) {
        say(storage_reason(storage_state()));
        say("\n");
        say(kCountNotKept);
        say("\n");
    }
}

// Runs one program; Ctrl-C ends it at once. Its screen stays, and the
// prompt comes on a new last row, as in a terminal after Ctrl-C.
template <typename Program>
void run_program(Program program) {
    try {
        program();
    } catch (const Interrupted&) {
        grey_on_black();
        con::gotoxy(1, con::kRows);
        page_console().new_line();
    }
    forget_break();
}

}  // namespace

Parsed parse_command(std::string_view line) {
    Parsed p;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    if (words.empty()) return p;
    std::string name = lower(words[0]);
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    p.command = name == "scanner" ? Command::Scanner
                : name == "setup" ? Command::Setup
                                  : Command::Unknown;
    p.args.assign(words.begin() + 1, words.end());
    return p;
}

void run_shell() {
    // A Ctrl-C while the page loaded was meant for no program.
    forget_break();
    // The storage's answer, if it came before the program, is in the
    // greeting; else it comes while the prompt already takes keys.
    if (storage_answered()) g_news_due = false;
    greeting();
    for (;;) {
        set_state("prompt");
        prompt();
        // The prompt on the screen before the storage is read.
        page_console().present();
        fetch_once();
        const Parsed p = parse_command(read_line());
        g_first_prompt = false;
        switch (p.command) {
            case Command::None:
                break;
            case Command::Scanner:
                run_program([&] { run_scanner(p.args); });
                break;
            case Command::Setup:
                run_program([&] { run_setup(p.args); });
                break;
            case Command::Unknown:
                grey_on_black();
                say(kNotFound);
                say("\n");
                break;
        }
        // The program leaves its last screen standing; the prompt comes
        // below it.
    }
}

}  // namespace web
