// The README's pictures: every picture it shows is in pictures/, every
// picture there is shown, and each is a PNG of the whole 80x25 screen, at
// most 60 KB. scripts/pictures makes them again after a change.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

uint32_t big_endian(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

TEST(Pictures, TheReadmeShowsExactlyThePicturesThere) {
    const fs::path source = SOURCE_DIR;
    const std::string readme = testutil::read_file(source / "README.md");
    // Every image link: ![text](pictures/name.png).
    std::set<std::string> shown;
    const std::string link = "](pictures/";
    for (size_t at = readme.find(link); at != std::string::npos; at = readme.find(link, at + 1)) {
        const size_t start = at + 2;
        const size_t end = readme.find(')', start);
        ASSERT_NE(end, std::string::npos);
        if (readme.rfind("![", at) != std::string::npos)
            shown.insert(readme.substr(start, end - start));
    }
    std::set<std::string> present;
    for (const auto& e : fs::directory_iterator(source / "pictures")) {
        if (e.path().extension() == ".png")
            present.insert("pictures/" + e.path().filename().string());
    }
    EXPECT_EQ(shown, (std::set<std::string>{"pictures/menu.png", "pictures/scan.png",
                                            "pictures/help.png", "pictures/farewell.png"}));
    EXPECT_EQ(shown, present);

    for (const auto& name : present) {
        SCOPED_TRACE(name);
        const std::string png = testutil::read_file(source / name);
        EXPECT_LE(png.size(), 60u * 1024);
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // The whole screen in 10x20 cells, as scripts/pictures takes it.
        EXPECT_EQ(big_endian(png, 16), 80u * 10);
        EXPECT_EQ(big_endian(png, 20), 25u * 20);
    }
}

}  // namespace
