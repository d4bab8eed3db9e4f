#include "handover.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvanel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVariable = "KORVANEL_HANDOVER";

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Each test starts and ends with no hand-over pending.
class Handover : public ::testing::Test {
 protected:
  void SetUp() override { handover::withdraw(); }
  void TearDown() override { handover::withdraw(); }
};

// The descriptor the variable names.
int offered_descriptor() {
  const std::string value = std::getenv(kVariable);
  return std::stoi(value.substr(value.find(':') + 1));
}

TEST_F(Handover, TheKeysOfferedAreReceivedOnceAndNothingIsLeftBehind) {
  for (const std::string& typeahead : {std::string("c\rC:\\DATA\x1b["), std::string()}) {
    SCOPED_TRACE(typeahead.size());
    ASSERT_TRUE(handover::offer(typeahead));
    ASSERT_NE(std::getenv(kVariable), nullptr);
    const int fd = offered_descriptor();
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the next program must inherit it";
    const auto received = handover::receive();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->typeahead, typeahead);
    EXPECT_EQ(std::getenv(kVariable), nullptr);
    EXPECT_FALSE(is_open(fd));
    EXPECT_FALSE(handover::receive().has_value());
  }
}

TEST_F(Handover, AStartThatFailedWithdrawsTheOffer) {
  ASSERT_TRUE(handover::offer("abc"));
  const int fd = offered_descriptor();
  handover::withdraw();
  EXPECT_EQ(std::getenv(kVariable), nullptr);
  EXPECT_FALSE(is_open(fd));
  EXPECT_FALSE(handover::receive().has_value());
}

// A variable this process did not set before its execv (inherited through a program
// that is not the suite's, or set by hand) hands over nothing, and is removed; a
// descriptor it names is not this program's to close.
TEST_F(Handover, AVariableNotSetForThisProcessHandsOverNothing) {
  int other[2];
  ASSERT_EQ(::pipe2(other, O_CLOEXEC), 0);
  ASSERT_EQ(::write(other[1], "x", 1), 1);
  const std::string pid = std::to_string(::getpid());
  const std::string file = (fs::temp_directory_path() / "korvanel-handover-file").string();
  std::ofstream(file) << "not a pipe";
  const int regular = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(regular, 0);
  const std::vector<std::string> values = {
      std::to_string(::getpid() + 1) + ":" + std::to_string(other[0]),  // another process's
      pid + ":" + std::to_string(regular),                              // not a pipe
      pid + ":1",                                                       // standard output
      pid + ":999",                                                     // nothing open
      pid + ":" + std::to_string(other[0]) + "x",
      pid,
      ":" + std::to_string(other[0]),
      "",
      "garbage",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    ASSERT_EQ(::setenv(kVariable, value.c_str(), 1), 0);
    EXPECT_FALSE(handover::receive().has_value());
    EXPECT_EQ(std::getenv(kVariable), nullptr);
  }
  EXPECT_TRUE(is_open(other[0]));
  EXPECT_TRUE(is_open(regular));
  ::close(other[0]);
  ::close(other[1]);
  ::close(regular);
  fs::remove(file);
}

// Bad input never hangs: a pipe whose other end is still open is read as far as it goes.
TEST_F(Handover, APipeStillOpenForWritingIsNotWaitedOn) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::write(fds[1], "ab", 2), 2);
  const std::string value = std::to_string(::getpid()) + ":" + std::to_string(fds[0]);
  ASSERT_EQ(::setenv(kVariable, value.c_str(), 1), 0);
  const auto received = handover::receive();
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->typeahead, "ab");
  ::close(fds[1]);
}

// A file holding an ELF header, one PT_NOTE segment and one note in it.
std::string elf_with_note(const std::string& name, ElfW(Word) type, ElfW(Word) version) {
  std::string note(sizeof(ElfW(Nhdr)), '\0');
  const ElfW(Nhdr) header{static_cast<ElfW(Word)>(name.size() + 1), sizeof version, type};
  std::memcpy(note.data(), &header, sizeof header);
  note += name;
  note.resize((note.size() + 1 + 3) / 4 * 4, '\0');
  note.append(reinterpret_cast<const char*>(&version), sizeof version);

  ElfW(Ehdr) elf{};
  std::memcpy(elf.e_ident, ELFMAG, SELFMAG);
  elf.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  elf.e_ident[EI_DATA] = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  elf.e_ident[EI_VERSION] = EV_CURRENT;
  elf.e_type = ET_EXEC;
  elf.e_version = EV_CURRENT;
  elf.e_phoff = sizeof elf;
  elf.e_ehsize = sizeof elf;
  elf.e_phentsize = sizeof(ElfW(Phdr));
  elf.e_phnum = 1;
  ElfW(Phdr) segment{};
  segment.p_type = PT_NOTE;
  segment.p_offset = sizeof elf + sizeof segment;
  segment.p_filesz = note.size();
  segment.p_align = 4;
  std::string file(reinterpret_cast<const char*>(&elf), sizeof elf);
  file.append(reinterpret_cast<const char*>(&segment), sizeof segment);
  return file + note;
}

TEST(HandoverMark, OnlyAProgramWithTheSuitesMarkTakesTheHandover) {
  // This test program is linked with the mark, as every program of the suite is.
  EXPECT_TRUE(handover::takes_handover("/proc/self/exe"));
  EXPECT_FALSE(handover::takes_handover("/bin/sh"));

  const fs::path file = fs::temp_directory_path() / "korvanel-handover-mark";
  struct Case {
    const char* what;
    std::string contents;
    bool takes;
  };
  const std::string marked = elf_with_note("KORVANEL", 1, 1);
  for (const Case& c : {
           Case{"the mark", marked, true},
           Case{"another version of it", elf_with_note("KORVANEL", 1, 2), false},
           Case{"another type", elf_with_note("KORVANEL", 2, 1), false},
           Case{"another note", elf_with_note("KORVANE", 1, 1), false},
           Case{"cut short", marked.substr(0, marked.size() - 2), false},
           Case{"a script", "#!/bin/sh\necho KORVANEL\n", false},
           Case{"empty", "", false},
       }) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.contents;
    EXPECT_EQ(handover::takes_handover(file), c.takes);
  }
  fs::remove(file);
  EXPECT_FALSE(handover::takes_handover(file));
}

}  // namespace
}  // namespace korvanel
