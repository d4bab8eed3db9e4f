#include "create.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "expected_screens.h"
#include "failure_walk.h"
#include "faulty_file_system.h"
#include "messages.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

using testing::FaultyFileSystem;
using testing::file_text;
using testing::file_values;
using testing::FileOp;
using testing::script;
using testing::TestApp;
using testing::write_file;

// The introduction screen's reply, then the form for C:\DATA\SALES.DAT with two fields.
constexpr const char* kToForm = "C<Enter>C:\\DATA<Enter>SALES.DAT<Enter>2<F10>";

// The first screen create_program shows, and also the screen a key brings back after the disk
// error box.
constexpr const char* kIntroductionScreen =
    "\n"
    "CREATE\n"
    "------\n"
    "\n\n"
    "This feature creates a new NUMERIC, KORVANEL file\n"
    "and fills it with records typed on the screen.\n"
    "An existing file is never replaced.\n"
    "\n\n\n\n"
    "                            C) Continue\n"
    "\n\n"
    "                            M) Return to Main Menu\n"
    "\n\n\n\n\n"
    "Enter Selection:";

// The form as kToForm leaves it, with the name padded to eight places before the dot; it must come
// back exactly like this once the refusal box is dismissed.
constexpr const char* kFilledForm =
    "CREATE FILE\n"
    "-----------\n"
    "\n\n\n"
    "Drive and Directory: C:\\DATA                     (ex: C:\\DATA)\n"
    "\n\n\n"
    "File Name: SALES   .DAT\n"
    "\n\n"
    "Fields per Record: 2  (maximum of 5)\n"
    "\n\n\n\n\n\n\n\n\n\n"
    " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue";

// Every screen shown while a key was waited for, in order; consecutive repeats once.
struct Screens {
  // The callback holds `this`, so a Screens must stay where it is built and must outlive every
  // wait of the console it watches.
  explicit Screens(MemoryConsole& console) {
    console.on_wait([this](const MemoryConsole& c) {
      // Waits on an unchanged screen add nothing, so the entry after a box is the next screen that
      // actually differs from it.
      if (seen.empty() || seen.back() != c.screen()) seen.push_back(c.screen());
    });
  }
  // The first screen whose text holds `part`; empty when none does.
  std::string with(std::string_view part) const {
    // Searches in display order and returns the earliest match, so a later screen holding the same
    // text is never the one returned.
    for (const auto& s : seen) {
      if (s.find(part) != std::string::npos) return s;
    }
    // An empty result lets callers compare against "" or call find on it without a separate check.
    return {};
  }
  std::vector<std::string> seen;
};

// Only the top level of the directory is read; the std::set keeps the names sorted, which the
// failure walk relies on when it takes *names.begin().
std::set<std::string> names_in(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The script types two field names, then one record of 12.5 and -3 and a second record of just 7,
// writes them, and presses a key on the result screen.
TEST(Create, WritesTheTypedRecordsToANewFileAndNamesItOnTheResultScreen) {
  TestApp t;
  fs::create_directory(t.dir.path() / "DATA");
  Screens screens(t.console);
  // With umask 027 the mode 0666 narrows to 0640 (0666 & ~027), which is what the file's mode must
  // show.
  const mode_t old_mask = ::umask(027);
  script(t.console, std::string(kToForm) +
                        "Qty<Enter>Price<F10>"  // field names
                        "12.5<Enter>-3<F10>"
                        "7<Ins><F10>k");  // two records, written
  EXPECT_THROW(create_program(t.app), ProgramRestart);
  ::umask(old_mask);
  // No keys left means every scripted key, including the final one on the result screen, was read
  // before the restart.
  EXPECT_EQ(t.console.keys_left(), 0u);

  const fs::path file = t.dir.path() / "DATA" / "SALES.DAT";
  // The record where only 7 was typed still gives two values, the untyped field being written as
  // 0.
  EXPECT_EQ(file_values(file), (std::vector<double>{12.5, -3, 7, 0}));
  // Positive values start with a space and negative ones with the minus sign, each line ending in
  // CR LF.
  EXPECT_EQ(file_text(file), " 12.5\r\n-3\r\n 7\r\n 0\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "0666 as the umask narrows it";
  // The directory holds no name but the new file, so no temporary name was left behind.
  EXPECT_EQ(names_in(t.dir.path() / "DATA"), std::set<std::string>{"SALES.DAT"});

  EXPECT_EQ(screens.seen.front(), kIntroductionScreen);
  EXPECT_EQ(screens.with("Field 1 Name:"),
            "CREATE FILE\n-----------\n\n\n"
            "Field 1 Name:\n\n\n"
            "Field 2 Name:\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "     <Enter> = Next Field       <Del> = Clear Field       <F10> = Continue");
  // The ready box must show the count of the records typed so far.
  EXPECT_NE(screens.with("READY TO WRITE TO DISK").find("Record: 2"), std::string::npos);
  EXPECT_EQ(screens.seen.back(),
            "\n\n\n\n\n\n"
            "        FILE CREATED: C:\\DATA\\SALES.DAT\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
            "         PRESS ANY KEY");
  EXPECT_EQ(t.console.cursor_shape(), CursorShape::Hidden);
  EXPECT_EQ(t.console.beeps(), 0);
}

// Each of the three refusals keeps the script going, so the keys run out on the field names screen
// and ScriptEnded is what leaves create_program.
TEST(Create, TheFormTakesTheMainFormsChecks) {
  TestApp t;
  fs::create_directory(t.dir.path() / "DATA");
  Screens screens(t.console);
  // No directory, then no fields per record, then a name of "*": a beep each, and the
  // cursor in the field to fix; then a complete form goes on to the field names.
  script(t.console, "C<Enter><F10>C:\\DATA<Enter>SALES<F10>3<Enter><Enter>*<F10>NEW<F10>");
  EXPECT_THROW(create_program(t.app), MemoryConsole::ScriptEnded);
  EXPECT_EQ(t.console.beeps(), 3);
  EXPECT_NE(screens.seen.back().find("Field 3 Name:"), std::string::npos);
  // Nothing is created while the form is being filled in, even after a complete form.
  EXPECT_TRUE(fs::is_empty(t.dir.path() / "DATA"));
}

// A name that anything already has is refused at once with a box; the form comes back
// with its entries and editing goes on in File Name. Nothing is written or followed.
TEST(Create, AnExistingNameIsRefusedBeforeAnythingIsTypedAndLeftAsItWas) {
  // Each case puts a different kind of entry on SALES.DAT: links that lead nowhere or to
  // themselves can only be seen without following them.
  const struct {
    const char* what;
    std::function<void(const fs::path& name)> make;
  } kCases[] = {
      {"a regular file", [](const fs::path& p) { write_file(p, " 1\r\n"); }},
      {"an empty file", [](const fs::path& p) { write_file(p, ""); }},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"a link to a file",
       [](const fs::path& p) {
         // The link's target is a second name in the same directory, so names_before also holds
         // OTHER.DAT and it must still be there afterwards.
         write_file(p.parent_path() / "OTHER.DAT", " 2\r\n");
         // A relative target is resolved against the link's own directory, so this points at
         // DATA/OTHER.DAT.
         fs::create_symlink("OTHER.DAT", p);
       }},
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("NONE.DAT", p); }},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
  };
  for (const auto& c : kCases) {
    // A fresh TestApp per case starts the beep count and the directory from nothing.
    TestApp t;
    const fs::path dir = t.dir.path() / "DATA";
    fs::create_directory(dir);
    const fs::path taken = dir / "SALES.DAT";
    c.make(taken);
    // symlink_status does not follow links, so the recorded type is that of the name itself, even
    // for a loop or a link that leads nowhere.
    const auto before = fs::symlink_status(taken);
    struct stat st_before {};
    // lstat succeeds on every case, including the links that lead nowhere, so inode, mode and time
    // can be compared for all of them.
    ASSERT_EQ(::lstat(taken.c_str(), &st_before), 0);
    const bool regular = fs::symlink_status(taken).type() == fs::file_type::regular;
    // Only a regular file has contents to compare; a link to a file reports as a link here and is
    // left to the inode and type checks.
    const auto contents_before = regular ? file_text(taken) : "";
    const auto names_before = names_in(dir);

    Screens screens(t.console);
    // After the box and a key, the keys go into File Name.
    script(t.console, std::string(kToForm) + "kFRESH<F10>");
    EXPECT_THROW(create_program(t.app), MemoryConsole::ScriptEnded) << c.what;
    // One beep: the refusal; the FRESH name passes without another.
    EXPECT_EQ(t.console.beeps(), 1) << c.what;

    EXPECT_EQ(screens.with("FILE ALREADY EXISTS"),
              "CREATE FILE\n"
              "-----------\n"
              "\n\n\n"
              "Drive and Directory: C:\\DATA                     (ex: C:\\DATA)\n"
              "\n\n"
              "                        ╔════════════════════════════╗\n"
              "File Name: SALES   .DAT ║                            ║\n"
              "                        ║   FILE ALREADY EXISTS !    ║\n"
              "                        ║                            ║\n"
              "Fields per Record: 2  (m║  CHOOSE ANOTHER FILE NAME  ║\n"
              "                        ║                            ║\n"
              "                        ╚════════════════════════════╝\n"
              "\n\n\n\n\n\n\n\n"
              "           PRESS ANY KEY")
        << c.what;
    // The screen right after the box is box[1]; both assertions stop the test before box[1] could
    // be read past the end.
    const auto box =
        std::find(screens.seen.begin(), screens.seen.end(), screens.with("FILE ALREADY EXISTS"));
    ASSERT_NE(box, screens.seen.end());
    ASSERT_NE(box + 1, screens.seen.end());
    EXPECT_EQ(box[1], kFilledForm) << c.what;
    // The name FRESH with nothing after the dot shows that the keys typed after the box went into
    // File Name.
    EXPECT_NE(screens.with("File Name: FRESH   .\n"), "") << c.what;
    EXPECT_NE(screens.seen.back().find("Field 1 Name:"), std::string::npos) << c.what;

    struct stat st_after {};
    ASSERT_EQ(::lstat(taken.c_str(), &st_after), 0) << c.what;
    // The same inode, mode and modification time show the entry was neither replaced nor
    // rewritten.
    EXPECT_EQ(st_after.st_ino, st_before.st_ino) << c.what;
    EXPECT_EQ(st_after.st_mode, st_before.st_mode) << c.what;
    EXPECT_EQ(st_after.st_mtim.tv_nsec, st_before.st_mtim.tv_nsec) << c.what;
    if (regular) {
      EXPECT_EQ(file_text(taken), contents_before) << c.what;
    }
    EXPECT_EQ(fs::symlink_status(taken).type(), before.type()) << c.what;
    EXPECT_EQ(names_in(dir), names_before) << c.what;
  }
}

TEST(Create, ADirectoryOrDriveThatIsNotThereIsTheDiskErrorAtOnce) {
  // A missing directory, an unknown drive, and a path that names a regular file instead of a
  // directory.
  for (const char* directory : {"C:\\NODIR", "Q:\\DATA", "C:\\DATA\\SALES.DAT"}) {
    TestApp t;
    write_file(t.dir.path() / "DATA" / "SALES.DAT", " 1\r\n");
    script(t.console, std::string("C<Enter>") + directory + "<Enter>NEW.DAT<Enter>1<F10>");
    EXPECT_THROW(create_program(t.app), DiskError) << directory;
    // All keys were read, so the directory is found missing only after F10 on the form and before
    // any field names are asked for.
    EXPECT_EQ(t.console.keys_left(), 0u) << directory;
    EXPECT_EQ(t.console.beeps(), 0) << directory << ": the refusal's box is not shown";
    EXPECT_EQ(names_in(t.dir.path() / "DATA"), std::set<std::string>{"SALES.DAT"});
  }
}

// run_program turns the DiskError into the utility's disk error box; a key then restarts
// create_program, and Ctrl+C at the introduction screen ends the run.
TEST(Create, TheDiskErrorBoxHasTheUtilitiesHelpLineAndAKeyBringsTheIntroductionBack) {
  TestApp t;
  Screens screens(t.console);
  script(t.console, "C<Enter>C:\\NODIR<Enter>NEW<Enter>1<F10>k<CtrlC>");
  EXPECT_THROW(run_program(t.app, {"create", messages::kUtilityPressAnyKey, create_program}),
               CtrlCPressed);
  EXPECT_EQ(screens.with("D I S K"), testing::kUtilityDiskError);
  EXPECT_EQ(screens.seen.back(), kIntroductionScreen);
  EXPECT_EQ(t.console.beeps(), 2);
}

// Whatever takes the name while the records are typed is never replaced: F10 in the
// ready box is then the disk error, and the directory holds nothing new.
TEST(Create, AFileThatAppearsWhileTheRecordsAreTypedIsTheDiskErrorAndKept) {
  // A file and a link that leads nowhere; both must stop the write even though the name was free
  // when the form was checked.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } kCases[] = {
      {"a regular file", [](const fs::path& p) { write_file(p, " 9\r\n"); }},
      {"a link that leads nowhere", [](const fs::path& p) { fs::create_symlink("NONE.DAT", p); }},
  };
  for (const auto& c : kCases) {
    TestApp t;
    const fs::path dir = t.dir.path() / "DATA";
    fs::create_directory(dir);
    const fs::path file = dir / "SALES.DAT";
    bool made = false;
    // The name is taken the first time row 10 shows the ready box, after the form's existence
    // check has passed; `made` keeps it to one attempt.
    t.console.on_wait([&](const MemoryConsole& console) {
      if (!made && console.row_text(10).find("READY TO WRITE") != std::string::npos) {
        c.make(file);
        made = true;
      }
    });
    // F10 in the ready box is the last key, so the write is attempted with the name already taken.
    script(t.console, std::string(kToForm) + "A<Enter>B<F10>1<Enter>2<Ins><F10>");
    EXPECT_THROW(create_program(t.app), DiskError) << c.what;
    ASSERT_TRUE(made) << c.what;
    EXPECT_EQ(t.console.keys_left(), 0u) << c.what;
    // A link that leads nowhere cannot be read through, so its target text is compared instead of
    // the contents.
    if (fs::is_symlink(file)) {
      EXPECT_EQ(fs::read_symlink(file), "NONE.DAT");
    } else {
      EXPECT_EQ(file_text(file), " 9\r\n") << c.what;
    }
    EXPECT_EQ(names_in(dir), std::set<std::string>{"SALES.DAT"}) << c.what;
  }
}

TEST(Create, EndInTheReadyBoxCreatesNothing) {
  TestApp t;
  fs::create_directory(t.dir.path() / "DATA");
  // End replaces the final F10 in the ready box and restarts the program without touching the
  // directory.
  script(t.console, std::string(kToForm) + "A<Enter>B<F10>1<Enter>2<Ins><End>");
  EXPECT_THROW(create_program(t.app), ProgramRestart);
  EXPECT_EQ(t.console.keys_left(), 0u);
  EXPECT_TRUE(fs::is_empty(t.dir.path() / "DATA"));
}

// The real file system, but another program gives a file the target's name at the last
// moment: just before the new file is linked into place.
class RacingFileSystem : public FileSystem {
 public:
  // The race callback runs at most once, before the first link through any directory this file
  // system hands out.
  explicit RacingFileSystem(std::function<void()> race) : race_(std::move(race)) {}
  // Every directory is wrapped so that its link calls pass through Racing.
  std::unique_ptr<Directory> open_directory(const fs::path& path, Purpose purpose) override {
    return wrap(real_->open_directory(path, purpose));
  }
  std::unique_ptr<Directory> locate(const fs::path& path, std::string& name,
                                    Purpose purpose) override {
    return wrap(real_->locate(path, name, purpose));
  }

 private:
  // Forwards each call to the real directory unchanged; only link does more.
  class Racing : public Directory {
   public:
    // race_ refers to the owner's function, so every wrapped directory shares the one race, and
    // the RacingFileSystem must outlive them.
    Racing(std::unique_ptr<Directory> real, std::function<void()>& race)
        : real_(std::move(real)), race_(race) {}
    Hold hold(std::chrono::milliseconds timeout, const Interruption& interruption) override {
      return real_->hold(timeout, interruption);
    }
    std::optional<FileStatus> status(std::string_view name) override { return real_->status(name); }
    std::unique_ptr<InputFile> open_read(std::string_view name) override {
      return real_->open_read(name);
    }
    std::unique_ptr<OutputFile> open_write(std::string_view name) override {
      return real_->open_write(name);
    }
    bool may_replace(std::string_view name) override { return real_->may_replace(name); }
    std::unique_ptr<OutputFile> create_unnamed(mode_t mode) override {
      return real_->create_unnamed(mode);
    }
    std::unique_ptr<OutputFile> create_new(std::string_view name, mode_t mode) override {
      return real_->create_new(name, mode);
    }
    bool link(OutputFile& file, std::string_view name) override {
      // std::exchange leaves race_ empty before the call, so a second link, in this or any other
      // wrapped directory, runs no race.
      if (race_) std::exchange(race_, nullptr)();
      return real_->link(file, name);
    }
    bool rename_no_replace(std::string_view from, std::string_view to) override {
      return real_->rename_no_replace(from, to);
    }
    bool rename(std::string_view from, std::string_view to) override {
      return real_->rename(from, to);
    }
    bool remove(std::string_view name) override { return real_->remove(name); }
    bool sync() override { return real_->sync(); }
    std::optional<std::vector<DirectoryEntry>> list() override { return real_->list(); }

   private:
    std::unique_ptr<Directory> real_;
    std::function<void()>& race_;
  };

  // A directory that could not be opened stays a null result rather than being wrapped.
  std::unique_ptr<Directory> wrap(std::unique_ptr<Directory> directory) {
    if (!directory) return nullptr;
    return std::make_unique<Racing>(std::move(directory), race_);
  }

  // The real POSIX file system does all the work; only the moment before link differs.
  std::unique_ptr<FileSystem> real_ = make_posix_file_system();
  std::function<void()> race_;
};

// The race writes SALES.DAT just before the new file's link, so the link must fail without
// replacing it, and no temporary name may stay behind.
TEST(Create, AFileThatTakesTheNameAtTheLastMomentIsNeverReplaced) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "SALES.DAT";
  RacingFileSystem files([&] { write_file(file, " 9\r\n"); });
  const PathMap paths(dir.path(), dir.path().string(), {});
  Storage storage{files, paths};
  const std::vector<double> values = {1, 2};
  EXPECT_THROW(create_data_file(storage, "C:\\SALES.DAT", values), DiskError);
  EXPECT_EQ(file_text(file), " 9\r\n");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"SALES.DAT"});
}

// Each file operation of the write failing in turn: a failure reported is a directory as
// it was, with no file and no temporary file; a run that goes through has the file.
TEST(Create, AWriteThatFailsAtAnyOperationLeavesNoFileAndNoTemporaryFile) {
  const std::vector<double> values = {1.5, -2, 0};
  // The walk is run once with and once without `unnamed`, so both ways of making the file are
  // covered.
  for (const bool unnamed : {true, false}) {
    const auto failed_ops = testing::walk_failure_points(
        unnamed, [](TestApp&) {},
        [&](Storage& storage) { create_data_file(storage, "C:\\SALES.DAT", values); },
        [&](TestApp& t, const testing::FailurePoint& point) {
          // A reported failure must leave the directory exactly as it started: empty.
          if (point.reported) {
            EXPECT_TRUE(fs::is_empty(t.dir.path()));
            return;
          }
          const fs::path file = t.dir.path() / "SALES.DAT";
          EXPECT_EQ(file_values(file), values);
          auto names = names_in(t.dir.path());
          // The erase takes the first sorted name as the temporary one, so the check also relies
          // on that name sorting before SALES.DAT.
          if (!unnamed && point.failed == FileOp::remove) {
            // The new file is in place, but its temporary name could not be taken off:
            // it stays as a second name of that same file, not as a copy.
            ASSERT_EQ(names.size(), 2u);
            const fs::path second = t.dir.path() / *names.begin();
            EXPECT_TRUE(fs::equivalent(second, file));
            names.erase(names.begin());
          }
          EXPECT_EQ(names, std::set<std::string>{"SALES.DAT"});
        });
    // More than five failure points show that the walk really went through the operations of the
    // write.
    EXPECT_GT(failed_ops.size(), 5u) << (unnamed ? "unnamed" : "named");
  }
}

}  // namespace
}  // namespace korvanel
