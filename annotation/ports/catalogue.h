#pragma once
// What the annotation's text links ask of the component catalogue: one field of a dBase table
// record, found by key or by record number.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TTableLookupPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TTableLookupPort() = default;
  // The field's text of the record whose key field (the table's first field when empty) holds the
  // key value, or of the record number when the key value is empty. 0 found; 1 the table cannot
  // be opened; 3 no such field; 4 no such record.
  virtual int ReadTableField(std::string_view table, std::string_view keyField, std::int32_t recordNumber,
                             std::string_view keyValue, std::string_view field, std::string& value) = 0;
};

// The default: no table can be opened (1).
template <>
TTableLookupPort& DefaultPort<TTableLookupPort>();
inline TTableLookupPort& TableLookupPort() { return Port<TTableLookupPort>(); }
// nullptr restores the default.
inline void InstallTableLookupPort(TTableLookupPort* port) { InstallPort(port); }

}  // namespace kv
