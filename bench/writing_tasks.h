#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "add_to.h"
#include "backup.h"
#include "control_flow.h"
#include "create.h"
#include "data_file.h"
#include "listing.h"
#include "merge.h"
#include "omit_from.h"
#include "rename.h"
#include "rewrite.h"
#include "storage.h"

namespace korvanel {

// Each task of the suite that writes a file, without its screens, on a directory typed as
// a user types it ("C:\DATA\"). The data file is SALES.DAT; `written` is the name the
// task writes (the data file itself for Add To and Omit From).
struct WritingTask {
  const char* name;
  const char* written;
  std::function<void(Storage&, const std::string& directory)> run;
};

inline const std::vector<WritingTask>& writing_tasks() {
  static const std::vector<WritingTask> tasks = {
      {"add", "SALES.DAT",
       [](Storage& s, const std::string& d) {
         check_changeable(s, d + "SALES.DAT");
         const auto written_form = check_values(s, d + "SALES.DAT");
         rewrite_data_file(
             s, d + "SALES.DAT",
             [](DataReader& in, DataWriter& out) {
               add_to_passes(in, out, std::vector<double>{7});
             },
             nullptr, written_form ? &*written_form : nullptr);
       }},
      {"omit", "SALES.DAT",
       [](Storage& s, const std::string& d) {
         check_changeable(s, d + "SALES.DAT");
         rewrite_data_file(s, d + "SALES.DAT", [](DataReader& in, DataWriter& out) {
           omit_from_passes(in, out, 1, 1, 1);
         });
       }},
      {"merge", "NEW.DAT",
       [](Storage& s, const std::string& d) {
         merge_files(s, d + "SALES.DAT", d + "SALES.DAT", d + "NEW.DAT");
       }},
      {"backup", "SALES.BAK",
       [](Storage& s, const std::string& d) { back_up(s, d + "SALES.DAT", d + "SALES.BAK"); }},
      {"create", "NEW.DAT",
       [](Storage& s, const std::string& d) {
         if (name_taken(s, d + "NEW.DAT")) throw DiskError{};
         create_data_file(s, d + "NEW.DAT", std::vector<double>{7});
       }},
      {"list", "SALES.LST",
       [](Storage& s, const std::string& d) {
         write_listing(s, d + "SALES.DAT", d + "SALES.LST", 1, std::tm{});
       }},
      {"rename", "OLD.DAT",
       [](Storage& s, const std::string& d) { rename_file(s, d + "SALES.DAT", d + "OLD.DAT"); }},
  };
  return tasks;
}

}  // namespace korvanel
