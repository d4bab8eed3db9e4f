/*
 * Starts quolmer with an inline name and description, the listing's press-any-key message and
 * rename_program as its first screen.
 */
#include "messages.h"
#include "program.h"
#include "rename.h"

int main(int argc, char** argv) {
  return korvanel::program_main(argc, argv,
                                {"quolmer", "QUOLMER: give a file a new name.",
                                 korvanel::messages::kListingPressAnyKey,
                                 korvanel::rename_program});
}
