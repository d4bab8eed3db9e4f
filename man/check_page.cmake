# Checks one manual page as built: not a word from `mandoc -Tlint` nor from groff with
# every warning on, and the conventions every page of the suite keeps:
# - .TH: the page's name in capitals, its section, a date as YYYY-MM-DD, the version,
#   "User Commands";
# - NAME: the page's name, \-, what it is, saying KORVANEL so that `apropos korvanel`
#   finds every page;
# - the sections NAME, SYNOPSIS, DESCRIPTION, OPTIONS, then the page's own, then EXIT
#   STATUS, ENVIRONMENT, FILES and SEE ALSO, in that order;
# - SEE ALSO names every other page of the suite;
# - no line of 80 bytes or more, in the page as it stands before the install fills in
#   its directories (PAGE.in).
# Usage: cmake -DMANDOC=mandoc -DGROFF=groff -DPAGE=build/man/page.1 -DPAGES=a,b,...
#              -P check_page.cmake
cmake_minimum_required(VERSION 3.18...3.25)
set(problems "")

foreach(command "${MANDOC};-Tlint;${PAGE}" "${GROFF};-ww;-man;-Tutf8;-z;${PAGE}")
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    list(GET command 0 tool)
    string(APPEND problems "${tool} (exit ${status}):\n${out}${err}")
  endif()
endforeach()

get_filename_component(file_name ${PAGE} NAME)
string(REGEX MATCH "^(.*)\\.([0-9])$" _ ${file_name})
set(name ${CMAKE_MATCH_1})
set(section ${CMAKE_MATCH_2})
string(TOUPPER ${name} title)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/text_lines.cmake)
korvanel_read_lines(${PAGE} lines)

list(GET lines 0 th)
if(NOT th MATCHES "^\\.TH ${title} ${section} [0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] \"korvanel [0-9.]+\" \"User Commands\"$")
  string(APPEND problems "The .TH line is not of the suite's form: ${th}\n")
endif()

string(REPLACE "-" "\\\\-" escaped_name ${name})
list(FIND lines ".SH NAME" at)
math(EXPR at "${at} + 1")
list(GET lines ${at} name_line)
if(NOT name_line MATCHES "^${escaped_name} \\\\- .*KORVANEL")
  string(APPEND problems "NAME must read \"${name} \\- ...\" and name the KORVANEL suite: ${name_line}\n")
endif()

set(before NAME SYNOPSIS DESCRIPTION OPTIONS)
set(after "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO")
set(sections "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.SH \"?([^\"]*)\"?$")
    list(APPEND sections "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH sections count)
math(EXPR own "${count} - 8")
if(own LESS 0)
  set(own 0)
endif()
list(SUBLIST sections 0 4 head)
list(SUBLIST sections 4 ${own} middle)
math(EXPR tail_start "${count} - 4")
if(tail_start LESS 0)
  set(tail_start 0)
endif()
list(SUBLIST sections ${tail_start} 4 tail)
foreach(standard IN LISTS before after)
  if(standard IN_LIST middle)
    set(head "")  # a standard section among the page's own: out of order
  endif()
endforeach()
if(NOT head STREQUAL before OR NOT tail STREQUAL after)
  list(JOIN sections ", " found)
  string(APPEND problems "Sections out of the suite's order: ${found}\n")
endif()

set(see_also "")
set(in_see_also FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.SH ")
    set(in_see_also FALSE)
    if(line STREQUAL ".SH SEE ALSO")
      set(in_see_also TRUE)
    endif()
  elseif(in_see_also AND line MATCHES "^\\.BR ([^ ]+) \\(([0-9])\\)")
    string(REPLACE "\\-" "-" reference ${CMAKE_MATCH_1})
    list(APPEND see_also ${reference})
  endif()
endforeach()
string(REPLACE "," ";" pages "${PAGES}")
foreach(page IN LISTS pages)
  if(NOT page STREQUAL name AND NOT page IN_LIST see_also)
    string(APPEND problems "SEE ALSO does not name ${page}(1)\n")
  endif()
endforeach()

korvanel_read_lines(${PAGE}.in template_lines)
set(number 0)
foreach(line IN LISTS template_lines)
  math(EXPR number "${number} + 1")
  string(LENGTH "${line}" length)
  if(length GREATER 79)
    string(APPEND problems "Line ${number} has ${length} bytes: ${line}\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${PAGE}:\n${problems}")
endif()
