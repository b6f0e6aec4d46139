// The two manual pages as man shows them, for the installation and the
// package tests: the name line, the version, the licence, the data directory
// of the installation and no warning from groff.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "about.h"
#include "shell_run.h"

namespace testutil {

// `man6` is the folder of the pages, `suffix` their ending (".6" or ".6.gz").
inline void expect_pages_render(const std::filesystem::path& man6, const std::string& suffix,
                                const std::string& data_dir) {
    ASSERT_TRUE(have("man")) << "man is needed to read the manual pages";
    const struct {
        const char* page;
        const char* name_line;
        const char* topic;  // what a user looks for on this page
    } pages[] = {
        // The monochrome drawing is stated where a user looks for it.
        {"leerbau-scanner", "leerbau-scanner - sucht den Rechner nach Leerbau-Chips ab",
         "NO_COLOR"},
        {"leerbau-setup", "leerbau-setup  -  lost  die Anzahl der Leerbau-Chips", "leerbau#.exe"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const Shell r = man_page(man6 / (std::string(p.page) + suffix));
        EXPECT_EQ(r.status, 0) << r.out;
        for (const std::string& text :
             {std::string(p.name_line), std::string("BESCHREIBUNG"),
              "Leerbau-Scanner " + std::string(about::kVersion), data_dir + "/leerbau.1",
              std::string(p.topic), std::string("(Expat)"), std::string(about::kContact)}) {
            EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
        }
        EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
    }
}

}  // namespace testutil
