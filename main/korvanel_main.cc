/*
 * Starts program_main with korvanel's name, a description, the press-any-key text and the main
 * menu as its first screen.
 */
#include "main_menu.h"
#include "messages.h"
#include "program.h"

int main(int argc, char** argv) {
  return korvanel::program_main(
      argc, argv,
      {"korvanel", "KORVANEL: keep numeric data files (Add To, Omit From, Directory, and more).",
       korvanel::messages::kPressAnyKeyToContinue, korvanel::main_menu});
}
