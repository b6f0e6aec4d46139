// The console library's part of the seam: what the screen shows goes out
// before every wait and once more at the end, whatever the console, so
// that a platform's console only says how to send a frame and how to give
// the screen back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console.h"

namespace {

// A console that writes down what the library asks of it, in order.
class Recording : public con::Console {
  public:
    std::string log;
    bool key_waiting = false;

    bool kbhit() override { return note("kbhit", key_waiting); }
    int getch() override { return note("getch", 'x'); }
    void delay(unsigned) override { note("delay", 0); }
    void gettime(con::time*) override {}
    void getdate(con::date*) override {}
    bool wait_key(unsigned) override { return note("wait_key", false); }
    unsigned ms_to_next_second() override { return 1000; }
    bool stdout_is_screen() const override { return false; }
    void write_stdout(std::string_view) override {}
    con::Machine& machine() override { return machine_; }
    void walk_disk() override { note("walk_disk", 0); }

  protected:
    void present() override { note("present", 0); }
    void give_back() override { note("give_back", 0); }

  private:
    template <typename T>
    T note(const char* what, T result) {
        log += log.empty() ? what : std::string(" ") + what;
        return result;
    }

    con::FixedMachine machine_{0xFC, 0, 640};
};

TEST(ConsoleLayer, PresentsBeforeEveryWaitAndAtTheEnd) {
    const struct {
        const char* call;
        std::function<void()> run;
        const char* log;
        bool key_waiting = false;
    } cases[] = {
        {"getch", [] { con::getch(); }, "kbhit present getch"},
        // A key already there is taken without a wait, so without a frame:
        // a paste of many keys sends one frame once they are gone, not one
        // a key.
        {"getch, a key waiting", [] { con::getch(); }, "kbhit getch", true},
        {"delay", [] { con::delay(500); }, "present delay"},
        {"wait_key", [] { con::wait_key(1000); }, "present wait_key"},
        {"walk_disk", [] { con::walk_disk(); }, "present walk_disk"},
        {"end", [] { con::end(); }, "present give_back"},
        // A look at the keyboard takes no time: presenting there is the
        // console's own choice.
        {"kbhit", [] { con::kbhit(); }, "kbhit"},
    };
    for (const auto& c : cases) {
        Recording r;
        r.key_waiting = c.key_waiting;
        con::install(&r);
        c.run();
        con::install(nullptr);
        EXPECT_EQ(r.log, c.log) << c.call;
    }
}

}  // namespace
