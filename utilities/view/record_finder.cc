#include "record_finder.h"

namespace korvanel {

RecordFinder::RecordFinder(DataReader& data, RecordPages& pages, const FindQuery& query,
                           std::int64_t first_record)
    : walk_(data, pages, pages.page_of(first_record)),
      query_(query),
      first_record_(first_record),
      fields_(pages.fields()),
      record_(walk_.next_index() / pages.fields() + 1) {}

bool RecordFinder::step(std::int64_t budget) {
  if (found_) return true;
  int field = field_;
  std::int64_t record = record_;
  const bool over = walk_.step(budget, [&](std::int64_t, double value) {
    if (record >= first_record_ && (query_.field == 0 || query_.field == field + 1) &&
        query_.holds(value)) {
      found_ = record;
      return false;
    }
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
