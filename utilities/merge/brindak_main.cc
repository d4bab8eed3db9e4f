/*
 * Starts brindak from its shared ProgramInfo, handed to program_main with the command line.
 */
#include "brindak_program.h"

int main(int argc, char** argv) {
  return korvanel::program_main(argc, argv, korvanel::kBrindakProgram);
}
