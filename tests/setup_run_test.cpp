// setup's run as every platform shares it (run_with), on a stand-in file
// layer: the order it asks the platform's files in, what it says, and its
// exit codes, whatever the files are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "countfile.h"
#include "countfile_write.h"
#include "setup.h"

namespace {

using countfile::Replaced;

// What the stand-in files answer.
struct Answers {
    bool there = true;
    const char* not_there = nullptr;  // the platform's own message, or its default
    int16_t first = 99;
    std::string_view why_not = {};
    Replaced outcome = Replaced::Yes;
};

// Files that answer as told and write down what they were asked.
class StandInFiles : public setup::Files {
  public:
    explicit StandInFiles(const Answers& a) : a_(a) {}

    std::string log;
    std::string content;

    void remove_old_program() override { log += "remove "; }
    bool open_locked(const setup::Options&) override {
        log += "open ";
        return a_.there;
    }
    const char* not_opened_message() const override {
        return a_.not_there != nullptr ? a_.not_there : Files::not_opened_message();
    }
    int16_t first_value() override {
        log += "first ";
        return a_.first;
    }
    std::string_view refusal() override {
        log += "refusal ";
        return a_.why_not;
    }
    Replaced replace(std::string_view c) override {
        log += "replace ";
        content = c;
        return a_.outcome;
    }

  private:
    Answers a_;
};

TEST(SetupRun, AsksThePlatformsFilesInOrderAndSaysWhatCameOfIt) {
    constexpr const char* kHeld = "\nein anderes Programm hält LEERBAU.1\n";
    const struct {
        const char* what;
        Answers answers;
        const char* log;
        std::string_view said;
        int code;
    } cases[] = {
        {"no count file", {.there = false}, "remove open ", countfile::kMissingMessage, 0},
        {"the platform's own message",
         {.there = false, .not_there = kHeld},
         "remove open ",
         kHeld,
         0},
        {"set up already", {.first = 7}, "remove open first ", setup::kAlreadyDone, 0},
        {"refused", {.why_not = setup::kSymlink}, "remove open first refusal ", setup::kSymlink, 1},
        {"replaced", {}, "remove open first refusal replace ", setup::kSucceeded, 0},
        {"not replaced",
         {.outcome = Replaced::NoNewFile},
         "remove open first refusal replace ",
         setup::kNoNewFile,
         1},
        {"not on the disk",
         {.outcome = Replaced::NotDurable},
         "remove open first refusal replace ",
         setup::kNotDurable,
         2},
    };
    for (const auto& c : cases) {
        StandInFiles files(c.answers);
        std::string said;
        int paused = 0;
        int asked_before_write = 0;
        setup::Options o;
        o.seed = 1;
        o.print = [&](std::string_view s) { said += s; };
        o.delay = [&](int ms) { paused += ms; };
        o.before_write = [&] { ++asked_before_write; };
        EXPECT_EQ(setup::run_with(files, o), c.code) << c.what;
        EXPECT_EQ(files.log, c.log) << c.what;
        EXPECT_EQ(said, c.said) << c.what;
        // The pause comes before the success message only.
        EXPECT_EQ(paused, c.said == setup::kSucceeded ? setup::kPauseMs : 0) << c.what;
        // A test's hook runs once the count is to be written, and only then.
        EXPECT_EQ(asked_before_write, std::string(c.log).find("refusal") != std::string::npos)
            << c.what;
        if (!files.content.empty()) {
            EXPECT_EQ(std::count(files.content.begin(), files.content.end(), '\n'),
                      countfile::kLines)
                << c.what;
        }
    }
}

}  // namespace
