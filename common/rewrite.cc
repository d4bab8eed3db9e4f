#include "rewrite.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "paths.h"

namespace korvanel {
namespace {

constexpr std::string_view kTemporaryName = "DUMMY.DAT";

// The partly written temporary file goes when the rewrite is abandoned.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::filesystem::path path)
      : files_(files), path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!kept_) files_.remove(path_);  // best effort: the disk error is already on its way
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::filesystem::path path_;
  bool kept_ = false;
};

// A name beside `data` that no file has: the data file is DUMMY.DAT itself, and neither it
// nor a file of the user's may be emptied to make room for the temporary file. The process
// id keeps two programs at work in one directory apart.
std::filesystem::path unused_name_beside(App& app, const std::filesystem::path& data) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = data;
    for (const long part : {static_cast<long>(::getpid()), static_cast<long>(attempt)}) {
      candidate += ".";
      candidate += std::to_string(part);
    }
    candidate += ".tmp";
    if (!app.files.permissions(candidate)) return candidate;
  }
  app.disk_errors.fail();
}

}  // namespace

void rewrite_data_file(App& app, std::string_view full_path, std::string_view directory_text,
                       const RewritePasses& passes) {
  DiskErrorHandling& errors = app.disk_errors;
  errors.arm();

  // The data file is opened first, so that a missing one leaves nothing created.
  const auto data_path = app.paths.map(full_path);
  if (!data_path) errors.fail();
  auto input = app.files.open_read(*data_path);
  if (!input) errors.fail();
  const auto mode = app.files.permissions(*data_path);
  if (!mode) errors.fail();

  const auto dummy_path =
      app.paths.map(with_separator(directory_text) + std::string(kTemporaryName));
  if (!dummy_path) errors.fail();
  // DUMMY.DAT may be the data file itself, under its own name or through a link: creating
  // it would empty the data file before it is read.
  const auto data_identity = app.files.identity(*data_path);
  if (!data_identity) errors.fail();
  const std::filesystem::path temporary_path = app.files.identity(*dummy_path) == data_identity
                                                   ? unused_name_beside(app, *data_path)
                                                   : *dummy_path;

  auto output = app.files.create(temporary_path, *mode);
  if (!output) errors.fail();
  TemporaryFile temporary(app.files, temporary_path);
  {
    DataReader data(errors, std::move(input));
    DataWriter writer(errors, std::move(output));
    passes(data, writer);
    writer.finish();
  }
  if (!app.files.replace(temporary_path, *data_path)) errors.fail();
  temporary.keep();

  std::filesystem::path directory = data_path->parent_path();
  if (directory.empty()) directory = ".";
  if (!app.files.sync_directory(directory)) errors.fail();
}

void add_to_passes(DataReader& data, DataWriter& temporary, std::span<const double> new_values) {
  while (!data.at_end()) temporary.copy(data);
  for (double value : new_values) temporary.write(value);
}

void omit_from_passes(DataReader& data, DataWriter& temporary, int fields, std::int64_t first,
                      std::int64_t last) {
  // The first two passes make no end test: a record range the file does not hold is a
  // read past the end, which is the disk error.
  for (std::int64_t i = 0; i < (first - 1) * fields; ++i) temporary.copy(data);
  for (std::int64_t i = 0; i < (last - first + 1) * fields; ++i) data.read();
  while (!data.at_end()) temporary.copy(data);
}

}  // namespace korvanel
