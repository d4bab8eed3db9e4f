#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every file operation of the suite goes through this one seam, so that a test can make
// any single operation fail. Paths here are Linux paths (see PathMap). Failures are
// values (false, nullptr, nullopt); the callers turn them into the disk error.
//
// Paths given here are opened by the kernel, links followed with its own protections
// (a link planted in a sticky directory is refused, as everywhere on the system). Once a
// directory is open, the files in it are reached by name through it, links not
// followed, so nothing can be swapped in underneath while it is worked on.
namespace korvanel {

// Which file a name leads to: two names with the same identity are one file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  FileIdentity identity;
  mode_t mode = 0;  // file type and permission bits
  uid_t owner = 0;
  gid_t group = 0;
  off_t size = 0;
  timespec modified{};
  nlink_t links = 0;

  bool is_regular() const { return S_ISREG(mode); }
  bool is_link() const { return S_ISLNK(mode); }
  // The same file with the same contents as far as size and time tell: no one has
  // written to it, nor put another file in its place.
  bool same_version(const FileStatus& other) const {
    return identity == other.identity && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

struct ExtendedAttribute {
  std::string name;
  std::string value;
};

// What a file that takes another's place keeps of it.
struct FileAttributes {
  mode_t mode = 0;  // permission bits
  std::optional<uid_t> owner;
  std::optional<gid_t> group;
  std::vector<ExtendedAttribute> extended;  // access control lists among them
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes; 0 at the end of the file, -1 on failure.
  virtual ssize_t read(char* buffer, size_t size) = 0;
  // The next read starts `offset` bytes from the start; false where that cannot be done.
  virtual bool seek(off_t /*offset*/) { return false; }
  // The open file's status, whatever its name has become since; nothing when unknown.
  virtual std::optional<FileStatus> status() { return std::nullopt; }
  // Its permission bits, owner, group and extended attributes, as far as they can be read.
  virtual std::optional<FileAttributes> attributes() { return std::nullopt; }
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool write(const char* data, size_t size) = 0;
  // Flushes the contents to the disk (fsync).
  virtual bool sync() = 0;
  virtual bool close() = 0;
  virtual std::optional<FileStatus> status() = 0;
  // Gives the file the permission bits (which must take) and, as far as the process and
  // the file system allow, the owner, group and extended attributes.
  virtual bool set_attributes(const FileAttributes& attributes) = 0;
};

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
};

// An open directory. Names are taken relative to it; a name's last part is never
// followed when it is a symbolic link.
class Directory {
 public:
  enum class Hold { Held, TimedOut, Interrupted, Failed };

  virtual ~Directory() = default;
  // Waits up to `timeout` for the exclusive hold on the directory, which every program of
  // the suite takes before it replaces a file in it, so that they take turns. A
  // termination signal ends the wait (Interrupted). The hold lasts as long as this object.
  virtual Hold hold(std::chrono::milliseconds timeout) = 0;
  // The entry itself (a link is not followed); nothing when there is none.
  virtual std::optional<FileStatus> status(std::string_view name) = 0;
  // Opens a regular file for reading; anything else (a link, a directory, a pipe, a
  // device) is refused rather than followed or waited on.
  virtual std::unique_ptr<InputFile> open_read(std::string_view name) = 0;
  // Whether this process may put a new file under `name`: make a file in this directory
  // and rename it there (the directory's permissions, a sticky directory's owners, a
  // read-only file system) and, where a file has the name, write that file (its
  // permission bits, its access control list).
  virtual bool may_replace(std::string_view name) = 0;
  // A new file in this directory with no name at all, so that nothing is left behind if
  // the program is killed; nothing when the file system cannot make one.
  virtual std::unique_ptr<OutputFile> create_unnamed(mode_t mode) = 0;
  // A new file under a name that must not exist yet.
  virtual std::unique_ptr<OutputFile> create_new(std::string_view name, mode_t mode) = 0;
  // Gives a file made by create_unnamed a name; fails when the name exists.
  virtual bool link(OutputFile& file, std::string_view name) = 0;
  // Renames within this directory in one atomic step, over `to` when it exists.
  virtual bool rename(std::string_view from, std::string_view to) = 0;
  // The same, but never over an existing file: a name that is taken is a failure.
  virtual bool rename_no_replace(std::string_view from, std::string_view to) = 0;
  virtual bool remove(std::string_view name) = 0;
  // Flushes the directory's entries to the disk.
  virtual bool sync() = 0;
  virtual std::optional<std::vector<DirectoryEntry>> list() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file for reading.
  virtual std::unique_ptr<InputFile> open_read(const std::filesystem::path& path) = 0;
  virtual std::unique_ptr<Directory> open_directory(const std::filesystem::path& path) = 0;
  // The directory a path's file really lies in, links followed, and the file's name
  // there; for a path where no file is, its parent directory and last name. Nothing
  // when that directory cannot be opened.
  virtual std::unique_ptr<Directory> locate(const std::filesystem::path& path,
                                            std::string& name) = 0;
  // Gives a file a new name, never over an existing file.
  virtual bool rename_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
};

// The real file system, through POSIX calls.
std::unique_ptr<FileSystem> make_posix_file_system();

}  // namespace korvanel
