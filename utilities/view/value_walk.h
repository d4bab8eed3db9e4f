#pragma once

#include <sys/types.h>

#include <cstdint>

#include "data_file.h"
#include "record_pages.h"

// A walk through a file's values in order, a budget of values at a time, so that the
// work goes on between key reads. It starts at a page whose start is known, and tells the
// pages what it passes: each checkpoint's start, the end, a value that cannot be read.
//
//   ValueWalk walk(data, pages, 0);
//   while (!walk.step(budget, [&](std::int64_t record, int field, double value) {
//     ...; return true; }))
//     if (key waiting) break;
namespace korvanel {

class ValueWalk {
 public:
  enum class State { Going, Ended, Unreadable };

  ValueWalk(DataReader& data, RecordPages& pages, std::int64_t from_page);

  // Reads on through at most `budget` values, calling on_value(record, field, value) for
  // each, the record counted from 1 and the field from 0; on_value returns false to stop
  // after that value. True when the walk has ended, met a value that cannot be read, or
  // has been stopped.
  template <class OnValue>
  bool step(std::int64_t budget, OnValue&& on_value);

  State state() const { return state_; }
  // The index of the next value, and the byte where the walk stands.
  std::int64_t next_index() const { return index_; }
  off_t offset() const { return offset_; }

 private:
  DataReader& data_;
  RecordPages& pages_;
  std::int64_t page_values_;
  std::int64_t checkpoint_values_;
  off_t offset_;
  std::int64_t index_;
  std::int64_t next_checkpoint_;
  int fields_;
  int field_ = 0;        // of the next value, from 0
  std::int64_t record_;  // of the next value, from 1
  State state_ = State::Going;
};

inline ValueWalk::ValueWalk(DataReader& data, RecordPages& pages, std::int64_t from_page)
    : data_(data),
      pages_(pages),
      page_values_(std::int64_t{pages.per_page()} * pages.fields()),
      checkpoint_values_(page_values_ * RecordPages::kCheckpointPages) {
  const auto [page, offset] = pages.known_start(from_page);
  offset_ = offset;
  index_ = page * page_values_;
  next_checkpoint_ = (index_ / checkpoint_values_ + 1) * checkpoint_values_;
  fields_ = pages.fields();
  record_ = page * pages.per_page() + 1;
}

template <class OnValue>
bool ValueWalk::step(std::int64_t budget, OnValue&& on_value) {
  if (state_ != State::Going) return true;
  data_.seek(offset_);
  bool stopped = false;
  double value = 0;
  // In locals through the loop: on_value's stores cannot then be taken to change them.
  int field = field_;
  std::int64_t record = record_;
  for (std::int64_t i = 0; i < budget; ++i) {
    if (index_ == next_checkpoint_) {
      pages_.note_start(index_ / page_values_, data_.offset());
      next_checkpoint_ += checkpoint_values_;
    }
    const auto next = data_.next(value);
    if (next == DataReader::Next::End) {
      state_ = State::Ended;
      pages_.learn_end(index_);
      break;
    }
    if (next == DataReader::Next::Unreadable) {
      state_ = State::Unreadable;
      pages_.learn_unreadable(index_);
      break;
    }
    ++index_;
    const bool go_on = on_value(record, field, value);
    if (++field == fields_) {
      field = 0;
      ++record;
    }
    if (!go_on) {
      stopped = true;
      break;
    }
  }
  field_ = field;
  record_ = record;
  offset_ = data_.offset();
  return stopped || state_ != State::Going;
}

}  // namespace korvanel
