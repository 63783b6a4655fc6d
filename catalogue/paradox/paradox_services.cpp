/*
 * Connects the macro language's table port to the catalogue's browser and keyed access functions.
 * Installing sets the seek hook and hands the port one adapter object, whose methods pass
 * arguments and status codes through unchanged. The capability word is not translated either, so
 * the compile-time check ties the port's bits to the browser's.
 */
#include "catalogue/paradox/paradox_services.h"

#include "catalogue/paradox/keyed_access.h"
#include "catalogue/paradox/paradox_browser.h"
#include "macro/ports/catalogue.h"
#include "platform/paradox/paradox_file.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace {

// The macro rows name the browser's bits through the port.
static_assert(kParadoxCanInsert == kPdxCanInsert && kParadoxCanDelete == kPdxCanDelete &&
              kParadoxCanEdit == kPdxCanEdit && kParadoxColumnKeys == kPdxColumnKeys &&
              kParadoxRecordKeys == kPdxRecordKeys && kParadoxEscEnds == kPdxEscEnds && kParadoxSearch == kPdxSearch);

class TCatalogueParadoxTables final : public TParadoxTablesPort {
 public:
  int BrowseParadoxTable(std::string& tableName, std::string_view keyFieldName, std::string_view viewString,
                         std::int16_t& lastKey, bool& notEnter, bool dim, std::string& keyText, std::int16_t& cursorRow,
                         std::int16_t& recordNumber, std::string_view startFieldName,
                         std::uint16_t capabilities) override {
    // The kv:: is needed: inside the class the bare name finds this method first, and the call
    // would recurse without end.
    return kv::BrowseParadoxTable(tableName, keyFieldName, viewString, lastKey, notEnter, dim, keyText, cursorRow,
                                  recordNumber, startFieldName, capabilities);
  }
  // recordNumber goes in and comes back changed: with 0 the record is sought by keyText, and its
  // number is returned.
  int ReadParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName, std::string& result,
                            std::string_view fieldName, std::string_view keyText, std::int16_t& recordNumber) override {
    return kv::ReadParadoxFieldByKey(tableName, keyFieldName, result, fieldName, keyText, recordNumber);
  }
  // A key not yet in the table appends a record: a new key written to a table of four gives
  // recordNumber 5.
  int WriteParadoxFieldByKey(std::string_view tableName, std::string_view keyFieldName, std::string_view value,
                             std::string_view fieldName, std::string_view keyText,
                             std::int16_t& recordNumber) override {
    return kv::WriteParadoxFieldByKey(tableName, keyFieldName, value, fieldName, keyText, recordNumber);
  }
  bool ReadParadoxFieldInfo(std::string_view tableName, int fieldNumber, int& fieldType, std::string& fieldName,
                            int& fieldCount, int& fieldSize) override {
    return kv::ReadParadoxFieldInfo(tableName, fieldNumber, fieldType, fieldName, fieldCount, fieldSize);
  }
};

}  // namespace

void InstallParadoxTables() {
  platform::paradox::SetParadoxSeekHook(&TickBusyIndicator);
  // Static, so the address passed on stays valid after the return; a repeated call hands over the
  // same object.
  static TCatalogueParadoxTables tables;
  InstallParadoxTablesPort(&tables);
}

}  // namespace kv
