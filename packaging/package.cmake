# `make deb`: one Debian package, korvanel, of the install layout above, built by CPack.

set(KORVANEL_MAINTAINER "KORVANEL maintainers <maintainers@korvanel.invalid>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(KORVANEL_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package")
set(KORVANEL_DEBIAN_VERSION ${PROJECT_VERSION}-${KORVANEL_DEBIAN_REVISION})

# What Debian wants in /usr/share/doc of every package. The copyright file goes with any
# install; the Debian changelog only into the package.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND ${GZIP_EXECUTABLE} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# For `make install` (install.cmake): the directories an install puts files in, so that
# it knows which ones it creates, and where it keeps its record.
set(layout "set(KORVANEL_INSTALL_DIRECTORIES \"${CMAKE_INSTALL_BINDIR}\" \"${KORVANEL_PROGRAM_DIR}\"
  \"${CMAKE_INSTALL_MANDIR}/man1\" \"${CMAKE_INSTALL_DOCDIR}\")
set(KORVANEL_INSTALL_RECORD_DIR \"${CMAKE_INSTALL_DOCDIR}\")
")
file(WRITE ${CMAKE_BINARY_DIR}/install_layout.cmake.new "${layout}")
configure_file(${CMAKE_BINARY_DIR}/install_layout.cmake.new
  ${CMAKE_BINARY_DIR}/install_layout.cmake COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVANEL_MAINTAINER})
# The install sees /usr as its prefix (and the staging directory as DESTDIR), so the
# manual pages name /usr's directories.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The same source gives the same package: every time stamp in it is the source's date
# (see the top-level CMakeLists.txt), unless the one packaging sets SOURCE_DATE_EPOCH.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/cpack_options.cmake.new
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} ${KORVANEL_SOURCE_DATE_EPOCH})\n"
  "endif()\n")
configure_file(${CMAKE_BINARY_DIR}/packaging/cpack_options.cmake.new
  ${CMAKE_BINARY_DIR}/packaging/cpack_options.cmake COPYONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack_options.cmake)
# Everything of the default install, and the Debian-only files.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};korvanel;ALL;/"
  "${CMAKE_BINARY_DIR};korvanel;debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME korvanel)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVANEL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVANEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# print sends its listings to lp and asks lpstat for the default printer.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
# The first line is the synopsis; CPack indents the rest as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "full-screen terminal programs that keep numeric data files
KORVANEL is a suite of keyboard-driven programs for text terminals that
keep numeric data files: plain text, one number per line, read as records
of one to five fields. The korvanel menu appends records typed on screen,
deletes a range of records and lists directories; it starts the suite's
other programs, which create a data file, show its records a page at a
time, write and print a listing of it, merge two data files, rename a file
and write a back-up copy of a data file.

Paths are typed with drive letters, which environment variables map onto
directories. A data file is only ever replaced whole, through a temporary
file renamed over it, so a failure leaves it as it was.")

include(CPack)

if(BUILD_TESTING)
  add_test(NAME package.reproducible
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DCPACK=${CMAKE_CPACK_COMMAND}
      -P ${CMAKE_CURRENT_LIST_DIR}/check_reproducible.cmake)
  # CPack builds its preinstall target in the build tree first: alone, so that the
  # install tests see no other program writing there.
  set_tests_properties(package.reproducible PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
endif()
