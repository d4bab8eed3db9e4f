#include "directory_screen.h"

#include <wchar.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "field.h"
#include "messages.h"
#include "screen.h"
#include "screen_text.h"
#include "text_field.h"
#include "utf8.h"

namespace korvanel {
namespace {

constexpr std::string_view kHeading = "DIRECTORY OF DISK";
constexpr int kFieldRow = 9;
constexpr int kListingRows = 23;
constexpr int kColumnGap = 2;
constexpr std::string_view kMorePressAnyKey =
    "           PRESS ANY KEY FOR MORE                         <End> = Back to Menu  ";
static_assert(kMorePressAnyKey.size() == 80);

void draw(Console& console) {
  new_screen(console);
  console.print_line("");
  console.print_line(kHeading);
  console.print_line(std::string(kHeading.size(), '-'));
  for (int row = 4; row <= 8; ++row) console.print_line("");
  print_field(console, kDirectoryLabel, std::string(kDirectoryCells, ' '));
  console.print_line(kDirectoryHint);
  help_line(console, messages::kDirectoryHelp, false);
}

// A name as it stands on the screen, and the columns it takes there. A character that
// cannot be shown as itself (a control character, a byte that is not UTF-8, a format
// character) is kept: the console shows it as the marker, "?" in reverse video.
struct Shown {
  std::string text;
  int width = 0;
};

Shown shown(std::string name) {
  const int width = screen_text::width(name);
  return {std::move(name), width};
}

// Splits a name into rows of at most 80 columns.
std::vector<std::string> rows_of(const Shown& name) {
  std::vector<std::string> rows(1);
  int width = 0;
  const auto add = [&](std::string_view piece, int columns) {
    if (width + columns > kScreenColumns) {
      rows.emplace_back();
      width = 0;
    }
    rows.back() += piece;
    width += columns;
  };
  screen_text::for_each_run(name.text, [&](const screen_text::Run& run) {
    if (run.marker) return add(run.text, 1);
    for (size_t i = 0; i < run.text.size();) {
      char32_t code = 0;
      const size_t n = utf8::decode(run.text, i, code);
      add(run.text.substr(i, n), screen_text::columns_of(code));
      i += n;
    }
  });
  return rows;
}

// The pages, filled in order: the rows of the first page start with the title.
class Pages {
 public:
  explicit Pages(std::vector<std::string> title) : lines_(std::move(title)) {}

  int rows_left() const { return kListingRows - static_cast<int>(lines_.size()); }
  void add(std::string row) {
    if (rows_left() == 0) next_page();
    lines_.push_back(std::move(row));
  }
  void next_page() {
    pages_.push_back(std::move(lines_));
    lines_.clear();
  }
  std::vector<std::vector<std::string>> done() {
    if (!lines_.empty() || pages_.empty()) next_page();
    return std::move(pages_);
  }

 private:
  std::vector<std::string> lines_;
  std::vector<std::vector<std::string>> pages_;
};

}  // namespace

std::vector<std::vector<std::string>> listing_pages(std::vector<DirectoryEntry> entries,
                                                    std::string_view target) {
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  std::vector<Shown> names;
  for (auto& entry : entries) names.push_back(shown(entry.name + (entry.is_directory ? "\\" : "")));

  // The first page opens with the target and the count.
  std::vector<std::string> title =
      rows_of(shown(std::string(target) + "  " + std::to_string(names.size()) +
                    (names.size() == 1 ? " entry" : " entries")));
  title.push_back("");
  Pages pages(std::move(title));

  // The columns are as wide as the widest name that leaves room for two of them; a wider
  // name takes the rows it needs on its own, and the names around it keep their columns.
  constexpr int kWidest = (kScreenColumns - kColumnGap) / 2;
  int widest = 0;
  for (const auto& name : names) {
    if (name.width <= kWidest) widest = std::max(widest, name.width);
  }
  const int width = widest + kColumnGap;
  const int columns = std::max(1, (kScreenColumns + kColumnGap) / width);

  for (size_t next = 0; next < names.size();) {
    if (names[next].width > kWidest) {
      const auto rows = rows_of(names[next++]);
      if (static_cast<int>(rows.size()) > pages.rows_left()) pages.next_page();
      for (const auto& row : rows) pages.add(row);
      continue;
    }
    // The names up to the next wide one run down the columns, then across, a page's
    // rows at a time.
    size_t end = next;
    while (end < names.size() && names[end].width <= kWidest) ++end;
    while (next < end) {
      if (pages.rows_left() == 0) pages.next_page();
      const size_t count = std::min(end - next, static_cast<size_t>(pages.rows_left() * columns));
      const int used_rows = static_cast<int>((count + columns - 1) / columns);
      std::vector<std::string> grid(static_cast<size_t>(used_rows));
      for (size_t k = 0; k < count; ++k) {
        std::string& row = grid[k % used_rows];
        const Shown& name = names[next + k];
        const bool last_column =
            static_cast<int>(k / used_rows) == columns - 1 || k + used_rows >= count;
        row += name.text;
        if (!last_column) row += std::string(static_cast<size_t>(width - name.width), ' ');
      }
      for (auto& row : grid) pages.add(std::move(row));
      next += count;
    }
  }
  return pages.done();
}

void directory_screen(App& app) {
  Console& console = app.console;
  draw(console);
  TextField field(kFieldRow, static_cast<int>(kDirectoryLabel.size()) + 1, kDirectoryCells,
                  TextField::Blank::AsZero);
  run_form(console, {&field}, {}, [&]() -> std::optional<size_t> {
    if (!field.text().empty()) return std::nullopt;
    console.beep();
    return 0;
  });

  const std::string target = with_separator(field.text());
  new_screen(console);
  auto entries = app.open_directory(target, Purpose::Read)->list();
  if (!entries) app.disk_errors.fail();
  for (auto& entry : *entries) entry.name = app.paths.shown_name(entry.name);

  const auto pages = listing_pages(std::move(*entries), target);
  for (size_t p = 0; p < pages.size(); ++p) {
    new_screen(console);
    for (const auto& line : pages[p]) console.print_line(line);
    const bool last = p + 1 == pages.size();
    help_line(console, last ? messages::kUtilityPressAnyKey : kMorePressAnyKey, true);
    // End leaves a long listing for the menu at once.
    if (console.wait_key().is(Key::Kind::End)) break;
  }
  throw ProgramRestart{};
}

}  // namespace korvanel
