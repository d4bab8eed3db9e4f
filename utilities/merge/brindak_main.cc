#include "merge.h"
#include "messages.h"
#include "program.h"

int main(int argc, char** argv) {
  return korvanel::program_main(
      argc, argv,
      {"brindak", "BRINDAK: merge two numeric data files into a third.",
       korvanel::messages::kListingPressAnyKey, korvanel::merge_program});
}
