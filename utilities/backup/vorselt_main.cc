/*
 * Entry point of vorselt: program_main receives the name, the usage line, the press-any-key text
 * and backup_program as the first screen.
 */
#include "backup.h"
#include "messages.h"
#include "program.h"

int main(int argc, char** argv) {
  return korvanel::program_main(argc, argv,
                                {"vorselt", "VORSELT: make a back-up copy of a numeric data file.",
                                 korvanel::messages::kListingPressAnyKey,
                                 korvanel::backup_program});
}
