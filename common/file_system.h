#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Every file operation of the suite goes through this one seam, so that a test can make
// any single operation fail. Paths here are Linux paths (see PathMap). Failures are
// values (false, nullptr, nullopt); the callers turn them into the disk error.
namespace korvanel {

// Which file a path leads to, links followed: two paths with the same identity are
// one file.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes; 0 at the end of the file, -1 on failure.
  virtual ssize_t read(char* buffer, size_t size) = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool write(const char* data, size_t size) = 0;
  // Flushes the contents to the disk (fsync).
  virtual bool sync() = 0;
  virtual bool close() = 0;
  // The file written, whatever its name has become since.
  virtual std::optional<FileIdentity> identity() = 0;
};

// An exclusive hold on a directory, kept by a rewrite from before it opens the data file
// until its temporary file has taken the data file's place: rewrites in one directory,
// from any number of programs, then come one after the other.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file; anything else (a directory, a pipe, a device) is refused
  // rather than waited on.
  virtual std::unique_ptr<InputFile> open_read(const std::filesystem::path& path) = 0;
  // Creates a new file with the given permission bits; fails when the name exists, so
  // nothing is ever written through an old file, link or pipe of that name.
  virtual std::unique_ptr<OutputFile> create_new(const std::filesystem::path& path,
                                                 mode_t mode) = 0;
  // The file a path leads to once every symbolic link is followed.
  virtual std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) = 0;
  // Permission bits of an existing file.
  virtual std::optional<mode_t> permissions(const std::filesystem::path& path) = 0;
  // Nothing when no file is there.
  virtual std::optional<FileIdentity> identity(const std::filesystem::path& path) = 0;
  // Renames over `to` in one atomic step.
  virtual bool replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual bool remove(const std::filesystem::path& path) = 0;
  // Waits for the hold on a directory; nothing when the directory cannot be opened.
  virtual std::unique_ptr<DirectoryLock> lock_directory(const std::filesystem::path& directory) = 0;
  virtual bool sync_directory(const std::filesystem::path& directory) = 0;
  virtual std::optional<std::vector<DirectoryEntry>> list(const std::filesystem::path& directory) = 0;
};

// The real file system, through POSIX calls.
std::unique_ptr<FileSystem> make_posix_file_system();

}  // namespace korvanel
