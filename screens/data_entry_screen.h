#pragma once

#include <span>
#include <string>
#include <vector>

#include "app.h"

namespace korvanel {

inline constexpr int kRecordLimit = 1994;

// The records typed in one Add To: room for every record up to the limit, whatever the
// number of fields, so that nothing is ever stored outside it.
class ValueTable {
 public:
  explicit ValueTable(int fields) : fields_(fields), values_(kRecordLimit * fields, 0.0) {}
  int fields() const { return fields_; }
  double& at(int record, int field) { return values_[(record - 1) * fields_ + (field - 1)]; }
  // Records 1 to `records`, in file order.
  std::span<const double> first(int records) const {
    return std::span<const double>(values_).first(static_cast<size_t>(records) * fields_);
  }

 private:
  int fields_;
  std::vector<double> values_;
};

// The data entry screen and the boxes that end it: records are typed into `table` until
// F10 in the ready-to-write box; returns the highest record shown, the number of records
// to write. End in that box restarts the program.
int collect_records(App& app, const std::vector<std::string>& names, ValueTable& table);

}  // namespace korvanel
