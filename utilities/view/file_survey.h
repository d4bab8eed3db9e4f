#pragma once

#include <array>
#include <cstdint>

#include "data_file.h"
#include "field_figures.h"
#include "record_chart.h"
#include "record_pages.h"
#include "value_walk.h"

// One walk through the whole file, a step at a time between key reads: it counts the
// values (the total of the status row), leaves a checkpoint every so many pages, and
// gathers each field's figures and its chart over the records. Its results stay for as
// long as the file is shown.
namespace korvanel {

class FileSurvey {
 public:
  FileSurvey(DataReader& data, RecordPages& pages);

  // Reads on through at most `budget` values; true once the walk is over.
  bool step(std::int64_t budget);
  bool done() const { return walk_.state() != ValueWalk::State::Going; }
  // Where it stands in the file, in bytes.
  off_t offset() const { return walk_.offset(); }

  // The values read so far (all of them once done, or those before a value that cannot
  // be read) and the records they fall in.
  std::int64_t values() const { return walk_.next_index(); }
  std::int64_t records() const { return count_records(values(), fields_).records(); }
  bool stopped_unreadable() const { return walk_.state() == ValueWalk::State::Unreadable; }

  // `field` counts from 0.
  const FieldFigures& figures(int field) const { return figures_[static_cast<std::size_t>(field)]; }
  const RecordChart& chart() const { return chart_; }

 private:
  ValueWalk walk_;
  int fields_;
  std::array<FieldFigures, kMaxFieldsPerRecord> figures_;
  RecordChart chart_;
};

}  // namespace korvanel
