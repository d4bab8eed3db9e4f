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
// A path is reached for one of two purposes. To read, the kernel follows the links, as
// for any program. To write, the path is walked here one name at a time and a symbolic
// link is followed only where it belongs to the user running the program or to root:
// another user's link, planted at the name or anywhere on the way, cannot lead the
// program to write where its user did not mean to, whatever the kernel's settings. Once
// a directory is open, the files in it are reached by name through it, links not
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
  timespec changed{};  // of the contents or the entry; no program can set it back
  nlink_t links = 0;
  bool append_only = false;  // the file system's own flags: no write but at the end,
  bool immutable = false;    // or none at all

  bool is_regular() const { return S_ISREG(mode); }
  bool is_link() const { return S_ISLNK(mode); }
  // The same file with the same contents as far as size and time tell: no one has
  // written to it, nor put another file in its place.
  bool same_version(const FileStatus& other) const {
    return identity == other.identity && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
  // The same version, and nothing done to the file since `earlier` at all, not even with
  // its modification time put back: its bytes may be taken for those read then.
  bool untouched_since(const FileStatus& earlier) const {
    return same_version(earlier) && changed.tv_sec == earlier.changed.tv_sec &&
           changed.tv_nsec == earlier.changed.tv_nsec;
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

// How a copy inside the kernel went.
enum class KernelCopy {
  Copied,   // every byte
  Refused,  // nothing written: the kernel or the file systems do not copy these files
  Failed,   // part of the bytes may have been written
};

// The bytes written between two starts of the writeback, by default.
inline constexpr off_t kWritebackStep = off_t{8} << 20;

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool write(const char* data, size_t size) = 0;
  // Writes `size` bytes of `from`, from its byte `offset`, where write would, copied by
  // the kernel (which shares the blocks where the file system can) and not through this
  // process's memory. `from`'s own position stays where it is.
  virtual KernelCopy copy_from(InputFile& /*from*/, off_t /*offset*/, off_t /*size*/) {
    return KernelCopy::Refused;
  }
  // Starts writing `size` bytes from `offset` to the disk, without waiting for them, so
  // that the flush at the end waits for little; true also where the kernel does not.
  virtual bool start_writeback(off_t /*offset*/, off_t /*size*/) { return true; }
  // How many bytes are written between two starts of the writeback, and the most one
  // kernel copy takes at a time.
  virtual off_t writeback_step() const { return kWritebackStep; }
  // Cuts the file (or extends it with zeros) to `size` bytes.
  virtual bool truncate(off_t size) = 0;
  // Takes room on the disk for `size` bytes from the start, its size and contents as they
  // are, so that writing them cannot run out of space half way; true also where the file
  // system takes no such reservation.
  virtual bool reserve(off_t size) = 0;
  // Flushes the contents to the disk (fsync).
  virtual bool sync() = 0;
  virtual bool close() = 0;
  virtual std::optional<FileStatus> status() = 0;
  // Its permission bits, owner, group and extended attributes as they are now.
  virtual std::optional<FileAttributes> attributes() = 0;
  // Gives the file the permission bits (which must take) and, as far as the process and
  // the file system allow, the owner, group and extended attributes.
  virtual bool set_attributes(const FileAttributes& attributes) = 0;
  // Only the permission bits.
  virtual bool set_mode(mode_t mode) = 0;
};

// What may end a wait of the file layer before its time, as the program's caller sets it
// up: `fd` turns readable when a signal came; `ending` gives the signal that is to end the
// program, or 0, and the wait goes on once `drain` has emptied `fd`.
struct Interruption {
  int fd = -1;
  int (*ending)() = nullptr;
  void (*drain)() = nullptr;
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
  // the suite takes before it replaces a file in it, so that they take turns. What
  // `interruption` says ends the program ends the wait (Interrupted). The hold lasts as
  // long as this object.
  virtual Hold hold(std::chrono::milliseconds timeout, const Interruption& interruption) = 0;
  // The entry itself (a link is not followed); nothing when there is none.
  virtual std::optional<FileStatus> status(std::string_view name) = 0;
  // Opens a regular file for reading; anything else (a link, a directory, a pipe, a
  // device) is refused rather than followed or waited on.
  virtual std::unique_ptr<InputFile> open_read(std::string_view name) = 0;
  // Opens the regular file under `name` for writing in place, from its first byte, its
  // contents as they are (a link is not followed).
  virtual std::unique_ptr<OutputFile> open_write(std::string_view name) = 0;
  // Whether this process may put new contents under `name`: make a file in this
  // directory (its permissions, its flags, a read-only file system) and, where a file has
  // the name, write that file (its permission bits, its access control list, its
  // append-only or immutable flag). A file with more than one link counts as written in
  // place, which another user may not have led it to (see may_keep_links).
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

// What a path is reached for (see the top of this file).
enum class Purpose { Read, Write };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<Directory> open_directory(const std::filesystem::path& path,
                                                    Purpose purpose) = 0;
  // The directory a path's file really lies in, links followed, and the file's name
  // there; for a path where no file is, its parent directory and last name. Nothing
  // when that directory cannot be opened, or, to write, when a link on the way is not
  // the user's own or root's.
  virtual std::unique_ptr<Directory> locate(const std::filesystem::path& path, std::string& name,
                                            Purpose purpose) = 0;
};

// The real file system, through POSIX calls. To write, it follows the links of `user`
// and of root.
std::unique_ptr<FileSystem> make_posix_file_system(uid_t user);
// As the user the process runs as (its effective user).
std::unique_ptr<FileSystem> make_posix_file_system();

// Whether a file with more than one link, under a name in `directory`, may be written
// in place by `user`: where the kernel does not protect hard links, another user who may
// write the directory could have linked any file there; only a directory no one else
// may write leaves the name to the user.
bool may_keep_links(const FileStatus& file, const FileStatus& directory, uid_t user,
                    bool kernel_protects_hard_links);

}  // namespace korvanel
