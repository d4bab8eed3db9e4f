// make install and make uninstall of this build tree into a staging directory (DESTDIR):
// the layout, korvanel started through its link on the PATH finding the other programs
// beside itself, and an uninstall that leaves nothing of the suite behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "binaries.h"
#include "command.h"
#include "scratch_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::file_text;

// Every program korvanel can start, and the name of its manual page.
const std::map<std::string, std::string> kPages = {
    {"korvanel", "korvanel.1.gz"},      {"brindak", "brindak.1.gz"},
    {"quolmer", "quolmer.1.gz"},        {"vorselt", "vorselt.1.gz"},
    {"create", "korvanel-create.1.gz"}, {"display", "korvanel-display.1.gz"},
    {"print", "korvanel-print.1.gz"}};

// What `make install` and `make uninstall` run, with DESTDIR set.
CommandResult run_script(const fs::path& stage, const std::string& script,
                         const std::vector<std::string>& definitions) {
  std::vector<std::string> arguments = {"-E", "env", "DESTDIR=" + stage.string(), KORVANEL_CMAKE,
                                        std::string("-DBUILD=") + KORVANEL_BUILD_DIR};
  arguments.insert(arguments.end(), definitions.begin(), definitions.end());
  arguments.insert(arguments.end(),
                   {"-P", std::string(KORVANEL_SOURCE_DIR) + "/packaging/" + script});
  return run_command(KORVANEL_CMAKE, arguments);
}

// Every file and link under the directory, as paths relative to it.
std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink()) {
      files.insert(entry.path().lexically_relative(root).string());
    }
  }
  return files;
}

TEST(Install, SuiteInItsOwnDirectoryLinkOnThePathUninstallLeavesNothing) {
  ScratchDir dir;
  const fs::path stage = dir.path() / "stage";
  const CommandResult installed = run_script(stage, "install.cmake", {"-DPREFIX=/usr/local"});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  const fs::path prefix = stage / "usr/local";

  // The layout: the programs that are built, each with its page, and one link.
  std::set<std::string> expected = {"bin/korvanel", "share/doc/korvanel/copyright"};
  std::set<std::string> programs;
  for (const auto& entry : fs::directory_iterator(prefix / "lib/korvanel")) {
    const std::string name = entry.path().filename();
    ASSERT_TRUE(kPages.contains(name)) << name << " is no program of the suite";
    EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << name;
    EXPECT_NE(fs::status(entry).permissions() & fs::perms::others_exec, fs::perms::none) << name;
    programs.insert(name);
    expected.insert("lib/korvanel/" + name);
    expected.insert("share/man/man1/" + kPages.at(name));
  }
  ASSERT_TRUE(programs.contains("korvanel"));
  EXPECT_EQ(files_under(stage), [&] {
    std::set<std::string> under_stage;
    for (const auto& f : expected) under_stage.insert("usr/local/" + f);
    return under_stage;
  }());
  EXPECT_EQ(fs::read_symlink(prefix / "bin/korvanel"), "../lib/korvanel/korvanel");
  EXPECT_EQ(file_text(prefix / "share/man/man1/korvanel.1.gz").substr(0, 2), "\x1f\x8b");
  // Stripping is the package's business: an install keeps the symbol table.
  EXPECT_NE(file_text(prefix / "lib/korvanel/korvanel").find(".symtab"), std::string::npos);

  const CommandResult version = run_command(prefix / "bin/korvanel", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("korvanel ", 0), 0u) << version.out;

  {
    // Started through the link, korvanel looks for brindak beside the program the link
    // leads to, not beside the link.
    SCOPED_TRACE("program start through the link");
    const fs::path brindak = prefix / "lib/korvanel/brindak";
    fs::copy_file(fake_program(), brindak, fs::copy_options::overwrite_existing);
    Terminal t({.program = prefix / "bin/korvanel", .directory = dir.path()});
    t.type("m");
    t.press(Key::Enter);
    EXPECT_NE(t.screen().find("FAKE PROGRAM STARTED AS brindak"), std::string::npos) << t.screen();
    t.press(Key::Enter);
    EXPECT_EQ(t.wait_exit(), 0);
    if (!programs.contains("brindak")) fs::remove(brindak);
  }

  const CommandResult removed = run_script(stage, "uninstall.cmake", {});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_EQ(files_under(stage), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(prefix / "lib/korvanel"));
  EXPECT_FALSE(fs::exists(prefix / "share/doc/korvanel"));
  EXPECT_TRUE(fs::is_directory(prefix / "bin"));  // shared: stays
}

}  // namespace
}  // namespace korvanel::e2e
