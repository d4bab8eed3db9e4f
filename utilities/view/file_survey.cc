/*
 * Drives one walk from page 0 and hands each value it reads both to its field's figures and to the
 * record chart.
 */
#include "file_survey.h"

namespace korvanel {

FileSurvey::FileSurvey(DataReader& data, RecordPages& pages)
    : walk_(data, pages, 0), fields_(pages.fields()), chart_(pages.fields()) {}

bool FileSurvey::step(std::int64_t budget) {
  return walk_.step(budget, [&](std::int64_t record, int field, double value) {
    figures_[static_cast<std::size_t>(field)].add(value, record);
    // The walk numbers records from 1, while the chart counts them from 0.
    chart_.add(field, record - 1, value);
    return true;
  });
}

}  // namespace korvanel
