# Run by `cmake --install` (and by cpack): makes the documentation that
# depends on where it is installed, from the sources, so that installing
# needs nothing built but the two programs. Expects TOLLMARK_SOURCE_DIR,
# TOLLMARK_STAGING_DIR (a scratch directory of the build tree),
# TOLLMARK_MANDIR and TOLLMARK_DOCDIR (relative to the prefix),
# TOLLMARK_GZIP and TOLLMARK_PACKAGE_MAINTAINER.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

set(docdir "${CMAKE_INSTALL_PREFIX}/${TOLLMARK_DOCDIR}")
file(MAKE_DIRECTORY "${TOLLMARK_STAGING_DIR}")

# Compressed as man(1) reads them and Debian expects them; -n keeps the
# name and time out of the archive, so the same text gives the same bytes.
function(tollmark_gzip source copy)
  configure_file("${source}" "${copy}" COPYONLY)
  execute_process(COMMAND "${TOLLMARK_GZIP}" -9 -n -f "${copy}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${copy}")
  endif()
endfunction()

set(pages)
foreach(page tmark.1 tmarkcfg.1)
  tollmark_gzip("${TOLLMARK_SOURCE_DIR}/doc/man/${page}" "${TOLLMARK_STAGING_DIR}/${page}")
  list(APPEND pages "${TOLLMARK_STAGING_DIR}/${page}.gz")
endforeach()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TOLLMARK_MANDIR}/man1" TYPE FILE FILES ${pages})

# The newest entry is signed by whoever builds the package
# (TOLLMARK_PACKAGE_MAINTAINER); the older ones stay as they are.
file(READ "${TOLLMARK_SOURCE_DIR}/doc/changelog" changelog)
string(REGEX MATCH "\n -- [^\n<]*<[^\n>]*>  " signature "${changelog}")
if(signature AND TOLLMARK_PACKAGE_MAINTAINER)
  string(FIND "${changelog}" "${signature}" at)
  string(LENGTH "${signature}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${changelog}" 0 ${at} head)
  string(SUBSTRING "${changelog}" ${after} -1 tail)
  set(changelog "${head}\n -- ${TOLLMARK_PACKAGE_MAINTAINER}  ${tail}")
endif()
file(WRITE "${TOLLMARK_STAGING_DIR}/changelog.signed" "${changelog}")
tollmark_gzip("${TOLLMARK_STAGING_DIR}/changelog.signed" "${TOLLMARK_STAGING_DIR}/changelog")

# The README as installed: what only makes sense in the source tree (the
# commands above the title and the parts between the "source tree" marks)
# goes, and the examples are named where they were installed.
file(READ "${TOLLMARK_SOURCE_DIR}/README.md" readme)
string(FIND "${readme}" "# Tollmark\n" title)
if(title GREATER 0)
  string(SUBSTRING "${readme}" ${title} -1 readme)
endif()
set(begin_mark "<!-- source tree -->")
set(end_mark "<!-- end source tree -->\n")
string(LENGTH "${end_mark}" end_length)
string(FIND "${readme}" "${begin_mark}" begin)
while(NOT begin EQUAL -1)
  string(FIND "${readme}" "${end_mark}" end)
  if(end LESS begin)
    message(FATAL_ERROR "README.md: a \"${begin_mark}\" without its end mark")
  endif()
  math(EXPR after "${end} + ${end_length}")
  string(SUBSTRING "${readme}" 0 ${begin} head)
  string(SUBSTRING "${readme}" ${after} -1 tail)
  set(readme "${head}${tail}")
  string(FIND "${readme}" "${begin_mark}" begin)
endwhile()
string(REGEX REPLACE "(^|[ `(])doc/examples/" "\\1${docdir}/examples/" readme "${readme}")
string(REGEX REPLACE "(^|[ `(])scripts/tmark-telnetd\\.sh" "\\1${docdir}/examples/tmark-telnetd.sh" readme "${readme}")
string(REGEX REPLACE "(^|[ `(])demo/" "\\1${docdir}/examples/demo/" readme "${readme}")
file(WRITE "${TOLLMARK_STAGING_DIR}/README.md" "${readme}")

file(INSTALL DESTINATION "${docdir}" TYPE FILE
     FILES "${TOLLMARK_STAGING_DIR}/README.md" "${TOLLMARK_STAGING_DIR}/changelog.gz")

cmake_policy(POP)
