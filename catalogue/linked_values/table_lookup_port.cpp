#include "catalogue/linked_values/table_lookup_port.h"

#include "annotation/ports/catalogue.h"
#include "catalogue/dm/data_module.h"

namespace kv {
namespace {

class TCatalogueTableLookup final : public TTableLookupPort {
 public:
  int ReadTableField(std::string_view table, std::string_view keyField, std::int32_t recordNumber,
                     std::string_view keyValue, std::string_view field, std::string& value) override {
    value.clear();
    // A link may be read before the main window's first show made the module.
    if (DataModule() == nullptr) CreateDataModule();
    return ReadDbfFieldValue(table, keyField, recordNumber, keyValue, field, value);
  }
};

TCatalogueTableLookup catalogueTableLookup;

}  // namespace

void InstallCatalogueTableLookupPort() { InstallTableLookupPort(&catalogueTableLookup); }

}  // namespace kv
