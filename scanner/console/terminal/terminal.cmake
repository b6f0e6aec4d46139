# The terminal platform (Linux and other POSIX systems), included by the
# top CMakeLists after the shared folders: its counterparts of the
# platform interface, its console and the two programs.
set(console_dir ${PROJECT_SOURCE_DIR}/scanner/console)
set(terminal_dir ${console_dir}/terminal)
include(${PROJECT_SOURCE_DIR}/cmake/posix.cmake)

# The file attributes beyond the mode: Linux's extended-attribute calls, or
# the POSIX.1e ACL calls where only POSIX may be used.
if(LEERBAU_POSIX_ONLY)
  set(file_attrs ${PROJECT_SOURCE_DIR}/common/file_attrs_posix.cpp)
else()
  set(file_attrs ${PROJECT_SOURCE_DIR}/common/file_attrs_linux.cpp)
endif()
# The edition line: linux/edition.cpp says Linux, edition.cpp POSIX.
leerbau_sources(edition ${terminal_dir} edition.cpp)
leerbau_platform(
  COMMON ${LEERBAU_POSIX_COMMON} ${file_attrs}
  SETUP ${LEERBAU_POSIX_SETUP}
  SCANNER ${edition})

if(LEERBAU_POSIX_ONLY)
  # The ACL calls are in the C library on macOS and the BSDs, and in libacl
  # on Linux (Debian: libacl1-dev).
  include(CheckIncludeFileCXX)
  check_include_file_cxx(sys/acl.h LEERBAU_HAVE_SYS_ACL_H)
  if(NOT LEERBAU_HAVE_SYS_ACL_H)
    message(FATAL_ERROR "sys/acl.h not found: the POSIX-only build copies the count file's "
                        "ACL through it (on Debian: apt-get install libacl1-dev)")
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_library(LEERBAU_ACL_LIBRARY acl)
    if(NOT LEERBAU_ACL_LIBRARY)
      message(FATAL_ERROR "libacl not found (on Debian: apt-get install libacl1-dev)")
    endif()
    target_link_libraries(leerbau_common PRIVATE ${LEERBAU_ACL_LIBRARY})
  endif()
endif()

# The console: the layer's key decoder and renderer, terminfo, the
# controlling terminal and its signals, the system calls that differ
# between Linux and POSIX (sys.h), the work in a child, the console on them
# (platform::console), and its machine: /proc and /sys in place of the ROM
# BIOS and DOS, and the disk walk.
leerbau_sources(TERMINAL_SOURCES ${terminal_dir}
  proc_machine.cpp sys.cpp term_check.cpp term_query.cpp terminal.cpp terminfo.cpp tty.cpp walk.cpp
  walk_look.cpp worker.cpp)
add_library(leerbau_terminal STATIC ${console_dir}/keys.cpp ${console_dir}/render.cpp ${TERMINAL_SOURCES})
target_include_directories(leerbau_terminal PUBLIC ${terminal_dir})
target_link_libraries(leerbau_terminal PUBLIC leerbau_screen)
leerbau_system_flags(leerbau_terminal)

# The programs: POSIX's arguments to the shared start and end.
add_executable(scanner ${PROJECT_SOURCE_DIR}/scanner/scanner/main.cpp)
target_link_libraries(scanner PRIVATE leerbau_scanner leerbau_terminal)
leerbau_system_flags(scanner)
add_executable(setup ${PROJECT_SOURCE_DIR}/setup/SETUP/main.cpp)
target_link_libraries(setup PRIVATE leerbau_setup)
leerbau_system_flags(setup)
