#include "record_pages.h"

#include <algorithm>

namespace korvanel {

RecordPages::RecordPages(DataReader& data, int fields, int records_per_page)
    : data_(data), fields_(fields), per_page_(records_per_page) {}

void RecordPages::found_unreadable(std::int64_t value_index) {
  if (!unreadable_value_ || value_index < *unreadable_value_) unreadable_value_ = value_index;
}

void RecordPages::read_page(std::int64_t index, Page* out) {
  data_.seek(starts_[static_cast<std::size_t>(index)]);
  const std::int64_t values_before = index * per_page_ * fields_;
  if (out) {
    out->index = index;
    out->records.clear();
    out->last = false;
    out->unreadable_record.reset();
  }
  for (int r = 0; r < per_page_; ++r) {
    PageRecord record{index * per_page_ + r + 1, 0};
    for (; record.fields < fields_; ++record.fields) {
      const auto next = data_.next(record.values[static_cast<std::size_t>(record.fields)]);
      if (next == DataReader::Next::Value) continue;
      if (next == DataReader::Next::Unreadable) {
        found_unreadable(values_before + std::int64_t{r} * fields_ + record.fields);
        if (out) {
          out->last = true;
          out->unreadable_record = record.number;
        }
        return;
      }
      break;  // the end of the values
    }
    if (record.fields < fields_) {  // the values have ended
      if (record.fields > 0 && out) out->records.push_back(record);
      total_values_ = values_before + std::int64_t{r} * fields_ + record.fields;
      last_page_ = index;
      if (out) out->last = true;
      return;
    }
    if (out) out->records.push_back(record);
  }
  if (data_.at_end()) {
    total_values_ = values_before + std::int64_t{per_page_} * fields_;
    last_page_ = index;
    if (out) out->last = true;
  } else if (static_cast<std::size_t>(index) + 1 == starts_.size()) {
    starts_.push_back(data_.offset());
  }
}

std::optional<Page> RecordPages::page(std::int64_t index) {
  if (index < 0) return std::nullopt;
  while (starts_.size() <= static_cast<std::size_t>(index)) {
    const std::int64_t frontier = static_cast<std::int64_t>(starts_.size()) - 1;
    if (last_page_ && *last_page_ <= frontier) return std::nullopt;
    if (unreadable_value_ && *unreadable_value_ < (frontier + 1) * per_page_ * fields_) {
      return std::nullopt;
    }
    read_page(frontier, nullptr);
    if (starts_.size() == static_cast<std::size_t>(frontier) + 1) return std::nullopt;
  }
  Page page;
  read_page(index, &page);
  return page;
}

bool RecordPages::count_ahead(std::int64_t budget) {
  if (counted()) return true;
  // The pages reached are counted already: the count starts at the last one.
  const std::int64_t reached =
      (static_cast<std::int64_t>(starts_.size()) - 1) * per_page_ * fields_;
  if (!count_offset_ || counted_values_ < reached) {
    count_offset_ = starts_.back();
    counted_values_ = reached;
  }
  data_.seek(*count_offset_);
  double value = 0;
  for (std::int64_t i = 0; i < budget; ++i) {
    const auto next = data_.next(value);
    if (next == DataReader::Next::End) {
      total_values_ = counted_values_;
      break;
    }
    if (next == DataReader::Next::Unreadable) {
      found_unreadable(counted_values_);
      break;
    }
    ++counted_values_;
  }
  count_offset_ = data_.offset();
  return counted();
}

std::optional<std::int64_t> RecordPages::total_records() const {
  if (!total_values_) return std::nullopt;
  return (*total_values_ + fields_ - 1) / fields_;
}

int RecordPages::incomplete_last_record() const {
  return total_values_ ? static_cast<int>(*total_values_ % fields_) : 0;
}

std::optional<std::int64_t> RecordPages::unreadable_record() const {
  if (!unreadable_value_) return std::nullopt;
  return *unreadable_value_ / fields_ + 1;
}

}  // namespace korvanel
