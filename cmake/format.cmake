# The layout of every C++ file as .clang-format gives it, with the clang-format whose
# layout the files follow (major version 14; another lays some lines out otherwise).
# Usage: cmake -DSOURCE=<source directory> -P format.cmake          lays out every file
#        cmake -DSOURCE=<source directory> -DCHECK=ON -P format.cmake  fails on any file
#                                          laid out otherwise, changing nothing
cmake_minimum_required(VERSION 3.18...3.25)
set(kMajor 14)
find_program(clang_format NAMES clang-format-${kMajor} clang-format)
set(found "none")
if(clang_format)
  execute_process(COMMAND ${clang_format} --version OUTPUT_VARIABLE version)
  if(version MATCHES "version ([0-9]+)\\.")
    set(found "${CMAKE_MATCH_1}")
  endif()
endif()
if(NOT found STREQUAL kMajor)
  if(CHECK)
    # ctest takes the line ending in "Skipped" for a skip, skipped.cmake the next for why.
    message("layout check Skipped")
    message("it needs clang-format ${kMajor} (found: ${found}); scripts/install-deps.sh --test installs it on Debian 12")
    return()
  endif()
  message(FATAL_ERROR "make format needs clang-format ${kMajor} (found: ${found})")
endif()

set(files "")
foreach(dir bench common fuzz main screens tests utilities)
  file(GLOB_RECURSE found_files ${SOURCE}/${dir}/*.cc ${SOURCE}/${dir}/*.h)
  list(APPEND files ${found_files})
endforeach()
list(SORT files)
if(CHECK)
  execute_process(COMMAND ${clang_format} --dry-run -Werror ${files}
    WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "laid out otherwise than .clang-format says (make format mends it):\n${errors}")
  endif()
else()
  execute_process(COMMAND ${clang_format} -i ${files} WORKING_DIRECTORY ${SOURCE}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
