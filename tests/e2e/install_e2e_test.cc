// make install and make uninstall of this build tree: the layout, the manual pages naming
// where the programs are, korvanel started through its link on the PATH finding the
// other programs beside itself, a build tree the install leaves as it was, and an
// uninstall that needs no build tree and leaves nothing of the suite behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "binaries.h"
#include "command.h"
#include "suite_programs.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::file_text;

// Every program of the suite, and the name of its manual page as installed.
const std::map<std::string, std::string> kPages = [] {
  std::map<std::string, std::string> pages;
  for (const auto& program : kSuitePrograms) {
    pages[std::string(program.name)] = std::string(program.page) + ".1.gz";
  }
  return pages;
}();

// What `make install` and `make uninstall` run; DESTDIR only where one is given.
CommandResult run_script(const std::string& script, const std::vector<std::string>& definitions,
                         const fs::path& destdir = {}) {
  std::vector<std::string> arguments = {"-E", "env"};
  if (!destdir.empty()) arguments.push_back("DESTDIR=" + destdir.string());
  arguments.push_back(KORVANEL_CMAKE);
  arguments.insert(arguments.end(), definitions.begin(), definitions.end());
  arguments.insert(arguments.end(),
                   {"-P", std::string(KORVANEL_SOURCE_DIR) + "/packaging/" + script});
  return run_command(KORVANEL_CMAKE, arguments);
}

CommandResult install(const fs::path& prefix, const fs::path& destdir = {}) {
  return run_script("install.cmake",
                    {std::string("-DBUILD=") + KORVANEL_BUILD_DIR, "-DPREFIX=" + prefix.string()},
                    destdir);
}

// Uninstalled without the build tree, as after a `make clean`.
CommandResult uninstall(const fs::path& prefix, const fs::path& destdir = {}) {
  return run_script("uninstall.cmake", {"-DPREFIX=" + prefix.string()}, destdir);
}

// Every file, link and directory under the directory, as paths relative to it
// (directories with a / at the end).
std::set<std::string> entries_under(const fs::path& root) {
  std::set<std::string> entries;
  if (!fs::exists(root)) return entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().lexically_relative(root).string();
    entries.insert(entry.is_directory() && !entry.is_symlink() ? path + "/" : path);
  }
  return entries;
}

// The build tree's files with their sizes and times, but for what ctest itself writes
// while the tests run, and CMake's records of the last install, which every install
// rewrites (in place: the file stays its builder's), a package's too.
std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type>> build_tree() {
  std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type>> files;
  const fs::path root = KORVANEL_BUILD_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string path = it->path().lexically_relative(root).string();
    if (path == "Testing" || path.starts_with("install_manifest")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const bool file = it->is_regular_file() && !it->is_symlink();
    files[path] = {file ? it->file_size() : 0, it->symlink_status().type() == fs::file_type::symlink
                                                   ? fs::file_time_type{}
                                                   : it->last_write_time()};
  }
  return files;
}

std::string page_text(const fs::path& page) {
  const CommandResult r = run_command("/bin/sh", {"-c", "gzip -dc '" + page.string() + "'"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(Install, IntoAFreshPrefixAndOutAgainLeavingNothing) {
  testing::TempDir dir;
  const fs::path prefix = dir.path() / "fresh" / "prefix";
  const auto build_before = build_tree();
  const CommandResult installed = install(prefix);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  // Installing builds nothing and writes nothing into the build tree, so a `sudo make
  // install` leaves no file of root's there.
  const auto build_after = build_tree();
  for (const auto& [path, stamp] : build_after) {
    const auto before = build_before.find(path);
    EXPECT_TRUE(before != build_before.end() && before->second == stamp) << "written: " << path;
  }
  for (const auto& [path, stamp] : build_before) {
    EXPECT_TRUE(build_after.contains(path)) << "removed: " << path;
  }

  // The layout: the programs that are built, each with its page, one link, the
  // copyright and the record of the install.
  std::set<std::string> expected = {"bin/",
                                    "bin/korvanel",
                                    "lib/",
                                    "lib/korvanel/",
                                    "share/",
                                    "share/doc/",
                                    "share/doc/korvanel/",
                                    "share/doc/korvanel/copyright",
                                    "share/doc/korvanel/install_manifest.txt",
                                    "share/man/",
                                    "share/man/man1/"};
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
  EXPECT_EQ(entries_under(prefix), expected);
  EXPECT_EQ(fs::read_symlink(prefix / "bin/korvanel"), "../lib/korvanel/korvanel");
  // Stripping is the package's business: an install keeps the symbol table.
  EXPECT_NE(file_text(prefix / "lib/korvanel/korvanel").find(".symtab"), std::string::npos);

  // Each page is compressed, readable by all, and names where the programs are under
  // this prefix, whatever prefix the build was configured with.
  for (const auto& [program, page] : kPages) {
    if (!programs.contains(program)) continue;
    SCOPED_TRACE(page);
    const fs::path file = prefix / "share/man/man1" / page;
    EXPECT_EQ(file_text(file).substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
    const std::string text = page_text(file);
    EXPECT_NE(text.find((prefix / "lib/korvanel").string() + "/"), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder left";
  }
  EXPECT_NE(
      page_text(prefix / "share/man/man1/korvanel.1.gz").find((prefix / "bin/korvanel").string()),
      std::string::npos);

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
  }

  // Installing again adds nothing to remove and loses nothing of the record.
  ASSERT_EQ(install(prefix).status, 0);
  const CommandResult removed = uninstall(prefix);
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(prefix));
  EXPECT_EQ(entries_under(dir.path() / "fresh"), std::set<std::string>{});
  EXPECT_NE(uninstall(prefix).status, 0) << "nothing left to uninstall";
}

// Staged as a package does it, into a prefix whose shared directories are there: they
// stay, the suite's own go.
TEST(Install, StagedUnderDestdirKeepsTheDirectoriesThatWereThere) {
  testing::TempDir dir;
  const fs::path stage = dir.path() / "stage";
  fs::create_directories(stage / "usr/local/bin");
  fs::create_directories(stage / "usr/local/share/man/man1");
  fs::create_directories(stage / "usr/local/share/doc/other");
  const CommandResult installed = install("/usr/local", stage);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  EXPECT_TRUE(fs::is_symlink(stage / "usr/local/bin/korvanel"));
  // The record names the paths as installed, not as staged.
  const std::string record = file_text(stage / "usr/local/share/doc/korvanel/install_manifest.txt");
  EXPECT_NE(record.find("/usr/local/bin/korvanel\n"), std::string::npos) << record;
  EXPECT_EQ(record.find(stage.string()), std::string::npos) << record;

  const CommandResult removed = uninstall("/usr/local", stage);
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_EQ(entries_under(stage),
            (std::set<std::string>{"usr/", "usr/local/", "usr/local/bin/", "usr/local/share/",
                                   "usr/local/share/doc/", "usr/local/share/doc/other/",
                                   "usr/local/share/man/", "usr/local/share/man/man1/"}));
}

}  // namespace
}  // namespace korvanel::e2e
