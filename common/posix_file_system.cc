#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "file_system.h"
#include "signals.h"

namespace korvanel {
namespace {

// How often a wait for a directory's hold tries again. It sleeps in poll between tries,
// and a signal wakes it at once.
constexpr std::chrono::milliseconds kHoldRetry{20};

FileStatus status_of(const struct stat& st) {
  FileStatus s;
  s.identity = {st.st_dev, st.st_ino};
  s.mode = st.st_mode;
  s.owner = st.st_uid;
  s.group = st.st_gid;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.links = st.st_nlink;
  return s;
}

std::optional<FileStatus> fd_status(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return status_of(st);
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Retries a call that a signal interrupted.
template <typename Call>
auto retried(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Opens a file for reading without waiting on a pipe, and keeps it only when it is a
// regular file.
int open_regular(int directory, const char* name, int flags) {
  const int fd =
      retried([&] { return ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags); });
  if (fd < 0) return -1;
  struct stat st {};
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status_flags < 0 ||
      ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool rename_no_replace_at(int from_directory, const char* from, int to_directory, const char* to) {
  if (::renameat2(from_directory, from, to_directory, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without the flag: a new link fails when the name exists.
  if (::linkat(from_directory, from, to_directory, to, 0) != 0) return false;
  if (::unlinkat(from_directory, from, 0) == 0) return true;
  ::unlinkat(to_directory, to, 0);
  return false;
}

std::vector<ExtendedAttribute> extended_attributes(int fd) {
  std::vector<ExtendedAttribute> result;
  const ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size <= 0) return result;
  std::string names(static_cast<size_t>(size), '\0');
  const ssize_t got = ::flistxattr(fd, names.data(), names.size());
  if (got <= 0) return result;
  names.resize(static_cast<size_t>(got));
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    const ssize_t length = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (length < 0) continue;
    std::string value(static_cast<size_t>(length), '\0');
    const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (read < 0) continue;
    value.resize(static_cast<size_t>(read));
    result.push_back({name, std::move(value)});
  }
  return result;
}

class PosixInput : public InputFile {
 public:
  explicit PosixInput(int fd) : fd_(fd) {}
  ~PosixInput() override { ::close(fd_); }
  ssize_t read(char* buffer, size_t size) override {
    return retried([&] { return ::read(fd_, buffer, size); });
  }
  bool seek(off_t offset) override { return ::lseek(fd_, offset, SEEK_SET) == offset; }
  std::optional<FileStatus> status() override { return fd_status(fd_); }
  std::optional<FileAttributes> attributes() override {
    const auto s = status();
    if (!s) return std::nullopt;
    return FileAttributes{static_cast<mode_t>(s->mode & 07777), s->owner, s->group,
                          extended_attributes(fd_)};
  }

 private:
  int fd_;
};

class PosixOutput : public OutputFile {
 public:
  explicit PosixOutput(int fd) : fd_(fd) {}
  ~PosixOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

  bool write(const char* data, size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool sync() override { return ::fsync(fd_) == 0; }
  std::optional<FileStatus> status() override { return fd_status(fd_); }
  bool close() override {
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when a signal interrupts close, and the suite
    // syncs before it closes: EINTR is no failure (and a second close would be wrong).
    return ::close(fd) == 0 || errno == EINTR;
  }
  bool set_attributes(const FileAttributes& attributes) override {
    if (attributes.owner || attributes.group) {
      // Only root may give a file away; anyone may give it a group of their own.
      const uid_t owner = attributes.owner.value_or(static_cast<uid_t>(-1));
      const gid_t group = attributes.group.value_or(static_cast<gid_t>(-1));
      if (::fchown(fd_, owner, group) != 0 && attributes.group) {
        [[maybe_unused]] const int kept_group_only = ::fchown(fd_, -1, group);
      }
    }
    // Extended attributes are set only on a file its owner may write.
    [[maybe_unused]] const int writable = ::fchmod(fd_, S_IRUSR | S_IWUSR);
    for (const auto& [name, value] : attributes.extended) {
      ::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0);  // as far as allowed
    }
    // Last: a change of owner clears the set-user and set-group bits.
    return ::fchmod(fd_, attributes.mode) == 0;
  }

 private:
  int fd_;
};

class PosixDirectory : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { ::close(fd_); }

  Hold hold(std::chrono::milliseconds timeout) override {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Hold::Held;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return Hold::Failed;
      if (signals::pending_termination() != 0) return Hold::Interrupted;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Hold::TimedOut;
      pollfd wake{signals::wake_fd(), POLLIN, 0};
      const int n =
          ::poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(std::min(left, kHoldRetry).count()));
      if (n > 0) signals::drain();  // the signal's own flag stays for the next key wait
    }
  }

  std::optional<FileStatus> status(std::string_view name) override {
    struct stat st {};
    if (::fstatat(fd_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    return status_of(st);
  }

  std::unique_ptr<InputFile> open_read(std::string_view name) override {
    const int fd = open_regular(fd_, std::string(name).c_str(), O_NOFOLLOW);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixInput>(fd);
  }

  bool may_replace(std::string_view name) override {
    if (::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
    const auto file = status(name);
    if (!file) return true;
    // Root may write anything: a file without a single write bit is still read-only.
    if ((file->mode & 0222) == 0 ||
        ::faccessat(fd_, std::string(name).c_str(), W_OK, AT_EACCESS) != 0) {
      return false;
    }
    // In a sticky directory (as /tmp is) only the file's or the directory's owner may
    // rename over it.
    const auto self = status(".");
    const uid_t me = ::geteuid();
    return !self || (self->mode & S_ISVTX) == 0 || me == 0 || file->owner == me ||
           self->owner == me;
  }

  std::unique_ptr<OutputFile> create_unnamed(mode_t mode) override {
    const int fd =
        retried([&] { return ::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutput>(fd);
  }

  std::unique_ptr<OutputFile> create_new(std::string_view name, mode_t mode) override {
    const std::string n(name);
    const int fd = retried([&] {
      return ::openat(fd_, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    });
    if (fd < 0) return nullptr;
    // The umask must not narrow the bits asked for.
    if (::fchmod(fd, mode) != 0) {
      ::close(fd);
      ::unlinkat(fd_, n.c_str(), 0);
      return nullptr;
    }
    return std::make_unique<PosixOutput>(fd);
  }

  bool link(OutputFile& file, std::string_view name) override {
    auto* posix = dynamic_cast<PosixOutput*>(&file);
    if (posix == nullptr || posix->fd() < 0) return false;
    // Through /proc, as linking a descriptor directly needs a capability.
    return ::linkat(AT_FDCWD, fd_path(posix->fd()).c_str(), fd_, std::string(name).c_str(),
                    AT_SYMLINK_FOLLOW) == 0;
  }

  bool rename(std::string_view from, std::string_view to) override {
    return ::renameat(fd_, std::string(from).c_str(), fd_, std::string(to).c_str()) == 0;
  }

  bool rename_no_replace(std::string_view from, std::string_view to) override {
    return rename_no_replace_at(fd_, std::string(from).c_str(), fd_, std::string(to).c_str());
  }

  bool remove(std::string_view name) override {
    return ::unlinkat(fd_, std::string(name).c_str(), 0) == 0;
  }

  bool sync() override { return ::fsync(fd_) == 0; }

  std::optional<std::vector<DirectoryEntry>> list() override {
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    bool failed = false;
    for (;;) {
      errno = 0;
      dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        failed = errno != 0;
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool is_dir = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        struct stat st {};
        is_dir = ::fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      entries.push_back({name, is_dir});
    }
    ::closedir(dir);
    if (failed) return std::nullopt;
    return entries;
  }

 private:
  int fd_;
};

std::unique_ptr<Directory> open_directory_at(const std::filesystem::path& path) {
  const int fd = retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return nullptr;
  return std::make_unique<PosixDirectory>(fd);
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_read(const std::filesystem::path& path) override {
    const int fd = open_regular(AT_FDCWD, path.c_str(), 0);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixInput>(fd);
  }

  std::unique_ptr<Directory> open_directory(const std::filesystem::path& path) override {
    return open_directory_at(path);
  }

  std::unique_ptr<Directory> locate(const std::filesystem::path& path, std::string& name) override {
    if (!path.has_filename()) return nullptr;
    // The kernel follows the links, with its protections; where the file really lies
    // is then read from what it opened.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) return nullptr;
      name = path.filename().string();
      return open_directory_at(path.has_parent_path() ? path.parent_path() : ".");
    }
    const auto opened = fd_status(fd);
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::read_symlink(fd_path(fd), ec);
    ::close(fd);
    if (!opened || ec || !real.is_absolute() || !real.has_filename()) return nullptr;
    auto directory = open_directory_at(real.parent_path());
    if (!directory) return nullptr;
    // Still the file that was opened: not renamed or replaced meanwhile.
    const auto there = directory->status(real.filename().string());
    if (!there || there->identity != opened->identity) return nullptr;
    name = real.filename().string();
    return directory;
  }

  bool rename_no_replace(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
    return rename_no_replace_at(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system() { return std::make_unique<PosixFileSystem>(); }

}  // namespace korvanel
