# `make uninstall`: removes what install.cmake recorded under the prefix, files first,
# then the directories the install created, deepest first and only once empty. Needs no
# build tree. Directories that were there before the install stay.
# Usage: [DESTDIR=...] cmake -DPREFIX=/usr/local [-DDOCDIR=share/doc/korvanel]
#        -P uninstall.cmake
cmake_minimum_required(VERSION 3.18...3.25)
if(NOT DOCDIR)
  set(DOCDIR share/doc/korvanel)
endif()
string(REGEX REPLACE "(.)/$" "\\1" PREFIX "${PREFIX}")
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/install_paths.cmake)
korvanel_full_path("${PREFIX}" "${DOCDIR}" record_dir)
set(record "$ENV{DESTDIR}${record_dir}/install_manifest.txt")
if(NOT EXISTS "${record}")
  message(FATAL_ERROR "Nothing to uninstall: ${record} is missing (make install writes it).")
endif()
file(STRINGS "${record}" paths)

set(directories "")
foreach(path IN LISTS paths)
  if(path MATCHES "^(.*)/$")
    list(APPEND directories "${CMAKE_MATCH_1}")
  elseif(IS_SYMLINK "$ENV{DESTDIR}${path}" OR EXISTS "$ENV{DESTDIR}${path}")
    # A link is removed itself; EXISTS would follow it.
    message(STATUS "Removing $ENV{DESTDIR}${path}")
    file(REMOVE "$ENV{DESTDIR}${path}")
  endif()
endforeach()

# Deepest first: a directory is empty only once those under it are gone.
list(SORT directories)
list(REVERSE directories)
foreach(directory IN LISTS directories)
  set(directory "$ENV{DESTDIR}${directory}")
  file(GLOB left "${directory}/*" "${directory}/.*")
  if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}" AND left STREQUAL "")
    message(STATUS "Removing ${directory}")
    file(REMOVE_RECURSE "${directory}")
  endif()
endforeach()
