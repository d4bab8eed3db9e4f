#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "file_system.h"

namespace korvanel::testing {

enum class FileOp {
  open_read,       // a file opened for reading, by path or in a directory
  open_directory,  // a directory opened, by path or to locate a file
  read,
  seek,
  file_status,  // of an open file
  attributes,   // read from an open file
  write,
  copy,       // a kernel copy into an open file
  writeback,  // the start of an early writeback
  truncate,
  reserve,
  sync,
  close,
  set_attributes,
  hold,
  status,  // of a name in a directory
  may_replace,
  create_unnamed,
  create_new,
  open_write,
  link,
  rename,
  remove,
  sync_directory,
  list,
  any,  // every operation above, counted together
};

// The status with which a program that the file system made crash ends.
inline constexpr int kCrashStatus = 86;

// The real file system with chosen operations made to fail: the k-th call (from 1) of an
// operation returns failure without reaching the disk, or, made to crash, ends the
// process there (`_exit`), as a kill would. Walking k over every operation of a task
// shows what each failure or crash point leaves behind.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(std::unique_ptr<FileSystem> real = make_posix_file_system())
      : real_(std::move(real)) {}

  void fail_at(FileOp op, int k) { failures_.push_back({op, k}); }
  void crash_at(FileOp op, int k) { crashes_.push_back({op, k}); }
  int calls(FileOp op) const { return calls_[static_cast<size_t>(op)]; }
  // The operation that was made to fail last, if any.
  std::optional<FileOp> failed() const { return failed_; }
  // As a file system that cannot make a file with no name.
  bool unnamed_files = true;
  // As a kernel or a file system that copies nothing between files itself.
  bool kernel_copies = true;
  // The bytes between two starts of the writeback: a small step makes them many.
  off_t writeback_step = kWritebackStep;
  // The directories synced, by identity, in order.
  std::vector<FileIdentity> synced_directories;

  std::unique_ptr<Directory> open_directory(const std::filesystem::path& path,
                                            Purpose purpose) override {
    if (fails(FileOp::open_directory)) return nullptr;
    return wrap(real_->open_directory(path, purpose));
  }
  std::unique_ptr<Directory> locate(const std::filesystem::path& path, std::string& name,
                                    Purpose purpose) override {
    if (fails(FileOp::open_directory)) return nullptr;
    return wrap(real_->locate(path, name, purpose));
  }

 private:
  class Input : public InputFile {
   public:
    Input(FaultyFileSystem& fs, std::unique_ptr<InputFile> real)
        : fs_(fs), real_(std::move(real)) {}
    InputFile& real() { return *real_; }
    ssize_t read(char* buffer, size_t size) override {
      return fs_.fails(FileOp::read) ? -1 : real_->read(buffer, size);
    }
    bool seek(off_t offset) override { return !fs_.fails(FileOp::seek) && real_->seek(offset); }
    std::optional<FileStatus> status() override {
      if (fs_.fails(FileOp::file_status)) return std::nullopt;
      return real_->status();
    }
    std::optional<FileAttributes> attributes() override {
      if (fs_.fails(FileOp::attributes)) return std::nullopt;
      return real_->attributes();
    }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<InputFile> real_;
  };

  class Output : public OutputFile {
   public:
    Output(FaultyFileSystem& fs, std::unique_ptr<OutputFile> real)
        : fs_(fs), real_(std::move(real)) {}
    OutputFile& real() { return *real_; }
    bool write(const char* data, size_t size) override {
      return !fs_.fails(FileOp::write) && real_->write(data, size);
    }
    // A copy made to fail stops half way, as one cut short by the disk would.
    KernelCopy copy_from(InputFile& from, off_t offset, off_t size) override {
      if (!fs_.kernel_copies) return KernelCopy::Refused;
      InputFile& source = static_cast<Input&>(from).real();
      if (!fs_.fails(FileOp::copy)) return real_->copy_from(source, offset, size);
      if (size / 2 > 0 && real_->copy_from(source, offset, size / 2) == KernelCopy::Refused) {
        return KernelCopy::Refused;
      }
      return KernelCopy::Failed;
    }
    bool start_writeback(off_t offset, off_t size) override {
      return !fs_.fails(FileOp::writeback) && real_->start_writeback(offset, size);
    }
    off_t writeback_step() const override { return fs_.writeback_step; }
    bool truncate(off_t size) override {
      return !fs_.fails(FileOp::truncate) && real_->truncate(size);
    }
    bool reserve(off_t size) override {
      return !fs_.fails(FileOp::reserve) && real_->reserve(size);
    }
    bool sync() override { return !fs_.fails(FileOp::sync) && real_->sync(); }
    bool close() override { return !fs_.fails(FileOp::close) && real_->close(); }
    std::optional<FileStatus> status() override {
      if (fs_.fails(FileOp::file_status)) return std::nullopt;
      return real_->status();
    }
    std::optional<FileAttributes> attributes() override {
      if (fs_.fails(FileOp::attributes)) return std::nullopt;
      return real_->attributes();
    }
    bool set_attributes(const FileAttributes& attributes) override {
      return !fs_.fails(FileOp::set_attributes) && real_->set_attributes(attributes);
    }
    bool set_mode(mode_t mode) override {
      return !fs_.fails(FileOp::set_attributes) && real_->set_mode(mode);
    }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<OutputFile> real_;
  };

  class Dir : public Directory {
   public:
    Dir(FaultyFileSystem& fs, std::unique_ptr<Directory> real) : fs_(fs), real_(std::move(real)) {}
    Hold hold(std::chrono::milliseconds timeout, const Interruption& interruption) override {
      if (fs_.fails(FileOp::hold)) return Hold::Failed;
      return real_->hold(timeout, interruption);
    }
    std::optional<FileStatus> status(std::string_view name) override {
      if (fs_.fails(FileOp::status)) return std::nullopt;
      return real_->status(name);
    }
    std::unique_ptr<InputFile> open_read(std::string_view name) override {
      if (fs_.fails(FileOp::open_read)) return nullptr;
      return fs_.wrap(real_->open_read(name));
    }
    std::unique_ptr<OutputFile> open_write(std::string_view name) override {
      if (fs_.fails(FileOp::open_write)) return nullptr;
      return fs_.wrap(real_->open_write(name));
    }
    bool may_replace(std::string_view name) override {
      return !fs_.fails(FileOp::may_replace) && real_->may_replace(name);
    }
    std::unique_ptr<OutputFile> create_unnamed(mode_t mode) override {
      if (!fs_.unnamed_files || fs_.fails(FileOp::create_unnamed)) return nullptr;
      return fs_.wrap(real_->create_unnamed(mode));
    }
    std::unique_ptr<OutputFile> create_new(std::string_view name, mode_t mode) override {
      if (fs_.fails(FileOp::create_new)) return nullptr;
      return fs_.wrap(real_->create_new(name, mode));
    }
    bool link(OutputFile& file, std::string_view name) override {
      return !fs_.fails(FileOp::link) && real_->link(static_cast<Output&>(file).real(), name);
    }
    bool rename(std::string_view from, std::string_view to) override {
      return !fs_.fails(FileOp::rename) && real_->rename(from, to);
    }
    bool rename_no_replace(std::string_view from, std::string_view to) override {
      return !fs_.fails(FileOp::rename) && real_->rename_no_replace(from, to);
    }
    bool remove(std::string_view name) override {
      return !fs_.fails(FileOp::remove) && real_->remove(name);
    }
    bool sync() override {
      if (auto self = real_->status(".")) fs_.synced_directories.push_back(self->identity);
      return !fs_.fails(FileOp::sync_directory) && real_->sync();
    }
    std::optional<std::vector<DirectoryEntry>> list() override {
      if (fs_.fails(FileOp::list)) return std::nullopt;
      return real_->list();
    }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<Directory> real_;
  };

  std::unique_ptr<InputFile> wrap(std::unique_ptr<InputFile> file) {
    if (!file) return nullptr;
    return std::make_unique<Input>(*this, std::move(file));
  }
  std::unique_ptr<OutputFile> wrap(std::unique_ptr<OutputFile> file) {
    if (!file) return nullptr;
    return std::make_unique<Output>(*this, std::move(file));
  }
  std::unique_ptr<Directory> wrap(std::unique_ptr<Directory> directory) {
    if (!directory) return nullptr;
    return std::make_unique<Dir>(*this, std::move(directory));
  }

  // Counts the call; true when it is one of the calls chosen to fail. A call chosen to
  // crash ends the process before it reaches the disk.
  bool fails(FileOp op) {
    const int nth = ++calls_[static_cast<size_t>(op)];
    const int overall = ++calls_[static_cast<size_t>(FileOp::any)];
    const auto chosen = [&](const std::pair<FileOp, int>& point) {
      return (point.first == op && point.second == nth) ||
             (point.first == FileOp::any && point.second == overall);
    };
    for (const auto& point : crashes_) {
      if (chosen(point)) ::_exit(kCrashStatus);
    }
    for (const auto& point : failures_) {
      if (chosen(point)) {
        failed_ = op;
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<FileSystem> real_;
  std::vector<std::pair<FileOp, int>> failures_;
  std::vector<std::pair<FileOp, int>> crashes_;
  std::array<int, static_cast<size_t>(FileOp::any) + 1> calls_{};
  std::optional<FileOp> failed_;
};

}  // namespace korvanel::testing
