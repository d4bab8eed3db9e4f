# The source as a distribution configures it, afresh for each case below (BUILD_TESTING
# off, so it takes a moment): the build flags respect the caller's (the commands that
# would compile a file and link korvanel), and the programs' directory is the one asked
# for (the link on the PATH and the manual pages).
# Usage: cmake -DSOURCE=<source directory> -P check_configure.cmake
cmake_minimum_required(VERSION 3.18...3.25)
# Out of every build tree: another test may be looking at the one it runs from.
string(RANDOM LENGTH 12 tag)
set(WORK "/tmp/korvanel-flags-${tag}")

set(problems "")
# check(<case> <CXXFLAGS> <LDFLAGS> <cmake arguments> <compile: must;must not> <link: ...>)
# A flag with a ! before it must not be there; a flag is looked for between blanks.
function(check name cxxflags ldflags arguments compile_expected link_expected)
  set(build ${WORK}/${name})
  set(found "")
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env CXXFLAGS=${cxxflags} LDFLAGS=${ldflags}
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -DBUILD_TESTING=OFF
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    set(problems "${problems}${name}: configure failed:\n${out}${err}\n" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${build}/compile_commands.json compile REGEX "\"command\": .*/common/console\\.cc\"")
  file(READ ${build}/main/CMakeFiles/korvanel.dir/link.txt link)
  string(REPLACE "\n" " " link "${link}")
  foreach(kind compile link)
    foreach(flag IN LISTS ${kind}_expected)
      string(REGEX REPLACE "^!" "" bare "${flag}")
      string(FIND " ${${kind}} " " ${bare} " at)
      if(flag MATCHES "^!" AND NOT at EQUAL -1)
        string(APPEND found "${name}: ${kind} has ${bare}: ${${kind}}\n")
      elseif(NOT flag MATCHES "^!" AND at EQUAL -1)
        string(APPEND found "${name}: ${kind} lacks ${bare}: ${${kind}}\n")
      endif()
    endforeach()
  endforeach()
  file(REMOVE_RECURSE ${build})
  set(problems "${problems}${found}" PARENT_SCOPE)
endfunction()

# No flags, no build type: optimised and hardened.
check(plain "" "" ""
  "-O3;-D_FORTIFY_SOURCE=2;-fstack-protector-strong" "-Wl,-z,relro;-Wl,-z,now")
# A distribution's flags hold: its optimisation level and fortification, its relro.
check(distribution "-O2 -D_FORTIFY_SOURCE=3" "-Wl,-z,relro" ""
  "-O2;-D_FORTIFY_SOURCE=3;!-O3;!-D_FORTIFY_SOURCE=2;-fstack-protector-strong"
  "-Wl,-z,now")
# What the caller turned off stays off; no fortification without the optimiser.
check(none "-fno-stack-protector" "-Wl,-z,lazy" "-DCMAKE_BUILD_TYPE=None"
  "-fno-stack-protector;!-fstack-protector-strong;!-D_FORTIFY_SOURCE=2;!-O3"
  "-Wl,-z,lazy;!-Wl,-z,now;-Wl,-z,relro")
check(unfortified "-U_FORTIFY_SOURCE" "" "" "-O3;!-D_FORTIFY_SOURCE=2" "")

# A libexec layout, as given on the command line: relative to the prefix, not to the
# directory cmake runs in.
set(build ${WORK}/libexec)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -DBUILD_TESTING=OFF
    -DCMAKE_INSTALL_PREFIX=/opt/k -DKORVANEL_PROGRAM_DIR=libexec/korvanel
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  string(APPEND problems "libexec: configure failed:\n${err}\n")
else()
  file(READ_SYMLINK ${build}/path/korvanel link)
  if(NOT link STREQUAL "../libexec/korvanel/korvanel")
    string(APPEND problems "libexec: the link on the PATH leads to ${link}\n")
  endif()
  file(READ ${build}/man/korvanel.1 page)
  if(NOT page MATCHES "\n\\.I /opt/k/libexec/korvanel/\n")
    string(APPEND problems "libexec: korvanel.1 does not name /opt/k/libexec/korvanel/\n")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
