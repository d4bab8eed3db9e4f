// Drives the data file layer for bench/run.sh:
//   korvanel_bench generate FILE COUNT   writes COUNT values of mixed kinds
//   korvanel_bench add DIRECTORY NAME    Add To's rewrite of DIRECTORY/NAME, three new values
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app.h"
#include "data_file.h"
#include "memory_console.h"
#include "rewrite.h"

namespace {

using namespace korvanel;

class NoLauncher : public ProgramLauncher {
 public:
  void start(std::string_view) override {}
};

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
  std::fputs("usage: korvanel_bench generate FILE COUNT | add DIRECTORY NAME\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string_view command = argv[1];
  MemoryConsole console;
  auto files = make_posix_file_system();
  NoLauncher launcher;
  try {
    if (command == "generate") {
      const PathMap paths(std::filesystem::current_path(), "", {});
      App app{console, *files, paths, launcher, {}};
      files->remove(argv[2]);  // a file from an earlier run
      auto file = files->create_new(argv[2], 0644);
      if (!file) app.disk_errors.fail();
      DataWriter writer(app.disk_errors, std::move(file));
      const std::uint64_t count = std::strtoull(argv[3], nullptr, 10);
      std::uint64_t state = 1;
      for (std::uint64_t i = 0; i < count; ++i) writer.write(value_number(i, state));
      writer.finish();
      return 0;
    }
    if (command == "add") {
      const PathMap paths(argv[2], "", {});
      App app{console, *files, paths, launcher, {}};
      const double added[] = {1, -2.5, 0.125};
      rewrite_data_file(app, std::string("C:\\") + argv[3], [&](DataReader& data, DataWriter& temporary) {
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
