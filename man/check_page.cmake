# Formats one manual page with every groff warning on: the page passes when groff says
# nothing at all. Usage: cmake -DGROFF=groff -DPAGE=page.1 -P check_page.cmake
execute_process(
  COMMAND ${GROFF} -ww -man -Tutf8 -z ${PAGE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (exit ${status}):\n${out}${err}")
endif()
