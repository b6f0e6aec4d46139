// The menu's keys: which button each sequence selects, and what Enter then
// runs.
#include "screens_fixture.h"

namespace {

using namespace screens;

// Key codes of the script; an extended key is written as kExt + scan code.
constexpr int kExt = 1000;
constexpr int L = kExt + con::scan::kLeft, R = kExt + con::scan::kRight;
constexpr int Up = kExt + con::scan::kUp, Down = kExt + con::scan::kDown;
using con::key::kEnter, con::key::kEsc, con::key::kTab;

enum Button { Starten, Abbruch, Hilfe };

struct Case {
    const char* name;
    std::vector<int> keys;
    Button selected;
};

const Case kCases[] = {
    {"fresh menu", {}, Starten},
    {"Left", {L}, Hilfe},
    {"Right", {R}, Abbruch},
    {"Tab", {kTab}, Abbruch},
    {"Tab Tab", {kTab, kTab}, Hilfe},
    {"Tab wraps", {kTab, kTab, kTab}, Starten},
    {"Right wraps", {R, R, R}, Starten},
    {"Left Left", {L, L}, Abbruch},
    {"Left then Right", {L, R}, Starten},
    {"s then Left", {'s', L}, Hilfe},
    {"a", {'a'}, Abbruch},
    {"h", {'h'}, Hilfe},
    {"h then s", {'h', 's'}, Starten},
    {"a then Tab", {'a', kTab}, Hilfe},
    {"h then Left", {'h', L}, Abbruch},
    {"upper case letters", {'S', 'A', 'H'}, Starten},
    {"upper case after a", {'a', 'S', 'H'}, Abbruch},
    {"Up and Down", {Up, Down}, Starten},
    {"Up and Down after h", {'h', Up, Down}, Hilfe},
    {"other keys", {'x', ' ', kEsc, '1', 'A'}, Starten},
    // The second code of an extended key is a scan code, never a key: codes
    // equal to "s", Enter and Tab do nothing there.
    {"extended with letter-like codes", {'a', kExt + 's', kExt + kEnter, kExt + kTab}, Abbruch},
    {"Home and F1", {kExt + 71, kExt + 59}, Starten},
};

class MenuKeys : public ScannerRun {
  protected:
    void script(const std::vector<int>& keys) {
        int64_t t = 0;
        for (int k : keys) {
            t += 100;
            if (k >= kExt) {
                console().extended_at(t, k - kExt);
            } else {
                console().key_at(t, k);
            }
        }
    }

    // The button whose hot letter is white; -1 unless exactly one is.
    int selected() const {
        const int cols[] = {12, 26, 41};
        int found = -1;
        for (int i = 0; i < 3; ++i) {
            const uint8_t a = console().screen().at(cols[i], 10).attr;
            if (a == con::make_attr(WHITE, CYAN)) {
                if (found >= 0) return -1;
                found = i;
            } else if (a != con::make_attr(DARKGRAY, CYAN)) {
                return -1;
            }
        }
        return found;
    }
};

TEST_F(MenuKeys, Selection) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fresh_console();
        script(c.keys);
        EXPECT_FALSE(run());
        EXPECT_EQ(showing(), Showing::Menu);
        EXPECT_EQ(selected(), c.selected);
    }
}

// Enter runs what the same keys selected.
TEST_F(MenuKeys, EnterRunsTheSelection) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fresh_console();
        std::vector<int> keys = c.keys;
        keys.push_back(kEnter);
        script(keys);
        const bool ended = run();
        const Showing want[] = {Showing::Scan, Showing::Farewell, Showing::Help};
        EXPECT_EQ(showing(), want[c.selected]);
        EXPECT_EQ(ended, c.selected == Abbruch);  // only the farewell ends the program
        EXPECT_EQ(walks.size(), c.selected == Starten ? 2u : 0u);
    }
}

}  // namespace
