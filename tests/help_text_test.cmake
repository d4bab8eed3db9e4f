# man/help_text.cmake on a page made for it: what it makes of each thing it knows
# (fixtures/help/page.txt), and a stop at a request it does not know.
# Usage: cmake -DSOURCE=<source directory> -P help_text_test.cmake
#        cmake -DSOURCE=<source directory> -DPAGE=<page> -P help_text_test.cmake (one page)
cmake_minimum_required(VERSION 3.18...3.25)
include(${SOURCE}/man/help_text.cmake)
set(fixtures ${SOURCE}/tests/fixtures/help)
if(PAGE)
  korvanel_help_from_page(${PAGE} page help)
  return()
endif()

korvanel_help_from_page(${fixtures}/page.1 page help)
file(READ ${fixtures}/page.txt expected)
if(NOT help STREQUAL expected)
  message(FATAL_ERROR "page.1 gives:\n${help}\nrather than:\n${expected}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DPAGE=${fixtures}/unknown-request.1
    -P ${CMAKE_CURRENT_LIST_FILE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err "${err}")  # CMake breaks its messages' lines
if(status EQUAL 0 OR NOT err MATCHES "\\.RS in KEYS")
  message(FATAL_ERROR "unknown-request.1 is not refused for its .RS (exit ${status}):\n${out}${err}")
endif()
