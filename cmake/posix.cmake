# The counterparts of the platform interface (common/platform.h, setup.h's
# file layer) written against POSIX, for the platforms that have it (the
# terminal, and the page on emscripten's POSIX layer): the standard
# descriptors, the start, standard output and the German reasons it
# names, the count file's opening,
# reading and replacement, and setup's run. The file attributes beyond the
# mode are left to each of them (file_attrs.h).
set(LEERBAU_POSIX_COMMON
  ${CMAKE_CURRENT_LIST_DIR}/../common/countfile_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/countfile_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/out_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/reason.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/start_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/std_fds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/write_all.cpp)
set(LEERBAU_POSIX_SETUP ${CMAKE_CURRENT_LIST_DIR}/../setup/SETUP/setup.cpp)
