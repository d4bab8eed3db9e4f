/*
 * Runs the list utility. After the introduction, a form with a file name and a fields-per-record
 * count refuses files with the LST extension. write_listing then writes the listing beside the
 * data file with the extension LST, stamped with the local time. The listing's absolute path goes
 * to the print spooler. The result screen shows the listing path and, on row 8, the outcome of
 * printing.
 */
#include "list.h"

#include <ctime>
#include <filesystem>
#include <string>

#include "listing.h"
#include "messages.h"
#include "screen.h"
#include "utf8.h"
#include "utility_frame.h"

namespace korvanel {
namespace {

constexpr Introduction kIntroduction = {
    .title = "LIST",
    .text = {"This feature writes a listing of a NUMERIC, KORVANEL file",
             "to a file of the same name with the extension LST, and",
             "prints it when a printer is set up."}};

constexpr std::string_view kTitle = "LIST FILE";
constexpr int kFileNameRow = 10;
constexpr int kFieldsPerRecordRow = 13;
constexpr std::string_view kNoListingOfLst =
    "   You may not list a file with a .LST extension!               PRESS ANY KEY   ";
static_assert(kNoListingOfLst.size() == 80);
constexpr std::string_view kWorking1 = "    CREATING LISTING FILE   ";
constexpr std::string_view kWorking2 = "     (RECORD BY RECORD)     ";
static_assert(kWorking1.size() == 28 && kWorking2.size() == 28);
constexpr std::string_view kCreated = "        LISTING CREATED: ";
constexpr std::string_view kSentTo = "        SENT TO PRINTER: ";
constexpr std::string_view kNotPrinted = "        NOT PRINTED: ";

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  // The struct is zeroed first, so if localtime_r fails it still holds a defined value.
  std::tm when{};
  ::localtime_r(&now, &when);
  return when;
}

// What the result screen says of the printing on its row 8, cut to the row.
std::string printing_line(const PrintOutcome& outcome) {
  std::string line;
  switch (outcome.kind) {
    // With no spooler the line is empty, so the result screen leaves row 8 blank.
    case PrintOutcome::Kind::NoSpooler: return line;
    case PrintOutcome::Kind::Printed: line = std::string(kSentTo) + outcome.destination; break;
    case PrintOutcome::Kind::Failed: line = std::string(kNotPrinted) + outcome.reason; break;
  }
  while (utf8::length(line) > kScreenColumns) utf8::pop_back(line);
  return line;
}

}  // namespace

// The default spooler is used here; the other overload lets a caller supply its own.
void list_program(App& app) { list_program(app, PrintSpooler()); }

void list_program(App& app, const PrintSpooler& spooler) {
  Console& console = app.console;
  introduction_screen(app, kIntroduction);
  UtilityForm form(console, kTitle, {{"File Name: ", kFileNameRow}}, kFieldsPerRecordRow);
  form.run(refuse_extension(console, "LST", kNoListingOfLst));
  working_box(console, kWorking1, kWorking2);
  const std::string listing = listing_path(form.directory(), form.file(0).name());
  write_listing(app, form.full_path(0), listing, form.fields_per_record(), local_now());
  PrintOutcome printed;
  // lp is given an absolute path, which it cannot take for an option.
  std::error_code error;
  // The error_code form does not throw; on failure printing is skipped and printed keeps its
  // default value.
  const std::filesystem::path file = std::filesystem::absolute(app.mapped(listing), error);
  // Ctrl+C ends the wait for a spooler that does not answer, as any signal does.
  const Interrupt interrupt{console.key_descriptor(), [&] { console.look_for_ctrl_c(); }};
  if (!error) printed = spooler.print(file, &interrupt);
  result_screen(console, std::string(kCreated) + listing, printing_line(printed));
}

}  // namespace korvanel
