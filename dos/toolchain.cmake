# Real-mode DOS programs with Debian's clang: -m16 gives 386 code for real
# mode (32-bit operations behind operand-size prefixes), freestanding, with
# the 32-bit headers of g++-multilib for the header-only parts of the C++
# library. ld.lld links at 0x100 after dos/com.ld; objcopy makes the .COM.
#   cmake -S dos -B build-dos/cmake -DCMAKE_TOOLCHAIN_FILE=dos/toolchain.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
# Nothing links before the linker script is given.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(LEERBAU_DOS_FLAGS
    "-m16 -march=i386 -ffreestanding -fno-pic -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections \
-fno-stack-protector")
set(CMAKE_CXX_FLAGS_INIT "${LEERBAU_DOS_FLAGS}")
set(CMAKE_C_FLAGS_INIT "${LEERBAU_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -fuse-ld=lld -Wl,--gc-sections")
find_program(LEERBAU_OBJCOPY NAMES llvm-objcopy objcopy REQUIRED)
