// Runs one task of the suite that writes a file, without a screen, on a directory typed
// as a user types it: what make proof's planted-link trial drives.
//   korvanel_writers TASK DRIVE_C DIRECTORY   exit 0 when written, 1 on the disk error
//   korvanel_writers tasks                    each task and the name it writes, a line each
// TASK is one of writing_tasks() (add, omit, merge, backup, create, list, rename); DRIVE_C
// the directory drive C: stands for; DIRECTORY typed as on a form ("C:\PLANTED\LINK").
#include <cstdio>
#include <string>

#include "paths.h"
#include "writing_tasks.h"

int main(int argc, char** argv) {
  using namespace korvanel;
  if (argc == 2 && std::string(argv[1]) == "tasks") {
    for (const WritingTask& task : writing_tasks()) std::printf("%s %s\n", task.name, task.written);
    return 0;
  }
  for (const WritingTask& task : writing_tasks()) {
    if (argc != 4 || task.name != std::string(argv[1])) continue;
    auto files = make_posix_file_system();
    const PathMap paths(argv[2], "", {});
    Storage storage{*files, paths};
    try {
      task.run(storage, with_separator(argv[3]));
    } catch (const DiskError&) {
      return 1;
    }
    return 0;
  }
  std::fputs("usage: korvanel_writers TASK DRIVE_C DIRECTORY | korvanel_writers tasks\n", stderr);
  return 2;
}
