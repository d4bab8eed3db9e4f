// Drives the data file layer for bench/run.sh:
//   korvanel_bench generate FILE COUNT   writes COUNT values of mixed kinds
//   korvanel_bench add DIRECTORY NAME    Add To's rewrite of DIRECTORY/NAME, three new values
//   korvanel_bench view DIRECTORY NAME FIELDS
//                                        View File up to its first page of DIRECTORY/NAME
//   korvanel_bench view-count DIRECTORY NAME FIELDS
//                                        the same, on until the total is counted
//   korvanel_bench view-find|view-figures|view-chart|view-histogram DIRECTORY NAME FIELDS
//                                        the same, then a find of a value the file does
//                                        not hold (the whole file), the figures, the
//                                        chart, the histogram
//   korvanel_bench count DIRECTORY NAME  the floor: every value read, nothing else done
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
      "                      VIEW DIRECTORY NAME FIELDS | count DIRECTORY NAME\n"
      "  VIEW: view, view-count, view-find, view-figures, view-chart, view-histogram\n",
      stderr);
  return 2;
}

class NoLauncher : public ProgramLauncher {
 public:
  void start(std::string_view) override {}
};

// What a run of View File does after the form, and what its status row then says.
struct ViewRun {
  std::string_view command;
  std::vector<Key> keys;  // after the form
  std::string_view status;
};

std::vector<ViewRun> view_runs() {
  const Key f = Key::other(key_code::function(2));
  // A value no record holds: the find reads the whole file.
  std::vector<Key> find = {f};
  for (char c : std::string_view("123456789")) find.push_back(Key::character(std::string(1, c)));
  find.push_back(Key::of(Key::Kind::F10));
  return {
      {"view", {}, "Records 1 to 16"},
      {"view-count", {}, "Records 1 to 16 of "},
      {"view-find", find, "Not found from record 1 to the end"},
      {"view-figures", {Key::other(key_code::function(3))}, "Of records 1 to "},
      {"view-chart", {Key::other(key_code::function(4))}, "Of records 1 to "},
      {"view-histogram", {Key::other(key_code::function(5))}, "Of records 1 to "},
  };
}

// The in-memory console, on which the run ends as soon as the keys have all been typed
// and the status row says what is awaited: the time is that of the result on the screen,
// not of the work the viewer goes on with between keys.
class BenchConsole : public MemoryConsole {
 public:
  explicit BenchConsole(std::string_view awaited) : awaited_(awaited) {}
  struct Shown {};

 protected:
  std::optional<Key> next_key(bool wait) override {
    if (keys_left() == 0 && row_text(23).starts_with(awaited_)) throw Shown{};
    return MemoryConsole::next_key(wait);
  }

 private:
  std::string_view awaited_;
};

// View File over the in-memory console, from its introduction screen, its keys typed at
// once. 0 when the status row comes to say what it must.
int view(const ViewRun& run, const char* directory, const char* name, const char* fields) {
  auto files = make_posix_file_system();
  const PathMap paths(directory, "", {});
  BenchConsole console(run.status);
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
  for (const Key& key : run.keys) console.press(key);
  try {
    view_program(app);
  } catch (const BenchConsole::Shown&) {
    return 0;
  } catch (const ProgramRestart&) {
  } catch (const MemoryConsole::ScriptEnded&) {
  } catch (const DiskError&) {
  }
  const std::string status = console.row_text(23);
  std::fprintf(stderr, "korvanel_bench: %s ended with \"%s\"\n", std::string(run.command).c_str(),
               status.c_str());
  return 1;
}

// Every value of the file read and nothing else done: what the count alone once cost.
int count(const char* directory, const char* name) {
  auto files = make_posix_file_system();
  const PathMap paths(directory, "", {});
  Storage storage{*files, paths};
  DataReader data = open_data_file(storage, std::string("C:\\") + name);
  std::int64_t values = 0;
  double value = 0;
  while (data.next(value) == DataReader::Next::Value) ++values;
  return values > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5) {
    for (const ViewRun& run : view_runs()) {
      if (run.command == argv[1]) return view(run, argv[2], argv[3], argv[4]);
    }
    return usage();
  }
  if (argc != 4) return usage();
  const std::string_view command = argv[1];
  auto files = make_posix_file_system();
  try {
    if (command == "count") return count(argv[2], argv[3]);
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
