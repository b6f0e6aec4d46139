# The language and the warnings, alike for every build of the programs (the
# terminal's, the page's, Windows'); `default_type` is the build type when
# none is asked for.
macro(leerbau_compile_settings default_type)
  set(CMAKE_CXX_STANDARD 20)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  set(CMAKE_CXX_EXTENSIONS OFF)
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE ${default_type})
  endif()
  option(LEERBAU_WERROR "Treat warnings as errors" OFF)
  add_compile_options(-Wall -Wextra -Wpedantic)
  if(LEERBAU_WERROR)
    add_compile_options(-Werror)
  endif()
endmacro()
