#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "data_file.h"

// The records of a data file a page at a time. Each page is read from the byte where it
// starts; the starts known are those of the pages shown (and the one after each) and a
// checkpoint every kCheckpointPages pages that a walk through the file has passed, so
// that any page is found by reading at most that many pages, and memory holds a few
// thousand offsets for a file of ten million values, never one per value.
//
//   RecordPages pages(data, fields, per_page);
//   auto page = pages.page(0);          // at once, however long the file
//   pages.note_start(p, offset);        // a walk through the file passing a checkpoint
//   pages.learn_end(values);            // the walk at the end
namespace korvanel {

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
  static constexpr std::int64_t kCheckpointPages = 256;

  // Reads through `data`, which stays the caller's and must stand at the file's start.
  RecordPages(DataReader& data, int fields, int records_per_page);

  // The page, read on to from the nearest start known before it; nothing when the
  // records end (or a value that cannot be read stands) before it.
  std::optional<Page> page(std::int64_t index);
  std::int64_t page_of(std::int64_t record) const { return (record - 1) / per_page_; }
  int fields() const { return fields_; }
  int per_page() const { return per_page_; }

  // The nearest page at or before `index` whose start is known, and that start.
  std::pair<std::int64_t, off_t> known_start(std::int64_t index) const;
  // Whether page() would find the page by reading no more than kCheckpointPages pages.
  bool near_known_start(std::int64_t index) const {
    return index - known_start(index).first <= kCheckpointPages;
  }

  // What a walk through the values learns: where a page starts (kept for checkpoints
  // only), that the values end after `total_values`, or where one cannot be read.
  void note_start(std::int64_t page, off_t offset);
  void learn_end(std::int64_t total_values);
  void learn_unreadable(std::int64_t value_index);

  // The end of the values has been found, or a value that cannot be read.
  bool counted() const { return total_values_ || unreadable_value_; }

  // The number of records, once the end has been found; the last may lack fields.
  std::optional<std::int64_t> total_records() const;
  // How many values the last record holds when the file does not divide into records of
  // the given size; 0 when it does or the end is not found yet.
  int incomplete_last_record() const;
  // The record of the first value found that cannot be read.
  std::optional<std::int64_t> unreadable_record() const;
  // Page starts held: the memory the offsets take.
  std::size_t starts_known() const { return starts_.size(); }

 private:
  // Reads page `index` from where the reader stands into `out`; learns the start of the
  // next page, or the end, or where a value cannot be read.
  void read_page(std::int64_t index, Page& out);
  // Reads on over whole pages from page `from` (the reader at its start) to page `to`;
  // false when the values end or cannot be read before it.
  bool skip_pages(std::int64_t from, std::int64_t to);

  DataReader& data_;
  int fields_;
  int per_page_;
  std::map<std::int64_t, off_t> starts_{{0, 0}};  // byte offset of each page start known
  std::optional<std::int64_t> last_page_;
  std::optional<std::int64_t> total_values_;
  std::optional<std::int64_t> unreadable_value_;  // from 0
};

}  // namespace korvanel
