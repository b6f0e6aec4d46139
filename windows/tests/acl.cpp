// ACL.EXE FILE: prints FILE's access list (its DACL) in the SDDL form, or
// "none" and exit code 1.
#include <windows.h>
// (after windows.h, whose types they use)
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    PSECURITY_DESCRIPTOR sd = nullptr;
    LPWSTR text = nullptr;
    if (GetNamedSecurityInfoW(argv[1], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &sd) != ERROR_SUCCESS ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(
            sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        std::puts("none");
        return 1;
    }
    std::printf("%ls\n", text);
    LocalFree(text);
    LocalFree(sd);
    return 0;
}
