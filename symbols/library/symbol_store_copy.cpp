/*
 * Carries symbol definitions from one record store to another and mends the inserts that refer to
 * them. An import indexes the target's names, copies the definitions whose names are new, and only
 * then binds the copied inserts, since an insert may name a definition that comes later in the
 * list. Callers pass the list's ends and count by reference, so adding and deleting keep them
 * current. The drawing variants wrap the same functions around a snapshot of the symbol globals.
 */
#include "symbols/library/symbol_store_copy.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_io.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {

constexpr std::int16_t kKeptDefinition = Msg(1407);
constexpr std::int16_t kKeptDefinitionEnd = Msg(1408);

// The members of a definition in chain order, bounded by the store's slot count.
template <class Visit>
bool ForEachMember(const TSymbolDefRecord& def, TRecordStore& store, Visit&& visit) {
  // A chain that loops back on itself ends at this limit and still counts as walked. False comes
  // only from a member that can't be read or from the visitor.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = def.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord member;
    if (!ReadEntityIn(member, at, store)) return false;
    if (!visit(member)) return false;
    // The definition's last member ends the walk even when its next address is not nil.
    if (SameAddress(at, def.last)) return true;
    at = member.next;
  }
  return true;
}

// The definitions of a list in order, bounded by the store's slot count.
template <class Visit>
void ForEachDef(TRecordStore& store, TEntityAddress head, Visit&& visit) {
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TSymbolDefRecord def;
    if (!ReadSymbolDefIn(store, def, at)) return;
    if (!visit(def)) return;
    at = def.next;
  }
}

// The names of a list as the lookups compare them (63 characters, ASCII letters without case), with
// the definitions' addresses: an import of thousands of definitions asks for each name once.
class TNameIndex {
 public:
  static std::string Key(std::string_view name) {
    // Names that differ only after the 63rd character share a key, as do "Door" and "DOOR";
    // letters outside ASCII are compared as they are.
    std::string key(name.substr(0, kSymbolNameMax));
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
  }
  // An existing key is not replaced, so of two definitions with one name the earlier in the list
  // is the one found, as in a search from the head.
  void Add(std::string_view name, TEntityAddress address) { names_.emplace(Key(name), address); }
  bool Find(std::string_view name, TEntityAddress& address) const {
    const auto it = names_.find(Key(name));
    if (it == names_.end()) return false;
    address = it->second;
    return true;
  }

 private:
  std::unordered_map<std::string, TEntityAddress> names_;
};

void ShowKeptDefinition(const TShortString& name) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kKeptDefinition);
  AppendStringMax(text, kShortStringMax, name);
  AppendMessageText(text, kShortStringMax, kKeptDefinitionEnd);
  ShowInfoText(text.View());
}

// The inserts among the definition's members that `startOf` names a lookup start for, written again
// so that they look their definition up by name from there.
template <class StartOf>
void RebindInserts(TRecordStore& store, const TSymbolDefRecord& def, StartOf&& startOf) {
  // The addresses are gathered first and the records written afterwards, so no member is rewritten
  // while the chain is being followed.
  std::vector<TEntityAddress> inserts;
  ForEachMember(def, store, [&](const TEntityRecord& member) {
    if (member.type == TEntityType::symbol) inserts.push_back(member.addr);
    return true;
  });
  for (TEntityAddress a : inserts) {
    TEntityRecord insert;
    if (!ReadEntityIn(insert, a, store)) continue;
    // An empty result leaves the insert as it is. An address, even the list's head, makes the
    // write look the name up from there.
    const std::optional<TEntityAddress> start = startOf(insert);
    if (start) WriteEntityRecord(insert, nullptr, *start);
  }
}

}  // namespace

bool CopySymbolDef(const TSymbolDefRecord& source, TSymbolDefRecord& copy, TRecordStore& target,
                   const TSymbolDefList& list, bool resolveInserts) {
  TEntityAddress address;
  // The definition joins the list before it has any members. From here on a failure has to take it
  // out again.
  if (!AddSymbolDefIn(target, list.head, list.tail, address, list.count)) return false;
  if (!ReadSymbolDefIn(target, copy, address)) return false;
  // A source without a store of its own is read from the target.
  TRecordStore& from = source.store != nullptr ? *source.store : target;
  TLayerAppend append;
  SetNilAddress(append.layer);
  append.symbolSearchStart = list.head;
  // With a nil start no definition is searched for, and the copied inserts stay unbound.
  if (!resolveInserts) SetNilAddress(append.symbolSearchStart);
  SetNilAddress(append.head);
  SetNilAddress(append.tail);
  const bool members = ForEachMember(source, from, [&](const TEntityRecord& member) {
    TEntityRecord added;
    return AddEntityWithChildrenIn(target, member, added, append);
  });
  // The ends are taken over even when a member failed: the delete below works from this record,
  // and without them the members added so far would be left behind in the target.
  copy.first = append.head;
  copy.last = append.tail;
  const bool attributes =
      members && CopyAttributeChainIn(source.attrHead, from, target, copy.attrHead, copy.attrTail);
  copy.name = source.name;
  copy.min = source.min;
  copy.max = source.max;
  copy.cnt = source.cnt;
  if (members && attributes && WriteSymbolDef(copy)) return true;
  // Half a definition would pass for a whole one: it goes again, members and all.
  WriteSymbolDef(copy);
  DeleteSymbolDefIn(copy, list.head, list.tail, list.count);
  return false;
}

// The flag ok has to come in true: it is assigned only when a copy is tried, so a list whose names
// are all taken leaves it as it was.
bool ImportSymbolDefs(TEntityAddress first, TRecordStore& source, TRecordStore& target, const TSymbolDefList& list,
                      bool& ok, std::vector<TEntityAddress>* imported) {
  if (IsNilAddress(first)) return false;
  TNameIndex names;
  ForEachDef(target, list.head, [&](const TSymbolDefRecord& def) {
    SetSymbolDefMark(target, def.addr, false);
    names.Add(def.name.View(), def.addr);
    return true;
  });
  // Copies into other stores are not checked. One checker serves all copies of an import, and it
  // is let go before a failed import is taken out.
  std::optional<TCopiedEntityCheck> check;
  if (&target == &DrawingStore()) check.emplace();
  std::vector<TEntityAddress> copies;
  ForEachDef(source, first, [&](const TSymbolDefRecord& def) {
    TEntityAddress existing;
    // The index also holds the copies made in this run, so a name that occurs twice in the source
    // is copied once and the second is reported as kept.
    if (names.Find(def.name.View(), existing)) {
      ShowKeptDefinition(def.name);
      return true;
    }
    TSymbolDefRecord copy;
    // The inserts stay unbound for now: if B inserts C and stands before it in the source, C is
    // not in the target yet when B is copied.
    ok = CopySymbolDef(def, copy, target, list, false);
    if (!ok) return false;
    // Noted before the check, so that a copy found damaged is among those taken out again.
    copies.push_back(copy.addr);
    if (check) {
      ForEachMember(copy, target, [&](const TEntityRecord& member) {
        ok = check->Entity(member.addr) == 0;
        return ok;
      });
      if (!ok) return false;
    }
    copy.refFlag = true;
    WriteSymbolDef(copy);
    names.Add(copy.name.View(), copy.addr);
    return true;
  });
  if (!ok) {
    check.reset();
    TakeOutSymbolDefs(copies, target, list);
    return false;
  }
  if (imported != nullptr) *imported = copies;
  if (copies.empty()) return false;
  // The new copies' inserts are bound by name, so a clashing name takes the target's definition;
  // the lookup starts at the definition the index names, where it ends at once.
  for (TEntityAddress a : copies) {
    TSymbolDefRecord def;
    if (!ReadSymbolDefIn(target, def, a)) continue;
    RebindInserts(target, def, [&](const TEntityRecord& insert) -> std::optional<TEntityAddress> {
      TEntityAddress named;
      // A name the index lacks is looked up from the head of the list instead.
      return names.Find(insert.symname.View(), named) ? named : list.head;
    });
  }
  return true;
}

void TakeOutSymbolDefs(const std::vector<TEntityAddress>& addresses, TRecordStore& store, const TSymbolDefList& list) {
  for (TEntityAddress a : addresses) {
    TSymbolDefRecord def;
    // Each definition is read afresh, because taking out the one before it may have changed its
    // links.
    if (ReadSymbolDefIn(store, def, a)) DeleteSymbolDefIn(def, list.head, list.tail, list.count);
  }
}

namespace {

// The drawing's list as the symbol globals hold it, written back when done with.
class TDrawingDefList {
 public:
  // Work goes on in these members, and the globals see the new ends and count only when the object
  // is destroyed. That happens after failures too, so the globals match what was taken out.
  TDrawingDefList() : head_(SymbolGlobals().Head()), tail_(SymbolGlobals().Tail()), count_(SymbolGlobals().Count()) {}
  ~TDrawingDefList() {
    SymbolGlobals().SetHead(head_);
    SymbolGlobals().SetTail(tail_);
    SymbolGlobals().SetCount(count_);
  }
  TDrawingDefList(const TDrawingDefList&) = delete;
  TDrawingDefList& operator=(const TDrawingDefList&) = delete;
  // The result refers to this object's members, so it must not outlive the object.
  TSymbolDefList List() { return {head_, tail_, count_}; }

 private:
  TEntityAddress head_, tail_;
  std::int16_t count_;
};

}  // namespace

bool ImportSymbolDefsToDrawing(TEntityAddress first, TRecordStore& source, bool& ok,
                               std::vector<TEntityAddress>* imported) {
  TDrawingDefList list;
  return ImportSymbolDefs(first, source, DrawingStore(), list.List(), ok, imported);
}

void TakeOutDrawingSymbolDefs(const std::vector<TEntityAddress>& addresses) {
  TDrawingDefList list;
  TakeOutSymbolDefs(addresses, DrawingStore(), list.List());
}

void RelinkInsertsInStore(TRecordStore& store, TEntityAddress head) {
  ForEachDef(store, head, [&](const TSymbolDefRecord& def) {
    RebindInserts(store, def, [&](const TEntityRecord& insert) -> std::optional<TEntityAddress> {
      // An insert that already has an address keeps it; only the unbound ones are looked up by
      // name.
      if (!IsNilAddress(insert.defAddr)) return std::nullopt;
      return head;
    });
    return true;
  });
}

}  // namespace kv
