/*
 * Finds a page by seeking to the nearest known start at or before it, skipping whole pages up to
 * it and then reading it. skip_pages leaves checkpoints and the requested page's start; read_page
 * leaves the next page's start. Both record where the values end or the first value that cannot be
 * read, which then lets page() refuse later indices without reading.
 */
#include "record_pages.h"

#include <algorithm>

namespace korvanel {

RecordPages::RecordPages(DataReader& data, int fields, int records_per_page)
    : data_(data), fields_(fields), per_page_(records_per_page) {}

void RecordPages::learn_unreadable(std::int64_t value_index) {
  // Keeps the earliest index reported, whichever walk or page read meets an unreadable value
  // first.
  if (!unreadable_value_ || value_index < *unreadable_value_) unreadable_value_ = value_index;
}

void RecordPages::learn_end(std::int64_t total_values) {
  total_values_ = total_values;
  const std::int64_t per_page_values = std::int64_t{per_page_} * fields_;
  // Example: 10 fields and 20 records a page make 200 values a page. A total of 400 values puts
  // the last page at 1; a total of 401 puts it at 2.
  last_page_ = total_values == 0 ? 0 : (total_values - 1) / per_page_values;
}

void RecordPages::note_start(std::int64_t page, off_t offset) { starts_.emplace(page, offset); }

std::pair<std::int64_t, off_t> RecordPages::known_start(std::int64_t index) const {
  // upper_bound finds the first start after index, so the entry before it is the nearest start at
  // or before index.
  auto at = starts_.upper_bound(index);
  --at;  // page 0 is always known
  return *at;
}

bool RecordPages::skip_pages(std::int64_t from, std::int64_t to) {
  const std::int64_t per_page_values = std::int64_t{per_page_} * fields_;
  double value = 0;
  for (std::int64_t page = from; page < to; ++page) {
    for (std::int64_t i = 0; i < per_page_values; ++i) {
      const auto next = data_.next(value);
      if (next == DataReader::Next::Value) continue;
      if (next == DataReader::Next::End) {
        // page * per_page_values + i is the count of values read before the reader stopped.
        learn_end(page * per_page_values + i);
      } else {
        learn_unreadable(page * per_page_values + i);
      }
      return false;
    }
    if (data_.at_end()) {
      // The reader stands at its end right after a full page, so the values total whole pages.
      learn_end((page + 1) * per_page_values);
      return false;
    }
    // Checkpoints only, and the page wanted: the pages between cost nothing to keep.
    if ((page + 1) % kCheckpointPages == 0 || page + 1 == to) {
      starts_.emplace(page + 1, data_.offset());
    }
  }
  return true;
}

void RecordPages::read_page(std::int64_t index, Page& out) {
  // Example: 3 fields and 20 records a page make page 2 start at value 120.
  const std::int64_t values_before = index * per_page_ * fields_;
  out.index = index;
  out.records.clear();
  out.last = false;
  out.unreadable_record.reset();
  for (int r = 0; r < per_page_; ++r) {
    // Records number from 1, so page 2 at 20 a page begins at record 41.
    PageRecord record{index * per_page_ + r + 1, 0};
    for (; record.fields < fields_; ++record.fields) {
      const auto next = data_.next(record.values[static_cast<std::size_t>(record.fields)]);
      if (next == DataReader::Next::Value) continue;
      if (next == DataReader::Next::Unreadable) {
        learn_unreadable(values_before + std::int64_t{r} * fields_ + record.fields);
        out.last = true;
        out.unreadable_record = record.number;
        return;
      }
      break;  // the end of the values
    }
    if (record.fields < fields_) {  // the values have ended
      // A record cut short is kept only if it holds at least one value. The values read so far are
      // then the total.
      if (record.fields > 0) out.records.push_back(record);
      learn_end(values_before + std::int64_t{r} * fields_ + record.fields);
      out.last = true;
      return;
    }
    out.records.push_back(record);
  }
  // A full page that ends the values is marked last, since any page after it would hold nothing.
  if (data_.at_end()) {
    learn_end(values_before + std::int64_t{per_page_} * fields_);
    out.last = true;
  } else {
    // Otherwise the next page's start is kept, so that paging forward reads only the page wanted.
    starts_.emplace(index + 1, data_.offset());
  }
}

std::optional<Page> RecordPages::page(std::int64_t index) {
  if (index < 0) return std::nullopt;
  if (last_page_ && index > *last_page_) return std::nullopt;
  // Refuses a page that starts after the first unreadable value. A page starting at it or before
  // it is still read, up to that value.
  if (unreadable_value_ && *unreadable_value_ < index * per_page_ * fields_) return std::nullopt;
  const auto [from, offset] = known_start(index);
  data_.seek(offset);
  // When skip_pages stops short, it has learned the end or the unreadable value, so later calls
  // past it are refused before any seek.
  if (!skip_pages(from, index)) return std::nullopt;
  Page page;
  read_page(index, page);
  return page;
}

std::optional<std::int64_t> RecordPages::total_records() const {
  if (!total_values_) return std::nullopt;
  return count_records(*total_values_, fields_).records();
}

int RecordPages::incomplete_last_record() const {
  return total_values_ ? count_records(*total_values_, fields_).left_over : 0;
}

std::optional<std::int64_t> RecordPages::unreadable_record() const {
  if (!unreadable_value_) return std::nullopt;
  // Converts a value index from 0 to a record from 1. Example: with 4 fields, value 9 lies in
  // record 3.
  return *unreadable_value_ / fields_ + 1;
}

}  // namespace korvanel
