// Drives the data file layer for bench/run.sh:
//   korvanel_bench generate FILE COUNT   writes COUNT values of mixed kinds
//   korvanel_bench add DIRECTORY NAME    Add To's rewrite of DIRECTORY/NAME, three new values
//   korvanel_bench view DIRECTORY NAME FIELDS
//                                        View File up to its first page of DIRECTORY/NAME
//   korvanel_bench view-count DIRECTORY NAME FIELDS
//                                        the same, on until the total is counted
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "add_to.h"
#include "app.h"
#include "control_flow.h"
#include "data_file.h"
#include "memory_console.h"
#include "rewrite.h"
#include "storage.h"
#include "view_file.h"

namespace {

using namespace korvanel;

// Integers, negatives, short fractions and fractions of full length, as data files hold.
double value_number(std::uint64_t i, std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  const std::uint64_t r = state >> 33;
  switch (i % 4) {
    case 0:
      return static_cast<double>(r % 100000);
    case 1:
      return -static_cast<double>(r % 1000000) / 100;
    case 2:
      return static_cast<double>(r % 10000) / 8;
    default:
      return static_cast<double>(r) / 3.0e6;
  }
}

int usage() {
  std::fputs(
      "usage: korvanel_bench generate FILE COUNT | add DIRECTORY NAME |\n"
      "                      view DIRECTORY NAME FIELDS | view-count DIRECTORY NAME FIELDS\n",
      stderr);
  return 2;
}

class NoLauncher : public ProgramLauncher {
 public:
  void start(std::string_view) override {}
};

// View File over the in-memory console, from its introduction screen. With `count`, the
// keys run out after the form, so the view counts the whole file before it waits;
// without, End follows at once: the time is that of the first page. 0 when the screen
// shows what it must.
int view(const char* directory, const char* name, const char* fields, bool count) {
  auto files = make_posix_file_system();
  const PathMap paths(directory, "", {});
  MemoryConsole console;
  NoLauncher launcher;
  App app(console, *files, paths, launcher);
  console.type("C");
  console.press(Key::Kind::Enter);
  console.type("C:\\");
  console.press(Key::Kind::Enter);
  console.type(name);
  console.press(Key::Kind::Enter);
  console.type(fields);
  console.press(Key::Kind::F10);
  if (!count) console.press(Key::Kind::End);
  try {
    view_program(app);
  } catch (const ProgramRestart&) {
  } catch (const MemoryConsole::ScriptEnded&) {
  } catch (const DiskError&) {
    return 1;
  }
  const std::string status = console.row_text(23);
  const bool shown = status.starts_with("Records 1 to 16");
  const bool counted = status.find(" of ") != std::string::npos;
  return shown && counted == count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5) {
    const std::string_view command = argv[1];
    if (command != "view" && command != "view-count") return usage();
    return view(argv[2], argv[3], argv[4], command == "view-count");
  }
  if (argc != 4) return usage();
  const std::string_view command = argv[1];
  auto files = make_posix_file_system();
  try {
    if (command == "generate") {
      const std::filesystem::path file = std::filesystem::absolute(argv[2]);
      const PathMap paths(file.parent_path(), "", {});
      Storage storage{*files, paths};
      std::filesystem::remove(file);  // a file from an earlier run
      auto directory = files->open_directory(file.parent_path(), Purpose::Write);
      auto output = directory ? directory->create_new(file.filename().string(), 0644) : nullptr;
      if (!output) storage.disk_errors.fail();
      DataWriter writer(storage.disk_errors, *output);
      const std::uint64_t count = std::strtoull(argv[3], nullptr, 10);
      std::uint64_t state = 1;
      for (std::uint64_t i = 0; i < count; ++i) writer.write(value_number(i, state));
      writer.finish();
      return output->close() ? 0 : 1;
    }
    if (command == "add") {
      const PathMap paths(argv[2], "", {});
      Storage storage{*files, paths};
      const double added[] = {1, -2.5, 0.125};
      rewrite_data_file(storage, std::string("C:\\") + argv[3],
                        [&](DataReader& data, DataWriter& temporary) {
                          add_to_passes(data, temporary, added);
                        });
      return 0;
    }
  } catch (const DiskError&) {
    std::fputs("korvanel_bench: disk error\n", stderr);
    return 1;
  }
  return usage();
}
