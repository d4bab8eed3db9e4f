// Root runs each program of the suite that writes in a directory another user prepared:
// a link of theirs at the name the program writes, or in the directory's path, leads
// nowhere. The whole table of programs and places is the unit tests' and make proof's;
// here every writing program meets one, through the real binaries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binaries.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::directory_contents;
using testing::write_file;

constexpr uid_t kOtherUser = 1234;

struct Planted {
  const char* program;
  std::vector<std::string> keys;  // from the first screen; "<F10>" ends each field list
  const char* written;            // the name written; the link stands there, or
  bool in_path;                   // in the directory's path
  bool sticky;                    // the directory is a sticky one of root's, not the user's
};

const Planted kPlanted[] = {
    {"korvanel", {"A\r", "DIR\r", "SALES.DAT\r", "1", "<F10>"}, "SALES.DAT", false, false},
    {"korvanel", {"O\r", "DIR\r", "SALES.DAT\r", "1", "<F10>"}, "SALES.DAT", true, true},
    {"brindak",
     {"C\r", "DIR\r", "SALES.DAT\r", "SALES.DAT\r", "NEW.DAT", "<F10>"},
     "NEW.DAT",
     false,
     true},
    {"vorselt", {"C\r", "DIR\r", "SALES.DAT", "<F10>"}, "SALES.BAK", true, false},
    {"create", {"C\r", "DIR\r", "NEW.DAT\r", "1", "<F10>"}, "NEW.DAT", true, true},
    {"print", {"C\r", "DIR\r", "SALES.DAT\r", "1", "<F10>"}, "SALES.LST", false, false},
};

TEST(PlantedLinksE2e, AnotherUsersLinkLeadsNoProgramAnywhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant links of another user";
  for (const Planted& p : kPlanted) {
    const std::string what = std::string(p.program) + " " + p.written +
                             (p.in_path ? ", link in the path" : ", link at the name");
    testing::TempDir dir;
    const fs::path victims = dir.path() / "VICTIMS";
    const fs::path planted = dir.path() / "PLANTED";
    fs::create_directory(victims);
    fs::create_directory(planted);
    for (const char* name : {"SALES.DAT", p.written}) {
      write_file(victims / name, " 1\r\n 2\r\n");
      fs::permissions(victims / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    if (p.sticky) {
      fs::permissions(planted, fs::perms::all | fs::perms::sticky_bit);
    } else {
      ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
    }
    fs::path link;
    std::string directory = "C:\\PLANTED";
    if (p.in_path) {
      link = planted / "LINK";
      fs::create_symlink(victims, link);
      directory += "\\LINK";
    } else {
      write_file(planted / "SALES.DAT", " 1\r\n 2\r\n");
      link = planted / p.written;
      fs::remove(link);
      fs::create_symlink(victims / p.written, link);
    }
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    const auto before = directory_contents(victims);

    Terminal t({.program = built_program(p.program), .directory = dir.path()});
    for (const std::string& keys : p.keys) {
      if (keys == "<F10>") {
        t.press(Key::F10);
      } else {
        t.type(keys == "DIR\r" ? directory + "\r" : keys);
      }
    }
    EXPECT_NE(t.screen().find("D I S K   E R R O R !"), std::string::npos) << what << "\n"
                                                                           << t.screen();
    EXPECT_EQ(directory_contents(victims), before) << what;
    EXPECT_TRUE(fs::is_symlink(link)) << what;
  }
}

}  // namespace
}  // namespace korvanel::e2e
