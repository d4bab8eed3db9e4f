# `make deb`: one Debian package, korvanel, of the install layout above, built by CPack.

set(KORVANEL_MAINTAINER "KORVANEL maintainers <maintainers@korvanel.invalid>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(KORVANEL_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package")
set(KORVANEL_DEBIAN_VERSION ${PROJECT_VERSION}-${KORVANEL_DEBIAN_REVISION})

# What Debian wants in /usr/share/doc of every package. The copyright file goes with any
# install; the Debian changelog only into the package.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/korvanel)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND ${GZIP_EXECUTABLE} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DESTINATION share/doc/korvanel COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVANEL_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
