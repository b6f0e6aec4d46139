// What Explorer shows of SCANNER.EXE and SETUP.EXE, read back from the
// built files with Windows' own calls: the version and the German names,
// the icon (its sizes, and that it shows the menu's frame and button bar
// on the screen's blue) and the manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "about.h"
#include "wtext.h"

namespace fs = std::filesystem;

namespace {

// Goes up from the test's own folder and into "bin" beside it, so the result does not depend on
// the current directory: a test at X\tests\t.exe looks in X\bin.
fs::path bin_dir() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path().parent_path() / "bin";
}

// The description is UTF-8, like the text that text_of gives back, so the two compare byte for
// byte.
struct Program {
    const char* exe;
    const char* description;
};
// Both tests run over this table, so a program added here must have the version block, the icon
// and the manifest alike.
const Program kPrograms[] = {
    {"SCANNER.EXE", "Leerbau-Scanner: sucht den Rechner nach Leerbau-Chips ab"},
    {"SETUP.EXE", "Leerbau-Scanner: Einrichtung, lost einmal je Rechner die Anzahl der Chips aus"},
};

// The version as four numbers, from "1.0" and the like.
std::vector<WORD> version_numbers() {
    // std::stoi stops at the dot, so "1.0" gives 1, then 0 from the text after the dot, and the
    // padding makes it 1, 0, 0, 0. A part that does not begin with a number makes it throw.
    std::vector<WORD> v;
    const std::string s(about::kVersion);
    size_t at = 0;
    while (at <= s.size() && v.size() < 4) {
        v.push_back(static_cast<WORD>(std::stoi(s.substr(at))));
        const size_t dot = s.find('.', at);
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    v.resize(4, 0);
    return v;
}

std::string text_of(const std::vector<char>& block, const char* name) {
    // The key is the language and code page in hex, 0407 and 04B0 (1200), the same pair the test
    // expects under Translation. The two must change together.
    const std::wstring path = L"\\StringFileInfo\\040704B0\\" + win::to_utf16(name);
    void* value = nullptr;
    UINT n = 0;
    // A missing or empty string becomes a text that no expectation equals, so the failure message
    // shows it.
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &n) || n == 0) return "(none)";
    // `value` points into `block`, so the text is copied out before the caller can free it; it is
    // read up to its terminating null.
    return win::to_utf8(static_cast<const wchar_t*>(value));
}

TEST(ResourcesWin, VersionAndGermanNames) {
    const std::vector<WORD> want = version_numbers();
    for (const auto& p : kPrograms) {
        SCOPED_TRACE(p.exe);
        const std::wstring file = (bin_dir() / p.exe).wstring();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource";
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT n = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &n));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        // Each DWORD packs two numbers, the higher one first: 1.0 is 0x00010000 in the MS half and
        // 0 in the LS half.
        EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), want[0]);
        EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), want[1]);
        EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), want[2]);
        EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), want[3]);
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        WORD* translation = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&translation), &n));
        // `n` is in bytes: 4 make one pair of language and code page.
        ASSERT_GE(n, 4u);
        EXPECT_EQ(translation[0], 0x0407) << "German";
        EXPECT_EQ(translation[1], 1200) << "Unicode";

        EXPECT_EQ(text_of(block, "FileDescription"), p.description);
        EXPECT_EQ(text_of(block, "FileVersion"), std::string(about::kVersion));
        EXPECT_EQ(text_of(block, "ProductVersion"), std::string(about::kVersion));
        EXPECT_EQ(text_of(block, "ProductName"), "Leerbau-Scanner");
        EXPECT_EQ(text_of(block, "OriginalFilename"), p.exe);
        EXPECT_EQ(text_of(block, "LegalCopyright"),
                  "Copyright (C) 2026 die Autoren des Leerbau-Scanners, Lizenz MIT");
    }
}

#pragma pack(push, 2)
// Packed to 2 bytes an entry is 14 bytes, as in the resource; default alignment would pad it to 16
// and shift each entry after the first.
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
// 6 bytes, with the entries directly behind.
struct GroupHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

// One resource of the module, or nothing.
std::string resource(HMODULE m, LPCWSTR type, LPCWSTR name) {
    // FindResourceW takes the name before the type, the reverse of this function's order.
    HRSRC r = FindResourceW(m, name, type);
    if (r == nullptr) return {};
    HGLOBAL g = LoadResource(m, r);
    const char* data = static_cast<const char*>(LockResource(g));
    // The bytes are copied, so the result stays valid after FreeLibrary.
    return data == nullptr ? std::string() : std::string(data, SizeofResource(m, r));
}

// The colour number (0 to 15) of pixel (x, y) of a 4-bit icon image, y from
// the top, or -1 where its mask makes it transparent.
int icon_pixel(const std::string& img, int size, int x, int y) {
    // The image is the header, 16 palette colours of 4 bytes, the colour rows, then the mask rows.
    // Rows are padded to 4 bytes: at size 32 a colour row takes 16 and a mask row 4, so the mask
    // begins 512 bytes after the colours.
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(img.data());
    const size_t colours = h->biSize + 16 * 4;
    const int stride = (size / 2 + 3) / 4 * 4;
    const int mask_stride = (size / 8 + 3) / 4 * 4;
    // Rows are stored bottom up: at size 32, y 0 is row 31.
    const int row = size - 1 - y;
    const size_t mask = colours + static_cast<size_t>(stride * size);
    // The leftmost pixel is the top bit of its byte: x 10 is bit 5 of byte 1.
    if ((static_cast<unsigned char>(img[mask + row * mask_stride + x / 8]) >> (7 - x % 8)) & 1) {
        return -1;
    }
    const auto b = static_cast<unsigned char>(img[colours + row * stride + x / 2]);
    // Two pixels share a byte, the left one in the high half: x 23 is the low half of byte 11.
    return x % 2 == 0 ? b >> 4 : b & 15;
}

TEST(ResourcesWin, IconOfTheMenuAndManifest) {
    for (const auto& p : kPrograms) {
        SCOPED_TRACE(p.exe);
        // Loaded as data only, so none of the program's code runs.
        const HMODULE m = LoadLibraryExW((bin_dir() / p.exe).c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m, nullptr);
        const std::string group = resource(m, RT_GROUP_ICON, MAKEINTRESOURCEW(1));
        ASSERT_GE(group.size(), sizeof(GroupHeader));
        const auto* head = reinterpret_cast<const GroupHeader*>(group.data());
        ASSERT_EQ(head->count, 3);
        const auto* entries = reinterpret_cast<const GroupEntry*>(group.data() + sizeof *head);
        std::string image32;
        for (int i = 0; i < head->count; ++i) {
            EXPECT_EQ(entries[i].height, entries[i].width);
            EXPECT_EQ(entries[i].bits, 4) << "the PC's 16 colours";
            if (entries[i].width == 32) {
                // The group only lists the images; each is a resource of its own, found by the
                // entry's id.
                image32 = resource(m, RT_ICON, MAKEINTRESOURCEW(entries[i].id));
            }
        }
        EXPECT_EQ(entries[0].width, 16);
        EXPECT_EQ(entries[1].width, 32);
        EXPECT_EQ(entries[2].width, 48);
        // icon_pixel reads at computed offsets and needs a whole image, so an empty one stops the
        // test here.
        ASSERT_FALSE(image32.empty());
        // 32 pixels wide, the screen's 20 rows of pixels from row 6 on.
        const struct {
            // `colour` is what icon_pixel returns, with -1 for transparent.
            int x, y, colour;
            const char* what;
        } pixels[] = {
            {16, 0, -1, "above the screen: transparent"},    {16, 31, -1, "below it: transparent"},
            {0, 6, 15, "the frame's corner: white"},         {31, 25, 15, "the other corner"},
            {23, 15, 15, "the divider before the panel"},    {10, 13, 3, "the button bar: cyan"},
            {12, 20, 1, "the work area: the screen's blue"},
        };
        for (const auto& px : pixels) {
            EXPECT_EQ(icon_pixel(image32, 32, px.x, px.y), px.colour) << px.what;
        }

        const std::string manifest = resource(m, RT_MANIFEST, MAKEINTRESOURCEW(1));
        for (const char* part :
             {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", ">UTF-8</activeCodePage>",
              ">true</longPathAware>", "level=\"asInvoker\""}) {
            EXPECT_NE(manifest.find(part), std::string::npos) << part;
        }
        FreeLibrary(m);
    }
}

}  // namespace
