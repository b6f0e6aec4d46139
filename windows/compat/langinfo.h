// The Windows edition writes its text as UTF-16 to the console and as UTF-8
// everywhere else (out_win.cpp), so the shared text layer is told that the
// program's encoding is UTF-8: Windows has no nl_langinfo of its own.
#pragma once

#define CODESET 14

inline const char* nl_langinfo(int /*item*/) {
    return "UTF-8";
}
