#include "listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "failure_walk.h"
#include "faulty_file_system.h"
#include "number_format.h"
#include "safe_replacement.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

using testing::FaultyFileSystem;
using testing::file_text;
using testing::FileOp;
using testing::TestApp;
using testing::write_file;

// 2024-03-07 09:05, local time.
std::tm when() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  return t;
}

// Values in the forms other programs write them too: they are listed in the suite's
// own number format.
constexpr std::string_view kSmallFile =
    " 1.5\r\n-2\r\n0 1e+20\r\n1.50\t-0.001\r\n123456.789\r\n2D3\r\n+4\r\n-12345678901234567890\r\n";

std::string fixture(std::string_view name) {
  return file_text(fs::path(KORVANEL_TEST_FIXTURES) / name);
}

// Every file in a directory and its contents.
std::map<std::string, std::string> contents_of(const fs::path& directory) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(directory)) {
    contents[entry.path().filename().string()] = file_text(entry.path());
  }
  return contents;
}

std::string values_text(int count) {
  std::string text;
  for (int v = 1; v <= count; ++v) text += " " + std::to_string(v) + ".25\r\n";
  return text;
}

TEST(Listing, OfASmallFileIsTheFixture) {
  TestApp t;
  write_file(t.dir.path() / "DATA" / "SALES.DAT", kSmallFile);
  write_listing(t.app, "C:\\DATA\\SALES.DAT", "C:\\DATA\\SALES.LST", 2, when());
  EXPECT_EQ(file_text(t.dir.path() / "DATA" / "SALES.LST"), fixture("sales_2_fields.lst"));
  // The data file is only read.
  EXPECT_EQ(file_text(t.dir.path() / "DATA" / "SALES.DAT"), kSmallFile);
  EXPECT_EQ(contents_of(t.dir.path() / "DATA").size(), 2u);
}

// A file already in the written form (its lines taken as they stand) and the same values
// as another program writes them (each read and formatted) give the same listing, over
// pages, with record numbers that gain a digit.
TEST(Listing, TheSameValuesGiveTheSameListingWhateverTheirText) {
  std::string written, other;
  for (int v = 0; v < 2400; ++v) {
    const double value = v % 3 == 0 ? -v / 4.0 : v % 5 == 0 ? 0.1 + v * 1e-17 : v * 1e5;
    written += format_value(value) + "\r\n";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g\n", value);
    other += text;
  }
  std::map<std::string, std::string> listings;
  for (const auto& [name, text] : {std::pair{"WRITTEN", written}, std::pair{"OTHER", other}}) {
    TestApp t;
    write_file(t.dir.path() / "SALES.DAT", text);
    write_listing(t.app, "C:\\SALES.DAT", "C:\\SALES.LST", 3, when());
    listings[name] = file_text(t.dir.path() / "SALES.LST");
  }
  EXPECT_NE(written, other);
  EXPECT_EQ(listings["WRITTEN"], listings["OTHER"]);
  EXPECT_NE(listings["WRITTEN"].find("\n   800  "), std::string::npos);
}

TEST(Listing, ExtensionLstInAnyCaseIsAListingsOwn) {
  for (const char* extension : {"LST", "lst", "Lst", "lSt"}) {
    EXPECT_TRUE(is_extension(extension, "LST")) << extension;
  }
  for (const char* extension : {"", "L", "LS", "LSX", "TSL", "DAT", "BAK", "L3T"}) {
    EXPECT_FALSE(is_extension(extension, "LST")) << extension;
  }
  EXPECT_EQ(listing_path("C:\\DATA", "SALES"), "C:\\DATA\\SALES.LST");
  EXPECT_EQ(listing_path("C:\\DATA\\", "sales"), "C:\\DATA\\sales.LST");
}

TEST(Listing, PagesOfSixtyLinesSeparatedByFormFeeds) {
  TestApp t;
  // 111 records of 2 fields: 55 on each of the first two pages, 1 on the third.
  write_file(t.dir.path() / "SALES.DAT", values_text(222));
  write_listing(t.app, "C:\\SALES.DAT", "C:\\SALES.LST", 2, when());
  const std::string text = file_text(t.dir.path() / "SALES.LST");

  std::vector<std::string> pages;
  std::stringstream split(text);
  for (std::string page; std::getline(split, page, '\f');) pages.push_back(page);
  ASSERT_EQ(pages.size(), 3u);
  int next_record = 1;
  double next_value = 1.25;
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    std::vector<std::string> lines;
    std::stringstream page(pages[p]);
    for (std::string line; std::getline(page, line);) lines.push_back(line);
    ASSERT_TRUE(pages[p].ends_with("\n"));
    EXPECT_EQ(lines.size(), p < 2 ? 60u : 6u);
    ASSERT_GE(lines.size(), 5u);
    const std::string page_number = "PAGE " + std::to_string(p + 1) + " OF 3";
    EXPECT_EQ(lines[0], "C:\\SALES.DAT" + std::string(80 - 12 - 16, ' ') + "2024-03-07 09:05");
    EXPECT_EQ(lines[1], "111 RECORDS OF 2 FIELDS" + std::string(80 - 23 - page_number.size(), ' ') +
                            page_number);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "RECORD  FIELD 1  FIELD 2");
    EXPECT_EQ(lines[4], "------  -------  -------");
    // The records in order, each once, with their values.
    for (size_t i = 5; i < lines.size(); ++i) {
      std::istringstream record(lines[i]);
      int number = 0;
      double first = 0;
      double second = 0;
      ASSERT_TRUE(record >> number >> first >> second) << lines[i];
      EXPECT_EQ(number, next_record++);
      EXPECT_EQ(first, next_value);
      EXPECT_EQ(second, next_value + 1);
      next_value += 2;
    }
  }
  EXPECT_EQ(next_record, 112);
}

TEST(Listing, PageCountAtTheBoundaries) {
  const struct Case {
    int records;
    int pages;
    const char* counts;
  } table[] = {
      {0, 1, "0 RECORDS OF 1 FIELD"},     {1, 1, "1 RECORD OF 1 FIELD"},
      {55, 1, "55 RECORDS OF 1 FIELD"},   {56, 2, "56 RECORDS OF 1 FIELD"},
      {110, 2, "110 RECORDS OF 1 FIELD"}, {111, 3, "111 RECORDS OF 1 FIELD"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.records);
    TestApp t;
    write_file(t.dir.path() / "SALES.DAT", values_text(c.records));
    write_listing(t.app, "C:\\SALES.DAT", "C:\\SALES.LST", 1, when());
    const std::string text = file_text(t.dir.path() / "SALES.LST");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), c.pages - 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 * c.pages + c.records);
    EXPECT_TRUE(text.ends_with(c.records == 0 ? "-------\n" : ".25\n"));
    const std::string last_page =
        "PAGE " + std::to_string(c.pages) + " OF " + std::to_string(c.pages);
    EXPECT_NE(text.find(c.counts + std::string(80 - std::strlen(c.counts) - last_page.size(), ' ') +
                        last_page + "\n"),
              std::string::npos)
        << text.substr(0, 200);
  }
}

// Whatever goes wrong, the data file and an earlier listing are left byte for byte as
// they were, and nothing is added.
TEST(Listing, AFailureWritesNothingAndKeepsAnEarlierListing) {
  const struct Case {
    const char* what;
    std::optional<std::string> data;  // nothing: no data file
    int fields;
    const char* path = "C:\\DATA\\SALES.DAT";
    bool listing_is_link = false;  // SALES.LST leads to the data file
  } table[] = {
      {"does not divide into records", " 1\r\n 2\r\n 3\r\n 4\r\n 5\r\n", 2},
      {"does not divide into records, 5 fields", values_text(9), 5},
      {"a value that cannot be read", " 1\r\n 2\r\nTWO\r\n 4\r\n", 1},
      {"a value that cannot be read, last", values_text(4) + "1.2.3\r\n", 1},
      {"no data file", std::nullopt, 1},
      {"no such directory", values_text(4), 1, "C:\\ELSEWHERE\\SALES.DAT"},
      {"drive not set", values_text(4), 1, "A:\\DATA\\SALES.DAT"},
      {"the listing's name leads to the data file", values_text(4), 1, "C:\\DATA\\SALES.DAT", true},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    TestApp t;
    const fs::path directory = t.dir.path() / "DATA";
    fs::create_directories(directory);
    if (c.data) write_file(directory / "SALES.DAT", *c.data);
    if (c.listing_is_link) {
      fs::create_symlink("SALES.DAT", directory / "SALES.LST");
    } else {
      write_file(directory / "SALES.LST", "an earlier listing\n");
    }
    const auto before = contents_of(directory);
    const std::string path = c.path;
    const std::string listing = path.substr(0, path.size() - 3) + "LST";

    EXPECT_THROW(write_listing(t.app, path, listing, c.fields, when()), DiskError);
    EXPECT_EQ(contents_of(directory), before);
    EXPECT_EQ(fs::is_symlink(directory / "SALES.LST"), c.listing_is_link);
  }
}

// A file system that rewrites the data file with as many values, other ones, just
// before it is opened the second time, as another program might between the passes.
class ChangingFileSystem : public FileSystem {
 public:
  explicit ChangingFileSystem(fs::path data) : data_(std::move(data)) {}
  std::unique_ptr<Directory> open_directory(const fs::path& path, Purpose purpose) override {
    return real_->open_directory(path, purpose);
  }
  std::unique_ptr<Directory> locate(const fs::path& path, std::string& name,
                                    Purpose purpose) override {
    // Data files are read from what the locating finds.
    if (purpose == Purpose::Read && path == data_ && ++opened_ == 2) {
      std::ofstream(path) << " 7\r\n 7\r\n 7\r\n 7\r\n";
    }
    return real_->locate(path, name, purpose);
  }

 private:
  std::unique_ptr<FileSystem> real_ = make_posix_file_system();
  fs::path data_;
  int opened_ = 0;
};

TEST(Listing, ADataFileChangedBetweenThePassesIsADiskError) {
  testing::TempDir dir;
  const fs::path data = dir.path() / "SALES.DAT";
  write_file(data, values_text(4));
  ChangingFileSystem files(data);
  const PathMap paths(dir.path(), dir.path().string(), {});
  Storage storage{files, paths};
  EXPECT_THROW(write_listing(storage, "C:\\SALES.DAT", "C:\\SALES.LST", 2, when()), DiskError);
  EXPECT_EQ(file_text(data), " 7\r\n 7\r\n 7\r\n 7\r\n");
  EXPECT_FALSE(fs::exists(dir.path() / "SALES.LST"));
}

TEST(Listing, KeepsAnEarlierListingsModeOrTakesTheDataFilesAsTheUmaskNarrowsIt) {
  const struct Case {
    mode_t data;
    std::optional<mode_t> earlier;  // an earlier listing's
    mode_t umask;
    mode_t listing;
  } table[] = {
      {0640, std::nullopt, 022, 0640}, {0666, std::nullopt, 027, 0640},
      {0600, std::nullopt, 022, 0600}, {0644, 0600, 022, 0600},
      {0600, 0664, 077, 0600},  // never easier to read than the data file
  };
  for (const Case& c : table) {
    SCOPED_TRACE(std::to_string(c.data) + " " + std::to_string(c.earlier.value_or(0)));
    TestApp t;
    const fs::path data = t.dir.path() / "SALES.DAT";
    const fs::path listing = t.dir.path() / "SALES.LST";
    write_file(data, values_text(2));
    ::chmod(data.c_str(), c.data);
    if (c.earlier) {
      write_file(listing, "an earlier listing\n");
      ::chmod(listing.c_str(), *c.earlier);
    }
    const mode_t umask_before = ::umask(c.umask);
    write_listing(t.app, "C:\\SALES.DAT", "C:\\SALES.LST", 1, when());
    ::umask(umask_before);
    struct stat st {};
    ASSERT_EQ(::stat(listing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.listing);
    EXPECT_NE(file_text(listing), "an earlier listing\n");
  }
}

// Each file operation made to fail in turn: the listing is complete and in place, or the
// disk error leaves every file as it was, with no temporary file left behind.
TEST(Listing, EveryFailingFileOperationLeavesTheFilesAsTheyWere) {
  std::string expected;
  {
    TestApp t;
    write_file(t.dir.path() / "SALES.DAT", values_text(120));
    write_listing(t.app, "C:\\SALES.DAT", "C:\\SALES.LST", 2, when());
    expected = file_text(t.dir.path() / "SALES.LST");
  }
  for (const bool unnamed : {true, false}) {
    std::map<std::string, std::string> before;
    const auto failed_ops = testing::walk_failure_points(
        unnamed,
        [&](TestApp& t) {
          write_file(t.dir.path() / "SALES.DAT", values_text(120));
          write_file(t.dir.path() / "SALES.LST", "an earlier listing\n");
          ::chmod((t.dir.path() / "SALES.LST").c_str(), 0604);
          before = contents_of(t.dir.path());
        },
        [](Storage& storage) {
          write_listing(storage, "C:\\SALES.DAT", "C:\\SALES.LST", 2, when());
        },
        [&](TestApp& t, const testing::FailurePoint& point) {
          // A failure that is no disk error (clearing leftovers, the close and the
          // directory sync once the listing is in place) leaves the listing whole.
          auto after = before;
          if (!point.reported) after["SALES.LST"] = expected;
          EXPECT_EQ(contents_of(t.dir.path()), after);
          EXPECT_EQ(fs::status(t.dir.path() / "SALES.LST").permissions(), fs::perms(0604));
        });
    // Both passes read the data file: a failing read in either is the disk error.
    EXPECT_TRUE(failed_ops.count(FileOp::read) && failed_ops.count(FileOp::write) &&
                failed_ops.count(FileOp::rename) && failed_ops.count(FileOp::sync));
  }
}

}  // namespace
}  // namespace korvanel
