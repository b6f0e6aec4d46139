// The name a DOS program was started as (program_name.h), for --help and
// the error lines.
#include <gtest/gtest.h>

#include "program_name.h"

namespace {

TEST(DosProgramName, FromThePathDosGives) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\SCANNER.COM", "SCANNER"},
        {"C:\\LEERBAU\\SETUP.COM", "SETUP"},
        {"A:SCANNER.EXE", "SCANNER"},
        {"c:/spiele/scanner.com", "scanner"},
        {"SCANNER.Com", "SCANNER"},
        {"SCANNER", "SCANNER"},
        {"SCANNER.BAT", "SCANNER.BAT"},  // not a program file's ending
        {"X.COMX", "X.COMX"},
        {".COM", ".COM"},  // nothing would be left of it
        {"C:\\", "scanner"},
        {"", "scanner"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::program_name_of(c.path, "scanner"), c.name) << c.path;
}

}  // namespace
