# What the caller chose for the compiler and the linker holds over the project's
# defaults: a distribution's packaging brings its own optimisation and hardening flags
# (CXXFLAGS, LDFLAGS), and they must not be overridden behind its back.

# The caller's optimisation level (an -O in CXXFLAGS) holds over the build type's:
# CXXFLAGS=-O2 with Release builds at -O2, not at Release's -O3.
macro(korvanel_keep_caller_optimisation)
  if(" ${CMAKE_CXX_FLAGS} " MATCHES " -O")
    foreach(korvanel_type DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
      string(REGEX REPLACE "(^| )-O[^ ]*" "" CMAKE_CXX_FLAGS_${korvanel_type}
        "${CMAKE_CXX_FLAGS_${korvanel_type}}")
    endforeach()
  endif()
endmacro()

# korvanel_harden(<interface target>): the usual hardening of a Linux distribution's
# binaries, a stack protector, checked string functions and a read-only relocation
# table, each added only where the caller's flags say nothing of it. Checked string
# functions also need the optimiser, and must not be defined a second time where the
# compiler already defines them (some distributions' compilers do).
function(korvanel_harden target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(compile_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}} ")
  set(link_flags " ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${type}} ")
  if(NOT compile_flags MATCHES " -f(no-)?stack-protector")
    target_compile_options(${target} INTERFACE -fstack-protector-strong)
  endif()
  if(NOT compile_flags MATCHES "_FORTIFY_SOURCE")
    separate_arguments(flags UNIX_COMMAND "${compile_flags}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -dM -E -x c++ /dev/null
      OUTPUT_VARIABLE macros RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND macros MATCHES "#define __OPTIMIZE__ "
       AND NOT macros MATCHES "#define _FORTIFY_SOURCE ")
      target_compile_options(${target} INTERFACE -D_FORTIFY_SOURCE=2)
    endif()
  endif()
  if(NOT link_flags MATCHES "relro")
    target_link_options(${target} INTERFACE -Wl,-z,relro)
  endif()
  if(NOT link_flags MATCHES "-z,now|-z,lazy|-z now|-z lazy")
    target_link_options(${target} INTERFACE -Wl,-z,now)
  endif()
endfunction()
