# The seam in the build: the shared folders (common, scanner/console,
# scanner/scanner, setup) build only the shared sources; a platform is one
# folder whose CMakeLists adds them and then names its own counterparts of
# the platform interface (common/platform.h, setup.h's file layer):
#
#   set(LEERBAU_PLATFORM windows)
#   add_subdirectory(${root}/common common)
#   add_subdirectory(${root}/scanner/console console)
#   add_subdirectory(${root}/scanner/scanner scanner)
#   add_subdirectory(${root}/setup setup)
#   leerbau_platform(
#     COMMON  src/platform_win.cpp ...  # platform.h and out.h's part: into leerbau_common
#     SETUP   src/setup_win.cpp ...     # setup.h's run, main, sleep_ms: into leerbau_setup
#     SCANNER src/edition.cpp ...       # platform::edition, platform::console: into leerbau_scanner
#     INCLUDE src                       # where its headers are, for all three
#     REPLACE common/answer.cpp)        # shared sources it brings its own of
#
# The platform's console and machine are a target of its own that its
# scanner links (leerbau_terminal, leerbau_windows, ...). Neither list may
# be empty, and every file must exist: a platform that forgets a part fails
# here, at configure time, and never gets another platform's. REPLACE
# names shared sources (from the top of the tree) that cannot serve a
# platform (one without a C++ run-time library, say): they are taken out of
# their target, and the platform's lists bring their counterparts.

# The top of the tree, where REPLACE's paths start.
get_filename_component(LEERBAU_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Called first by every shared folder: without a platform there is nothing
# to build them for.
function(leerbau_require_platform)
  if(NOT LEERBAU_PLATFORM)
    message(FATAL_ERROR
      "${CMAKE_CURRENT_SOURCE_DIR} is built for a platform, and none is set: a platform's "
      "CMakeLists sets LEERBAU_PLATFORM, adds the shared folders and names its counterparts "
      "with leerbau_platform() (cmake/platform.cmake)")
  endif()
endfunction()

function(leerbau_platform)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "COMMON;SETUP;SCANNER;INCLUDE;REPLACE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "leerbau_platform: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT LEERBAU_PLATFORM)
    message(FATAL_ERROR "leerbau_platform: set LEERBAU_PLATFORM to the platform's name first")
  endif()
  foreach(target leerbau_common leerbau_screen leerbau_setup leerbau_scanner)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "platform ${LEERBAU_PLATFORM}: add the shared folders before "
                          "leerbau_platform() (${target} is missing)")
    endif()
  endforeach()
  foreach(part COMMON SETUP SCANNER)
    if(NOT arg_${part})
      message(FATAL_ERROR "platform ${LEERBAU_PLATFORM} names no ${part} sources: a platform "
                          "brings every part of the platform interface (cmake/platform.cmake)")
    endif()
    foreach(file ${arg_${part}})
      get_filename_component(path ${file} ABSOLUTE)
      if(NOT EXISTS ${path})
        message(FATAL_ERROR "platform ${LEERBAU_PLATFORM}: ${part} source ${file} does not exist")
      endif()
    endforeach()
  endforeach()
  foreach(file ${arg_REPLACE})
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${LEERBAU_ROOT})
    set(found FALSE)
    foreach(target leerbau_common leerbau_screen leerbau_setup leerbau_scanner)
      get_target_property(dir ${target} SOURCE_DIR)
      get_target_property(sources ${target} SOURCES)
      set(kept)
      foreach(source ${sources})
        get_filename_component(source_path ${source} ABSOLUTE BASE_DIR ${dir})
        if(source_path STREQUAL path)
          set(found TRUE)
        else()
          list(APPEND kept ${source})
        endif()
      endforeach()
      set_property(TARGET ${target} PROPERTY SOURCES ${kept})
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "platform ${LEERBAU_PLATFORM}: REPLACE ${file} is no shared source")
    endif()
  endforeach()
  target_sources(leerbau_common PRIVATE ${arg_COMMON})
  target_sources(leerbau_setup PRIVATE ${arg_SETUP})
  target_sources(leerbau_scanner PRIVATE ${arg_SCANNER})
  foreach(dir ${arg_INCLUDE})
    get_filename_component(path ${dir} ABSOLUTE)
    target_include_directories(leerbau_common PUBLIC ${path})
  endforeach()
endfunction()
