# How the libraries name their sources, for every build of them (the
# programs', the page's): one by one, no glob.

# `out` gets the sources NAME.cpp of `dir` named after it, where the Linux
# build takes linux/NAME.cpp in the place of NAME.cpp if there is one (the
# Linux-only calls: the openat2 walk, ppoll, a child that dies with its
# parent, close_range). LEERBAU_POSIX_ONLY keeps the portable ones.
function(leerbau_sources out dir)
  set(sources)
  foreach(name ${ARGN})
    if(NOT LEERBAU_POSIX_ONLY AND EXISTS ${dir}/linux/${name})
      list(APPEND sources ${dir}/linux/${name})
    else()
      list(APPEND sources ${dir}/${name})
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A target of the programs' own code: in the POSIX-only build the C library
# declares POSIX with XSI and nothing more (g++ defines _GNU_SOURCE itself).
function(leerbau_system_flags target)
  if(LEERBAU_POSIX_ONLY)
    target_compile_options(${target} PRIVATE -U_GNU_SOURCE -D_XOPEN_SOURCE=700)
  endif()
endfunction()
