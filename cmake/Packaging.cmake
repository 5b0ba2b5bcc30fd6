# Installing Tollmark and packing it for Debian.
#
#   cmake --install build --prefix /usr/local    the two programs, their manual pages, the
#                                                README, copyright, changelog and examples
#   cpack --config build/CPackConfig.cmake        tollmark_<version>_<arch>.deb

include(GNUInstallDirs)

install(TARGETS tmark tmarkcfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack's, `cmake --install --strip`) also drops the
# .comment section, the compilers' version notes, as Debian's own packages
# do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program tmark tmarkcfg)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"objcopy could not drop the .comment section of \${program}\")
        endif()
      endforeach()
    endif()
  ")
endif()

set(tollmark_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tollmark)

# The manual pages, the changelog and the README are made at install time
# (cmake/InstallDocs.cmake), so that installing needs nothing built but the
# two programs.
find_program(TOLLMARK_GZIP gzip REQUIRED)
install(CODE "
  set(TOLLMARK_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(TOLLMARK_STAGING_DIR \"${CMAKE_BINARY_DIR}/install-docs\")
  set(TOLLMARK_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(TOLLMARK_DOCDIR \"${tollmark_docdir}\")
  set(TOLLMARK_GZIP \"${TOLLMARK_GZIP}\")
  set(TOLLMARK_PACKAGE_MAINTAINER \"${TOLLMARK_PACKAGE_MAINTAINER}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallDocs.cmake\")
")
install(FILES ${CMAKE_SOURCE_DIR}/doc/copyright DESTINATION ${tollmark_docdir})

# The examples: the demo board with its display files, the telnet door
# server, and a setup for each Linux BBS.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/ DESTINATION ${tollmark_docdir}/examples/demo)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/tmark-telnetd.sh DESTINATION ${tollmark_docdir}/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/doc/examples/ DESTINATION ${tollmark_docdir}/examples
        USE_SOURCE_PERMISSIONS)

# Whoever builds the package names themselves:
#   cmake -S . -B build -DTOLLMARK_PACKAGE_MAINTAINER="Jane Sysop <jane@example.net>"
set(TOLLMARK_PACKAGE_MAINTAINER "Tollmark developers <tollmark@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tollmark)
set(CPACK_PACKAGE_VENDOR "The Tollmark developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TOLLMARK_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door that validates new callers by their phone number")
set(CPACK_PACKAGE_DESCRIPTION
    "Tollmark validates new callers of a bulletin-board system automatically.
tmark is the door: it refuses voice phone numbers already in its phone
database, makes the caller accept the board's rules, raises the caller's
security level and time in the door information file, records the number
and logs the decision. It reads DOOR32.SYS and the drop files of GAP,
PCBoard, Spitfire, RBBS, Wildcat, TriBBS and WWIV, and comes with setups
for the Linux BBSes Synchronet, WWIV, Mystic, Maximus and ENiGMA. It talks
to the caller over a serial modem line, standard input and output, or a
socket handed over by the BBS.
tmarkcfg is the sysop's editor for the configuration and the phone
database.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TOLLMARK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works the Depends line out from the libraries the two
# programs really link (ncursesw, tinfo, libc; libstdc++ and libgcc only
# when they are not linked in, see TOLLMARK_STATIC_CXX_RUNTIME).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Only what is installed above goes into the package: the test and
# benchmark programs never are.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(CPack)
