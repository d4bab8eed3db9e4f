#include "paths.h"

#include <gtest/gtest.h>

#include "key.h"
#include "utf8.h"

namespace korvanel {
namespace {

struct Mapping {
  const char* text;
  const char* expected;  // nullptr: a drive that is not ready
};

TEST(PathMap, MapsTypedTextsOntoLinuxPaths) {
  const PathMap map("/start", "/home/u", {{'D', "/mnt/d"}});
  const Mapping table[] = {
      {"C:\\DATA\\SALES.DAT", "/start/DATA/SALES.DAT"},
      {"C:\\DATA\\\\SALES.DAT", "/start/DATA/SALES.DAT"},
      {"C:DATA\\SALES.DAT", "/start/DATA/SALES.DAT"},
      {"c:\\data\\sales.dat", "/start/data/sales.dat"},
      {"C:\\", "/start"},
      {"C:", "/start"},
      {"C:\\DATA\\SALES.", "/start/DATA/SALES"},
      {"C:/DATA\\SUB/X.Y", "/start/DATA/SUB/X.Y"},
      {"D:\\A.B", "/mnt/d/A.B"},
      {"d:\\A.B", "/mnt/d/A.B"},
      {"A:\\SALES.DAT", nullptr},
      {"A:", nullptr},
      {"~\\SALES.DAT", "/home/u/SALES.DAT"},
      {"~", "/home/u"},
      {"DATA\\SALES.DAT", "/start/DATA/SALES.DAT"},
      {"/tmp/x\\SALES.DAT", "/tmp/x/SALES.DAT"},
      // A leading "\" is the root of drive C:; a leading "/" the root of Linux.
      {"\\DATA\\SALES.DAT", "/start/DATA/SALES.DAT"},
      {"\\DATA/SALES.", "/start/DATA/SALES"},
      {"\\", "/start"},
      {"\\\\DATA", "/start/DATA"},
      {"\\tmp", "/start/tmp"},
      {"/tmp", "/tmp"},
      {"/", "/"},
      {"/\\tmp", "/tmp"},
      {"*\\?.DAT", "/start/*/?.DAT"},
      {"$HOME\\X.", "/start/$HOME/X"},
      {"..\\UP.DAT", "/start/../UP.DAT"},
  };
  for (const auto& row : table) {
    const auto mapped = map.map(row.text);
    if (row.expected == nullptr) {
      EXPECT_FALSE(mapped.has_value()) << row.text;
    } else {
      ASSERT_TRUE(mapped.has_value()) << row.text;
      EXPECT_EQ(mapped->lexically_normal(), std::filesystem::path(row.expected).lexically_normal())
          << row.text;
    }
  }
}

// A directory and a name are joined by one separator, in the style the directory was
// typed in.
TEST(PathMap, DirectoryWithAndWithoutSeparatorGiveTheSameFile) {
  const PathMap map("/start", "/home/u", {});
  const struct {
    const char* typed;
    const char* joined;
  } table[] = {
      {"C:\\DATA", "C:\\DATA\\"}, {"C:\\DATA\\", "C:\\DATA\\"}, {"A:", "A:\\"},
      {"C:/UN", "C:/UN/"},        {"C:/UN/", "C:/UN/"},         {"/srv/data", "/srv/data/"},
      {"C:\\A/B", "C:\\A/B/"},    {"C:/A\\B", "C:/A\\B\\"}};
  for (const auto& row : table) {
    EXPECT_EQ(with_separator(row.typed), row.joined) << row.typed;
    EXPECT_EQ(map.map(with_separator(row.typed) + "SALES.DAT"),
              map.map(std::string(row.typed) + "/SALES.DAT"))
        << row.typed;
  }
  EXPECT_EQ(full_path("C:/UN/", "SLASH", "DAT"), "C:/UN/SLASH.DAT");
}

// In a locale that is not UTF-8 a typed name becomes the locale's bytes: a byte typed
// that the locale could not read is that byte again, so the name is the one on the disk.
TEST(PathMap, NamesInTheLocalesCharacterSet) {
  PathMap map("/start", "/home/u", {});
  std::string typed = "C:\\T";
  utf8::append(typed, kRawByteBase + 0xC3);
  utf8::append(typed, kRawByteBase + 0xA9);
  typed += ".DAT";
  EXPECT_EQ(*map.map(typed), std::filesystem::path(std::string("/start/") + typed.substr(3)));
  map.use_locale_names();  // in the "C" locale of the tests
  EXPECT_EQ(*map.map(typed), std::filesystem::path("/start/T\xc3\xa9.DAT"));
  EXPECT_EQ(*map.map("C:\\Té.DAT"), std::filesystem::path("/start/T?.DAT"));
}

// A name read from the disk is held as the same name typed would be, so that the marker
// stands for what the locale cannot read, one per byte, in a listing as in a field.
TEST(PathMap, NamesFromTheDiskAsTheyWouldBeTyped) {
  PathMap map("/start", "/home/u", {});
  const std::string on_disk = "T\xc3\xa9.DAT";
  EXPECT_EQ(map.shown_name(on_disk), on_disk);
  map.use_locale_names();  // in the "C" locale of the tests
  std::string typed = "T";
  utf8::append(typed, kRawByteBase + 0xC3);
  utf8::append(typed, kRawByteBase + 0xA9);
  typed += ".DAT";
  EXPECT_EQ(map.shown_name(on_disk), typed);
  EXPECT_EQ(*map.map(map.shown_name(on_disk)), std::filesystem::path("/start/" + on_disk));
}

TEST(PathMap, DriveCanBeSetElsewhere) {
  const PathMap map("/start", "/home/u", {{'C', "/elsewhere"}});
  EXPECT_EQ(*map.map("C:\\X.DAT"), std::filesystem::path("/elsewhere/X.DAT"));
  EXPECT_EQ(*map.map("\\X.DAT"), std::filesystem::path("/elsewhere/X.DAT"));
}

}  // namespace
}  // namespace korvanel
