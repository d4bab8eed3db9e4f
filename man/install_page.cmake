# Installs a manual page for the prefix it is installed under (a package's /usr, or
# `make install`'s PREFIX), so that it names the directories where the programs are:
# the placeholders its build left are filled in, and it is compressed as Debian wants.
# Run by the install, from install(CODE); nothing is written into the build tree.
include(${CMAKE_CURRENT_LIST_DIR}/fill_page.cmake)

# korvanel_install_page(<page as built> <manual directory> <programs' directory>
#                       <bin directory> <gzip>); the directories as configured.
macro(korvanel_install_page template man_dir program_dir bin_dir gzip)
  korvanel_page_paths("${CMAKE_INSTALL_PREFIX}" "${program_dir}" "${bin_dir}")
  file(READ "${template}" korvanel_page_text)
  korvanel_fill_page(korvanel_page_text "")
  get_filename_component(korvanel_page_name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" korvanel_page_name "${korvanel_page_name}")
  korvanel_full_path("${CMAKE_INSTALL_PREFIX}" "${man_dir}" korvanel_installed)
  string(APPEND korvanel_installed "/${korvanel_page_name}.gz")
  string(REGEX REPLACE "\\.gz$" "" korvanel_page "$ENV{DESTDIR}${korvanel_installed}")
  message(STATUS "Installing: ${korvanel_page}.gz")
  file(WRITE "${korvanel_page}" "${korvanel_page_text}")
  # -n: no name or time stamp in the header, so the same page gives the same bytes.
  execute_process(COMMAND "${gzip}" -9nf "${korvanel_page}" RESULT_VARIABLE korvanel_status)
  if(NOT korvanel_status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${korvanel_page}")
  endif()
  # As every installed file, whatever the umask of the one installing.
  execute_process(COMMAND chmod 0644 "${korvanel_page}.gz" RESULT_VARIABLE korvanel_status)
  if(NOT korvanel_status EQUAL 0)
    message(FATAL_ERROR "chmod failed on ${korvanel_page}.gz")
  endif()
  # The record of the install, as file(INSTALL) keeps it: without DESTDIR.
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${korvanel_installed}")
endmacro()
