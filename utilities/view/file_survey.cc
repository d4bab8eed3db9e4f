#include "file_survey.h"

namespace korvanel {

FileSurvey::FileSurvey(DataReader& data, RecordPages& pages)
    : walk_(data, pages, 0), fields_(pages.fields()), chart_(pages.fields()) {}

bool FileSurvey::step(std::int64_t budget) {
  // Kept in locals through the step: the stores into the figures cannot then be taken to
  // change them.
  int field = field_;
  std::int64_t record = record_;
  const bool over = walk_.step(budget, [&](std::int64_t, double value) {
    figures_[static_cast<std::size_t>(field)].add(value, record + 1);
    chart_.add(field, record, value);
    if (++field == fields_) {
      field = 0;
      ++record;
    }
    return true;
  });
  field_ = field;
  record_ = record;
  return over;
}

}  // namespace korvanel
