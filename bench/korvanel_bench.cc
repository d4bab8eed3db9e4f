// Drives the suite's file work for bench/run.sh, each command on files in DIRECTORY
// (drive C:):
//   korvanel_bench generate FILE COUNT [few|full|mixed]
//                                        writes COUNT values: few, in the written form with
//                                        at most three decimals; full, of 17 significant
//                                        digits as another program writes them (%.18e);
//                                        mixed, in the written form, a quarter of them of
//                                        full length
//   korvanel_bench add DIRECTORY NAME    Add To as the program does it: the check that
//                                        reads every value, then the rewrite adding three
//   korvanel_bench add-timed DIRECTORY NAME
//                                        the same; prints the seconds of the check and of
//                                        the rewrite
//   korvanel_bench backup DIRECTORY NAME the back-up of NAME beside it (extension BAK)
//   korvanel_bench merge DIRECTORY ONE TWO NEW
//   korvanel_bench list DIRECTORY NAME FIELDS
//                                        the listing of NAME beside it (extension LST)
//   korvanel_bench view DIRECTORY NAME FIELDS
//                                        View File up to its first page of DIRECTORY/NAME
//   korvanel_bench view-count DIRECTORY NAME FIELDS
//                                        the same, on until the total is counted
//   korvanel_bench view-find|view-figures|view-chart|view-histogram DIRECTORY NAME FIELDS
//                                        the same, then a find of a value the file does
//                                        not hold (the whole file), the figures, the
//                                        chart, the histogram
//   korvanel_bench count DIRECTORY NAME  the floor: every value read, nothing else done
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "add_to.h"
#include "app.h"
#include "backup.h"
#include "control_flow.h"
#include "data_file.h"
#include "listing.h"
#include "memory_console.h"
#include "merge.h"
#include "rewrite.h"
#include "storage.h"
#include "view_file.h"

namespace {

using namespace korvanel;

std::uint64_t next_random(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

// Integers, negatives with cents, eighths and thousandths, as data files mostly hold.
double few_decimals(std::uint64_t i, std::uint64_t& state) {
  const std::uint64_t r = next_random(state);
  switch (i % 4) {
    case 0: return static_cast<double>(r % 100000);
    case 1: return -static_cast<double>(r % 1000000) / 100;
    case 2: return static_cast<double>(r % 10000) / 8;
    default: return static_cast<double>(r % 10000000) / 1000;
  }
}

// Integers, negatives, short fractions and fractions of full length.
double mixed(std::uint64_t i, std::uint64_t& state) {
  const std::uint64_t r = next_random(state);
  switch (i % 4) {
    case 0: return static_cast<double>(r % 100000);
    case 1: return -static_cast<double>(r % 1000000) / 100;
    case 2: return static_cast<double>(r % 10000) / 8;
    default: return static_cast<double>(r) / 3.0e6;
  }
}

// Every bit of the significand used, of either sign and a few magnitudes.
double full_precision(std::uint64_t i, std::uint64_t& state) {
  const double fraction =
      static_cast<double>((next_random(state) << 22) ^ next_random(state)) / 0x1p53;
  constexpr double kScales[] = {1, 1000, -0.01, -250000};
  return fraction * kScales[i % 4];
}

int usage() {
  std::fputs(
      "usage: korvanel_bench generate FILE COUNT [few|full|mixed] | add[-timed] DIRECTORY NAME |\n"
      "                      backup DIRECTORY NAME | merge DIRECTORY ONE TWO NEW |\n"
      "                      list DIRECTORY NAME FIELDS | VIEW DIRECTORY NAME FIELDS |\n"
      "                      count DIRECTORY NAME\n"
      "  VIEW: view, view-count, view-find, view-figures, view-chart, view-histogram\n",
      stderr);
  return 2;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The file's name without its extension, as the programs name a back-up or a listing.
std::string stem(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

int generate_file(const char* path, const char* count_text, std::string_view kind) {
  if (kind != "few" && kind != "full" && kind != "mixed") return usage();
  auto files = make_posix_file_system();
  const std::filesystem::path file = std::filesystem::absolute(path);
  const DiskErrorHandling errors;
  std::filesystem::remove(file);  // a file from an earlier run
  auto directory = files->open_directory(file.parent_path(), Purpose::Write);
  auto output = directory ? directory->create_new(file.filename().string(), 0644) : nullptr;
  if (!output) errors.fail();
  const std::uint64_t count = std::strtoull(count_text, nullptr, 10);
  std::uint64_t state = 1;
  if (kind != "full") {
    DataWriter writer(errors, *output);
    const auto value = kind == "few" ? few_decimals : mixed;
    for (std::uint64_t i = 0; i < count; ++i) writer.write(value(i, state));
    writer.finish();
  } else {
    BufferedOutput out(errors, *output);
    for (std::uint64_t i = 0; i < count; ++i) {
      char* at = out.room(64);
      at += std::snprintf(at, 64, "%.18e\r\n", full_precision(i, state));
      out.wrote(at);
    }
    out.finish();
  }
  return output->close() ? 0 : 1;
}

// Add To without its screens: the check, then the rewrite made from it.
int add(const char* directory, const char* name, bool timed) {
  auto files = make_posix_file_system();
  const PathMap paths(directory, "", {});
  Storage storage{*files, paths};
  const std::string path = std::string("C:\\") + name;
  const auto start = std::chrono::steady_clock::now();
  check_changeable(storage, path);
  const std::optional<FileStatus> written_form = check_values(storage, path);
  const double checked = seconds_since(start);
  const auto rewrite_start = std::chrono::steady_clock::now();
  const double added[] = {1, -2.5, 0.125};
  rewrite_data_file(
      storage, path,
      [&](DataReader& data, DataWriter& temporary) { add_to_passes(data, temporary, added); },
      nullptr, written_form ? &*written_form : nullptr);
  if (timed) std::printf("%.6f %.6f\n", checked, seconds_since(rewrite_start));
  return 0;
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
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string_view command = args[0];
  if (args.size() == 4) {
    for (const ViewRun& run : view_runs()) {
      if (run.command == command) return view(run, argv[2], argv[3], argv[4]);
    }
  }
  auto files = make_posix_file_system();
  try {
    if (command == "count" && args.size() == 3) return count(argv[2], argv[3]);
    if (command == "generate" && (args.size() == 3 || args.size() == 4)) {
      return generate_file(argv[2], argv[3], args.size() == 4 ? args[3] : "few");
    }
    if ((command == "add" || command == "add-timed") && args.size() == 3) {
      return add(argv[2], argv[3], command == "add-timed");
    }
    const PathMap paths(args.size() > 1 ? argv[2] : ".", "", {});
    Storage storage{*files, paths};
    if (command == "backup" && args.size() == 3) {
      back_up(storage, std::string("C:\\") + argv[3], "C:\\" + stem(argv[3]) + ".BAK");
      return 0;
    }
    if (command == "merge" && args.size() == 5) {
      merge_files(storage, std::string("C:\\") + argv[3], std::string("C:\\") + argv[4],
                  std::string("C:\\") + argv[5]);
      return 0;
    }
    if (command == "list" && args.size() == 4) {
      write_listing(storage, std::string("C:\\") + argv[3], "C:\\" + stem(argv[3]) + ".LST",
                    std::atoi(argv[4]), std::tm{});
      return 0;
    }
  } catch (const DiskError&) {
    std::fputs("korvanel_bench: disk error\n", stderr);
    return 1;
  }
  return usage();
}
