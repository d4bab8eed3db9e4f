/*
 * Entry point of create: program_main runs create_program under the name and usage line given
 * here.
 */
#include "create.h"
#include "messages.h"
#include "program.h"

int main(int argc, char** argv) {
  return korvanel::program_main(
      argc, argv,
      {"create", "CREATE: make a new numeric data file from records typed on screen.",
       korvanel::messages::kListingPressAnyKey, korvanel::create_program});
}
