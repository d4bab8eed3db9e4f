/*
 * Starts the print utility with an inline description, the listing's press-any-key message and
 * list_program as first screen.
 */
#include "list.h"
#include "messages.h"
#include "program.h"

int main(int argc, char** argv) {
  return korvanel::program_main(
      argc, argv,
      {"print", "PRINT: write a listing of a numeric data file, and print it.",
       korvanel::messages::kListingPressAnyKey, korvanel::list_program});
}
