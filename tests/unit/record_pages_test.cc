#include "record_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "control_flow.h"
#include "faulty_file_system.h"
#include "test_app.h"
#include "test_files.h"
#include "value_walk.h"

namespace korvanel {
namespace {

using testing::FaultyFileSystem;
using testing::FileOp;
using testing::TestApp;
using testing::write_file;

constexpr int kPerPage = 16;

// The values 1 to `count`, in the forms and with the separators that files hold.
std::string numbered_values(std::int64_t count) {
  std::mt19937 random(5);
  std::string text;
  for (std::int64_t v = 1; v <= count; ++v) {
    switch (random() % 4) {
      case 0: text += " " + std::to_string(v) + "\r\n"; break;
      case 1: text += std::to_string(v) + ".0 "; break;
      case 2: text += "\t+" + std::to_string(v) + "\n\n"; break;
      default: text += std::to_string(v) + "E0\r\n"; break;
    }
  }
  return text;
}

// A data file C:\SALES.DAT read through a file system that counts its operations.
struct Fixture {
  explicit Fixture(const std::string& text) {
    auto owned = std::make_unique<FaultyFileSystem>();
    fs = owned.get();
    t = std::make_unique<TestApp>(std::move(owned));
    write_file(t->dir.path() / "SALES.DAT", text);
    data.emplace(open_data_file(t->app, "C:\\SALES.DAT"));
  }
  FaultyFileSystem* fs;
  std::unique_ptr<TestApp> t;
  std::optional<DataReader> data;
};

// Walks through the whole file, `budget` values a step, as the viewer's survey does;
// calls `between` after each step. Returns the steps taken.
template <class Between>
int walk_through(DataReader& data, RecordPages& pages, std::int64_t budget, Between between) {
  ValueWalk walk(data, pages, 0);
  int steps = 1;
  while (!walk.step(budget, [](std::int64_t, int, double) { return true; })) {
    between(steps);
    ++steps;
  }
  return steps;
}
int walk_through(DataReader& data, RecordPages& pages, std::int64_t budget) {
  return walk_through(data, pages, budget, [](int) {});
}

// The page holds the records of its place in the file of values 1, 2, 3...
void expect_numbered_page(const Page& page, std::int64_t index, int fields, std::int64_t values) {
  const std::int64_t first = index * kPerPage + 1;
  const std::int64_t records = (values + fields - 1) / fields;
  const std::int64_t expected = std::min<std::int64_t>(kPerPage, records - first + 1);
  ASSERT_EQ(page.index, index);
  ASSERT_EQ(static_cast<std::int64_t>(page.records.size()), expected) << "page " << index;
  for (std::int64_t r = 0; r < expected; ++r) {
    const PageRecord& record = page.records[static_cast<size_t>(r)];
    ASSERT_EQ(record.number, first + r);
    const std::int64_t before = (record.number - 1) * fields;
    ASSERT_EQ(record.fields, std::min<std::int64_t>(fields, values - before)) << record.number;
    for (int f = 0; f < record.fields; ++f) {
      ASSERT_EQ(record.values[static_cast<size_t>(f)], static_cast<double>(before + f + 1));
    }
  }
  EXPECT_EQ(page.last, first + kPerPage > records);
}

TEST(RecordPages, ForwardBackHomeAndTheLastPageEachCostOnePage) {
  constexpr std::int64_t kValues = 300001;  // 100,001 records of 3, the last with 1 value
  constexpr int kFields = 3;
  Fixture f(numbered_values(kValues));
  RecordPages pages(*f.data, kFields, kPerPage);
  constexpr std::int64_t kLastPage = 100001 / kPerPage;

  std::int64_t index = 0;
  for (;; ++index) {
    const auto page = pages.page(index);
    ASSERT_TRUE(page);
    expect_numbered_page(*page, index, kFields, kValues);
    if (page->last) break;
    EXPECT_FALSE(pages.total_records());
  }
  EXPECT_EQ(index, kLastPage);
  EXPECT_FALSE(pages.page(kLastPage + 1));
  EXPECT_EQ(pages.total_records(), 100001);
  EXPECT_EQ(pages.incomplete_last_record(), 1);
  EXPECT_EQ(pages.starts_known(), static_cast<size_t>(kLastPage + 1));
  EXPECT_TRUE(pages.counted());

  // Back, Home, the middle and the last page again: each a seek and a buffer at most,
  // where reading from the start would take some sixty buffers.
  const std::int64_t visits[] = {kLastPage - 1, 0, 1, kLastPage / 2, kLastPage, kLastPage - 1};
  for (std::int64_t visit : visits) {
    const int reads = f.fs->calls(FileOp::read);
    const auto page = pages.page(visit);
    ASSERT_TRUE(page);
    expect_numbered_page(*page, visit, kFields, kValues);
    EXPECT_LE(f.fs->calls(FileOp::read) - reads, 2) << "page " << visit;
  }
}

TEST(RecordPages, PageFarAheadIsFoundByReadingOnToItAlone) {
  constexpr std::int64_t kValues = 200000;
  Fixture f(numbered_values(kValues));
  RecordPages pages(*f.data, 1, kPerPage);
  ASSERT_TRUE(pages.page(0));
  const std::int64_t record = 9999;
  const auto page = pages.page(pages.page_of(record));
  ASSERT_TRUE(page);
  expect_numbered_page(*page, 624, 1, kValues);
  EXPECT_EQ(page->records.front().number, 9985);
  EXPECT_EQ(page->records.back().number, 10000);
  // The pages shown, the one after each and the checkpoints passed (pages 256 and 512);
  // the rest of the file has not been read.
  EXPECT_EQ(pages.starts_known(), 6u);
  EXPECT_FALSE(pages.total_records());
  EXPECT_LT(f.fs->calls(FileOp::read), 5);

  // A record beyond the end: nothing, and the end is known from then on.
  EXPECT_FALSE(pages.page(pages.page_of(kValues + 1)));
  EXPECT_EQ(pages.total_records(), kValues);
  EXPECT_EQ(pages.incomplete_last_record(), 0);
}

TEST(RecordPages, AWalkThroughTheFileLearnsTheTotalAndACheckpointEveryFewHundredPages) {
  constexpr std::int64_t kValues = 100003;
  for (int fields : {1, 2, 5}) {
    SCOPED_TRACE(fields);
    Fixture f(numbered_values(kValues));
    RecordPages pages(*f.data, fields, kPerPage);
    expect_numbered_page(*pages.page(0), 0, fields, kValues);
    const std::int64_t far = 400 / fields;
    const int steps = walk_through(*f.data, pages, 1000, [&](int step) {
      // Paging between the steps, ahead of the walk and behind it, changes nothing.
      if (step == 3) expect_numbered_page(*pages.page(far), far, fields, kValues);
      if (step == 20) expect_numbered_page(*pages.page(1), 1, fields, kValues);
      if (step == 50) expect_numbered_page(*pages.page(0), 0, fields, kValues);
      ASSERT_FALSE(pages.total_records());
    });
    EXPECT_GE(steps, 100);
    const std::int64_t records = (kValues + fields - 1) / fields;
    EXPECT_EQ(pages.total_records(), records);
    EXPECT_EQ(pages.incomplete_last_record(), kValues % fields);
    // The pages shown (0, 1 and the far one) and the one after each, and a checkpoint
    // every 256 pages.
    const std::int64_t last_page = (records - 1) / kPerPage;
    const auto checkpoints = static_cast<std::size_t>(last_page / RecordPages::kCheckpointPages);
    EXPECT_EQ(pages.starts_known(), 5 + checkpoints);
    // Every page is found by reading on from a checkpoint: a few buffers at most, where
    // reading from the start would take a dozen.
    for (std::int64_t index : {last_page, last_page / 2 + 3, std::int64_t{300}}) {
      const int reads = f.fs->calls(FileOp::read);
      expect_numbered_page(*pages.page(index), index, fields, kValues);
      EXPECT_TRUE(pages.near_known_start(index));
      EXPECT_LE(f.fs->calls(FileOp::read) - reads, 4) << index;
    }
  }
}

TEST(RecordPages, FilesThatDivideIntoRecordsAndFilesThatDoNot) {
  const struct {
    const char* text;
    int fields;
    std::int64_t records;
    int incomplete;  // values in the last record when it lacks some
    size_t on_last_page;
    std::int64_t last_page;
  } table[] = {
      {"", 1, 0, 0, 0, 0},      {"\r\n\r\n", 3, 0, 0, 0, 0},      {"1 2 3 4", 2, 2, 0, 2, 0},
      {"1 2 3", 2, 2, 1, 2, 0}, {"1 2 3 4 5 6 7", 5, 2, 2, 2, 0}, {"1\x1A \r\n\x1A", 2, 1, 1, 1, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    Fixture f(row.text);
    RecordPages pages(*f.data, row.fields, kPerPage);
    const auto page = pages.page(0);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->last);
    EXPECT_EQ(page->records.size(), row.on_last_page);
    if (!page->records.empty()) {
      EXPECT_EQ(page->records.back().fields, row.incomplete ? row.incomplete : row.fields);
    }
    EXPECT_EQ(pages.total_records(), row.records);
    EXPECT_EQ(pages.incomplete_last_record(), row.incomplete);
    EXPECT_FALSE(pages.page(1));
  }
  // A last page that is exactly full, and one record more.
  for (std::int64_t values : {std::int64_t{2 * kPerPage}, std::int64_t{2 * kPerPage + 1}}) {
    Fixture f(numbered_values(values));
    RecordPages pages(*f.data, 1, kPerPage);
    expect_numbered_page(*pages.page(1), 1, 1, values);
    EXPECT_EQ(pages.page(2).has_value(), values > 2 * kPerPage);
    EXPECT_EQ(pages.total_records(), values);
  }
}

TEST(RecordPages, ValueThatCannotBeReadEndsThePagesBeforeItsRecord) {
  const struct {
    std::string text;
    int fields;
    std::int64_t unreadable;          // its record
    std::vector<std::int64_t> shown;  // records on its page, before it
  } table[] = {
      {"1 2 3 x 5", 1, 4, {1, 2, 3}},
      {"1 2 3 x", 2, 2, {1}},
      {"x 2", 1, 1, {}},
      {numbered_values(40) + "1.2.3\r\n 42\r\n", 1, 41, {33, 34, 35, 36, 37, 38, 39, 40}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text.substr(0, 12));
    Fixture f(row.text);
    RecordPages pages(*f.data, row.fields, kPerPage);
    const std::int64_t index = pages.page_of(row.unreadable);
    const auto page = pages.page(index);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->unreadable_record, row.unreadable);
    EXPECT_TRUE(page->last);
    std::vector<std::int64_t> shown;
    for (const auto& record : page->records) {
      shown.push_back(record.number);
      EXPECT_EQ(record.fields, row.fields);
    }
    EXPECT_EQ(shown, row.shown);
    EXPECT_FALSE(pages.page(index + 1));
    EXPECT_EQ(pages.unreadable_record(), row.unreadable);
    EXPECT_FALSE(pages.total_records());
    walk_through(*f.data, pages, 1000);
    EXPECT_EQ(pages.unreadable_record(), row.unreadable);
  }

  // Met by a walk, it is known before its page is reached; the pages before stay whole.
  Fixture f(numbered_values(100) + "TWO\r\n");
  RecordPages pages(*f.data, 2, kPerPage);
  ASSERT_FALSE(pages.page(0)->unreadable_record);
  EXPECT_EQ(walk_through(*f.data, pages, 1000), 1);
  EXPECT_EQ(pages.unreadable_record(), 51);
  EXPECT_FALSE(pages.total_records());
  EXPECT_FALSE(pages.page(2)->unreadable_record);
  EXPECT_EQ(pages.page(3)->unreadable_record, 51);
  EXPECT_FALSE(pages.page(4));
}

TEST(RecordPages, FileThatFailsToReadOrSeekIsADiskError) {
  for (FileOp op : {FileOp::read, FileOp::seek}) {
    Fixture f(numbered_values(100000));
    RecordPages pages(*f.data, 1, kPerPage);
    ASSERT_TRUE(pages.page(0));
    ASSERT_TRUE(pages.page(3000));
    f.fs->fail_at(op, f.fs->calls(op) + 1);
    EXPECT_THROW(
        {
          pages.page(0);
          pages.page(6000);
        },
        DiskError);
  }
}

}  // namespace
}  // namespace korvanel
