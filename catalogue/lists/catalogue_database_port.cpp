/*
 * Answers the drawing database's questions about catalogue items by translating its port calls
 * into the catalogue's free functions. Answers come from the drawing's settings, its record store,
 * the view state and the catalogue tables; the port object keeps no data of its own. Lookups by
 * kind first reduce the name to a bare code, and an empty text is generally turned into a false
 * result. The quantity questions it cannot answer go to the port's default.
 */
#include "catalogue/lists/catalogue_database_port.h"
#include "catalogue/link_commands/link_commands.h"

#include <algorithm>

#include "catalogue/linked_values/linked_values.h"
#include "catalogue/lists/catalogue_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/store/record_store.h"
#include "foundation/text/number_text.h"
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
// These six go to ReadLinkedText and ReadLinkedReal to pick a field, while the four above are
// fetched with MessageText.
constexpr int kPlanSymbolField = 5912;
constexpr int kElevationSymbolField = 5913;
constexpr int kProfileHoleField = 5915;
constexpr int kJambProfileField = 5916;
constexpr int kHatchNameField = 6298;
constexpr int kHatchSpacingField = 6297;

// Callers name a kind by its code or by its attribute's whole name (message 2155 and the code).
std::string_view KindCodeOf(std::string_view name) {
  const std::string prefix = MessageText(2155);
  // With the prefix DB@, DB@ROH_WALL becomes ROH_WALL and a bare ROH_WALL stays. A name that is
  // just the prefix is left whole, so the result is not emptied. The returned view points into the
  // caller's text and lives no longer than it.
  if (!prefix.empty() && name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
    name.remove_prefix(prefix.size());
  }
  return name;
}

std::string PortTrimmed(std::string s);

// Without state of its own, one static object can serve every caller for the whole run.
class TCatalogueDatabasePort final : public TCataloguePort {
 public:
  // ---- The database-link attributes' defaults for what the quantities serve ----
  std::uint8_t QuantityMode() override {
    // The quantity article command's choice, once one was made in this run.
    const std::uint8_t chosen = LinkCommands().quantityMode;
    // Zero means that no choice has been made in this run.
    return chosen != 0 ? chosen : Below().QuantityMode();
  }
  void ClearCurrentQuantityKey() override { Below().ClearCurrentQuantityKey(); }

  // ---- The linked values ----
  bool SelectComponentKind(std::string_view code) override { return kv::SelectComponentKind(code); }
  void RestoreComponentKind(std::string_view code) override {
    // A kind the list no longer holds is still the one the command found: its code comes back.
    if (!kv::SelectComponentKind(code)) ViewState().SetComponentKind(code.substr(0, kLinkNameMax));
  }
  std::int32_t GetNamedAttributeInt(TEntityAddress head, TRecordStore& store, std::string_view name) override {
    const TEntityAddress found = kv::GetNamedAttributeInt(head, store, KindCodeOf(name));
    // The record address is packed into one integer, with 0 standing for not found; callers must
    // test for 0 before using it as a key.
    return IsNilAddress(found) ? 0 : static_cast<std::int32_t>(AddressKey(found));
  }
  bool GetDrawingAttributeText(std::string_view name, std::string& text) override {
    // The search starts at the drawing's own attributes, so an attribute on a single entity is not
    // seen here.
    const TEntityAddress link = kv::GetNamedAttributeInt(DrawingSettings().AttributeHead(), DrawingStore(), KindCodeOf(name));
    return !IsNilAddress(link) && kv::GetDrawingAttributeText(link, text);
  }
  bool GetCatalogueSymbolNames(std::int32_t key, TRecordStore& store, TCatalogueSymbolNames& names) override;
  // Reads a field as text, trims blanks at both ends and scales the number by the default length
  // setting: a text of 1.2 with a setting of 0.5 gives 0.6. A missing link or an unreadable number
  // returns false and leaves value untouched.
  bool GetLinkedLength(std::string_view kind, std::string_view field, float& value) override {
    std::string text;
    if (!kv::GetNamedAttributeText(DrawingSettings().AttributeHead(), DrawingStore(), KindCodeOf(kind), 80, text, field)) {
      return false;
    }
    float x = 0;
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (ParseSingle(text, x) != 0) return false;
    value = x * GetDefaultLengthSetting();
    return true;
  }
  bool ElementKindText(const TEntityRecord& element, std::string& name) override {
    name = kv::GetElementKindText(element);
    return !name.empty();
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
    // The order here is jamb, wall, opening kind, while the jamb list's RelationExists takes the
    // wall first. Both ids are strings, so the compiler will not notice a swap.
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
    // A record whose field is blank gives the same false as a missing record.
    return !value.empty();
  }
  // Compares codes without trailing blanks, so a padded ARTIKL matches a bare one, and the first
  // match wins. A blank code returns false even if the list holds a blank one; without a match the
  // name is cleared.
  bool ComponentKindShortName(std::string_view code, std::string& name) override {
    const std::string wanted = TrimmedKindCode(code);
    for (const TComponentKind& kind : LoadComponentKinds()) {
      if (TrimmedKindCode(kind.code) != wanted) continue;
      name = kind.shortName;
      return !wanted.empty();
    }
    name.clear();
    return false;
  }

 private:
  // The port's default implementation, used for what this class does not answer itself.
  static TCataloguePort& Below() { return DefaultPort<TCataloguePort>(); }
  // A code as the list compares it: its first 8 characters without trailing blanks.
  static std::string TrimmedKindCode(std::string_view code) {
    std::string text(code.substr(0, kComponentKindCodeLength));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

std::string PortTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Feeds two displays from different sources: the info line shows the current link's alias and key,
// while the status window shows the item that the quantity key names. Either display may be
// absent, and the other is still updated.
void TCatalogueDatabasePort::ShowCurrentComponentInfo() {
  const TViewState& view = ViewState();
  std::string name = PortTrimmed(view.CurrentLinkName().Str());
  std::string alias = PortTrimmed(view.String(view_at::kCurrentLinkAlias, kLinkNameMax).Str());
  std::string text = PortTrimmed(view.String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str());
  if (name.empty()) {
    // No link chosen yet: the default kind's code and short name.
    const std::string kinds = MessageText(kDefaultComponentKindMessage);
    // The message ARTIKL  |Artikl is split into the code ARTIKL, its padding trimmed, and the
    // short name Artikl. Without a bar the name stays empty and the old alias and key are shown.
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
    // The kind comes from name, so after the fallback above the key is looked up under the default
    // kind.
    status->SetAttribName(GetCatalogueFieldByKey(PortTrimmed(view.QuantityKey().Str()), kv::CatalogueKindFromName(name)));
    status->SetAttribState(view.LinkNewEntities());
  }
}

bool TCatalogueDatabasePort::GetCatalogueSymbolNames(std::int32_t key, TRecordStore& store,
                                                     TCatalogueSymbolNames& names) {
  names = {};
  if (key == 0) return false;
  TEntityAddress link;
  // The key holds the block in its upper 16 bits and the offset in the lower: 0x00020010 is block
  // 2, offset 16. Going through unsigned keeps the shift free of sign bits.
  link.block = static_cast<std::int16_t>(static_cast<std::uint32_t>(key) >> 16);
  link.offset = static_cast<std::int16_t>(static_cast<std::uint32_t>(key) & 0xFFFF);
  bool any = false;
  // The read stands before the or, so it runs even when an earlier field was found; the other
  // order would skip the remaining fields.
  any = ReadLinkedText(link, store, kPlanSymbolField, names.plan) || any;
  any = ReadLinkedText(link, store, kElevationSymbolField, names.elevation) || any;
  any = ReadLinkedText(link, store, kProfileHoleField, names.profileHole) || any;
  any = ReadLinkedText(link, store, kJambProfileField, names.jambProfile) || any;
  any = ReadLinkedText(link, store, kHatchNameField, names.hatchPattern) || any;
  float spacing = 0;
  if (ReadLinkedReal(link, store, kHatchSpacingField, spacing)) {
    names.hatchSpacing = spacing;
    any = true;
  }
  for (std::string* name : {&names.plan, &names.elevation, &names.profileHole, &names.jambProfile, &names.hatchPattern}) {
    *name = PortTrimmed(*name);
  }
  // True means that at least one field was read, even if trimming then left its text empty.
  return any;
}

TCatalogueDatabasePort catalogueDatabasePort;

}  // namespace

TCataloguePort& CatalogueDatabasePort() { return catalogueDatabasePort; }

// The port keeps a pointer to the static object, which lasts until the program ends.
void InstallCatalogueDatabasePort() { InstallCataloguePort(&catalogueDatabasePort); }

}  // namespace kv
