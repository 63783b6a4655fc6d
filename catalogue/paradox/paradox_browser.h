#pragma once
// The Paradox table browser on the text console: the table as a grid in the order of its sort
// index, moved through with the record and column keys; a record shown as a form, inserted,
// edited and deleted; the sort field chosen and the SUPERVISOR view (every index entry, valid or
// not) toggled. Which keys act is set by the caller's capability word.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/paradox/sort_index.h"

namespace kv {

// Capability bits.
inline constexpr std::uint16_t kPdxCanInsert = 0x0001;
inline constexpr std::uint16_t kPdxCanDelete = 0x0002;
inline constexpr std::uint16_t kPdxCanEdit = 0x0004;
inline constexpr std::uint16_t kPdxColumnKeys = 0x0008;
inline constexpr std::uint16_t kPdxRecordKeys = 0x0010;
inline constexpr std::uint16_t kPdxEscEnds = 0x0020;
inline constexpr std::uint16_t kPdxSortField = 0x0040;
inline constexpr std::uint16_t kPdxSearch = 0x0080;
inline constexpr std::uint16_t kPdxSwitchTable = 0x0100;
inline constexpr std::uint16_t kPdxKeepGrid = 0x0200;
inline constexpr std::uint16_t kPdxSupervisorKey = 0x0400;
inline constexpr std::uint16_t kPdxStartSupervisor = 0x0800;
inline constexpr std::uint16_t kPdxFunctionKeysEnd = 0x1000;

// Process-wide: the protection flags of fields 1 to 50 and the Kataster switch, as the last view
// string set them.
struct TParadoxProtection {
  bool kataster = false;
  bool field[51] = {};
};
const TParadoxProtection& ParadoxProtection();

// The width of a field's column: date 10, short 8, text its size, numbers 16, other types 0; at
// least the name's length.
int ParadoxColumnWidth(const TParadoxField& field);

// How far a start field scrolls the columns of the narrowed grid: the first field's size and the
// column widths of the fields after it up to the start field (the cursor SelectParadoxField
// leaves), less that field's size, minus one; 0 when that comes to nothing.
int StartFieldScroll(const std::vector<TParadoxField>& fields, const TParadoxField& start);

int BrowseParadoxTable(std::string& tableName, std::string_view keyFieldName, std::string_view viewString,
                       std::int16_t& lastKey, bool& notEnter, bool dim, std::string& keyText, std::int16_t& cursorRow,
                       std::int16_t& recordNumber, std::string_view startFieldName, std::uint16_t capabilities);

}  // namespace kv
