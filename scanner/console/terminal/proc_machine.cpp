/*
 * Answers the machine questions from the build's processor type, the names in /sys/block and the
 * text of /proc/iomem. A source that cannot be opened gives a default, not an error. The parser's
 * 0 makes biosmemory() fall back to 640.
 */
#include "proc_machine.h"

#include <dirent.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace con {

uint8_t ProcMachine::model_byte() {
#if defined(__x86_64__) || defined(__i386__)
    return 0xFC;
#else
    return 0x00;
#endif
}

uint16_t ProcMachine::equipment() {
    int drives = 0;
    if (DIR* dir = opendir("/sys/block")) {
        while (const dirent* e = readdir(dir)) {
            if (std::strncmp(e->d_name, "fd", 2) == 0) ++drives;
        }
        closedir(dir);
    }
    if (drives == 0) return 0;
    if (drives > 4) drives = 4;
    // The cap at four keeps the count less one within bits 6-7; two drives give (1 << 6) | 1 =
    // 0x41.
    return static_cast<uint16_t>(((drives - 1) << 6) | 1);
}

int16_t conventional_kb_from_iomem(const char* text) {
    // Lines look like "00001000-0009fbff : System RAM". The %x conversion
    // skips leading blanks, so an indented sub-range of that name counts as
    // well; the first range in file order decides.
    for (const char* line = text; line != nullptr && *line != '\0';) {
        uint64_t start = 0;
        uint64_t end = 0;
        char name[32] = {};
        if (std::sscanf(line, "%" SCNx64 "-%" SCNx64 " : %31[^\n]", &start, &end, name) == 3 &&
            std::strcmp(name, "System RAM") == 0) {
            if (end == 0 || start > 0x1000 || end >= 0x100000) return 0;
            // The range's end is inclusive, hence the + 1: 0x9fbff gives 0x9fc00 / 1024 = 639.
            return static_cast<int16_t>((end + 1) / 1024);
        }
        line = std::strchr(line, '\n');
        if (line != nullptr) ++line;
    }
    return 0;
}

int16_t ProcMachine::biosmemory() {
    constexpr int16_t kPcConventional = 640;
    std::FILE* fp = std::fopen("/proc/iomem", "r");
    if (fp == nullptr) return kPcConventional;
    char buf[4096];
    // One byte stays free for the terminator the parser relies on; text past 4095 bytes is not
    // looked at.
    const size_t n = std::fread(buf, 1, sizeof buf - 1, fp);
    std::fclose(fp);
    buf[n] = '\0';
    const int16_t kb = conventional_kb_from_iomem(buf);
    return kb > 0 ? kb : kPcConventional;
}

}  // namespace con
