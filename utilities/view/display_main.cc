/*
 * Starts display with an inline description, the listing's press-any-key message and view_program
 * as first screen.
 */
#include "messages.h"
#include "program.h"
#include "view_file.h"

int main(int argc, char** argv) {
  return korvanel::program_main(
      argc, argv,
      {"display", "DISPLAY: show the records of a numeric data file, a page at a time.",
       korvanel::messages::kListingPressAnyKey, korvanel::view_program});
}
