#pragma once
// The dBase file writer of the table-access operations: a new dBase III table made field by field
// without the table engine, as the export and the macros build their tables.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// A table without records and n empty field descriptors. Trailing blanks are removed from name
// (in the caller's text). 0, 1 (cannot be opened for writing), 2 (cannot be created, or n outside
// 1..255).
int CreateDbfFile(std::string& name, int fieldCount);
// Fills descriptor fieldNumber (from 1) and makes the record length 1 + the descriptors' lengths
// (filling one descriptor again does not grow it). 0, 1 (cannot be opened), -5 (field number
// outside the descriptors made): the file is left as it was.
int AddDbfFieldDef(std::string& name, int fieldNumber, int decimals, int length, std::string_view type,
                   std::string_view fieldName);

}  // namespace kv
