# The programs' resources, as Explorer shows them in a file's properties:
# the icon, painted at build time from the scanner's own menu screen by
# make_icon (windows/icon, built for the build machine with its compiler),
# the version and descriptions in German from cmake/version.cmake, and the
# manifest (res/leerbau.manifest). windres makes one object of them per
# program, which is linked into it.
include(ExternalProject)

set(res_dir ${CMAKE_BINARY_DIR}/res)
file(MAKE_DIRECTORY ${res_dir})
set(make_icon ${CMAKE_BINARY_DIR}/icon/make_icon)
ExternalProject_Add(leerbau_icon_tool
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/icon
  BINARY_DIR ${CMAKE_BINARY_DIR}/icon
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DLEERBAU_WERROR=${LEERBAU_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${make_icon})

set(icon ${res_dir}/leerbau.ico)
add_custom_command(OUTPUT ${icon} COMMAND ${make_icon} ${icon}
                   DEPENDS ${make_icon} leerbau_icon_tool
                   COMMENT "The icon, from the scanner's menu")

# 1.0 as 1,0,0,0.
string(REPLACE "." ";" version_parts ${LEERBAU_VERSION})
list(LENGTH version_parts n)
while(n LESS 4)
  list(APPEND version_parts 0)
  math(EXPR n "${n} + 1")
endwhile()
string(REPLACE ";" "," LEERBAU_VERSION_COMMAS "${version_parts}")
set(LEERBAU_ICON ${icon})
set(LEERBAU_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/res/leerbau.manifest)

# leerbau_resources(target NAME "description"): NAME.EXE's resources.
function(leerbau_resources target name description)
  set(LEERBAU_EXE ${name}.EXE)
  set(LEERBAU_INTERNAL ${name})
  set(LEERBAU_DESCRIPTION ${description})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/res/program.rc.in ${res_dir}/${name}.rc @ONLY)
  set(object ${res_dir}/${name}.res.o)
  add_custom_command(OUTPUT ${object}
                     COMMAND ${CMAKE_RC_COMPILER} -O coff -c 65001 -i ${res_dir}/${name}.rc -o ${object}
                     DEPENDS ${res_dir}/${name}.rc ${icon} ${LEERBAU_MANIFEST}
                     COMMENT "The resources of ${name}.EXE")
  target_sources(${target} PRIVATE ${object})
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
endfunction()

leerbau_resources(scanner_exe SCANNER "Leerbau-Scanner: sucht den Rechner nach Leerbau-Chips ab")
leerbau_resources(setup_exe SETUP
                  "Leerbau-Scanner: Einrichtung, lost einmal je Rechner die Anzahl der Chips aus")
