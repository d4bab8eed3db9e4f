#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <fstream>
#include <string>
#include <utility>

#include "file_system.h"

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
  s.changed = st.st_ctim;
  s.links = st.st_nlink;
  return s;
}

std::optional<FileStatus> fd_status(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return status_of(st);
}

// The append-only and immutable flags of an open file or directory; a file system that
// keeps no such flags has none set.
void read_flags(int fd, FileStatus& status) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
  status.append_only = (flags & FS_APPEND_FL) != 0;
  status.immutable = (flags & FS_IMMUTABLE_FL) != 0;
}

// Whether the kernel lets a user link only files they may write (fs.protected_hardlinks).
bool kernel_protects_hard_links() {
  static const bool protects = [] {
    std::ifstream setting("/proc/sys/fs/protected_hardlinks");
    int value = 0;
    return static_cast<bool>(setting >> value) && value != 0;
  }();
  return protects;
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

std::optional<FileAttributes> attributes_of(int fd) {
  const auto s = fd_status(fd);
  if (!s) return std::nullopt;
  return FileAttributes{static_cast<mode_t>(s->mode & 07777), s->owner, s->group,
                        extended_attributes(fd)};
}

class PosixInput : public InputFile {
 public:
  explicit PosixInput(int fd) : fd_(fd) {}
  ~PosixInput() override { ::close(fd_); }
  int fd() const { return fd_; }
  ssize_t read(char* buffer, size_t size) override {
    return retried([&] { return ::read(fd_, buffer, size); });
  }
  bool seek(off_t offset) override { return ::lseek(fd_, offset, SEEK_SET) == offset; }
  std::optional<FileStatus> status() override { return fd_status(fd_); }
  std::optional<FileAttributes> attributes() override { return attributes_of(fd_); }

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
  KernelCopy copy_from(InputFile& from, off_t offset, off_t size) override {
    auto* posix = dynamic_cast<PosixInput*>(&from);
    if (posix == nullptr || offset < 0 || size < 0) return KernelCopy::Refused;
    bool copied_any = false;
    while (size > 0) {
      const ssize_t n =
          ::copy_file_range(posix->fd(), &offset, fd_, nullptr, static_cast<size_t>(size), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && !copied_any &&
          (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
           errno == EBADF || errno == EPERM)) {
        return KernelCopy::Refused;
      }
      // The source ending before its size is a file cut short meanwhile.
      if (n <= 0) return KernelCopy::Failed;
      copied_any = true;
      size -= n;
    }
    return KernelCopy::Copied;
  }
  bool start_writeback(off_t offset, off_t size) override {
    if (retried([&] { return ::sync_file_range(fd_, offset, size, SYNC_FILE_RANGE_WRITE); }) == 0) {
      return true;
    }
    // Only a hint: where the kernel or the file system takes none, the final flush does it all.
    return errno == ENOSYS || errno == EINVAL || errno == ESPIPE || errno == EOPNOTSUPP;
  }
  bool truncate(off_t size) override {
    return retried([&] { return ::ftruncate(fd_, size); }) == 0;
  }
  bool reserve(off_t size) override {
    if (size == 0 || ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
  }
  bool sync() override { return ::fsync(fd_) == 0; }
  std::optional<FileStatus> status() override { return fd_status(fd_); }
  std::optional<FileAttributes> attributes() override { return attributes_of(fd_); }
  bool set_mode(mode_t mode) override { return ::fchmod(fd_, mode) == 0; }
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
  PosixDirectory(int fd, uid_t user) : fd_(fd), user_(user) {}
  ~PosixDirectory() override { ::close(fd_); }

  Hold hold(std::chrono::milliseconds timeout, const Interruption& interruption) override {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Hold::Held;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return Hold::Failed;
      if (interruption.ending && interruption.ending() != 0) return Hold::Interrupted;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Hold::TimedOut;
      pollfd wake{interruption.fd, POLLIN, 0};
      const int n =
          ::poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(std::min(left, kHoldRetry).count()));
      // The signal's own flag stays for the next key wait.
      if (n > 0 && interruption.drain) interruption.drain();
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

  std::unique_ptr<OutputFile> open_write(std::string_view name) override {
    const int fd = retried([&] {
      return ::openat(fd_, std::string(name).c_str(),
                      O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    });
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixOutput>(fd);
  }

  bool may_replace(std::string_view name) override {
    auto self = fd_status(fd_);
    if (!self) return false;
    read_flags(fd_, *self);
    // A new file is made here, and its name given and taken away again.
    if (self->append_only || self->immutable ||
        ::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      return false;
    }
    const std::string n(name);
    const int fd = ::openat(fd_, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    auto file = fd_status(fd);
    if (file) read_flags(fd, *file);
    ::close(fd);
    // Root may write anything: a file without a single write bit is still read-only. An
    // append-only file would take the new records only to lose them at the end.
    return file && file->is_regular() && (file->mode & 0222) != 0 && !file->append_only &&
           !file->immutable && ::faccessat(fd_, n.c_str(), W_OK, AT_EACCESS) == 0 &&
           may_keep_links(*file, *self, user_, kernel_protects_hard_links());
  }

  // Opened for reading too: a new file's contents may be copied into another in place.
  std::unique_ptr<OutputFile> create_unnamed(mode_t mode) override {
    const int fd =
        retried([&] { return ::openat(fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutput>(fd);
  }

  std::unique_ptr<OutputFile> create_new(std::string_view name, mode_t mode) override {
    const std::string n(name);
    const int fd = retried([&] {
      return ::openat(fd_, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
  uid_t user_;
};

// A descriptor closed when it goes out of scope.
class Owned {
 public:
  explicit Owned(int fd = -1) : fd_(fd) {}
  ~Owned() { reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The names of a path, in order; empty names and "." stand for nothing.
std::deque<std::string> names_of(std::string_view path) {
  std::deque<std::string> names;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(at, end - at);
    if (!name.empty() && name != ".") names.emplace_back(name);
    at = end + 1;
  }
  return names;
}

// As the kernel allows: a path that keeps leading on through links is refused.
constexpr int kMostLinks = 40;

// A path walked one name at a time from the root (or the current directory), the kernel
// following no link on its own: a symbolic link is followed here only where it belongs
// to `user` or to root. Every name is opened relative to the directory before it and the
// link's owner and target are read from what was opened, so nothing can be swapped in
// between the look and the step.
class Walk {
 public:
  explicit Walk(uid_t user) : user_(user) {}

  // The directory the path names, opened.
  std::unique_ptr<Directory> directory(const std::filesystem::path& path) {
    if (!start(path.string())) return nullptr;
    while (!names_.empty()) {
      if (!step()) return nullptr;
    }
    return opened();
  }

  // The directory the path's last name lies in, and that name; a link there is followed
  // like the others. Where nothing has the name, its directory and the name; where a link
  // there leads to nothing, the link's own.
  std::unique_ptr<Directory> locate(const std::filesystem::path& path, std::string& name) {
    if (!start(path.string()) || names_.empty()) return nullptr;
    Owned link_at;
    std::string link_name;
    for (;;) {
      if (names_.size() > 1) {
        if (!step()) return nullptr;
        continue;
      }
      const std::string last = names_.front();
      if (last == "..") return nullptr;
      Owned fd(::openat(at_.get(), last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (fd.get() < 0) {
        if (errno != ENOENT) return nullptr;
        if (!link_name.empty()) {
          at_.reset(link_at.release());
          name = link_name;
          return opened();
        }
      } else {
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return nullptr;
        if (S_ISLNK(st.st_mode)) {
          if (link_name.empty()) {
            link_at.reset(::dup(at_.get()));
            link_name = last;
          }
          names_.pop_front();
          if (!follow(fd.get(), st)) return nullptr;
          continue;
        }
      }
      name = last;
      return opened();
    }
  }

 private:
  bool start(const std::string& path) {
    names_ = names_of(path);
    at_.reset(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return at_.get() >= 0;
  }

  // Takes the first name: into a directory, or along a link.
  bool step() {
    const std::string name = names_.front();
    names_.pop_front();
    const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    Owned fd(::openat(at_.get(), name.c_str(), flags));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return follow(fd.get(), st);
    if (!S_ISDIR(st.st_mode)) return false;
    at_.reset(fd.release());
    return true;
  }

  // The link `fd` (its status `st`) leads on: its names go before the rest.
  bool follow(int fd, const struct stat& st) {
    if ((st.st_uid != user_ && st.st_uid != 0) || ++links_ > kMostLinks) return false;
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(fd, "", target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return false;
    const std::string_view text(target, static_cast<size_t>(n));
    auto names = names_of(text);
    names_.insert(names_.begin(), names.begin(), names.end());
    if (text.starts_with('/')) at_.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return at_.get() >= 0;
  }

  std::unique_ptr<Directory> opened() {
    const int fd =
        retried([&] { return ::openat(at_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return nullptr;
    return std::make_unique<PosixDirectory>(fd, user_);
  }

  uid_t user_;
  Owned at_;
  std::deque<std::string> names_;
  int links_ = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(uid_t user) : user_(user) {}

  std::unique_ptr<Directory> open_directory(const std::filesystem::path& path,
                                            Purpose purpose) override {
    if (purpose == Purpose::Write) return Walk(user_).directory(path);
    const int fd =
        retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return nullptr;
    return std::make_unique<PosixDirectory>(fd, user_);
  }

  std::unique_ptr<Directory> locate(const std::filesystem::path& path, std::string& name,
                                    Purpose purpose) override {
    if (!path.has_filename()) return nullptr;
    if (purpose == Purpose::Write) return Walk(user_).locate(path, name);
    // The kernel follows the links; where the file really lies is then read from what it
    // opened.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) return nullptr;
      name = path.filename().string();
      return open_directory(path.has_parent_path() ? path.parent_path() : ".", purpose);
    }
    const auto opened = fd_status(fd);
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::read_symlink(fd_path(fd), ec);
    ::close(fd);
    if (!opened || ec || !real.is_absolute() || !real.has_filename()) return nullptr;
    auto directory = open_directory(real.parent_path(), purpose);
    if (!directory) return nullptr;
    // Still the file that was opened: not renamed or replaced meanwhile.
    const auto there = directory->status(real.filename().string());
    if (!there || there->identity != opened->identity) return nullptr;
    name = real.filename().string();
    return directory;
  }

 private:
  uid_t user_;
};

}  // namespace

bool may_keep_links(const FileStatus& file, const FileStatus& directory, uid_t user,
                    bool kernel_protects_hard_links) {
  if (file.links <= 1 || kernel_protects_hard_links) return true;
  return (directory.owner == user || directory.owner == 0) && (directory.mode & 022) == 0;
}

std::unique_ptr<FileSystem> make_posix_file_system(uid_t user) {
  return std::make_unique<PosixFileSystem>(user);
}

std::unique_ptr<FileSystem> make_posix_file_system() { return make_posix_file_system(::geteuid()); }

}  // namespace korvanel
