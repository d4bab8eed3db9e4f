# A text file's lines as a CMake list, whatever ; [ or ] they hold: each of these, which
# would split or join the list's items, is stood in for by a byte that no text of the
# suite holds (one byte for one, so lengths stay true) until korvanel_restore_text.
string(ASCII 28 korvanel_semicolon)
string(ASCII 29 korvanel_open)
string(ASCII 30 korvanel_close)

function(korvanel_read_lines file out_var)
  file(READ "${file}" text)
  string(REPLACE ";" "${korvanel_semicolon}" text "${text}")
  string(REPLACE "[" "${korvanel_open}" text "${text}")
  string(REPLACE "]" "${korvanel_close}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The stand-ins in a text made of those lines put back.
function(korvanel_restore_text var)
  string(REPLACE "${korvanel_semicolon}" ";" text "${${var}}")
  string(REPLACE "${korvanel_open}" "[" text "${text}")
  string(REPLACE "${korvanel_close}" "]" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
