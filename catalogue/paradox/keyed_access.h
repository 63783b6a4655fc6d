#pragma once
// The keyed operations that the macro language's table built-ins call: read one field of the
// record with a key (or number), write one field (appending a record for a new key), and describe
// the n-th field of a table. Each opens the table with its sort index, does its work and closes
// both; a read is served by the table kept from the read before while its files are unchanged
// (kept_table.h). Status: 0 done, 1 the table cannot be opened, 2 the index could not be checked,
// opened or built (or the user cancelled the check), 3 a named field does not exist, 4 no record
// with that number or key.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// A table that would pass its last record number refuses the new record with this message.
inline constexpr int kParadoxTableFullMessage = 1985;

int ReadParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName, std::string& result,
                          std::string_view fieldName, std::string_view keyText, std::int16_t& recordNumber);
int WriteParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName, std::string_view value,
                           std::string_view fieldName, std::string_view keyText, std::int16_t& recordNumber);
// The field with that number (from 1) of the table: true when the table has it. The step past the
// last field answers once more, as the field cursor does.
bool ReadParadoxFieldInfo(std::string_view tableName, int fieldNumber, int& fieldType, std::string& fieldName,
                          int& fieldCount, int& fieldSize);

}  // namespace kv
