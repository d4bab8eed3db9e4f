# After ctest: each skipped test with the reason it gave, which ctest's summary leaves
# out. A test gives it as GoogleTest's GTEST_SKIP() does: a line ending in "Skipped",
# then the reason.
# Usage: cmake -DLOG=build-test/Testing/Temporary/LastTest.log -P skipped.cmake
cmake_minimum_required(VERSION 3.18...3.25)
if(NOT EXISTS "${LOG}")
  return()
endif()
file(READ "${LOG}" text)
# One piece a test; ; [ and ] would make a CMake list of it something else.
string(REPLACE ";" "," text "${text}")
string(REPLACE "[" "(" text "${text}")
string(REPLACE "]" ")" text "${text}")
string(REPLACE "<end of output>" ";" pieces "${text}")
set(report "")
foreach(piece IN LISTS pieces)
  if(piece MATCHES "[0-9]+/[0-9]+ Testing: ([^\n]*)\n" )
    set(name "${CMAKE_MATCH_1}")
    if(piece MATCHES "Skipped\n([^\n]*)\n")
      string(APPEND report "  ${name}: ${CMAKE_MATCH_1}\n")
    endif()
  endif()
endforeach()
if(NOT report STREQUAL "")
  message("Skipped, and why:\n${report}")
endif()
