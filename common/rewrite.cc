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

// DUMMY.DAT, made new: an old one (left by a failed rewrite, or a link, or a pipe) is
// removed first and never written through.
NewTemporary create_dummy(App& app, const std::filesystem::path& path, mode_t mode,
                          FileIdentity data) {
  auto file = app.files.create_new(path, mode);
  if (!file) {
    // Only a file known not to be the data file gives way.
    const auto old = app.files.identity(path);
    if (old && *old != data && app.files.remove(path)) file = app.files.create_new(path, mode);
  }
  if (!file) app.disk_errors.fail();
  return {path, std::move(file)};
}

// A new file beside `data` under a name no file has, for a data file that is DUMMY.DAT
// itself: neither it nor a file of the user's may give way to the temporary file.
NewTemporary create_unused_beside(App& app, const std::filesystem::path& data, mode_t mode) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = data;
    candidate += "." + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
                 std::to_string(attempt) + "-tmp";
    if (auto file = app.files.create_new(candidate, mode)) return {candidate, std::move(file)};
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
  // Through a symbolic link, the file it leads to is the one rewritten: renaming over the
  // link would leave that file as it was.
  const auto target = app.files.resolve(*data_path);
  if (!target) errors.fail();
  const auto mode = app.files.permissions(*target);
  const auto data_identity = app.files.identity(*target);
  if (!mode || !data_identity) errors.fail();

  const auto dummy_path =
      app.paths.map(with_separator(directory_text) + std::string(kTemporaryName));
  if (!dummy_path) errors.fail();
  // DUMMY.DAT may be the data file itself, under its own name or through a link.
  NewTemporary created = app.files.identity(*dummy_path) == data_identity
                             ? create_unused_beside(app, *target, *mode)
                             : create_dummy(app, *dummy_path, *mode, *data_identity);
  const auto own_identity = app.files.identity(created.path);
  if (!own_identity) {
    app.files.remove(created.path);  // made a moment ago, and only by us
    errors.fail();
  }
  TemporaryFile temporary(app.files, created.path, *own_identity);
  {
    DataReader data(errors, std::move(input));
    DataWriter writer(errors, std::move(created.file));
    passes(data, writer);
    writer.finish();
  }
  // Another rewrite in the same directory may have put a DUMMY.DAT of its own there.
  if (!temporary.still_ours()) errors.fail();
  if (!app.files.replace(temporary.path(), *target)) errors.fail();
  temporary.keep();

  // The new contents are on the disk and in place: a directory that cannot be synced
  // must not report as failed a rewrite that has happened.
  app.files.sync_directory(target->parent_path());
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
