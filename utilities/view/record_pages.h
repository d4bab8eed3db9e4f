#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "data_file.h"

// The records of a data file a page at a time. Each page is read from the byte where it
// starts, so showing one costs the same whether it is the first or the ten thousandth;
// memory holds one byte offset (8 bytes) for each page reached, nothing for the pages
// beyond, and the values of one page.
//
//   RecordPages pages(data, fields, per_page);
//   auto page = pages.page(0);          // at once, however long the file
//   while (!pages.counted()) pages.count_ahead(budget);   // between keys
//   pages.total_records();              // known from then on
namespace korvanel {

inline constexpr int kMaxFieldsPerRecord = 5;

struct PageRecord {
  std::int64_t number;  // from 1
  int fields;           // values it holds: all but in the last record of a file that does
                        // not divide into records
  std::array<double, kMaxFieldsPerRecord> values{};
};

struct Page {
  std::int64_t index = 0;  // from 0
  std::vector<PageRecord> records;
  bool last = false;  // no page follows
  // The record whose value cannot be read: the page ends before it.
  std::optional<std::int64_t> unreadable_record;
};

class RecordPages {
 public:
  // Reads through `data`, which stays the caller's and must stand at the file's start.
  RecordPages(DataReader& data, int fields, int records_per_page);

  // The page, reading on page by page from the last one reached where it lies beyond;
  // nothing when the records end (or a value that cannot be read stands) before it.
  std::optional<Page> page(std::int64_t index);
  std::int64_t page_of(std::int64_t record) const { return (record - 1) / per_page_; }

  // Counts on through at most `budget` values from where the count stood (or from the
  // last page reached, if that lies further); true once counted().
  bool count_ahead(std::int64_t budget);
  // The end of the values has been found, or a value that cannot be read.
  bool counted() const { return total_values_ || unreadable_value_; }

  // The number of records, once the end has been found; the last may lack fields.
  std::optional<std::int64_t> total_records() const;
  // How many values the last record holds when the file does not divide into records of
  // the given size; 0 when it does or the end is not found yet.
  int incomplete_last_record() const;
  // The record of the first value found that cannot be read.
  std::optional<std::int64_t> unreadable_record() const;
  // Pages whose start is known: the memory the offsets take.
  std::size_t pages_reached() const { return starts_.size(); }

 private:
  // Reads page `index` (whose start is known) into `out` where given; learns the start
  // of the next page, or the end, or where a value cannot be read.
  void read_page(std::int64_t index, Page* out);
  void found_unreadable(std::int64_t value_index);

  DataReader& data_;
  int fields_;
  int per_page_;
  std::vector<off_t> starts_{0};  // byte offset of each page reached
  std::optional<std::int64_t> last_page_;
  std::optional<std::int64_t> total_values_;
  std::optional<std::int64_t> unreadable_value_;  // from 0
  // The count ahead: where it stands, and the values before that point.
  std::optional<off_t> count_offset_;
  std::int64_t counted_values_ = 0;
};

}  // namespace korvanel
