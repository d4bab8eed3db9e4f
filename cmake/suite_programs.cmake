# The one table of the suite's programs. A new program is added here, and in its folder
# (korvanel_add_program): the menu's choices, the screens fuzzer, the end-to-end tests'
# set-up, the manual pages, their --help texts and the install are made from it.
#
# name | letter that starts it at korvanel's menu ("-": none) | its choice on the menu |
# manual page. Each program's ProgramInfo is k<Name>Program in <name>_program.h.
set(KORVANEL_SUITE
  "korvanel|-|Main Menu|korvanel.1"
  "brindak|M|Merge|brindak.1"
  "quolmer|R|Rename|quolmer.1"
  "vorselt|B|Back-Up|vorselt.1"
  "create|C|Create|korvanel-create.1"
  "display|V|View File|korvanel-display.1"
  "print|L|List|korvanel-print.1")

# The same as program:page, for the pages' build, and the names alone.
set(KORVANEL_PROGRAMS "")
set(KORVANEL_PROGRAM_NAMES "")
set(rows "")
set(includes "")
set(infos "")
foreach(entry IN LISTS KORVANEL_SUITE)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 letter)
  list(GET fields 2 choice)
  list(GET fields 3 page)
  list(APPEND KORVANEL_PROGRAMS "${name}:${page}")
  list(APPEND KORVANEL_PROGRAM_NAMES ${name})
  string(REGEX REPLACE "\\.[^.]+$" "" page_name ${page})
  if(letter STREQUAL "-")
    set(letter_text "0")
  else()
    set(letter_text "'${letter}'")
  endif()
  string(TOUPPER ${name} bare_name)
  string(APPEND rows
    "    {\"${name}\", \"${bare_name}\", ${letter_text}, \"${choice}\", \"${page_name}\"},\n")
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  string(APPEND includes "#include \"${name}_program.h\"\n")
  string(APPEND infos "    &k${first}${rest}Program,\n")
endforeach()

set(generated ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${generated}/suite_programs.h CONTENT "#pragma once

#include <string_view>

// Made by cmake/suite_programs.cmake from the table of the suite's programs there.
namespace korvanel {

struct SuiteProgram {
  std::string_view name;      // of its binary, lower case
  std::string_view bare_name; // by which the programs start it: upper case
  char menu_letter;           // that starts it at korvanel's menu; 0 for korvanel itself
  std::string_view choice;    // its choice on the menu
  std::string_view page;      // its manual page
};

inline constexpr SuiteProgram kSuitePrograms[] = {
${rows}};

}  // namespace korvanel
" @ONLY)
file(CONFIGURE OUTPUT ${generated}/suite_program_infos.h CONTENT "#pragma once

// Made by cmake/suite_programs.cmake: each program's ProgramInfo, in the table's order.
${includes}
namespace korvanel {

inline const ProgramInfo* const kSuiteProgramInfos[] = {
${infos}};

}  // namespace korvanel
" @ONLY)
