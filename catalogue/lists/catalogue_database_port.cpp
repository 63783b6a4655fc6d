#include "catalogue/lists/catalogue_database_port.h"

#include "catalogue/lists/catalogue_links.h"
#include "database/ports/catalogue.h"

namespace kv {

namespace {

class TCatalogueDatabasePort final : public TCataloguePort {
 public:
  // ---- Served by the linked values: the default's answers until then ----
  std::uint8_t QuantityMode() override { return Below().QuantityMode(); }
  void ClearCurrentQuantityKey() override { Below().ClearCurrentQuantityKey(); }
  bool SelectComponentKind(std::string_view code) override { return Below().SelectComponentKind(code); }
  void RestoreComponentKind(std::string_view code) override { Below().RestoreComponentKind(code); }
  std::int32_t GetNamedAttributeInt(TEntityAddress head, TRecordStore& store, std::string_view name) override {
    return Below().GetNamedAttributeInt(head, store, name);
  }
  bool GetDrawingAttributeText(std::string_view name, std::string& text) override {
    return Below().GetDrawingAttributeText(name, text);
  }
  bool GetCatalogueSymbolNames(std::int32_t key, TRecordStore& store, TCatalogueSymbolNames& names) override {
    return Below().GetCatalogueSymbolNames(key, store, names);
  }
  bool GetLinkedLength(std::string_view kind, std::string_view field, float& value) override {
    return Below().GetLinkedLength(kind, field, value);
  }
  void ShowCurrentComponentInfo() override { Below().ShowCurrentComponentInfo(); }
  bool ElementKindText(const TEntityRecord& element, std::string& name) override {
    return Below().ElementKindText(element, name);
  }

  // ---- The catalogue's own ----
  bool GetDefaultJambKey(std::int16_t openingKind, std::string& key) override {
    key = GetActiveJambId(openingKind);
    return !key.empty();
  }
  void SetDefaultJambKey(std::int16_t openingKind, std::string_view key) override { SetActiveJambId(key, openingKind); }
  bool GetCurrentWallLinkKey(std::string& key) override {
    key = GetCurrentWallId();
    return !key.empty();
  }
  void SetCurrentWallLinkKey(std::string_view key) override { SetCurrentWallId(key); }
  bool JambFitsWall(std::int16_t openingKind, std::string_view jambKey, std::string_view wallKey) override {
    return JambRelationExists(jambKey, wallKey, openingKind);
  }
  bool FirstJambForWall(std::int16_t openingKind, std::string_view wallKey, std::string& jambKey) override {
    jambKey = FirstJambOfWall(openingKind, wallKey);
    return !jambKey.empty();
  }
  std::int16_t CatalogueKindFromName(std::string_view name) override {
    return static_cast<std::int16_t>(kv::CatalogueKindFromName(name));
  }
  bool CatalogueFieldByKey(std::int16_t kind, std::string_view key, std::string& value) override {
    value = GetCatalogueFieldByKey(key, kind);
    return !value.empty();
  }

 private:
  static TCataloguePort& Below() { return DefaultPort<TCataloguePort>(); }
};

TCatalogueDatabasePort catalogueDatabasePort;

}  // namespace

TCataloguePort& CatalogueDatabasePort() { return catalogueDatabasePort; }

void InstallCatalogueDatabasePort() { InstallCataloguePort(&catalogueDatabasePort); }

}  // namespace kv
