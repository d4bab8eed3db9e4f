# `make install`: installs the build tree as it stands (it never builds) and keeps a
# record of what it put in place under the prefix's documentation directory, beside the
# copyright file, so that `make uninstall` finds it after a `make clean` too. The record
# holds every file installed and every directory the install had to create, as paths
# without DESTDIR; installing again into the same prefix adds to it.
# Usage: [DESTDIR=...] cmake -DBUILD=build -DPREFIX=/usr/local -P install.cmake
cmake_minimum_required(VERSION 3.18...3.25)
if(NOT EXISTS ${BUILD}/install_layout.cmake OR NOT EXISTS ${BUILD}/bin/korvanel)
  message(FATAL_ERROR "${BUILD}/ holds no build: run make first (make install does not build).")
endif()
include(${BUILD}/install_layout.cmake)
string(REGEX REPLACE "(.)/$" "\\1" PREFIX "${PREFIX}")

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/install_paths.cmake)

# The directories of the layout that are not there yet, and their missing parents down
# from the prefix: the install creates them, the uninstall takes them away again.
set(created "")
foreach(directory IN LISTS KORVANEL_INSTALL_DIRECTORIES)
  korvanel_full_path("${PREFIX}" "${directory}" directory)
  while(NOT EXISTS "$ENV{DESTDIR}${directory}")
    list(APPEND created "${directory}/")
    if(directory STREQUAL PREFIX OR directory STREQUAL "/")
      break()
    endif()
    get_filename_component(directory "${directory}" DIRECTORY)
  endwhile()
endforeach()

# What `cmake --install` runs, here in this script, which then has the list of what was
# installed (CMAKE_INSTALL_MANIFEST_FILES) without reading it back from the build tree.
set(CMAKE_INSTALL_PREFIX "${PREFIX}")
include(${BUILD}/cmake_install.cmake)

korvanel_full_path("${PREFIX}" "${KORVANEL_INSTALL_RECORD_DIR}" record_dir)
set(record "${record_dir}/install_manifest.txt")
set(paths "")
if(EXISTS "$ENV{DESTDIR}${record}")
  file(STRINGS "$ENV{DESTDIR}${record}" paths)
endif()
list(APPEND paths ${CMAKE_INSTALL_MANIFEST_FILES} "${record}" ${created})
list(REMOVE_DUPLICATES paths)
list(JOIN paths "\n" text)
message(STATUS "Recording: $ENV{DESTDIR}${record}")
file(WRITE "$ENV{DESTDIR}${record}" "${text}\n")
