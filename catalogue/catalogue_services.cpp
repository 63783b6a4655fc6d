#include "catalogue/catalogue_services.h"

#include "catalogue/dm/data_module.h"
#include "catalogue/linked_values/table_lookup_port.h"
#include "catalogue/lists/catalogue_database_port.h"
#include "catalogue/navigator/db_browser.h"

namespace kv {

void StartCatalogueServices() {
  if (DataModule() == nullptr) CreateDataModule();
}

void InstallCatalogueServices() {
  InstallCatalogueDatabasePort();
  InstallCatalogueTableLookupPort();
  InstallNavigatorServices();
}

}  // namespace kv
