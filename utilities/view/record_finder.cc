/*
 * Walks from the page holding first_record until a value meets the query, and keeps that value's
 * record. After a find, step returns true without reading on.
 */
#include "record_finder.h"

namespace korvanel {

RecordFinder::RecordFinder(DataReader& data, RecordPages& pages, const FindQuery& query,
                           std::int64_t first_record)
    : walk_(data, pages, pages.page_of(first_record)), query_(query), first_record_(first_record) {}

bool RecordFinder::step(std::int64_t budget) {
  if (found_) return true;
  return walk_.step(budget, [&](std::int64_t record, int field, double value) {
    // Records before first_record on its page are passed over. The query's field counts from 1,
    // the walk's field from 0.
    if (record >= first_record_ && (query_.field == 0 || query_.field == field + 1) &&
        query_.holds(value)) {
      found_ = record;
      return false;
    }
    return true;
  });
}

}  // namespace korvanel
