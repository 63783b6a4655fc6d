/*
 * Turns a dBase pen table into a text pen file, and moves pen colours between such a table and a
 * text colour file. Both readers open the table, find its columns by name, bring colour fields to
 * 0..255 and hand finished lines to SaveTextLinesReplacing. The creator goes the other way: it
 * parses colour lines into TPenRecord values and appends one record per pen. Column names and the
 * table extension come from message texts, so a table can be read while those texts match the ones
 * it was made with. PenOfColour supplies the colour assignments, which must be set before a reader
 * runs.
 */
#include "output/pens/pen_table_conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "symbols/pens/pen_files.h"
#include "symbols/pens/pen_text_file.h"

namespace kv {
namespace {
namespace pen_table_conversions {

using platform::dbase::TDbfField;
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

constexpr std::int16_t kNumberFieldText = Msg(4881);
constexpr std::int16_t kNameFieldText = Msg(4882);
constexpr std::int16_t kWidthFieldText = Msg(4883);
constexpr std::int16_t kValue7FieldText = Msg(4884);
constexpr std::int16_t kValue8FieldText = Msg(4885);
constexpr std::int16_t kValue9FieldText = Msg(4886);
constexpr std::int16_t kColourZeroText = Msg(4894);
constexpr std::int16_t kWritingRgbText = Msg(4903);
constexpr std::int16_t kTableExtensionText = Msg(2889);
constexpr std::size_t kFieldNameLength = 10;  // what a dBase field name holds
// One above the 255 pens of a pen file: pen 256 can get a record here, but
// ConvertPenTableToPenFile skips it as above kPenCount.
constexpr int kLastPenOfTable = 256;
// 0.20 in a fraction table times 255 gives 51, and 51 / 255 is written back as 0.20.
constexpr float kFractionScale = 255.0f;

// Trailing blanks go before the cut, so a padded message text gives the same name as a bare one.
// Creation and lookup both come through here, which keeps their names equal.
std::string PenFieldName(std::int16_t message) {
  std::string name = MessageText(message);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > kFieldNameLength) name.resize(kFieldNameLength);
  return name;
}

// std::to_chars writes a decimal point whatever the locale. A value with too many digits for the
// buffer, such as 1e100, gives "0.00".
std::string TwoDecimals(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(text, end) : std::string("0.00");
}

// Null when the path does not resolve or the table does not open, so callers test the pointer
// before use.
std::unique_ptr<TDbfTable> OpenPenTable(std::string_view path) {
  std::string system;
  if (platform::ResolvePath(path, system) != 0) return nullptr;
  std::unique_ptr<TDbfTable> table;
  TDbfResult result = TDbfTable::Open(system, true, table);
  // A damaged index was dropped: the table opens on the second try.
  if (result == TDbfResult::kIndexDropped) result = TDbfTable::Open(system, true, table);
  return result == TDbfResult::kOk ? std::move(table) : nullptr;
}

// A missing column (negative index), a failed read and a blank field all give an empty text, so
// callers need no check of their own. Leading blanks go because dBase numbers stand right-aligned:
// "  7" must compare equal to "7".
std::string FieldText(TDbfTable& table, std::uint32_t rec, int field) {
  std::string text;
  if (field < 0 || table.ReadField(rec, field, text) != TDbfResult::kOk) return {};
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// Takes the form from the table itself, by the decimals of field R, so readers need not be told
// how it was made. Without an R field it counts as an integer table.
bool IsFractionTable(TDbfTable& table) {
  const int red = table.FieldIndex("R");
  return red >= 0 && table.Fields()[red].decimals > 0;
}

// A colour field as 0..255: a fraction table's values are scaled.
int ChannelValue(TDbfTable& table, std::uint32_t rec, int field, bool fractions) {
  double value = 0;
  if (ParseDouble(FieldText(table, rec, field), value) || !std::isfinite(value)) return 0;
  if (fractions) value *= kFractionScale;
  // The clamp comes before the cast, so the result fits a byte: 0.50 in a fraction table gives
  // 127.5 and then 128, while 300 in an integer table gives 255.
  return static_cast<int>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// A record whose deletion mark cannot be read counts as not live.
bool LiveRecord(TDbfTable& table, std::uint32_t rec) {
  bool deleted = false;
  return table.IsDeleted(rec, deleted) == TDbfResult::kOk && !deleted;
}

// Scans in file order from record 1, without an index, and the first live match wins. Numbers are
// compared as text, so "007" would not match pen 7. rec keeps its value when nothing is found.
bool FindPenRecord(TDbfTable& table, int pen, std::uint32_t& rec) {
  const int number = table.FieldIndex(PenFieldName(kNumberFieldText));
  if (number < 0) return false;
  const std::string key = std::to_string(pen);
  for (std::uint32_t r = 1; r <= table.RecordCount(); ++r) {
    if (LiveRecord(table, r) && FieldText(table, r, number) == key) {
      rec = r;
      return true;
    }
  }
  return false;
}

// Cuts at the first dot after the last separator: "a.b/pens.old.rgb" gives "pens". The folder goes
// first, so its dots do not count.
std::string BaseNameWithoutExtension(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
  const std::size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

std::string TableExtension() { return "." + MessageText(kTableExtensionText); }

}  // namespace pen_table_conversions
}  // namespace

TPenFieldNames LoadPenFieldNames() {
  using namespace pen_table_conversions;
  // The braces fill TPenFieldNames by position, so this order must follow its members.
  return {PenFieldName(kNumberFieldText), PenFieldName(kNameFieldText),   PenFieldName(kWidthFieldText),
          PenFieldName(kValue7FieldText), PenFieldName(kValue8FieldText), PenFieldName(kValue9FieldText)};
}

void BuildPenFieldList(int count, int form, std::vector<platform::dbase::TDbfField>& fields) {
  const TPenFieldNames names = LoadPenFieldNames();
  // Room for the longest value of the form: "1.00" takes four characters, "255" three.
  const std::uint8_t colourWidth = form == kPenTableFractionForm ? 4 : 3;
  const std::uint8_t colourDecimals = form == kPenTableFractionForm ? 2 : 0;
  // This order fixes the field indexes: number 0, name 1, width 2, then R, G and B at 3, 4 and 5.
  const platform::dbase::TDbfField all[] = {
      {names.number, 'N', 3, 0, 0},  {names.name, 'C', 20, 0, 0},
      {names.width, 'N', 5, 2, 0},   {"R", 'N', colourWidth, colourDecimals, 0},
      {"G", 'N', colourWidth, colourDecimals, 0}, {"B", 'N', colourWidth, colourDecimals, 0},
      {names.value7, 'N', 1, 0, 0},  {names.value8, 'N', 1, 0, 0},
      {names.value9, 'N', 2, 0, 0},
  };
  fields.clear();
  // A count of 4 gives number, name and width; 1 or less leaves the list empty, and above 10 there
  // are still nine fields.
  for (int i = 0; i < count - 1 && i < static_cast<int>(std::size(all)); ++i) fields.push_back(all[i]);
}

float NextLineNumber(std::string& line, int form) {
  std::string token;
  const std::size_t blank = line.find(' ');
  if (blank != std::string::npos) {
    token = line.substr(0, blank);
    line.erase(0, blank + 1);
  } else if (!line.empty() && line.size() <= 3) {
    token = line;
  }
  // A leading blank gives an empty token: it reads as 0 and is taken off, so two blanks in a row
  // stand for a zero between them.
  if (token.empty()) return 0;
  if (form == kPenTableFractionForm) {
    float value = 0;
    return ParseSingle(token, value) == 0 && std::isfinite(value) ? value : 0.0f;
  }
  std::int16_t value = 0;
  // Text that does not parse, such as the x of "x 1 2", counts as 0 and leaves the later values in
  // their places.
  return ParseSmallInt(token, value) == 0 ? static_cast<float>(value) : 0.0f;
}

// The line is a copy because NextLineNumber shortens it. The three reads must stay separate
// statements in this order, or the channels would swap.
TPenRecord ParsePenRgbLine(std::string line, std::int16_t pen, int form) {
  TPenRecord record;
  record.pen = pen;
  record.red = NextLineNumber(line, form);
  record.green = NextLineNumber(line, form);
  record.blue = NextLineNumber(line, form);
  // Integer tables keep the 4, 4 and 99 that TPenRecord starts with.
  if (form == kPenTableFractionForm) record.value7 = record.value8 = record.value9 = 1;
  return record;
}

bool PenRgbText(platform::dbase::TDbfTable& table, int pen, std::string& text) {
  using namespace pen_table_conversions;
  std::uint32_t rec = 0;
  if (!FindPenRecord(table, pen, rec)) return false;
  const bool fractions = IsFractionTable(table);
  // Cleared once the pen is found, so after a false result text still holds what the caller put
  // there.
  text.clear();
  for (const char* field : {"R", "G", "B"}) {
    text += std::to_string(ChannelValue(table, rec, table.FieldIndex(field), fractions)) + " ";
  }
  return true;
}

bool ConvertPenTableToPenFile(std::string_view tablePath, std::string_view penName) {
  using namespace pen_table_conversions;
  std::unique_ptr<TDbfTable> table = OpenPenTable(tablePath);
  if (!table) return false;
  const TPenFieldNames names = LoadPenFieldNames();
  const int number = table->FieldIndex(names.number);
  const int width = table->FieldIndex(names.width);
  const int red = table->FieldIndex("R"), green = table->FieldIndex("G"), blue = table->FieldIndex("B");
  // The number column is required; missing width or colour columns read as 0.25 and 0 instead.
  if (number < 0) return false;
  const bool fractions = IsFractionTable(*table);
  std::vector<std::pair<int, std::uint32_t>> pens;  // in pen-number order, as the key's index reads them
  for (std::uint32_t r = 1; r <= table->RecordCount(); ++r) {
    if (!LiveRecord(*table, r)) continue;
    std::int32_t pen = 0;
    if (ParseInteger(FieldText(*table, r, number), pen) == 0 && pen >= 1 && pen <= kPenCount) pens.emplace_back(pen, r);
  }
  // Stable, so records sharing a pen number keep their file order.
  std::stable_sort(pens.begin(), pens.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (const auto& [pen, rec] : pens) {
    double w = 0.25;
    const std::string widthText = FieldText(*table, rec, width);
    // Set again because a failed or non-finite parse may have changed w.
    if (widthText.empty() || ParseDouble(widthText, w) || !std::isfinite(w)) w = 0.25;
    const TRgb rgb{static_cast<std::uint8_t>(ChannelValue(*table, rec, red, fractions)),
                   static_cast<std::uint8_t>(ChannelValue(*table, rec, green, fractions)),
                   static_cast<std::uint8_t>(ChannelValue(*table, rec, blue, fractions))};
    // Black counts as no colour: red at 0.50 gives "RW0.50;-100:clRed", black at 0.25 gives
    // "RW0.25;100".
    const bool coloured = rgb.red != 0 || rgb.green != 0 || rgb.blue != 0;
    lines.push_back("RW" + TwoDecimals(w) + (coloured ? ";-100:" + ColourToText(rgb) : std::string(";100")));
  }
  // Pads or cuts to exactly kPenCount lines, because the assignments need a fixed place: colour c
  // lands at index kPenCount + c - 1, so colour 16 at 270.
  lines.resize(kPenCount, "RW0.25;100");
  for (int c = 1; c <= kPenCount; ++c) lines.push_back(AssignmentLine(c, PenOfColour(c)));
  std::string folder = GetPath(kPenFilesPathSlot);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return SaveTextLinesReplacing(folder + std::string(penName) + ".pen", lines);
}

bool WriteRgbFromPenTable(std::string_view tablePath, int form) {
  using namespace pen_table_conversions;
  ShowInfoText(MessageText(kWritingRgbText));
  const std::string base(tablePath);
  std::unique_ptr<TDbfTable> table = OpenPenTable(base + TableExtension());
  bool ok = false;
  if (table) {
    // Colours 0 and 1 take the first two lines, so from here on a line's index is its colour.
    std::vector<std::string> lines = {MessageText(kColourZeroText), "0 0 0 "};
    for (int c = 2; c <= kPenCount; ++c) {
      int pen = PenOfColour(c);
      // A high colour still on pen 1 takes the pen of its own number: colour 250 reads pen 250,
      // but colour 240 stays with pen 1.
      if (pen == 1 && c > 240) pen = c;
      std::string text;
      // form decides just this substitute for a pen without a record; scaling follows the table's
      // own R field.
      if (!PenRgbText(*table, pen, text)) text = form == kPenTableForm ? MessageText(kColourZeroText) : "0 0 0 ";
      lines.push_back(text);
    }
    ok = SaveTextLinesReplacing(base + ".RGB", lines);
  }
  // Reached after a failed open too, so the progress message is cleared either way.
  ShowInfoText("");
  return ok;
}

int CreatePenTableFromRgb(std::string_view name, int form) {
  using namespace pen_table_conversions;
  std::string folder = GetPath(kPenFilesPathSlot);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  const std::string target = folder + BaseNameWithoutExtension(name) + TableExtension();
  // The colour file is only read: it stays as it was.
  std::vector<std::string> lines;
  // Comes before anything is created, so a missing or empty colour file leaves no table behind.
  if (!ReadTextLines(std::string(name) + ".RGB", lines) || lines.empty()) return 0;
  std::string system;
  if (platform::ResolvePath(target, system) != 0) return -5;
  if (platform::FileExists(system)) return -4;
  std::vector<platform::dbase::TDbfField> fields;
  BuildPenFieldList(10, form, fields);
  if (TDbfTable::Create(system, fields) != TDbfResult::kOk) return -5;
  std::unique_ptr<TDbfTable> table;
  if (TDbfTable::Open(system, false, table) != TDbfResult::kOk) return -5;
  const TPenFieldNames names = LoadPenFieldNames();
  table->EnsureTag(names.number);
  const auto channel = [form](float v) {
    // Input is 0..255 in both forms: 51 becomes "51", or 51 / 255 = "0.20" in form 2. Clamping
    // first keeps the text within the field width.
    const double value = std::clamp<double>(v, 0.0, 255.0);
    return form == kPenTableFractionForm ? TwoDecimals(value / kFractionScale)
                                         : std::to_string(static_cast<int>(std::nearbyint(value)));
  };
  // The name field is not written, as a colour line carries no pen name.
  const auto append = [&](const TPenRecord& p) {
    std::uint32_t rec = 0;
    if (table->Append(rec) != TDbfResult::kOk) return false;
    const std::pair<std::string_view, std::string> values[] = {
        {names.number, std::to_string(p.pen)}, {names.width, TwoDecimals(p.width)},
        {"R", channel(p.red)}, {"G", channel(p.green)}, {"B", channel(p.blue)},
        {names.value7, std::to_string(p.value7)}, {names.value8, std::to_string(p.value8)},
        {names.value9, std::to_string(p.value9)}};
    for (const auto& [field, value] : values) table->WriteField(rec, table->FieldIndex(field), value);
    return true;
  };
  // Line 1 gives pen 1, line 2 (colour 1) nothing, line k + 1 pen k.
  if (!append(ParsePenRgbLine(lines[0], 1, form))) return -5;
  // 256 lines give 255 pens: pen 1, then lines[2] to lines[255]. With 300 lines the pen limit
  // stops the loop after pen 256.
  for (std::size_t i = 2, pen = 2; i < lines.size() && pen <= kLastPenOfTable; ++i, ++pen) {
    if (!append(ParsePenRgbLine(lines[i], static_cast<std::int16_t>(pen), form))) return -5;
  }
  return 0;
}

}  // namespace kv
