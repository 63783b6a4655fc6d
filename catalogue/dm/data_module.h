#pragma once
// The data module: the one current table through which every dBase table outside the catalogue
// queries is read and written, the table operations on it (DBLib) and the table-access operations
// the macros, linked values, element banks and the export call with small result codes.
//
// The engine is our own (platform/dbase); its "database" is a folder. Texts are CP852.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/dbf_table.h"

namespace kv {

class TDM {
 public:
  // Set-up: the decimal separator ".", the database folder (path slot 18, else "DBF/" in the home,
  // else the home), the table list. Status 0.
  void DMCreate();
  void DMDestroy() { TableNames.clear(); }
  // Switches the current table: Status 0, -1 (damaged), -10 (index file dropped: open again),
  // -11 (in use elsewhere), -12 (not found).
  void OpenTable(std::string_view name);
  // Status 0, or -9 for a folder that does not exist.
  void ChangeDirectory(std::string_view folder);
  std::string GetDirectory() const { return folder_; }
  std::string GetTableName() const { return tableName_; }
  platform::dbase::TDbfTable* TblMain() { return table_.get(); }
  void CloseTable();
  bool GotoRecord(std::int32_t recNo);
  std::int32_t GetRecNo() const { return table_ ? static_cast<std::int32_t>(recNo_) : -1; }
  std::int32_t GetRecordCount() const { return table_ ? static_cast<std::int32_t>(table_->RecordCount()) : -1; }
  // Every delete through the module packs the table at once.
  std::int32_t DeleteRecord(std::int32_t recNo);
  void SelectFirstFieldIndex();

  std::vector<std::string> TableNames;
  std::function<void(TDM&)> OnTableOpened;
  std::function<void(TDM&)> OnTableOpening;
  std::int16_t Status = 0;

 private:
  void FillTableNames();
  std::string folder_;  // system path with a trailing "/"
  std::string tableName_;
  std::unique_ptr<platform::dbase::TDbfTable> table_;
  std::uint32_t recNo_ = 0;
};

// The module of this run, made by the main window's first show; nullptr before.
TDM* DataModule();
TDM& CreateDataModule();

// Empties the database-link value cache; counted, so that its callers can be seen doing it.
void ClearDbLinkCache();
std::uint64_t DbLinkCacheClears();

// DBLib: operations on an open table, answering the codes -1 .. -9.
namespace dblib {
bool dbGotoRecNo(platform::dbase::TDbfTable* t, std::int32_t recNo);
std::int32_t dbReadField(platform::dbase::TDbfTable* t, std::int32_t recNo, std::string_view field, std::string& text);
std::int32_t dbReadFieldByKey(platform::dbase::TDbfTable* t, std::string_view keyField, std::string_view keyValue,
                              std::string& text, std::string_view field);
std::int32_t dbWriteField(platform::dbase::TDbfTable* t, std::int32_t recNo, std::string_view field,
                          std::string_view value);
std::int32_t dbWriteFieldByKey(platform::dbase::TDbfTable* t, std::string_view keyField, std::string_view keyValue,
                               std::string_view value, std::string_view field);
std::int32_t dbDeleteRecord(platform::dbase::TDbfTable* t, std::int32_t recNo);
std::int32_t dbDeleteRecordByKey(platform::dbase::TDbfTable* t, std::string_view keyField, std::string_view keyValue);
bool dbFieldExists(platform::dbase::TDbfTable* t, std::string_view field);
std::int32_t dbFieldSize(platform::dbase::TDbfTable* t, std::string_view field);
bool dbIndexExists(platform::dbase::TDbfTable* t, std::string_view field);
bool dbEnsureIndex(platform::dbase::TDbfTable* t, std::string_view field);
bool dbEnsureKeyIndex(platform::dbase::TDbfTable* t, std::string_view field);
bool dbShowDeleted(platform::dbase::TDbfTable* t);
std::int32_t dbPackTable(platform::dbase::TDbfTable* t);
bool dbCopyTable(std::string_view source, std::string_view destination);
// Adds a field: a name of 1 to 10 letters, digits or "_" (else -6); a type letter C N F L D M B.
std::int32_t dbAddField(platform::dbase::TDbfTable* t, std::string_view field, char type, std::int32_t size,
                        std::int32_t decimals = 0);
std::int32_t dbSetDirectory(std::string& current, std::string_view folder);
void dbClearMdxFlag(std::string_view path);
bool dbHasMdxFlag(std::string_view path);
void dbRepairMdxFlag(std::string_view path);
void dbRemoveStrayMdx(std::string_view path);
bool dbBitmapToBlob(platform::dbase::TDbfTable* t, std::int32_t recNo, std::string_view field, std::string_view bmp);
}  // namespace dblib

// Table-access operations (texts CP852, at most 255 characters).
int ReadDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                      std::string_view keyValue, std::string_view field, std::string& value);
int ReadDbfFieldByRecNo(std::string_view table, std::string_view keyField, std::int32_t recNo,
                        std::string_view field, std::string& value);
// ReadDbfFieldValue of the table's first field.
int ReadDbfFieldByKey(std::string_view table, std::string_view keyField, std::int32_t recNo, std::string_view keyValue,
                      std::string& value);
// The field's number (from 0) and its type letter ("C", "N", "L", "F", "D", "M"): 0; 1 when the
// table does not open; 3 when there is no such field or its type has no letter. The name is taken
// as OEM and looked up in ANSI.
int QueryDbfTable(std::string_view table, std::string_view field, std::string& type, int& fieldNo);
// The kind number of a type letter (1 C, 2 N, 5 L, 6 F, 9 D, 16 M), 0 for one without.
int DbfFieldKind(char type);
// The letter of a field type as the macros know it, blank for the others.
char DbfTypeLetter(char type);
int WriteDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                       std::string_view keyValue, std::string_view field, std::string_view value);
bool InsertDbfRecord(platform::dbase::TDbfTable* t, const std::vector<std::string>& fields,
                     const std::vector<std::string>& values);
bool GetDbfFieldInfo(std::string_view table, int index, char& type, std::string& name, int& count, int& size,
                     int& decimals);
int GetDbfFieldType(std::string_view table, std::string_view field, char& type, int& size);
int DeleteDbfRecord(std::string_view table, std::string& keyField, std::string_view keyValue, std::int32_t recNo);
inline bool DbfAvailable() { return true; }
inline void DbfReset() {}
std::string ResolveShortTableName(std::string_view table, bool& found);

}  // namespace kv
