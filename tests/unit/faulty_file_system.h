/*
 * Wraps a real FileSystem so that chosen calls fail on purpose and report failure as the real one
 * would, without touching the disk. Each wrapped call first goes through fails(), which counts it
 * both under its own FileOp and under FileOp::any, then checks the list set up by fail_at(). Files
 * opened through the wrapper come back wrapped in Input or Output, so their reads, writes, syncs,
 * closes and identity calls are counted and can fail too. A test sets its failures, runs a task,
 * then reads calls() and failed() to see where it stopped. The wrappers hold a reference to this
 * object, so it must outlive every file it hands out.
 */
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "file_system.h"

namespace korvanel::testing {

enum class FileOp {
  open_read,
  read,
  create,
  resolve,
  identity,
  write,
  sync,
  close,
  permissions,
  replace,
  remove,
  lock,
  sync_directory,
  list,
  any,  // every operation above, counted together
};

// The real file system with chosen operations made to fail: the k-th call (from 1) of an
// operation returns failure without reaching the disk. Walking k over every operation of
// a task shows what each failure point leaves behind.
class FaultyFileSystem : public FileSystem {
 public:
  // By default the wrapped file system is the POSIX one.
  explicit FaultyFileSystem(std::unique_ptr<FileSystem> real = make_posix_file_system())
      : real_(std::move(real)) {}

  // Failures add up and are never cleared. A k of 0 or below never matches, because counts start
  // at 1. With FileOp::any, k counts every call of every kind, so fail_at(FileOp::any, 3) fails
  // the third call whatever it is.
  void fail_at(FileOp op, int k) { failures_.push_back({op, k}); }
  int calls(FileOp op) const { return calls_[static_cast<size_t>(op)]; }
  // The operation that was made to fail last, if any.
  std::optional<FileOp> failed() const { return failed_; }

  // A call chosen to fail never reaches the real system. A real failure is passed on unwrapped, so
  // only files that really opened have their reads counted.
  std::unique_ptr<InputFile> open_read(const std::filesystem::path& path) override {
    if (fails(FileOp::open_read)) return nullptr;
    auto file = real_->open_read(path);
    if (!file) return nullptr;
    return std::make_unique<Input>(*this, std::move(file));
  }
  std::unique_ptr<OutputFile> create_new(const std::filesystem::path& path, mode_t mode) override {
    if (fails(FileOp::create)) return nullptr;
    auto file = real_->create_new(path, mode);
    if (!file) return nullptr;
    return std::make_unique<Output>(*this, std::move(file));
  }
  std::optional<mode_t> permissions(const std::filesystem::path& path) override {
    if (fails(FileOp::permissions)) return std::nullopt;
    return real_->permissions(path);
  }
  std::optional<FileIdentity> identity(const std::filesystem::path& path) override {
    if (fails(FileOp::identity)) return std::nullopt;
    return real_->identity(path);
  }
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) override {
    if (fails(FileOp::resolve)) return std::nullopt;
    return real_->resolve(path);
  }
  // The && stops the real replace from running once the call is chosen to fail.
  bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return !fails(FileOp::replace) && real_->replace(from, to);
  }
  bool remove(const std::filesystem::path& path) override {
    return !fails(FileOp::remove) && real_->remove(path);
  }
  // The lock is returned unwrapped, so only taking it is counted.
  std::unique_ptr<DirectoryLock> lock_directory(const std::filesystem::path& directory) override {
    if (fails(FileOp::lock)) return nullptr;
    return real_->lock_directory(directory);
  }
  // The directory is recorded before the failure check, so a failed sync still shows in
  // synced_directories.
  bool sync_directory(const std::filesystem::path& directory) override {
    synced_directories.push_back(directory);
    return !fails(FileOp::sync_directory) && real_->sync_directory(directory);
  }

  // Every directory a sync was asked for, in order.
  std::vector<std::filesystem::path> synced_directories;
  std::optional<std::vector<DirectoryEntry>> list(const std::filesystem::path& directory) override {
    if (fails(FileOp::list)) return std::nullopt;
    return real_->list(directory);
  }

 private:
  class Input : public InputFile {
   public:
    Input(FaultyFileSystem& fs, std::unique_ptr<InputFile> real)
        : fs_(fs), real_(std::move(real)) {}
    ssize_t read(char* buffer, size_t size) override {
      return fs_.fails(FileOp::read) ? -1 : real_->read(buffer, size);
    }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<InputFile> real_;
  };

  class Output : public OutputFile {
   public:
    Output(FaultyFileSystem& fs, std::unique_ptr<OutputFile> real)
        : fs_(fs), real_(std::move(real)) {}
    bool write(const char* data, size_t size) override {
      return !fs_.fails(FileOp::write) && real_->write(data, size);
    }
    bool sync() override { return !fs_.fails(FileOp::sync) && real_->sync(); }
    bool close() override { return !fs_.fails(FileOp::close) && real_->close(); }
    // This shares the FileOp::identity count with the path-based identity() above, so k counts
    // both kinds of call together.
    std::optional<FileIdentity> identity() override {
      if (fs_.fails(FileOp::identity)) return std::nullopt;
      return real_->identity();
    }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<OutputFile> real_;
  };

  // Counts the call; true when it is one of the calls chosen to fail.
  bool fails(FileOp op) {
    // Both counters go up on every call, even one that then fails. They are calls_[op] and the
    // FileOp::any slot at the end of the array.
    const int nth = ++calls_[static_cast<size_t>(op)];
    const int overall = ++calls_[static_cast<size_t>(FileOp::any)];
    for (const auto& [failing, k] : failures_) {
      // Failures are checked in the order they were added, and the first match wins. failed_
      // records the operation that was actually called, even when the match came from FileOp::any.
      if ((failing == op && k == nth) || (failing == FileOp::any && k == overall)) {
        failed_ = op;
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<FileSystem> real_;
  std::vector<std::pair<FileOp, int>> failures_;
  // There is one slot per FileOp, with FileOp::any last, so the enum's order sets this size.
  std::array<int, static_cast<size_t>(FileOp::any) + 1> calls_{};
  std::optional<FileOp> failed_;
};

}  // namespace korvanel::testing
