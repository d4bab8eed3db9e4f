#include "directory_screen.h"

#include <algorithm>

#include "field.h"
#include "messages.h"
#include "screen.h"
#include "text_field.h"
#include "utf8.h"

namespace korvanel {
namespace {

constexpr std::string_view kHeading = "DIRECTORY OF DISK";
constexpr std::string_view kLabel = "Drive and Directory: ";
constexpr std::string_view kHint = "  (ex: C:\\DATA)";
constexpr int kFieldRow = 9;
constexpr int kListingRows = 23;
constexpr int kColumnGap = 2;
constexpr std::string_view kMorePressAnyKey =
    "           PRESS ANY KEY FOR MORE                                               ";

void draw(Console& console) {
  new_screen(console);
  console.print_line("");
  console.print_line(kHeading);
  console.print_line(std::string(kHeading.size(), '-'));
  for (int row = 4; row <= 8; ++row) console.print_line("");
  print_field(console, kLabel, std::string(kDirectoryCells, ' '));
  console.print_line(kHint);
  help_line(console, messages::kDirectoryHelp, false);
}

// A name as it can stand on the screen: control characters and bytes that are not
// UTF-8 would move the cursor or show nothing, so they become "?".
std::string printable(std::string_view name) {
  std::string out;
  size_t i = 0;
  while (i < name.size()) {
    const auto c = static_cast<unsigned char>(name[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valid = n > 0 && i + n <= name.size();
    for (size_t k = 1; valid && k < n; ++k) {
      valid = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    }
    if (!valid || c < 0x20 || c == 0x7F) {
      out += '?';
      i += 1;
    } else {
      out.append(name.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Splits a long text into pieces of at most 80 characters.
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::string row;
  int length = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    if (length == kScreenColumns) {
      rows.push_back(std::move(row));
      row.clear();
      length = 0;
    }
    row.append(text, i, n);
    ++length;
    i += n;
  }
  rows.push_back(std::move(row));
  return rows;
}

}  // namespace

std::vector<std::vector<std::string>> listing_pages(std::vector<DirectoryEntry> entries,
                                                    std::string_view target) {
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  std::vector<std::string> names;
  int widest = 0;
  for (const auto& entry : entries) {
    names.push_back(printable(entry.name) + (entry.is_directory ? "\\" : ""));
    widest = std::max(widest, utf8::length(names.back()));
  }

  // The first page opens with the target and the count.
  const std::string title = printable(target) + "  " + std::to_string(names.size()) +
                            (names.size() == 1 ? " entry" : " entries");
  std::vector<std::string> lines = rows_of(title);
  lines.push_back("");

  const int width = widest + kColumnGap;
  const int columns = std::max(1, (kScreenColumns + kColumnGap) / width);
  std::vector<std::vector<std::string>> pages;
  if (columns == 1) {
    // Names too long to stand side by side: one a line, a long one over several rows.
    for (const auto& name : names) {
      for (auto& row : rows_of(name)) lines.push_back(std::move(row));
    }
    for (size_t i = 0; i < lines.size(); i += kListingRows) {
      const auto end = lines.begin() + static_cast<long>(std::min(lines.size(), i + kListingRows));
      pages.emplace_back(lines.begin() + static_cast<long>(i), end);
    }
    return pages;
  }

  size_t next = 0;
  do {
    const int rows = kListingRows - static_cast<int>(lines.size());
    const size_t count = std::min(names.size() - next, static_cast<size_t>(rows * columns));
    const int used_rows = static_cast<int>((count + columns - 1) / columns);
    std::vector<std::string> grid(used_rows);
    for (size_t k = 0; k < count; ++k) {
      std::string& row = grid[k % used_rows];
      const std::string& name = names[next + k];
      const bool last_column = static_cast<int>(k / used_rows) == columns - 1 ||
                               k + used_rows >= count;
      row += name;
      if (!last_column) row += std::string(width - utf8::length(name), ' ');
    }
    for (auto& row : grid) lines.push_back(std::move(row));
    pages.push_back(std::move(lines));
    lines.clear();
    next += count;
  } while (next < names.size());
  return pages;
}

void directory_screen(App& app) {
  Console& console = app.console;
  draw(console);
  TextField field(kFieldRow, static_cast<int>(kLabel.size()) + 1, kDirectoryCells,
                  TextField::Blank::AsZero);
  run_form(console, {&field}, {}, [&]() -> std::optional<size_t> {
    if (!field.text().empty()) return std::nullopt;
    console.beep();
    return 0;
  });

  const std::string target = with_separator(field.text());
  new_screen(console);
  app.disk_errors.arm();
  const auto path = app.paths.map(target);
  if (!path) app.disk_errors.fail();
  auto entries = app.files.list(*path);
  if (!entries) app.disk_errors.fail();

  const auto pages = listing_pages(std::move(*entries), target);
  for (size_t p = 0; p < pages.size(); ++p) {
    new_screen(console);
    for (const auto& line : pages[p]) console.print_line(line);
    const bool last = p + 1 == pages.size();
    help_line(console, last ? messages::kListingPressAnyKey : kMorePressAnyKey, true);
    console.wait_key();
  }
  throw ProgramRestart{};
}

}  // namespace korvanel
