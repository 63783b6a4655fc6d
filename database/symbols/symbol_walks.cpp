#include "database/symbols/symbol_walks.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

using TKey = std::uint32_t;
TKey WalkKey(TEntityAddress a) {
  return (static_cast<TKey>(static_cast<std::uint16_t>(a.block)) << 16) | static_cast<std::uint16_t>(a.offset);
}

TRecordStore& StoreOf(const TEntityFilter& filter) { return filter.store ? *filter.store : DrawingStore(); }

// The definitions of the store's list, in order. A definition address found anywhere else (an
// insert's, after its definition was deleted) may name a slot that holds another record by now.
struct TListedDefs {
  std::vector<TEntityAddress> order;
  std::set<TKey> keys;
  bool Has(TEntityAddress a) const { return !IsNilAddress(a) && keys.count(WalkKey(a)) > 0; }
};

TListedDefs ListedDefs(TRecordStore& store) {
  TListedDefs listed;
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = FirstSymbolDefIn(store);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TSymbolDefRecord def;
    // A list that comes round to a definition already met runs round a cycle of a damaged file.
    if (!ReadSymbolDefIn(store, def, at) || !listed.keys.insert(WalkKey(at)).second) break;
    listed.order.push_back(at);
    at = def.next;
  }
  return listed;
}

using TVisit = std::function<void(TEntityRecord& insert, TEntityAddress owner)>;

// One walk through inserts and the definitions below them: the definitions being walked, from
// the outermost, and whether a nesting fault has been reported in this walk.
struct TInsertWalk {
  TRecordStore* store = nullptr;
  TListedDefs listed;
  TVisit visit;
  std::vector<TEntityAddress> path;
  bool reported = false;
};

void ReportNesting(TInsertWalk& w, TEntityAddress definition) {
  if (w.reported) return;
  w.reported = true;
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(6872));
  TSymbolDefRecord def;
  if (ReadSymbolDefIn(*w.store, def, definition)) {
    AppendText(text, kShortStringMax, " ");
    AppendText(text, kShortStringMax, def.name);
  }
  Trace(text);
  ShowStatusText(kStatusError, text);
}

void WalkInsert(TInsertWalk& w, TEntityRecord& insert, TEntityAddress owner);

// The inserts among the definition's members, and below them.
void WalkMembers(TInsertWalk& w, TEntityAddress definition) {
  if (!w.listed.Has(definition)) return;
  const bool inside = std::any_of(w.path.begin(), w.path.end(),
                                  [&](TEntityAddress a) { return SameAddress(a, definition); });
  if (inside || w.path.size() >= static_cast<std::size_t>(kMaxSymbolNesting)) {
    ReportNesting(w, definition);
    return;
  }
  TRecordStore& store = *w.store;
  TSymbolDefRecord def;
  if (!ReadSymbolDefIn(store, def, definition)) return;
  w.path.push_back(definition);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = def.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord member;
    if (!ReadEntityFrom(member, at, store)) break;
    // Taken before the visit, which may free the member.
    at = member.next;
    if (member.type == TEntityType::symbol) WalkInsert(w, member, definition);
  }
  w.path.pop_back();
}

void WalkInsert(TInsertWalk& w, TEntityRecord& insert, TEntityAddress owner) {
  const bool previous = SymbolWalkStop();
  SetSymbolWalkStop(false);
  w.visit(insert, owner);
  if (!SymbolWalkStop() && !IsNilAddress(insert.addr)) WalkMembers(w, insert.defAddr);
  SetSymbolWalkStop(previous);
}

// Every insert of the filter, each walked on a copy so that the filter goes on from the record as
// it was given, whatever the visit does with the insert.
void WalkFilter(TEntityFilter& filter, TInsertWalk& w) {
  TRecordStore& store = StoreOf(filter);
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntityFrom(r, at, store);
       at = NextFilteredEntity(r, filter)) {
    if (r.type != TEntityType::symbol) continue;
    TEntityRecord insert = r;
    WalkInsert(w, insert, NilAddress());
  }
}

// Looks the insert's definition up again by its name. Without one the insert goes, and the
// definition holding it keeps its ends right, as a layer does when an entity is deleted from it.
void RelinkSymbolInsert(TRecordStore& store, TEntityRecord& insert, TEntityAddress owner) {
  const TEntityAddress found = SymbolDefAddress(store, FirstSymbolDefIn(store), insert.symname);
  if (!IsNilAddress(found)) {
    insert.defAddr = found;
    UpdateEntity(insert);
    SetSymbolWalkStop(false);
    return;
  }
  const TEntityAddress address = insert.addr;
  const TEntityAddress prev = GetStoredPrev(store, address);
  const TEntityAddress next = GetStoredNext(store, address);
  FreeEntity(insert);
  TSymbolDefRecord def;
  if (ReadSymbolDefIn(store, def, owner)) {
    const bool wasFirst = SameAddress(def.first, address);
    const bool wasLast = SameAddress(def.last, address);
    if (wasFirst) def.first = next;
    if (wasLast) def.last = prev;
    if (wasFirst || wasLast) WriteSymbolDef(def);
  }
  SetSymbolWalkStop(true);
}

}  // namespace

void SetSymbolWalkStop(bool on) { DrawingSettings().SetShort(settings_at::kSymbolWalkStop, on ? 1 : 0); }
bool SymbolWalkStop() { return DrawingSettings().Short(settings_at::kSymbolWalkStop) != 0; }

void CountSymbolReferences(TEntityFilter& filter) {
  TRecordStore& store = StoreOf(filter);
  const TListedDefs listed = ListedDefs(store);
  std::map<TKey, int> counts;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntityFrom(r, at, store);
       at = NextFilteredEntity(r, filter)) {
    if (r.type == TEntityType::symbol && listed.Has(r.defAddr)) ++counts[WalkKey(r.defAddr)];
  }
  for (const TEntityAddress at : listed.order) {
    TSymbolDefRecord def;
    if (!ReadSymbolDefIn(store, def, at)) continue;
    const auto found = counts.find(WalkKey(at));
    def.num = static_cast<std::int16_t>(std::min(found == counts.end() ? 0 : found->second, 32767));
    WriteSymbolDef(def);
  }
}

void ClearSymbolDefMarks() {
  TRecordStore& store = DrawingStore();
  for (const TEntityAddress at : ListedDefs(store).order) SetSymbolDefMark(store, at, false);
}

void MarkUsedSymbolDefs(TEntityFilter& filter) {
  TInsertWalk w;
  w.store = &StoreOf(filter);
  w.listed = ListedDefs(*w.store);
  w.visit = [&w](TEntityRecord& insert, TEntityAddress) {
    if (w.listed.Has(insert.defAddr)) SetSymbolDefMark(*w.store, insert.defAddr, true);
  };
  WalkFilter(filter, w);
}

void ForEachSymbolInsert(TEntityFilter& filter, const TSymbolInsertProcedure& procedure) {
  TInsertWalk w;
  w.store = &StoreOf(filter);
  w.listed = ListedDefs(*w.store);
  w.visit = [&procedure](TEntityRecord& insert, TEntityAddress) { procedure(insert); };
  WalkFilter(filter, w);
}

void RelinkAllSymbolInserts() {
  TRecordStore& store = DrawingStore();
  const bool wasRaw = IsRawAccess();
  SetRawAccess(true);
  TInsertWalk w;
  w.store = &store;
  w.listed = ListedDefs(store);
  w.visit = [&store](TEntityRecord& insert, TEntityAddress owner) { RelinkSymbolInsert(store, insert, owner); };
  for (const TEntityAddress at : w.listed.order) {
    TSymbolDefRecord def;
    if (ReadSymbolDefIn(store, def, at) && def.refFlag) WalkMembers(w, at);
  }
  SetRawAccess(wasRaw);
  // A nesting fault stays on the info line.
  if (!w.reported) ShowDefaultInfoMessage();
}

std::int32_t PurgeUnusedSymbolDefs() {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, 1);
  FilterAllowType(filter, static_cast<int>(TEntityType::symbol));
  ClearSymbolDefMarks();
  MarkUsedSymbolDefs(filter);
  std::vector<TEntityAddress> unused;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = FirstSymbolDef();
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TSymbolDefRecord def;
    if (!ReadSymbolDef(def, at)) break;
    if (!def.refFlag) unused.push_back(def.addr);
    at = def.next;
  }
  std::int32_t deleted = 0;
  for (const TEntityAddress a : unused) {
    TSymbolDefRecord def;
    if (!ReadSymbolDef(def, a)) continue;
    DeleteSymbolDef(def);
    ++deleted;
  }
  return deleted;
}

}  // namespace kv
