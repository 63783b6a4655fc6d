/*
 * Reads or writes one field of a record found by number or key text, and describes a table's n-th
 * field. A read opens and closes through the kept-table pair, so repeated reads of an unchanged
 * table can skip loading its header and index. A write opens through OpenParadoxWithIndex and may
 * append a record when the key is new. Field descriptions need no index and open the table file
 * alone.
 */
#include "catalogue/paradox/keyed_access.h"

#include "catalogue/paradox/kept_table.h"
#include "catalogue/paradox/sort_index.h"
#include "foundation/core/system_variables.h"
#include "shell/console/crt_text.h"

namespace kv {

namespace {

using platform::paradox::AppendParadoxRecord;
using platform::paradox::CloseParadoxTable;
using platform::paradox::FirstParadoxField;
using platform::paradox::NextParadoxField;
using platform::paradox::OpenParadoxTable;
using platform::paradox::ReadParadoxValue;
using platform::paradox::TParadoxResult;
using platform::paradox::WriteParadoxValue;

// Passed both as the longest key field name accepted at opening and as the longest value read
// back.
constexpr int kKeyedValueLimit = 255;

// Strips NULs and blanks from the front only, so two NULs, a blank and "12" give "12". Text that
// is all padding comes back empty.
std::string LeadingPaddingRemoved(std::string text) {
  std::size_t a = 0;
  while (a < text.size() && (text[a] == '\0' || text[a] == ' ')) ++a;
  return text.substr(a);
}

// The table's numeric fields set to zero and the key text into its first field.
bool FillNewRecord(TParadoxTable& t, const TParadoxRecordPos& pos, std::string_view keyText) {
  TParadoxField cursor;
  bool more = FirstParadoxField(t.table, cursor);
  // The count bounds the walk because the field cursor answers once more when stepped past the
  // last field.
  for (int i = 1; more && i <= t.table.fieldCount; ++i) {
    const char* zero = nullptr;
    if (cursor.type == platform::paradox::kParadoxNumber) zero = "0";
    if (cursor.type == platform::paradox::kParadoxMoney || cursor.type == platform::paradox::kParadoxMoney8) zero = "0.00";
    if (zero != nullptr && WriteParadoxValue(t.table, pos, cursor, zero) != TParadoxResult::kOk) return false;
    more = NextParadoxField(t.table, cursor);
  }
  // The walk has moved the cursor, so it is set back to the first field. The key goes in last and
  // thereby replaces the zero that a numeric first field has just received.
  FirstParadoxField(t.table, cursor);
  return WriteParadoxValue(t.table, pos, cursor, keyText) == TParadoxResult::kOk;
}

}  // namespace

int ReadParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName, std::string& result,
                          std::string_view fieldName, std::string_view keyText, std::int16_t& recordNumber) {
  result.clear();
  TParadoxTable t;
  SetParadoxFileNames(t, tableName);
  bool built = false;
  int status = OpenKeptParadoxTable(t, keyFieldName, kKeyedValueLimit, built);
  if (status != kParadoxDone) return status;
  TParadoxRecordPos pos;
  TParadoxField cursor;
  status = LocateParadoxRecord(t, keyText, recordNumber, fieldName, pos, cursor);
  if (status == kParadoxDone) {
    result = ReadParadoxValue(t.table, pos, cursor, kKeyedValueLimit);
    // Alpha values are not stripped, so leading blanks that belong to the text reach the caller.
    if (cursor.type == platform::paradox::kParadoxDate || cursor.type == platform::paradox::kParadoxShort ||
        cursor.type == platform::paradox::kParadoxMoney || cursor.type == platform::paradox::kParadoxNumber) {
      result = LeadingPaddingRemoved(std::move(result));
    }
  }
  CloseKeptParadoxTable(t);
  return status;
}

int WriteParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName, std::string_view value,
                           std::string_view fieldName, std::string_view keyText, std::int16_t& recordNumber) {
  TParadoxTable t;
  SetParadoxFileNames(t, tableName);
  bool built = false;
  int status = OpenParadoxWithIndex(t, keyFieldName, kKeyedValueLimit, built);
  if (status != kParadoxDone) return status;
  TParadoxRecordPos pos;
  TParadoxField cursor;
  // The requested number is saved first because the lookup is handed recordNumber itself. Only a
  // request by key, with number 0, may create a record; an unknown record number stays an error.
  const std::int16_t given = recordNumber;
  status = LocateParadoxRecord(t, keyText, recordNumber, fieldName, pos, cursor);
  if (status == kParadoxDone) {
    if (WriteParadoxValue(t.table, pos, cursor, value) != TParadoxResult::kOk) status = kParadoxCannotOpen;
  } else if (status == kParadoxNoRecord && given == 0 && !keyText.empty()) {
    const TParadoxResult appended = AppendParadoxRecord(t.table, pos);
    if (appended == TParadoxResult::kTableFull) {
      WriteCrtStatusLine(MessageText(kParadoxTableFullMessage));
      CloseParadoxWithIndex(t);
      return kParadoxCannotOpen;
    }
    // The record is filled before it is indexed, since its place in the sort order depends on its
    // contents. A failing step skips the ones after it.
    if (appended != TParadoxResult::kOk || !FillNewRecord(t, pos, keyText) || !AddRecordToIndex(t, pos)) {
      CloseParadoxWithIndex(t);
      return kParadoxCannotOpen;
    }
    recordNumber = pos.number;
    status = kParadoxDone;
    // Without a field name the work ends here: the new record holds the key and its zeros, and
    // value is not used.
    if (!fieldName.empty()) {
      status = LocateParadoxRecord(t, keyText, recordNumber, fieldName, pos, cursor);
      if (status == kParadoxDone && WriteParadoxValue(t.table, pos, cursor, value) != TParadoxResult::kOk) {
        status = kParadoxCannotOpen;
      }
    }
  }
  CloseParadoxWithIndex(t);
  return status;
}

bool ReadParadoxFieldInfo(std::string_view tableName, int fieldNumber, int& fieldType, std::string& fieldName,
                          int& fieldCount, int& fieldSize) {
  platform::paradox::TParadoxFile table;
  table.name = std::string(tableName) + ".DB";
  if (OpenParadoxTable(table, true) != 0) return false;
  fieldCount = table.fieldCount;
  TParadoxField cursor;
  // Numbers below 1 fail before the cursor is placed; field 3 takes two steps from the first.
  // fieldCount is already set by then, even when the field is not found.
  bool found = fieldNumber >= 1 && FirstParadoxField(table, cursor);
  for (int i = 1; found && i < fieldNumber; ++i) found = NextParadoxField(table, cursor);
  if (found) {
    fieldType = cursor.type;
    fieldName = cursor.name;
    fieldSize = cursor.size;
  }
  CloseParadoxTable(table);
  return found;
}

}  // namespace kv
