#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_system.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

constexpr uid_t kOtherUser = 1234;

struct Link {
  const char* name;    // relative to the test's directory
  const char* target;  // as the link holds it
  bool foreign;        // another user's
};

struct WalkCase {
  const char* what;
  std::vector<const char*> directories;
  std::vector<const char*> files;
  std::vector<Link> links;
  const char* path;    // relative to the test's directory
  const char* result;  // the directory and name found, relative; nullptr: refused
};

// To write, a link is followed only where it is the user's own or root's: wherever it
// stands, and whatever the kernel's protections.
const WalkCase kWalks[] = {
    {"no link", {"D"}, {"D/F"}, {}, "D/F", "D/F"},
    {"a new name", {"D"}, {}, {}, "D/NEW", "D/NEW"},
    {"an own link at the name", {"D", "E"}, {"E/F"}, {{"D/F", "../E/F", false}}, "D/F", "E/F"},
    {"another's link at the name", {"D", "E"}, {"E/F"}, {{"D/F", "../E/F", true}}, "D/F", nullptr},
    {"an own link in the path", {"E"}, {"E/F"}, {{"D", "E", false}}, "D/F", "E/F"},
    {"another's link in the path", {"E"}, {"E/F"}, {{"D", "E", true}}, "D/F", nullptr},
    {"another's link deeper in the path",
     {"A", "E"},
     {"E/F"},
     {{"A/B", "../E", true}},
     "A/B/F",
     nullptr},
    {"another's link at a new name", {"D", "E"}, {}, {{"D/F", "../E/F", true}}, "D/F", nullptr},
    {"an own link to another's",
     {"D", "E"},
     {"E/F"},
     {{"D/F", "G", false}, {"D/G", "../E/F", true}},
     "D/F",
     nullptr},
    {"an own link leading nowhere", {"D"}, {}, {{"D/F", "NONE", false}}, "D/F", "D/F"},
    {"an own link through ..", {"D", "E"}, {"E/F"}, {{"D/L", "../E/../E", false}}, "D/L/F", "E/F"},
    {"a loop of own links",
     {"D"},
     {},
     {{"D/A", "B", false}, {"D/B", "A", false}},
     "D/A/F",
     nullptr},
    {"a file where a directory must be", {"D"}, {"D/F"}, {}, "D/F/G", nullptr},
};

// The file system under test, and whether the case can be set up as this user: as root,
// another's links are given to another user; otherwise the test's own links stand for
// another's, walked for a user they do not belong to, so a case cannot mix the two.
std::unique_ptr<FileSystem> walker(const WalkCase& c, bool& possible) {
  bool own = false;
  bool foreign = false;
  for (const auto& link : c.links) (link.foreign ? foreign : own) = true;
  const uid_t me = ::geteuid();
  possible = me == 0 || !(own && foreign);
  return make_posix_file_system(me != 0 && foreign ? me + 1 : me);
}

void set_up(const WalkCase& c, const fs::path& dir) {
  for (const char* d : c.directories) fs::create_directories(dir / d);
  for (const char* f : c.files) write_file(dir / f, " 1\r\n");
  for (const auto& link : c.links) {
    fs::create_symlink(link.target, dir / link.name);
    if (link.foreign && ::geteuid() == 0) {
      ASSERT_EQ(::lchown((dir / link.name).c_str(), kOtherUser, kOtherUser), 0) << link.name;
    }
  }
}

// Where a directory really is, relative to the test's directory.
std::string relative(Directory& directory, const fs::path& dir) {
  const auto self = directory.status(".");
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    if (!entry.is_symlink() && ::stat(entry.path().c_str(), &st) == 0 && self &&
        st.st_ino == self->identity.inode) {
      return entry.path().lexically_relative(dir).string();
    }
  }
  return "?";
}

TEST(PathWalk, ToWriteFollowsOnlyTheUsersOwnLinks) {
  for (const auto& c : kWalks) {
    TempDir dir;
    set_up(c, dir.path());
    bool possible = true;
    const auto files = walker(c, possible);
    if (!possible) continue;
    std::string name;
    const auto found = files->locate(dir.path() / c.path, name, Purpose::Write);
    if (c.result == nullptr) {
      EXPECT_EQ(found, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.what;
    EXPECT_EQ(relative(*found, dir.path()) + "/" + name, c.result) << c.what;
  }
}

// Reading follows every link, as any program does; a directory opened to write is walked
// like a file's.
TEST(PathWalk, ToReadTheKernelFollowsEveryLink) {
  const WalkCase& planted = kWalks[5];  // another's link in the path
  TempDir dir;
  set_up(planted, dir.path());
  bool possible = true;
  const auto files = walker(planted, possible);
  std::string name;
  const auto found = files->locate(dir.path() / planted.path, name, Purpose::Read);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(relative(*found, dir.path()) + "/" + name, "E/F");
  EXPECT_NE(files->open_directory(dir.path() / "D", Purpose::Read), nullptr);
  EXPECT_EQ(files->open_directory(dir.path() / "D", Purpose::Write), nullptr);
  EXPECT_NE(files->open_directory(dir.path() / "E", Purpose::Write), nullptr);
}

// Where the kernel does not protect hard links, a second link to a file in a directory
// another user may write could be theirs: only a directory no one else may write leaves
// such a file to be written in place.
TEST(PathWalk, ASecondLinkIsTheUsersOnlyInADirectoryNoOneElseMayWrite) {
  const uid_t me = 1000;
  const auto file = [](nlink_t links) {
    FileStatus s;
    s.mode = S_IFREG | 0644;
    s.links = links;
    return s;
  };
  const auto directory = [](uid_t owner, mode_t mode) {
    FileStatus s;
    s.mode = S_IFDIR | mode;
    s.owner = owner;
    return s;
  };
  const struct {
    FileStatus file, directory;
    bool protected_links;
    bool keeps;
  } table[] = {
      {file(1), directory(kOtherUser, 01777), false, true},
      {file(2), directory(me, 0755), false, true},
      {file(2), directory(0, 0755), false, true},
      {file(2), directory(me, 0775), false, false},
      {file(2), directory(kOtherUser, 0755), false, false},
      {file(2), directory(0, 01777), false, false},
      {file(2), directory(0, 01777), true, true},
  };
  for (const auto& row : table) {
    EXPECT_EQ(may_keep_links(row.file, row.directory, me, row.protected_links), row.keeps)
        << std::oct << row.directory.mode << " owner " << std::dec << row.directory.owner
        << " links " << row.file.links;
  }
}

}  // namespace
}  // namespace korvanel
