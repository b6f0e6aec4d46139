# Cross-building for 64-bit Windows with Debian's mingw-w64, in its POSIX
# threads flavour (std::thread and std::mutex need it):
#   cmake -S windows -B build-win -DCMAKE_TOOLCHAIN_FILE=windows/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LEERBAU_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LEERBAU_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEERBAU_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LEERBAU_MINGW_PREFIX}-windres)
set(CMAKE_STRIP /usr/bin/${LEERBAU_MINGW_PREFIX}-strip)
set(CMAKE_FIND_ROOT_PATH /usr/${LEERBAU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
