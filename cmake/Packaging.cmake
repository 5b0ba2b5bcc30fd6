# Installing Tollmark and packing it for Debian.
#
#   cmake --install build --prefix /usr/local    the two programs and their manual pages
#   cpack --config build/CPackConfig.cmake        tollmark_<version>_<arch>.deb

include(GNUInstallDirs)

install(TARGETS tmark tmarkcfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are installed compressed, as man(1) reads them and Debian
# expects them; -n keeps the name and time out of the archive, so the same
# page always gives the same bytes.
find_program(TOLLMARK_GZIP gzip REQUIRED)
set(tollmark_man_pages tmark.1 tmarkcfg.1)
set(tollmark_compressed_pages)
foreach(page ${tollmark_man_pages})
  set(source ${CMAKE_SOURCE_DIR}/doc/man/${page})
  set(copy ${CMAKE_BINARY_DIR}/man/${page})
  set(compressed ${copy}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${TOLLMARK_GZIP} -9 -n -f ${copy}
    DEPENDS ${source}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND tollmark_compressed_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${tollmark_compressed_pages})
install(FILES ${tollmark_compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tollmark)

set(TOLLMARK_PACKAGE_MAINTAINER "Tollmark maintainers <tollmark@localhost>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tollmark)
set(CPACK_PACKAGE_VENDOR "Tollmark")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TOLLMARK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that validates new callers automatically")
set(CPACK_PACKAGE_DESCRIPTION
    "Tollmark validates new callers of a bulletin-board system automatically.
tmark is the door: it refuses voice phone numbers already in its phone
database, makes the caller accept the board's rules, raises the caller's
security level and time in the door information file, records the number
and logs the decision. It reads the drop files of GAP, PCBoard, Spitfire,
RBBS, Wildcat, TriBBS and WWIV, and talks to the caller over a serial
modem line, standard input and output, or a socket handed over by the BBS.
tmarkcfg is the sysop's editor for the configuration and the phone
database.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TOLLMARK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works the Depends line out from the libraries the two
# programs really link (ncursesw, tinfo, libc, libstdc++, libgcc).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Only the programs and their pages go into the package: the test and
# benchmark programs are never installed.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(CPack)
