#include "rewrite.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "paths.h"

namespace korvanel {
namespace {

constexpr std::string_view kTemporaryName = "DUMMY.DAT";

// The partly written temporary file goes when the rewrite is abandoned, unless another
// rewrite has taken its name meanwhile.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::filesystem::path path, FileIdentity identity)
      : files_(files), path_(std::move(path)), identity_(identity) {}
  ~TemporaryFile() {
    // Best effort: the disk error is already on its way.
    if (!kept_ && still_ours()) files_.remove(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool still_ours() const { return files_.identity(path_) == identity_; }
  void keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::filesystem::path path_;
  FileIdentity identity_;
  bool kept_ = false;
};

struct NewTemporary {
  std::filesystem::path path;
  std::unique_ptr<OutputFile> file;
};

// DUMMY.DAT, made new; when that name is taken (by a file left by a program that was
// killed, by the data file itself, by a user's file or a link) the file under it stays
// as it is and another, unused name serves instead.
NewTemporary create_temporary(App& app, const std::filesystem::path& directory, mode_t mode) {
  const auto dummy = directory / kTemporaryName;
  if (auto file = app.files.create_new(dummy, mode)) return {dummy, std::move(file)};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = directory / (std::string(kTemporaryName) + "." +
                                        std::to_string(::getpid()) + "-" +
                                        std::to_string(attempt));
    if (auto file = app.files.create_new(candidate, mode)) return {candidate, std::move(file)};
  }
  app.disk_errors.fail();
}

}  // namespace

void rewrite_data_file(App& app, std::string_view full_path, const RewritePasses& passes) {
  DiskErrorHandling& errors = app.disk_errors;
  errors.arm();

  // Through a symbolic link, the file it leads to is the one rewritten (renaming over the
  // link would leave that file as it was), and the temporary file lies beside it.
  const auto data_path = app.paths.map(full_path);
  if (!data_path) errors.fail();
  const auto target = app.files.resolve(*data_path);
  if (!target) errors.fail();
  const auto directory = target->parent_path();
  // Another rewrite in this directory (of this file or another, from this program or
  // another) finishes first, so that no update is lost and no temporary file taken.
  const auto lock = app.files.lock_directory(directory);
  if (!lock) errors.fail();

  // The data file is opened first, so that one that cannot be read leaves nothing made.
  auto input = app.files.open_read(*target);
  if (!input) errors.fail();
  const auto mode = app.files.permissions(*target);
  if (!mode) errors.fail();

  NewTemporary created = create_temporary(app, directory, *mode);
  const auto own_identity = created.file->identity();
  if (!own_identity) {
    app.files.remove(created.path);  // made a moment ago under a name that was free
    errors.fail();
  }
  TemporaryFile temporary(app.files, created.path, *own_identity);
  {
    DataReader data(errors, std::move(input));
    DataWriter writer(errors, std::move(created.file));
    passes(data, writer);
    writer.finish();
  }
  // Only a program that does not take the directory's hold could have touched it.
  if (!temporary.still_ours()) errors.fail();
  if (!app.files.replace(temporary.path(), *target)) errors.fail();
  temporary.keep();

  // The new contents are on the disk and in place: a directory that cannot be synced
  // must not report as failed a rewrite that has happened.
  app.files.sync_directory(directory);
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
