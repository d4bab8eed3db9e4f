# A program's --help is what its manual page says (help_text.cmake): fails when the
# program prints anything else, as it would if its text were written apart from the
# page, or left behind by a change of the page.
# Usage: cmake -DPROGRAM=build/bin/brindak -DPAGE=build/man/brindak.1 -P check_help.cmake
cmake_minimum_required(VERSION 3.18...3.25)
include(${CMAKE_CURRENT_LIST_DIR}/help_text.cmake)
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE printed
  ERROR_VARIABLE errors)
get_filename_component(page_name ${PAGE} NAME)
string(REGEX REPLACE "\\.[^.]+$" "" page_name ${page_name})
korvanel_help_from_page(${PAGE} ${page_name} expected)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT printed STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} --help (exit ${status}) is not what ${PAGE} says.\n"
    "--- ${PROGRAM} --help:\n${printed}${errors}--- ${PAGE}:\n${expected}")
endif()
