#include "catalogue/lists/catalogue_database_port.h"

#include <algorithm>

#include "catalogue/lists/catalogue_links.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "shell/tool_windows/status_window_state.h"
#include "database/ports/catalogue.h"

namespace kv {

namespace {

constexpr int kDefaultComponentKindMessage = 2274;
constexpr int kComponentInfoKindMessage = 2217;
constexpr int kComponentInfoItemMessage = 2257;
constexpr int kComponentInfoEndMessage = 2258;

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
  bool ElementKindText(const TEntityRecord& element, std::string& name) override {
    return Below().ElementKindText(element, name);
  }

  // ---- The catalogue's own ----
  void ShowCurrentComponentInfo() override;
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

std::string PortTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void TCatalogueDatabasePort::ShowCurrentComponentInfo() {
  const TViewState& view = ViewState();
  std::string name = PortTrimmed(view.CurrentLinkName().Str());
  std::string alias = PortTrimmed(view.String(view_at::kCurrentLinkAlias, kLinkNameMax).Str());
  std::string text = PortTrimmed(view.String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str());
  if (name.empty()) {
    // No link chosen yet: the default kind's code and short name.
    const std::string kinds = MessageText(kDefaultComponentKindMessage);
    const std::size_t bar = kinds.find('|');
    if (bar != std::string::npos) {
      name = PortTrimmed(kinds.substr(0, std::min<std::size_t>(bar, kLinkNameMax)));
      alias = PortTrimmed(kinds.substr(bar + 1, kLinkNameMax));
      text.clear();
    }
  }
  if (StatusPort().HasInfoLine()) {
    StatusPort().SetInfoText(MessageText(kComponentInfoKindMessage) + alias + MessageText(kComponentInfoItemMessage) +
                             text + MessageText(kComponentInfoEndMessage));
  }
  if (TState* status = StatusWindowState()) {
    status->SetAttribName(GetCatalogueFieldByKey(PortTrimmed(view.QuantityKey().Str()), kv::CatalogueKindFromName(name)));
    status->SetAttribState(view.LinkNewEntities());
  }
}

TCatalogueDatabasePort catalogueDatabasePort;

}  // namespace

TCataloguePort& CatalogueDatabasePort() { return catalogueDatabasePort; }

void InstallCatalogueDatabasePort() { InstallCataloguePort(&catalogueDatabasePort); }

}  // namespace kv
