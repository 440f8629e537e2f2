/*
 * Decides once per table which columns to add, then applies that plan to each record. The
 * constructor looks up the source columns by name and records, side by side, what to add and how
 * to make it. Complete then finds the record's page from its key, turns the texts into UTF-8,
 * clears an empty year and appends the derived cells. The page comes first because both the
 * character set and several added cells depend on it.
 */
#include "export/research_columns.h"

#include <charconv>

#include "export/charset.h"
#include "export/dates.h"

namespace patdb::exporter {

namespace {

constexpr const char* kPageKey = "NR";

// Tells whether the whole field is the date or only what follows its last semicolon.
enum class DateForm { kDate, kDateBehindSemicolon };

struct DateColumn {
  const char* table;
  const char* column;
  DateForm form;
  const char* added;
};

// Every date the tables hold; a prior publication is "number; date".
constexpr DateColumn kDateColumns[] = {
    {"ti", "DATE", DateForm::kDate, "DATE_ISO"},
    {"ti", "FILED", DateForm::kDate, "FILED_ISO"},
    {"patref", "DATE", DateForm::kDate, "DATE_ISO"},
    {"related", "FILED", DateForm::kDate, "FILED_ISO"},
    {"related", "ISSUED", DateForm::kDate, "ISSUED_ISO"},
    {"priority", "DATE", DateForm::kDate, "DATE_ISO"},
    {"details", "PCTFILED", DateForm::kDate, "PCTFILED_ISO"},
    {"details", "PCT371", DateForm::kDate, "PCT371_ISO"},
    {"details", "PRIORPUB", DateForm::kDateBehindSemicolon, "PRIORPUB_ISO"},
};

int IndexOf(const std::vector<Column>& columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

Cell TextCell(std::string text) {
  Cell cell;
  cell.kind = Cell::Kind::kText;
  cell.text = std::move(text);
  return cell;
}

}  // namespace

schema::Charset RunFacts::CharsetOf(std::int64_t page) const {
  return record ? record->CharsetOf(page) : schema::Charset::kLatin1;
}

// Stops at the first UTF-8 page, but otherwise walks the whole record on each call; Convert asks
// only for a non-ASCII text without a page.
bool RunFacts::AnyUtf8() const {
  if (!record) return false;
  for (const auto& [page, charset] : record->charsets) {
    if (charset == schema::Charset::kUtf8) return true;
  }
  return false;
}

std::optional<std::int64_t> PageOfKey(std::string_view key) {
  // The first digit must be 1 to 9, which refuses "n0", "n017" and also "n-5", whose sign
  // from_chars would accept. A number too large for 64 bits or followed by other characters, as in
  // "n17x", is refused below.
  if (key.size() < 2 || key[0] != 'n' || key[1] < '1' || key[1] > '9') return std::nullopt;
  std::int64_t page = 0;
  const char* end = key.data() + key.size();
  auto [stop, error] = std::from_chars(key.data() + 1, end, page);
  if (error != std::errc() || stop != end) return std::nullopt;
  return page;
}

ResearchColumns::ResearchColumns(const RunFacts& facts, std::string_view table,
                                 const std::vector<Column>& columns)
    : facts_(facts), key_(IndexOf(columns, kPageKey)) {
  // Both lists grow together, so that the cells Complete appends stand in the order of added().
  // For ti with NR, DATE and FILED that order is PAGE, FILE, CHARSET, DATE_ISO, FILED_ISO.
  auto add = [&](const char* name, ColumnType type, Derived what, int source) {
    // A table that has a column of that name already keeps its own.
    if (IndexOf(columns, name) >= 0) return;
    added_.push_back({name, type});
    how_.push_back({what, source});
  };
  if (key_ >= 0) add("PAGE", ColumnType::kInteger, Derived::kPage, key_);
  if (table == "ti") {
    if (key_ >= 0) {
      add("FILE", ColumnType::kText, Derived::kFile, key_);
      add("CHARSET", ColumnType::kText, Derived::kCharset, key_);
    }
    // Looked up for ti only: a 0 in a YEAR column of another table stays as it is.
    year_ = IndexOf(columns, "YEAR");
  }
  for (const DateColumn& date : kDateColumns) {
    int source = IndexOf(columns, date.column);
    if (table != date.table || source < 0) continue;
    Derived what = date.form == DateForm::kDate ? Derived::kDate : Derived::kDateBehindSemicolon;
    add(date.added, ColumnType::kText, what, source);
  }
}

void ResearchColumns::Convert(const std::optional<std::int64_t>& page, Cell* cell) const {
  // Most texts are ASCII, which both character sets write alike.
  if (cell->kind != Cell::Kind::kText || IsAscii(cell->text)) return;
  // A known page decides alone, whatever the bytes look like. The guess below serves tables
  // without NR and also records whose key PageOfKey refuses.
  schema::Charset charset = schema::Charset::kLatin1;
  if (page) {
    charset = facts_.CharsetOf(*page);
  } else if (facts_.AnyUtf8() && IsUtf8BeyondAscii(cell->text)) {
    // A text of no one page (a place of words, counted over all pages):
    // where some pages are UTF-8, a text that reads as UTF-8 is one.
    charset = schema::Charset::kUtf8;
  }
  // The conversion appends to its target, so it needs an empty string apart from the text it
  // reads.
  std::string utf8;
  AppendAsUtf8(charset, cell->text, &utf8);
  cell->text.swap(utf8);
}

Cell ResearchColumns::Make(const Added& added, const std::optional<std::int64_t>& page,
                           const std::vector<Cell>& cells) const {
  const Cell& source = cells[added.source];
  std::optional<std::string> value;
  switch (added.what) {
    case Derived::kPage: {
      Cell cell;
      if (page) {
        cell.kind = Cell::Kind::kInteger;
        cell.integer = *page;
        cell.text = std::to_string(*page);
      }
      return cell;
    }
    case Derived::kFile: {
      // The end iterator stands for both a missing page and a page without a name, and either
      // gives an empty cell.
      auto found = page ? facts_.files.find(*page) : facts_.files.end();
      return found == facts_.files.end() ? Cell() : TextCell(found->second);
    }
    case Derived::kCharset:
      if (!page) return Cell();
      return TextCell(facts_.CharsetOf(*page) == schema::Charset::kUtf8 ? "utf-8" : "latin-1");
    case Derived::kDate:
      value = IsoDate(source.text);
      break;
    case Derived::kDateBehindSemicolon: {
      // The last semicolon counts, so a number that holds one itself does no harm: "A; B; DATE"
      // hands on " DATE", with its leading blank. Without a semicolon there is no value.
      size_t semicolon = source.text.rfind(';');
      if (semicolon != std::string::npos) value = IsoDate(source.text.substr(semicolon + 1));
      break;
    }
  }
  return value ? TextCell(std::move(*value)) : Cell();
}

void ResearchColumns::Complete(std::vector<Cell>* cells) const {
  std::optional<std::int64_t> page;
  // Read from the table's own bytes, before any text is converted.
  if (key_ >= 0 && (*cells)[key_].kind == Cell::Kind::kText) page = PageOfKey((*cells)[key_].text);
  for (Cell& cell : *cells) Convert(page, &cell);
  if (year_ >= 0) {
    // The run stores 0 where the page gives no year.
    Cell& year = (*cells)[year_];
    if (year.kind == Cell::Kind::kInteger && year.integer == 0) year = Cell();
  }
  // Reserving first spares reallocations while appending. The source indexes stay valid because
  // new cells only go behind the table's own, and dates are made from texts already in UTF-8.
  cells->reserve(cells->size() + how_.size());
  for (const Added& added : how_) cells->push_back(Make(added, page, *cells));
}

}  // namespace patdb::exporter
