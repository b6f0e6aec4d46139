/*
 * Checks the hardware probe by the figures it leaves in the scanner's globals, first against a
 * scripted machine and then against the real one. Each probing test calls reset_state, sets HW,
 * and then hands a machine to probe_with, because the globals outlive a test. The scripted machine
 * checks the arguments it receives and counts its calls, so a test can also tell what was not
 * asked. The pure translations of model byte, equipment word and iomem text are checked from
 * tables without a machine.
 */
#include "probe.h"

#include <gtest/gtest.h>

#include <string>

#include "proc_machine.h"
#include "scanner.h"

namespace {

// A machine that answers from a table and counts what it was asked.
struct FakeMachine : con::Machine {
    uint8_t model = 0xFC;
    uint16_t equip = 0;
    int16_t kb = 640;
    unsigned alloc_err = 0;
    unsigned alloc_seg = 0x1234;
    unsigned set_err = 0;
    unsigned set_max = 0;
    int calls = 0;
    int frees = 0;

    // The comma operator counts the call first and then yields the scripted value.
    uint8_t model_byte() override { return ++calls, model; }
    uint16_t equipment() override { return ++calls, equip; }
    int16_t biosmemory() override { return ++calls, kb; }
    unsigned allocmem(unsigned size, unsigned* segp) override {
        ++calls;
        EXPECT_EQ(size, 64u);
        *segp = alloc_seg;
        return alloc_err;
    }
    // The limit is written even on success, so a probe that took it without looking at the error
    // would show 0 instead of the segment.
    unsigned setblock(unsigned seg, unsigned newsize, unsigned* maxb) override {
        ++calls;
        EXPECT_EQ(seg, alloc_seg);
        EXPECT_EQ(newsize, 128u);
        *maxb = set_max;
        return set_err;
    }
    unsigned freemem(unsigned) override { return ++calls, ++frees, 0; }
};

TEST(Probe, ModelByteToPcType) {
    const struct {
        uint8_t model;
        const char* text;
    } cases[] = {{0xFF, "PC"},  {0xFE, "XT"},  {0xFC, "AT"},
                 {0xFB, "???"}, {0xFD, "???"}, {0x00, "???"}};
    // The cast makes a failure print the number; a uint8_t would be streamed as a character.
    for (const auto& c : cases) EXPECT_STREQ(scanner::pc_type(c.model), c.text) << int(c.model);
}

// Bits 6 and 7 decide: 0x0041 has only bit 6 set and gives two drives, while 0xFF3F has every bit
// but these two and still gives one.
TEST(Probe, EquipmentWordToFloppies) {
    const struct {
        uint16_t word;
        const char* text;
    } cases[] = {
        {0x0000, "A:"},  // bits 6 and 7 clear, bit 0 clear (no drives fitted): still A:
        {0x0001, "A:"}, {0x0041, "A: B:"}, {0x0081, "genug"}, {0x00C0, "genug"},  // both bits set
        {0xFF3F, "A:"},  // other bits do not matter
    };
    for (const auto& c : cases) EXPECT_STREQ(scanner::floppy_text(c.word), c.text) << c.word;
}

struct BlockCase {
    const char* name;
    // When alloc_err is set, alloc_seg carries the size of the largest free block instead of a
    // segment, as with 42 in the last case.
    unsigned alloc_err, alloc_seg, set_err, set_max;
    uint16_t mem2, mem3;
    int frees;
};

TEST(Probe, MemoryBlockFigures) {
    const BlockCase cases[] = {
        {"both succeed: segment twice", 0, 0x1234, 0, 0, 0x1234, 0x1234, 1},
        {"resize fails: its limit", 0, 0x1234, 8, 100, 0x1234, 100, 1},
        {"allocation fails: largest block, no resize, no release", 8, 42, 0, 0, 0, 42, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, mem2 could still hold 0x1234 from the round before when the failed
        // allocation expects 0.
        scanner::reset_state();
        scanner::HW = 1;
        FakeMachine m;
        m.kb = 639;
        m.alloc_err = c.alloc_err;
        m.alloc_seg = c.alloc_seg;
        m.set_err = c.set_err;
        m.set_max = c.set_max;
        scanner::probe_with(m);
        EXPECT_EQ(scanner::mem1, 639);
        EXPECT_EQ(scanner::mem2, c.mem2);
        EXPECT_EQ(scanner::mem3, c.mem3);
        EXPECT_EQ(m.frees, c.frees);
        EXPECT_STREQ(scanner::CPU, "AT");
        EXPECT_STREQ(scanner::floppy, "A:");
        EXPECT_STREQ(scanner::BIOS, "c000h");
    }
}

TEST(Probe, SwitchedOffAsksNothing) {
    scanner::reset_state();
    scanner::HW = 0;
    FakeMachine m;
    scanner::probe_with(m);
    // Placeholders alone would not show that the machine was left alone; the counter does.
    EXPECT_EQ(m.calls, 0);
    EXPECT_STREQ(scanner::CPU, "???");
    EXPECT_STREQ(scanner::floppy, "???");
    EXPECT_STREQ(scanner::BIOS, "???");
    EXPECT_EQ(scanner::mem1, 0);
    EXPECT_EQ(scanner::mem2, 0);
    EXPECT_EQ(scanner::mem3, 0);
}

TEST(Probe, ConventionalMemoryFromIomem) {
    const struct {
        const char* text;
        int16_t kb;
    } cases[] = {
        {"00000000-00000fff : Reserved\n00001000-0009fbff : System RAM\n", 639},
        {"00000000-0009ffff : System RAM\n00100000-7fffffff : System RAM\n", 640},
        {"00000000-00000000 : Reserved\n00000000-00000000 : System RAM\n", 0},  // no privileges
        {"00100000-7fffffff : System RAM\n", 0},      // nothing below 1 MiB
        {"  00001000-0009fbff : System RAM\n", 639},  // leading blanks are skipped
        {"", 0},
    };
    // The end address is inclusive: 0x9fbff + 1 is 654336 bytes, or 639 K.
    for (const auto& c : cases) EXPECT_EQ(con::conventional_kb_from_iomem(c.text), c.kb) << c.text;
}

TEST(Probe, ProcMachineGivesPlausibleFigures) {
    scanner::reset_state();
    scanner::HW = 1;
    con::ProcMachine machine;
    scanner::probe_with(machine);
    const std::string cpu = scanner::CPU;
    // The host decides these figures, so the test accepts each text the probe may give.
    EXPECT_TRUE(cpu == "AT" || cpu == "???");
    const std::string fl = scanner::floppy;
    EXPECT_TRUE(fl == "A:" || fl == "A: B:" || fl == "genug");
    EXPECT_GT(scanner::mem1, 0);
    EXPECT_LE(scanner::mem1, 640);
    EXPECT_EQ(scanner::mem2, scanner::mem3);  // grown in place or not, the segment is shown twice
    EXPECT_STREQ(scanner::BIOS, "c000h");
}

}  // namespace
