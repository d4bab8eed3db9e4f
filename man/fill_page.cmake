include(${CMAKE_CURRENT_LIST_DIR}/../cmake/install_paths.cmake)

# Fills in the @NAME@ placeholders of a manual page's text from the variables PAGE_NAME.
# A placeholder named in `later` is left as it is, for the install to fill in; any other
# must have a value, so that a mistyped one stops the build rather than vanish.
function(korvanel_fill_page text_var later)
  set(text "${${text_var}}")
  string(REGEX MATCHALL "@[A-Z_]+@" placeholders "${text}")
  if(placeholders)
    list(REMOVE_DUPLICATES placeholders)
  endif()
  foreach(placeholder IN LISTS placeholders)
    string(REGEX REPLACE "^@(.*)@$" "\\1" name "${placeholder}")
    list(FIND later "${name}" left)  # not IN_LIST: the install runs this without policies
    if(NOT left EQUAL -1)
      continue()
    endif()
    if(NOT DEFINED PAGE_${name})
      message(FATAL_ERROR "A manual page names ${placeholder}, which has no value")
    endif()
    string(REPLACE "${placeholder}" "${PAGE_${name}}" text "${text}")
  endforeach()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# What the placeholders left for the install stand for, under a given prefix: the
# programs' directory and the link to the menu. A directory may be absolute.
function(korvanel_page_paths prefix program_dir bin_dir)
  korvanel_full_path("${prefix}" "${program_dir}" program_dir)
  korvanel_full_path("${prefix}" "${bin_dir}" bin_dir)
  set(PAGE_PROGRAM_DIR "${program_dir}" PARENT_SCOPE)
  set(PAGE_LINK "${bin_dir}/korvanel" PARENT_SCOPE)
endfunction()
