// Stands in for a program that korvanel starts by name (one not of the suite): says
// that it runs and under which name, what it was handed (the suite's hand-over variable,
// its open descriptors), then waits for one byte of input and ends.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  std::printf("FAKE PROGRAM STARTED AS %s\n", slash != nullptr ? slash + 1 : argv[0]);
  const char* handover = std::getenv("KORVANEL_HANDOVER");
  std::printf("HANDED OVER: %s\n", handover != nullptr ? handover : "nothing");
  std::vector<int> open;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(fds)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && fd != dirfd(fds)) open.push_back(fd);
    }
    closedir(fds);
  }
  std::sort(open.begin(), open.end());
  std::printf("DESCRIPTORS:");
  for (int fd : open) std::printf(" %d", fd);
  std::printf("\n");
  std::fflush(stdout);
  char byte = 0;
  return read(STDIN_FILENO, &byte, 1) == 1 ? 0 : 1;
}
