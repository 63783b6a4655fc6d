/*
 * Lists the database links of an entity, shows them as function keys, and builds the display name
 * of an external reference. Links are attributes whose name starts with the text of message 2155;
 * what follows that prefix names the link. EntityDbLinks collects them in chain order, and the two
 * menu functions label the keys in that same order.
 */
#include "building/info/entity_links.h"

#include "database/ports/catalogue.h"

#include <string>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "building/info/db_link_launch.h"
#include "database/records/attributes.h"
#include "foundation/modes/key_menu.h"
#include "foundation/text/text_builders.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"

namespace kv {

// Looks at attribute names only, so true does not promise that the link can be read. An empty
// prefix would match every name, hence the early return.
bool HasDbLink(const TEntityRecord& entity) {
  const std::string prefix = MessageText(2155);
  if (prefix.empty()) return false;
  TRecordStore& store = entity.store != nullptr ? *entity.store : DrawingStore();
  TAttributeRecord attribute;
  TEntityAddress at = entity.attrHead;
  // A damaged chain that runs round ends with the store's slots.
  for (std::int64_t steps = TotalSlotCount(); steps > 0 && !IsNilAddress(at); --steps) {
    if (!ReadAttributeIn(attribute, store, at)) return false;
    // A name shorter than the prefix gives a shorter piece and simply does not match.
    if (attribute.name.View().substr(0, prefix.size()) == prefix) return true;
    at = NextAttribute(attribute);
  }
  return false;
}

namespace {

// The kinds whose link starts an outside program.
bool StartsProgram(const TDbLink& link) {
  // Has to list the same kinds as the switch in OpenDbLink, or the file link menu and the launch
  // disagree.
  switch (link.type) {
    case kDbLinkKindCommandLine:
    case kDbLinkKindHandOver:
    case kDbLinkKindHandOver8:
    case kDbLinkKindHandOver9: return true;
    default: return false;
  }
}

}  // namespace

// With fileLinks only links that start a program are kept. The result holds at most max entries,
// and links passed over do not count towards it.
std::vector<TEntityLinkEntry> EntityDbLinks(const TEntityRecord& entity, bool fileLinks, int max) {
  std::vector<TEntityLinkEntry> links;
  const std::string prefix = MessageText(2155);
  if (prefix.empty()) return links;
  TRecordStore& store = entity.store != nullptr ? *entity.store : DrawingStore();
  TAttributeRecord attribute;
  TEntityAddress at = entity.attrHead;
  for (std::int64_t steps = TotalSlotCount(); steps > 0 && !IsNilAddress(at); --steps) {
    if (static_cast<int>(links.size()) >= max || !ReadAttributeIn(attribute, store, at)) break;
    // Moves on before the tests below, since their continue would otherwise read the same
    // attribute again.
    at = NextAttribute(attribute);
    const std::string_view name = attribute.name.View();
    if (name.substr(0, prefix.size()) != prefix) continue;
    TEntityLinkEntry entry;
    entry.name = TShortString(name.substr(prefix.size()));
    // A link that cannot be read is left out and the search goes on, whereas an unreadable
    // attribute ends it.
    if (!ReadEntityDbLink(entity, entry.link, entry.name.View())) continue;
    if (fileLinks && !StartsProgram(entry.link)) continue;
    links.push_back(entry);
  }
  return links;
}

TShortString DbLinkHint(const TDbLink& link) {
  TShortString text;
  const int max = kShortStringMax;
  AssignMessageText(text, max, 2219);
  AppendText(text, max, link.key.View());
  AppendMessageText(text, max, 2349);
  AppendText(text, max, link.table.View());
  AppendText(text, max, ".");
  AppendText(text, max, link.extension.View());
  return text;
}

namespace {

// Key n belongs to entry n - 1 of the list, so the order must stay as EntityDbLinks gave it.
void ShowLinkKeys(const std::vector<TEntityLinkEntry>& links) {
  int key = 0;
  for (const TEntityLinkEntry& entry : links) {
    // The kind list's short name, else the kind code the link is named by.
    std::string label;
    if (!CataloguePort().ComponentKindShortName(entry.name.View(), label) || label.empty())
      label = std::string(entry.name.View().substr(0, 8));
    label.resize(8, ' ');
    SetKeyLabelText(++key, label);
    SetKeyHint(key, DbLinkHint(entry.link).View());
  }
}

}  // namespace

// Without flag the menu holds the exit key alone.
void ShowDbLinkKeys(const TEntityRecord& entity, bool flag) {
  ClearKeyMenu();
  if (flag) ShowLinkKeys(EntityDbLinks(entity, false, kDbLinkKeysMax));
  ShowExitKey();
}

void ShowDbFileLinkKeys(const TEntityRecord& entity) {
  ClearKeyMenu();
  ShowLinkKeys(EntityDbLinks(entity, true, kDbFileLinkKeysMax));
  ShowExitKey();
}

}  // namespace kv

namespace kv {

// The name is the text of the VX-XREF attribute, empty without one, plus the number of external
// references that come before this one, whatever their names. The first gets no number, the third
// gets "(2)".
std::string XrefDisplayName(const TEntityRecord& entity) {
  TRecordStore& store = entity.store != nullptr ? *entity.store : DrawingStore();
  TAttributeRecord attribute;
  std::string name;
  if (FindAttributeIn(store, entity.attrHead, "VX-XREF", attribute)) name = attribute.str.Str();
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  FilterAllowType(filter, static_cast<int>(TEntityType::xref));
  int place = 0;
  TEntityRecord other;
  // The step to the next entity starts from the record just read, so the walk has to stop when a
  // read fails.
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at); at = NextFilteredEntity(other, filter)) {
    if (SameAddress(at, entity.addr) || !ReadEntity(other, at)) break;
    ++place;
  }
  if (place > 0) name += "(" + std::to_string(place) + ")";
  return name;
}

}  // namespace kv
