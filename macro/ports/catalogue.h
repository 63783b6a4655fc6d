#pragma once
// What the macro language asks of the component catalogue: the database navigator and the
// table-access operations of the data module, which the database rows of table B hand on, and the
// Paradox tables of its table built-ins (browse a table, read and write one field by key, describe
// a field).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// A pick in the database navigator: the plain navigator, the one showing a picture column, or the
// pen-colour one. Texts are OEM; table and key come back cut to their capacities.
enum class TMacroPickKind : std::uint8_t { plain, picture, pen };
struct TMacroTablePick {
  TMacroPickKind kind = TMacroPickKind::plain;
  std::string table;
  std::string key;
  int tableCapacity = 255;
  int keyCapacity = 255;
  std::uint16_t recNo = 0;         // in and out: 0 locates the key
  std::string pictureColumn;       // the picture kind's column
  std::int16_t colourScheme = 0;   // the pen kind's
  std::int16_t penNumber = 0;      // the pen kind's
  std::int16_t cancel = 1;         // out: 0 chosen, 1 not
  std::int16_t keyCode = 27;       // out: 13 chosen, 27 not
};

// Status results of the table operations: 0 done, 1 the table does not open, 3 not found, 4 error.
class TMacroDatabasePort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TMacroDatabasePort() = default;
  // The navigator's answer (0).
  virtual int PickFromTable(TMacroTablePick& pick) = 0;
  // The field of the record found by keyValue in keyField (the first field when keyField is
  // empty), or by record number when keyValue is empty.
  virtual int ReadDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                                std::string_view keyValue, std::string_view field, std::string& value) = 0;
  // The same of the table's first field.
  virtual int ReadDbfFieldByKey(std::string_view table, std::string_view keyField, std::int32_t recNo,
                                std::string_view keyValue, std::string& value) = 0;
  // A new record with key and value when no record has the key.
  virtual int WriteDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                                 std::string_view keyValue, std::string_view field, std::string_view value) = 0;
  // The field's number (from 0, as field info counts) and type letter: 0, 1, or 3 for no such
  // field or a type without a letter.
  virtual int QueryDbfTable(std::string_view table, std::string_view field, std::string& type, int& fieldNo) = 0;
  // The field count; for field index (from 0) its size, type letter (blank when it has none), kind
  // number and name. False when the table does not open or the index has no field.
  virtual bool GetDbfFieldInfo(std::string_view table, int index, int& count, int& size, int& kind, std::string& type,
                               std::string& name) = 0;
  // A dBase file made anew with fieldCount empty descriptors: 0, 2 not created, 1 not written.
  virtual int RewriteDbfHeader(std::string& file, int fieldCount) = 0;
  // Descriptor index (from 1) filled and the record length made 1 + the descriptors' lengths: 0,
  // -5 for a descriptor outside the header, else the open's status.
  virtual int PatchDbfFieldDef(std::string& file, int index, std::string_view name, std::string_view type, int length,
                               int decimals) = 0;
  // keyField comes back named when it was empty: 0 deleted, 1, 4 nothing deleted.
  virtual int DeleteDbfRecord(std::string_view table, std::string& keyField, std::int32_t recNo,
                              std::string_view keyValue) = 0;
  // The data module lets go of its cached tables.
  virtual void ResetCatalogueCache() = 0;
};

// The default has no catalogue: nothing chosen, every table 1 (not open), no file written (2, 1).
template <>
TMacroDatabasePort& DefaultPort<TMacroDatabasePort>();
inline TMacroDatabasePort& MacroDatabasePort() { return Port<TMacroDatabasePort>(); }

// The browser's capability bits a macro row may give it.
inline constexpr std::uint16_t kParadoxCanInsert = 0x0001;
inline constexpr std::uint16_t kParadoxCanDelete = 0x0002;
inline constexpr std::uint16_t kParadoxCanEdit = 0x0004;
inline constexpr std::uint16_t kParadoxColumnKeys = 0x0008;
inline constexpr std::uint16_t kParadoxRecordKeys = 0x0010;
inline constexpr std::uint16_t kParadoxEscEnds = 0x0020;
inline constexpr std::uint16_t kParadoxSearch = 0x0080;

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
