#pragma once
// A drawing with symbol definitions for the tests of the definitions and the walks over their
// inserts: definitions by name, members appended to a definition's chain, inserts placed on a
// layer, and the chains read back by their stored links.
//
//   kv::testing::TSymbolFixture s;
//   TEntityAddress door = s.Define("door");
//   s.AddMember(door, s.Line(0));
//   s.AddMember(door, s.Insert("handle"));
//   s.Place("door");                          // an insert on layer 0
#include <string>
#include <string_view>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/drawing_fixture.h"

namespace kv::testing {

class TSymbolFixture : public TDrawingFixture {
 public:
  TSymbolFixture() : TDrawingFixture(1) {}

  static TEntityAddress Nil() {
    TEntityAddress nil;
    SetNilAddress(nil);
    return nil;
  }

  // A new definition at the list's tail with the name (stored as it is given).
  static TEntityAddress Define(std::string_view name) {
    TEntityAddress address;
    if (!AddSymbolDef(address)) return Nil();
    TSymbolDefRecord record = Def(address);
    record.name = TShortString(name);
    WriteSymbolDef(record);
    return address;
  }

  static TSymbolDefRecord Def(TEntityAddress address) {
    TSymbolDefRecord record;
    ReadSymbolDef(record, address);
    return record;
  }

  static TEntityRecord Insert(std::string_view name) {
    TEntityRecord r;
    r.type = TEntityType::symbol;
    r.symname = TShortString(name);
    r.modmat = TMat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return r;
  }

  // Appends the entity to the definition's member chain (on no layer), with an integer attribute
  // of the name when one is given; its address.
  static TEntityAddress AddMember(TEntityAddress definition, TEntityRecord member, std::string_view attribute = {}) {
    TSymbolDefRecord record = Def(definition);
    std::int32_t count = 0;
    TVec3 min{}, max{};
    if (!AddEntityRecordIn(DrawingStore(), member, CurrentEntityStyle(), Nil(), FirstSymbolDef(), count, min, max,
                           false, record.last, record.first, true)) {
      return Nil();
    }
    WriteSymbolDef(record);
    if (!attribute.empty()) {
      TAttributeRecord a;
      InitAttribute(a, kAttrInteger);
      a.name = TShortString(attribute);
      if (!AddAttribute(a, member.attrHead, member.attrTail)) return Nil();
      WriteEntityRecord(member, nullptr, FirstSymbolDef());
    }
    return member.addr;
  }

  // An insert of the name on layer 0.
  TEntityAddress Place(std::string_view name) {
    TEntityRecord r = Insert(name);
    if (!AddEntity(r, CurrentEntityStyle(), layers[0])) return Nil();
    return r.addr;
  }

  static TEntityRecord Entity(TEntityAddress address) {
    TEntityRecord r;
    ReadEntity(r, address);
    return r;
  }

  // The member chain from first by stored next links; a fault text when a prev link does not
  // point back or the chain does not end at last.
  static std::vector<TEntityAddress> Members(TEntityAddress definition, std::string* fault = nullptr) {
    const TSymbolDefRecord record = Def(definition);
    std::vector<TEntityAddress> chain;
    TEntityAddress previous = Nil();
    for (TEntityAddress at = record.first; !IsNilAddress(at) && chain.size() < 10000;
         at = GetStoredNext(DrawingStore(), at)) {
      if (fault && !SameLinks(GetStoredPrev(DrawingStore(), at), previous)) *fault += "prev of a member; ";
      chain.push_back(at);
      previous = at;
    }
    if (fault && !SameLinks(record.last, previous)) *fault += "last; ";
    return chain;
  }

  // The names of the drawing's list from its head; a fault text when a prev link does not point
  // back, the list does not end at the tail, or the count differs.
  static std::vector<std::string> DefNames(std::string* fault = nullptr) {
    std::vector<std::string> names;
    TEntityAddress previous = Nil();
    for (TEntityAddress at = FirstSymbolDef(); !IsNilAddress(at) && names.size() < 10000;) {
      const TSymbolDefRecord record = Def(at);
      if (fault && !SameLinks(record.prev, previous)) *fault += "prev of " + record.name.Str() + "; ";
      names.push_back(record.name.Str());
      previous = at;
      at = record.next;
    }
    if (fault && !SameLinks(SymbolGlobals().Tail(), previous)) *fault += "tail; ";
    if (fault && SymbolGlobals().Count() != static_cast<int>(names.size())) *fault += "count; ";
    return names;
  }

  // Nil in either form is one nil.
  static bool SameLinks(TEntityAddress a, TEntityAddress b) {
    return IsNilAddress(a) ? IsNilAddress(b) : SameAddress(a, b);
  }
};

}  // namespace kv::testing
