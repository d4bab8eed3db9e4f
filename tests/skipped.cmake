# After ctest: each skipped test with the reason it gave, which ctest's summary leaves
# out. A test gives it as GoogleTest's GTEST_SKIP() does: a line ending in "Skipped",
# then the reason.
# Usage: cmake -DLOG=build-test/Testing/Temporary/LastTest.log -P skipped.cmake
cmake_minimum_required(VERSION 3.18...3.25)
if(NOT EXISTS "${LOG}")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/text_lines.cmake)
korvanel_read_lines("${LOG}" lines)
set(report "")
set(skipped FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Testing: (.*)$")
    set(name "${CMAKE_MATCH_1}")
  elseif(skipped)
    string(APPEND report "  ${name}: ${line}\n")
  endif()
  # The reason is the line after this one.
  set(skipped FALSE)
  if(line MATCHES "Skipped$")
    set(skipped TRUE)
  endif()
endforeach()
korvanel_restore_text(report)
if(NOT report STREQUAL "")
  message("Skipped, and why:\n${report}")
endif()
