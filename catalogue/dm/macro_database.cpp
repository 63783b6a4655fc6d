/*
 * Connects the macro language's database port to the catalogue: each method passes its arguments
 * on to a navigator, table-access or dBase writer function and returns that function's result,
 * reordering or converting values where the two sides differ. The object has no fields of its own.
 * InstallMacroDatabasePort has to run before macros can reach these operations through the port.
 */
#include "catalogue/dm/macro_database.h"

#include "catalogue/dm/data_module.h"
#include "catalogue/dm/dbf_file_writer.h"
#include "catalogue/navigator/db_browser.h"
#include "macro/ports/catalogue.h"

namespace kv {
namespace {
namespace macro_database {

class TCatalogueMacroDatabase final : public TMacroDatabasePort {
 public:
  int PickFromTable(TMacroTablePick& p) override {
    switch (p.kind) {
      case TMacroPickKind::picture:
        return NavigatePictureTable(p.table, p.tableCapacity, p.recNo, p.key, p.keyCapacity, p.cancel, p.keyCode,
                                    p.pictureColumn);
      case TMacroPickKind::pen:
        return NavigatePenTable(p.table, p.tableCapacity, p.recNo, p.key, p.keyCapacity, p.cancel, p.keyCode,
                                p.colourScheme, p.penNumber);
      // Plain picks leave the switch for the common call below, which a kind outside the three
      // cases reaches as well.
      case TMacroPickKind::plain:
        break;
    }
    return NavigateTable(p.table, p.tableCapacity, p.recNo, p.key, p.keyCapacity, p.cancel, p.keyCode);
  }
  int ReadDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                        std::string_view keyValue, std::string_view field, std::string& value) override {
    // The ::kv:: is needed: inside the class the bare name finds this method, not the function of
    // the same name.
    return ::kv::ReadDbfFieldValue(table, keyField, recNo, keyValue, field, value);
  }
  int ReadDbfFieldByKey(std::string_view table, std::string_view keyField, std::int32_t recNo,
                        std::string_view keyValue, std::string& value) override {
    return ::kv::ReadDbfFieldByKey(table, keyField, recNo, keyValue, value);
  }
  int WriteDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                         std::string_view keyValue, std::string_view field, std::string_view value) override {
    return ::kv::WriteDbfFieldValue(table, keyField, recNo, keyValue, field, value);
  }
  int QueryDbfTable(std::string_view table, std::string_view field, std::string& type, int& fieldNo) override {
    return ::kv::QueryDbfTable(table, field, type, fieldNo);
  }
  bool GetDbfFieldInfo(std::string_view table, int index, int& count, int& size, int& kind, std::string& type,
                       std::string& name) override {
    // The letter comes back through a local because the port wants it in two other forms, a
    // one-character text and a kind number. On failure the caller's type and kind stay unchanged.
    char letter = ' ';
    int decimals = 0;
    if (!::kv::GetDbfFieldInfo(table, index, letter, name, count, size, decimals)) return false;
    type = std::string(1, DbfTypeLetter(letter));
    kind = DbfFieldKind(letter);
    return true;
  }
  int RewriteDbfHeader(std::string& file, int fieldCount) override { return CreateDbfFile(file, fieldCount); }
  int PatchDbfFieldDef(std::string& file, int index, std::string_view name, std::string_view type, int length,
                       int decimals) override {
    // The writer takes decimals before length, and type before name. Both pairs share a type, so
    // the compiler would not notice a swap.
    return AddDbfFieldDef(file, index, decimals, length, type, name);
  }
  int DeleteDbfRecord(std::string_view table, std::string& keyField, std::int32_t recNo,
                      std::string_view keyValue) override {
    // Here the record number goes last, after the key value.
    return ::kv::DeleteDbfRecord(table, keyField, keyValue, recNo);
  }
  void ResetCatalogueCache() override {
    // Without a data module there is no table to close, but the link cache is still cleared.
    if (TDM* dm = DataModule()) dm->CloseTable();
    ClearDbLinkCache();
  }
};

}  // namespace macro_database
}  // namespace

void InstallMacroDatabasePort() {
  // Static, because the port keeps a pointer to it after this function returns; a repeated call
  // installs the same object.
  static macro_database::TCatalogueMacroDatabase database;
  InstallPort<TMacroDatabasePort>(&database);
}

}  // namespace kv
