#pragma once
// What the macro language asks of the component catalogue: the Paradox tables of its table
// built-ins (browse a table, read and write one field by key, describe a field).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TParadoxTablesPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TParadoxTablesPort() = default;
  // The table browser: status 0 done, 1 the table or its index cannot be opened, 3 a named field is
  // missing, 4 the start record is not found. tableName comes back as the table shown last.
  virtual int BrowseParadoxTable(std::string& tableName, std::string_view keyFieldName, std::string_view viewString,
                                 std::int16_t& lastKey, bool& notEnter, bool dim, std::string& keyText,
                                 std::int16_t& cursorRow, std::int16_t& recordNumber, std::string_view startFieldName,
                                 std::uint16_t capabilities) = 0;
  // Status 0 done, 1 the table cannot be opened, 2 the index failed, 3 no such field, 4 no record.
  virtual int ReadParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName, std::string& result,
                                    std::string_view fieldName, std::string_view keyText,
                                    std::int16_t& recordNumber) = 0;
  virtual int WriteParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName,
                                     std::string_view value, std::string_view fieldName, std::string_view keyText,
                                     std::int16_t& recordNumber) = 0;
  virtual bool ReadParadoxFieldInfo(std::string_view tableName, int fieldNumber, int& fieldType,
                                    std::string& fieldName, int& fieldCount, int& fieldSize) = 0;
};

// The default has no tables: every table fails to open.
template <>
TParadoxTablesPort& DefaultPort<TParadoxTablesPort>();
inline TParadoxTablesPort& ParadoxTablesPort() { return Port<TParadoxTablesPort>(); }
inline void InstallParadoxTablesPort(TParadoxTablesPort* port) { InstallPort(port); }

}  // namespace kv
