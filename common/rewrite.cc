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

// DUMMY.DAT, made new. What an earlier rewrite left under that name (a file, a link, a
// pipe) is removed first and never written through; one that a running rewrite holds,
// or the data file itself, never gives way.
NewTemporary create_dummy(App& app, const std::filesystem::path& path, mode_t mode,
                          FileIdentity data) {
  auto file = app.files.create_new(path, mode);
  if (!file && app.files.identity(path) != data && app.files.remove_unless_in_use(path)) {
    file = app.files.create_new(path, mode);
  }
  if (!file) app.disk_errors.fail();
  return {path, std::move(file)};
}

// A new file in `directory` under a name no file has, for a data file that is DUMMY.DAT
// itself: neither it nor a file of the user's may give way to the temporary file.
NewTemporary create_unused(App& app, const std::filesystem::path& directory, mode_t mode) {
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
  // The data file is opened first, so that one that cannot be read leaves nothing made.
  auto input = app.files.open_read(*target);
  if (!input) errors.fail();
  const auto mode = app.files.permissions(*target);
  const auto data_identity = app.files.identity(*target);
  if (!mode || !data_identity) errors.fail();

  const auto directory = target->parent_path();
  const auto dummy_path = directory / kTemporaryName;
  NewTemporary created = app.files.identity(dummy_path) == data_identity
                             ? create_unused(app, directory, *mode)
                             : create_dummy(app, dummy_path, *mode, *data_identity);
  // Held until the temporary file has taken the data file's place: another rewrite in
  // this directory then cannot remove it, or put its own in its place, meanwhile.
  const auto own_identity = created.file->identity();
  const auto lock = app.files.try_lock(created.path);
  if (!own_identity || !lock || lock->identity() != *own_identity) {
    // Made a moment ago under a name that was free; gone again unless another has it.
    if (!own_identity || app.files.identity(created.path) == own_identity) {
      app.files.remove(created.path);
    }
    errors.fail();
  }
  TemporaryFile temporary(app.files, created.path, *own_identity);
  {
    DataReader data(errors, std::move(input));
    DataWriter writer(errors, std::move(created.file));
    passes(data, writer);
    writer.finish();
  }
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
