/*
 * Locates the database's dBase files and walks them with a cursor that stops on live records. Open
 * must come first and leaves the cursor before the first record; First, Next, Locate and Append
 * then move it. Field reads go through the cursor and answer with an empty text when there is
 * nothing to read, while setting a field or appending raises. Locate and LiveCount use the same
 * First and Next walk and restore the cursor where the caller should not see it move. The
 * remaining helpers turn reals into text and back.
 */
#include "catalogue/items/catalogue_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "catalogue/dm/data_module.h"
#include "foundation/ports/seams.h"
#include "platform/files/files.h"

namespace kv {

using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

namespace {

constexpr int kCatalogueDatabaseSlot = 18;

std::string CatalogueTrimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Bytes are compared one by one under the C locale's rules in force. The cast to unsigned char is
// needed because toupper is undefined for negative values, which accented CP852 letters would give
// where char is signed.
bool CatalogueEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool HasDbfSuffix(std::string_view name) {
  // The size must exceed 4, so a bare ".dbf" does not count as a name with an extension.
  return name.size() > 4 && CatalogueEqualsNoCase(name.substr(name.size() - 4), ".dbf");
}

}  // namespace

std::string CatalogueSystemPath(std::string_view name) {
  std::string path;
  // A nonzero result means the path did not resolve; the plain converted form is used then, so the
  // caller gets a path to try or to name in an error.
  if (platform::ResolvePath(name, path) != 0) path = platform::SystemForm(name);
  return path;
}

std::string CatalogueDatabaseFolder() {
  std::string folder = DataModule() != nullptr ? DataModule()->GetDirectory() : std::string();
  // The slot is the fallback both when there is no data module and when its directory is empty.
  if (folder.empty()) folder = CatalogueSystemPath(PathPort().PathSlot(kCatalogueDatabaseSlot));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string CatalogueTablePath(std::string_view name) {
  std::string path = CatalogueDatabaseFolder() + std::string(name);
  // "ZDI" becomes "ZDI.dbf", while "ZDI.DBF" keeps its own extension, since the suffix test
  // ignores case.
  if (!HasDbfSuffix(name)) path += ".dbf";
  return CatalogueSystemPath(path);
}

void CheckDbf(TDbfResult result) {
  if (result != TDbfResult::kOk) throw std::runtime_error(platform::dbase::DbfResultText(result));
}

// An unknown name gives index -1, which the indexed overloads answer with an empty text, so
// callers need not test for missing columns.
std::string TDataSetView::FieldText(std::string_view name) const { return FieldText(FieldIndex(name)); }

int TCatalogueRecord::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (CatalogueEqualsNoCase(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::string TCatalogueRecord::FieldName(int index) const {
  return index >= 0 && index < FieldCount() ? names[static_cast<std::size_t>(index)] : std::string();
}

std::string TCatalogueRecord::FieldText(int index) const {
  // Checked against values, not FieldCount, which counts names: both vectors are public and may
  // differ in length.
  return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)]
                                                                       : std::string();
}

std::unique_ptr<TCatalogueTable> TCatalogueTable::FromPath(std::string path) {
  auto table = std::make_unique<TCatalogueTable>(std::move(path));
  // From here on Path returns the name as given, without the database folder or an added
  // extension.
  table->fullPath_ = true;
  return table;
}

std::string TCatalogueTable::Path() const { return fullPath_ ? name_ : CatalogueTablePath(name_); }

void TCatalogueTable::Open(bool readOnly) {
  if (table_) return;
  const std::string path = Path();
  TDbfResult r = TDbfTable::Open(path, readOnly, table_);
  // An index that failed its checks has been dropped: the table itself opens on the second try.
  if (r == TDbfResult::kIndexDropped) r = TDbfTable::Open(path, readOnly, table_);
  if (r != TDbfResult::kOk) {
    // Reset before raising, so that Active stays false and a later Open tries again.
    table_.reset();
    if (r == TDbfResult::kNotFound) throw std::runtime_error("Tabulka \"" + path + "\" neexistuje.");
    CheckDbf(r);
  }
  recNo_ = 0;
}

void TCatalogueTable::Close() {
  table_.reset();
  recNo_ = 0;
}

bool TCatalogueTable::First() {
  recNo_ = 0;
  // With the cursor at 0, Next begins at record 1. If no live record is found the cursor stays at
  // 0.
  return Next();
}

bool TCatalogueTable::Next() {
  if (!table_) return false;
  for (std::uint32_t n = recNo_ + 1; n <= table_->RecordCount(); ++n) {
    bool deleted = false;
    // A record whose deletion mark cannot be read is passed over like a deleted one. At the end of
    // the table the cursor stays on the last record it reached, so only the result tells that the
    // walk is over.
    if (table_->IsDeleted(n, deleted) == TDbfResult::kOk && !deleted) {
      recNo_ = n;
      return true;
    }
  }
  return false;
}

std::uint32_t TCatalogueTable::LiveCount() {
  const std::uint32_t keep = recNo_;
  std::uint32_t n = 0;
  for (bool more = First(); more; more = Next()) ++n;
  // The count walks the whole table, so the cursor is put back; a caller may ask for it in the
  // middle of its own loop.
  recNo_ = keep;
  return n;
}

int TCatalogueTable::FieldCount() const { return table_ ? static_cast<int>(table_->Fields().size()) : 0; }

int TCatalogueTable::FieldIndex(std::string_view name) const { return table_ ? table_->FieldIndex(name) : -1; }

std::string TCatalogueTable::FieldName(int index) const {
  return index >= 0 && index < FieldCount() ? table_->Fields()[static_cast<std::size_t>(index)].name : std::string();
}

std::string TCatalogueTable::FieldText(int index) const {
  std::string text;
  // Record numbers start at 1, so a cursor of 0 has no record to read.
  if (!table_ || index < 0 || index >= FieldCount() || recNo_ == 0) return text;
  if (table_->ReadField(recNo_, index, text) != TDbfResult::kOk) text.clear();
  return text;
}

void TCatalogueTable::SetField(int index, std::string_view text) {
  if (!table_) throw std::runtime_error("Tabulka \"" + name_ + "\" není otevřena.");
  if (index < 0 || index >= FieldCount()) throw std::runtime_error("Pole tabulky \"" + name_ + "\" neexistuje.");
  CheckDbf(table_->WriteField(recNo_, index, text));
}

void TCatalogueTable::SetField(std::string_view name, std::string_view text) {
  const int index = FieldIndex(name);
  if (index < 0) throw std::runtime_error("Pole \"" + std::string(name) + "\" neexistuje.");
  SetField(index, text);
}

void TCatalogueTable::Append() {
  if (!table_) throw std::runtime_error("Tabulka \"" + name_ + "\" není otevřena.");
  std::uint32_t recNo = 0;
  CheckDbf(table_->Append(recNo));
  recNo_ = recNo;
}

void TCatalogueTable::DeleteCurrent() {
  if (!table_ || recNo_ == 0) return;
  // The cursor stays on the deleted record, so a loop may go on: after deleting record 3, Next
  // looks from record 4.
  CheckDbf(table_->Delete(recNo_));
}

bool TCatalogueTable::Locate(int field, std::string_view value, bool ignoreCase) {
  if (!table_ || field < 0 || field >= FieldCount()) return false;
  const std::uint32_t keep = recNo_;
  // Both sides are trimmed of blanks and tabs at either end, because a stored field may be padded
  // to its width.
  const std::string wanted = CatalogueTrimmed(value);
  for (bool more = First(); more; more = Next()) {
    const std::string have = CatalogueTrimmed(FieldText(field));
    if (ignoreCase ? CatalogueEqualsNoCase(have, wanted) : have == wanted) return true;
  }
  // The failed search has moved the cursor to the last live record, or to 0, so the old position
  // is restored.
  recNo_ = keep;
  return false;
}

TCatalogueRecord TCatalogueTable::Snapshot() const {
  TCatalogueRecord record;
  for (int i = 0; i < FieldCount(); ++i) {
    record.names.push_back(FieldName(i));
    record.values.push_back(FieldText(i));
  }
  return record;
}

std::string FormatCatalogueReal(double value) {
  char buffer[64];
  // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

bool ParseCatalogueReal(std::string_view text, double& value) {
  std::string t = CatalogueTrimmed(text);
  // A comma is read as the decimal point, so "2,5" gives 2.5. It is no thousands separator:
  // "1,234.5" turns into "1.234.5" and is refused, as reading stops at the second point.
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return false;
  const char* begin = t.data();
  // from_chars does not accept a leading plus sign, so it is stepped over.
  if (*begin == '+') ++begin;
  double v = 0;
  auto [end, ec] = std::from_chars(begin, t.data() + t.size(), v);
  // "nan" and "inf" read as numbers but are no measure an outside file may hand over.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
  // Assigned only on success; after a refusal the caller's value is unchanged.
  value = v;
  return true;
}

}  // namespace kv
