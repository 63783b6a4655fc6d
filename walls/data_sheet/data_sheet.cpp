/*
 * Creates and frees the data sheet and reads its items and link blocks by one-based number. The
 * length readers take their text from the getters, so a number out of range arrives as an empty
 * text and ends as an unreadable length.
 */
#include "walls/data_sheet/data_sheet.h"

#include <cmath>

#include "database/drawing/drawing_lengths.h"

namespace kv {
namespace {

// Items 1 to 33 map to indices 0 to 32; 0 and 34 give null, which the getters turn into empty
// values.
const TDataSheetItem* SheetItemAt(const TDataSheet& sheet, int n) {
  return n >= 1 && n <= kDataSheetItems ? &sheet.Items[n - 1] : nullptr;
}

bool SheetLengthOf(const std::string& text, float& x) {
  double value = 0;
  // A parsed infinity or NaN counts as unreadable too.
  if (!ParseLength(text, value) || !std::isfinite(value)) {
    x = 0;
    return false;
  }
  x = static_cast<float>(value);
  return true;
}

}  // namespace

bool NewFieldFormatTable(std::unique_ptr<TFieldFormatTable>& table) {
  table = std::make_unique<TFieldFormatTable>();
  return true;
}

void FreeFieldFormatTable(std::unique_ptr<TFieldFormatTable>& table) { table.reset(); }

bool NewDataSheet(std::unique_ptr<TDataSheet>& sheet, TFieldFormatTable* formats, std::uint8_t role) {
  sheet = std::make_unique<TDataSheet>();
  sheet->Role = role;
  sheet->Formats = formats;
  // A new sheet's labels start at 0, which is not the empty mark, so it has to be written into
  // each row.
  sheet->LabelIds.fill(kDataSheetEmptyLabel);
  return true;
}

void FreeDataSheet(std::unique_ptr<TDataSheet>& sheet) { sheet.reset(); }

std::string GetDataSheetItemValue(const TDataSheet& sheet, int n) {
  const TDataSheetItem* item = SheetItemAt(sheet, n);
  return item != nullptr ? item->Value : std::string();
}

std::string GetDataSheetItemInitial(const TDataSheet& sheet, int n) {
  const TDataSheetItem* item = SheetItemAt(sheet, n);
  return item != nullptr ? item->Initial : std::string();
}

std::uint8_t GetDataSheetItemFlag(const TDataSheet& sheet, int n) {
  const TDataSheetItem* item = SheetItemAt(sheet, n);
  return item != nullptr ? item->Changed : 0;
}

TDataSheetLink GetDataSheetBlock(const TDataSheet& sheet, int n) {
  return n >= 1 && n <= kDataSheetLinks ? sheet.Links[n - 1] : TDataSheetLink{};
}

// The tolerance grows with the lengths: 5000 against 5000 allows 1, while two zeros allow nothing
// but equality.
float RelativeTolerance(float a, float b) { return (std::fabs(a) + std::fabs(b)) / 10000.0F; }

bool ReadLengthField(const TDataSheet& sheet, int n, float& x) {
  return SheetLengthOf(GetDataSheetItemValue(sheet, n), x);
}

bool ReadLengthFieldText(const TDataSheet& sheet, int n, float& x) {
  return SheetLengthOf(GetDataSheetItemInitial(sheet, n), x);
}

bool ReadChangedLengthField(const TDataSheet& sheet, int n, float& x) {
  // An unchanged item gives the same result as a changed one that does not read: 0 and false.
  if (GetDataSheetItemFlag(sheet, n) == 0) {
    x = 0;
    return false;
  }
  return ReadLengthField(sheet, n, x);
}

}  // namespace kv
