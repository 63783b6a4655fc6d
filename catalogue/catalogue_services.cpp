#include "catalogue/catalogue_services.h"

#include "catalogue/dm/data_module.h"

namespace kv {

void StartCatalogueServices() {
  if (DataModule() == nullptr) CreateDataModule();
}

}  // namespace kv
