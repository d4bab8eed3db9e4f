// List in the real binaries: from the menu to the listing file and the print spooler (a
// stand-in lp and lpstat first on PATH), the result, the introduction and back.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "binaries.h"
#include "expected_screens.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::file_text;
using testing::write_file;

constexpr const char* kResult =
    "\n\n\n\n\n\n"
    "        LISTING CREATED: C:\\DATA\\SALES.LST\n"
    "        SENT TO PRINTER: office\n"
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
    "         PRESS ANY KEY";

void script(const fs::path& path, const std::string& text) {
  write_file(path, text);
  ::chmod(path.c_str(), 0755);
}

TEST(ListE2e, FromTheMenuToTheListingAndThePrinterAndBack) {
  testing::TempDir dir;
  write_file(dir.path() / "DATA" / "SALES.DAT", " 1\r\n-2.5\r\n 3\r\n 4e+30\r\n");
  // The stand-ins talk on both outputs: none of it may reach the screen.
  const fs::path bin = dir.path() / "bin";
  const std::string path = bin.string() + ":" + ::getenv("PATH");
  script(bin / "lpstat", "#!/bin/sh\necho 'system default destination: office'\necho noise >&2\n");
  script(bin / "lp", "#!/bin/sh\ncat \"$3\" > '" + (dir.path() / "printed").string() +
                         "'\necho 'request id is office-1 (1 file(s))'\necho noise >&2\n");

  Terminal t({.program = built_program("korvanel"),
              .directory = dir.path(),
              .environment = {{"PATH", path}}});
  t.type("L");
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), testing::kListIntroduction);
  t.type("c");
  t.press(Key::Enter);
  EXPECT_EQ(t.row(1).substr(0, 10), "LIST FILE ");
  t.type("C:\\DATA");
  t.press(Key::Enter);
  t.type("SALES.DAT");
  t.press(Key::Enter);
  t.type("2");
  t.press(Key::F10);

  EXPECT_EQ(t.screen(), kResult);
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(t.bells(), 0);
  const std::string listing = file_text(dir.path() / "DATA" / "SALES.LST");
  EXPECT_TRUE(listing.starts_with("C:\\DATA\\SALES.DAT ")) << listing;
  EXPECT_TRUE(listing.ends_with("\n     1        1     -2.5\n     2        3    4e+30\n"))
      << listing;
  EXPECT_EQ(file_text(dir.path() / "printed"), listing);
  EXPECT_EQ(file_text(dir.path() / "DATA" / "SALES.DAT"), " 1\r\n-2.5\r\n 3\r\n 4e+30\r\n");

  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), testing::kListIntroduction);
  t.type("M");
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), testing::kMenuScreen);
  t.type("E");
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
}

// A spooler that does not answer: Ctrl+C ends the program at once, as SIGTERM would, with
// the spooler and what it started; the listing is written all the same.
TEST(ListE2e, CtrlCEndsTheWaitForASpoolerThatDoesNotAnswer) {
  testing::TempDir dir;
  write_file(dir.path() / "SALES.DAT", " 1\r\n");
  const fs::path bin = dir.path() / "bin";
  const fs::path sleeper = dir.path() / "sleeper";
  script(bin / "lpstat", "#!/bin/sh\nsleep 600 &\necho $! > '" + sleeper.string() + "'\nwait\n");
  Terminal t({.program = built_program("print"),
              .directory = dir.path(),
              .environment = {{"PATH", bin.string() + ":" + ::getenv("PATH")}}});
  t.type("C");
  t.press(Key::Enter);
  t.type("C:");
  t.press(Key::Enter);
  t.type("SALES.DAT");
  t.press(Key::Enter);
  t.type("1");
  t.press(Key::F10);
  std::error_code error;
  for (int i = 0; i < 10000 && (fs::file_size(sleeper, error) == 0 || error); ++i) {
    ::usleep(1000);  // until the stand-in waits; the program itself shows nothing meanwhile
  }
  const auto sent = std::chrono::steady_clock::now();
  t.send_now(t.key_bytes(Key::CtrlC));
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
  EXPECT_TRUE(fs::exists(dir.path() / "SALES.LST"));
  // Ended (a zombie counts: its parent is gone too) within a few seconds.
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, std::stoi(file_text(sleeper)), 0));
  pollfd ended{process, POLLIN, 0};
  EXPECT_TRUE(process < 0 ? errno == ESRCH : ::poll(&ended, 1, 3000) == 1)
      << "what the spooler started goes on";
  if (process >= 0) ::close(process);
}

}  // namespace
}  // namespace korvanel::e2e
