// Stands in for a program that korvanel starts by name: says that it runs and under
// which name, then waits for one byte of input and ends.
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  std::printf("FAKE PROGRAM STARTED AS %s\n", slash != nullptr ? slash + 1 : argv[0]);
  std::fflush(stdout);
  char byte = 0;
  return read(STDIN_FILENO, &byte, 1) == 1 ? 0 : 1;
}
