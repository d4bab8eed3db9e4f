#include "handover.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace korvanel::handover {
namespace {

constexpr const char* kVariable = "KORVANEL_HANDOVER";

// The suite's mark: an ELF note in every program of the suite (this file is linked into
// each). Its version names what is handed over and how; a program of another version is
// handed nothing.
constexpr char kMarkName[] = "KORVANEL";
constexpr ElfW(Word) kMarkType = 1;
constexpr ElfW(Word) kMarkVersion = 1;

struct Mark {
  ElfW(Nhdr) header;
  char name[12];  // kMarkName, padded to a multiple of 4 bytes
  ElfW(Word) version;
};
[[gnu::used, gnu::section(".note.korvanel")]] alignas(4) constexpr Mark kMark = {
    {sizeof kMarkName, sizeof(ElfW(Word)), kMarkType}, "KORVANEL", kMarkVersion};

// More than the keys anyone types ahead; what is past it is not handed over.
constexpr size_t kMostTypeahead = 64 * 1024;
// Notes larger than this are no program's of the suite.
constexpr ElfW(Xword) kMostNotes = 64 * 1024;

int offered_fd = -1;

class File {
 public:
  explicit File(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool read_at(off_t offset, void* into, size_t size) const {
    return fd_ >= 0 && offset >= 0 &&
           ::pread(fd_, into, size, offset) == static_cast<ssize_t>(size);
  }

 private:
  int fd_;
};

size_t padded(size_t size, size_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}

// Whether the notes of one PT_NOTE segment hold the mark.
bool holds_mark(const std::vector<char>& notes, size_t alignment) {
  size_t at = 0;
  while (at + sizeof(ElfW(Nhdr)) <= notes.size()) {
    ElfW(Nhdr) header;
    std::memcpy(&header, notes.data() + at, sizeof header);
    const size_t name_at = at + sizeof header;
    const size_t desc_at = name_at + padded(header.n_namesz, alignment);
    const size_t next = desc_at + padded(header.n_descsz, alignment);
    if (header.n_namesz > notes.size() || header.n_descsz > notes.size() || next > notes.size()) {
      return false;
    }
    if (header.n_type == kMarkType && header.n_namesz == sizeof kMarkName &&
        std::memcmp(notes.data() + name_at, kMarkName, sizeof kMarkName) == 0 &&
        header.n_descsz == sizeof(ElfW(Word))) {
      ElfW(Word) version = 0;
      std::memcpy(&version, notes.data() + desc_at, sizeof version);
      return version == kMarkVersion;
    }
    at = next;
  }
  return false;
}

}  // namespace

bool takes_handover(const std::filesystem::path& program) {
  const File file(program);
  ElfW(Ehdr) elf;
  if (!file.read_at(0, &elf, sizeof elf)) return false;
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kOrder =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  const bool native = std::memcmp(elf.e_ident, ELFMAG, SELFMAG) == 0 &&
                      elf.e_ident[EI_CLASS] == kClass && elf.e_ident[EI_DATA] == kOrder &&
                      elf.e_phentsize == sizeof(ElfW(Phdr));
  if (!native) return false;
  for (ElfW(Half) i = 0; i < elf.e_phnum; ++i) {
    ElfW(Phdr) segment;
    if (!file.read_at(static_cast<off_t>(elf.e_phoff + i * sizeof segment), &segment,
                      sizeof segment)) {
      return false;
    }
    if (segment.p_type != PT_NOTE || segment.p_filesz > kMostNotes) continue;
    std::vector<char> notes(segment.p_filesz);
    if (!file.read_at(static_cast<off_t>(segment.p_offset), notes.data(), notes.size())) continue;
    if (holds_mark(notes, segment.p_align == 8 ? 8 : 4)) return true;
  }
  return false;
}

bool offer(std::string_view typeahead) {
  withdraw();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // A pipe holds 64 KiB: more than is ever typed ahead, so the write does not block.
  size_t done = 0;
  while (done < typeahead.size()) {
    const ssize_t n = ::write(fds[1], typeahead.data() + done, typeahead.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fds[1]);
  // Only the reading end goes on to the next program.
  if (::fcntl(fds[0], F_SETFD, 0) != 0) {
    ::close(fds[0]);
    return false;
  }
  const std::string value = std::to_string(::getpid()) + ":" + std::to_string(fds[0]);
  if (::setenv(kVariable, value.c_str(), 1) != 0) {
    ::close(fds[0]);
    return false;
  }
  offered_fd = fds[0];
  return true;
}

void withdraw() {
  if (offered_fd >= 0) ::close(offered_fd);
  offered_fd = -1;
  ::unsetenv(kVariable);
}

std::optional<Received> receive() {
  const char* set = std::getenv(kVariable);
  if (set == nullptr) return std::nullopt;
  const std::string value = set;
  ::unsetenv(kVariable);
  // "PID:FD", and nothing else.
  long long pid = -1;
  int fd = -1;
  const char* const end = value.data() + value.size();
  auto [after_pid, pid_error] = std::from_chars(value.data(), end, pid);
  if (pid_error != std::errc{} || after_pid == end || *after_pid != ':') return std::nullopt;
  auto [after_fd, fd_error] = std::from_chars(after_pid + 1, end, fd);
  if (fd_error != std::errc{} || after_fd != end) return std::nullopt;
  // Set by this process before its execv, and still the pipe it was then.
  struct stat st {};
  if (pid != ::getpid() || fd <= STDERR_FILENO || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    return std::nullopt;
  }
  // Never waits: the writing end is closed, and a pipe that is not that one has nothing.
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  Received received;
  char buffer[4096];
  while (received.typeahead.size() < kMostTypeahead) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      received.typeahead.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return received;
}

}  // namespace korvanel::handover
