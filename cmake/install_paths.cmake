# An install directory as configured (CMAKE_INSTALL_BINDIR, KORVANEL_PROGRAM_DIR, ...) is
# under the prefix unless it is absolute, as GNUInstallDirs has it: its full path.
function(korvanel_full_path prefix directory out_var)
  if(NOT IS_ABSOLUTE "${directory}")
    set(directory "${prefix}/${directory}")
  endif()
  set(${out_var} "${directory}" PARENT_SCOPE)
endfunction()
