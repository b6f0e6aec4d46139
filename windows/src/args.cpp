#include "args.h"

// windows.h first: shellapi.h builds on its types.
#include <windows.h>
// (kept apart, so that the order stays)
#include <shellapi.h>

#include "wtext.h"

namespace win {

Args::Args() {
    int n = 0;
    if (LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; ++i) args_.push_back(to_utf8(w[i]));
        LocalFree(w);
    }
    for (auto& a : args_) ptrs_.push_back(a.data());
    ptrs_.push_back(nullptr);
}

}  // namespace win
