# The same build gives the same package: packages the build tree twice, a second apart,
# with no SOURCE_DATE_EPOCH from outside, and fails unless the two are the same bytes.
# The dependencies that dpkg-shlibdeps finds are left out: they follow from the binaries
# alone, and finding them would take two thirds of the check's time.
# Usage: cmake -DBUILD=build-test -DCPACK=cpack -P check_reproducible.cmake
cmake_minimum_required(VERSION 3.18...3.25)

string(RANDOM LENGTH 12 tag)
set(work "/tmp/korvanel-package-${tag}")
set(packages "")
foreach(run 1 2)
  if(run EQUAL 2)
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH
      ${CPACK} --config ${BUILD}/CPackConfig.cmake -B ${work}/${run}
        -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(GLOB package ${work}/${run}/*.deb)
  if(NOT status EQUAL 0 OR NOT package)
    file(REMOVE_RECURSE ${work})
    message(FATAL_ERROR "cpack failed (exit ${status}):\n${out}${err}")
  endif()
  list(APPEND packages ${package})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${packages} RESULT_VARIABLE differ)
file(REMOVE_RECURSE ${work})
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "Two packages of one build differ: ${packages}")
endif()
