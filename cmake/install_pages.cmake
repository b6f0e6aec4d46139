# Run by cmake --install: fills in the manual pages with the version and
# the data directory of the prefix being installed to, and installs them.
# Set beforehand: LEERBAU_PAGES_IN, LEERBAU_PAGES_OUT, LEERBAU_INSTALL_DATADIR,
# LEERBAU_INSTALL_MANDIR, PROJECT_VERSION.
foreach(dir DATADIR MANDIR)
  if(IS_ABSOLUTE "${LEERBAU_INSTALL_${dir}}")
    set(full_${dir} "${LEERBAU_INSTALL_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${LEERBAU_INSTALL_${dir}}")
  endif()
endforeach()
set(LEERBAU_DATA_DIR "${full_DATADIR}/leerbau")

# One folder of filled-in pages per destination, so that installs to two
# prefixes at the same time do not write the same files.
string(MD5 key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(out "${LEERBAU_PAGES_OUT}/${key}")
foreach(page leerbau-scanner leerbau-setup)
  configure_file("${LEERBAU_PAGES_IN}/${page}.6.in" "${out}/${page}.6" @ONLY)
  file(INSTALL DESTINATION "${full_MANDIR}/man6" TYPE FILE FILES "${out}/${page}.6")
endforeach()
