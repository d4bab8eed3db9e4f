# Installs a build tree and records every path it put in place (under $DESTDIR), adding
# them to the paths of earlier installs, so that uninstall.cmake removes exactly those.
# The record is kept apart from CMake's install_manifest.txt, which any install of the
# tree rewrites, CPack's staging install for make deb included.
# Usage: [DESTDIR=...] cmake -DBUILD=build -DPREFIX=/usr/local -P install.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(record ${BUILD}/installed-files.txt)
set(paths "")
if(EXISTS ${record})
  file(STRINGS ${record} paths)
endif()
file(STRINGS ${BUILD}/install_manifest.txt installed)
list(TRANSFORM installed PREPEND "$ENV{DESTDIR}")
list(APPEND paths ${installed})
list(REMOVE_DUPLICATES paths)
list(JOIN paths "\n" text)
file(WRITE ${record} "${text}\n")
