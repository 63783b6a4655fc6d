// The smaller classes that travel between the drawing object and the entity objects: an
// attribute, a list of entity objects that is its own enumeration, a symbol definition with its
// default attributes, and the symbol insert.
//
// Indexes from clients are checked: an Item outside 0 .. Count - 1 and a Remove below 0 are
// refused (invalidArgs), and Set_Values without a point refuses too, so that no call reads or
// writes outside the list or through a nil object.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "automation/objects/entity_classes.h"
#include "automation/objects/entity_members.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/core/stored_reals.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {

// ---- Attributes --------------------------------------------------------------------------------

std::vector<TParamDecl> ValuesParams(TParamDir d) {
  // Get_Values and Set_Values share this list with opposite directions, so an argument has the
  // same position in both: the point at 4, the text reals at 6 to 9, the values at 10 to 12.
  // Moving a row means changing the indexes in both handlers.
  return {{"typ", "n", d},       {"name", "s", d},    {"visible", "b", d},  {"state", "y", d},
          {"pos", "o", d},       {"txtcolour", "n", d}, {"txtsize", "d", d}, {"txtang", "d", d},
          {"txtslant", "d", d},  {"txtaspect", "d", d}, {"value1", "v", d},  {"value2", "v", d},
          {"value3", "v", d}};
}

// The cast is unchecked and relies on IKvAttrib being the interface of KvAttrib objects. False
// means that the object has no address or that the record could not be read; the handlers then
// return without setting a result.
bool ReadBoundAttribute(TAutoObject& self, TAttributeRecord& a) {
  const TEntityAddress at = static_cast<TKvAttrib&>(self).address;
  return !IsNilAddress(at) && ReadAttribute(a, at);
}

TInterfaceDecl AttributeInterface() {
  TInterfaceDecl decl{"IKvAttrib", "", "", {}};
  decl.members.push_back(MethodRow("Get_Values", 1, ValuesParams(TParamDir::out), [](TAutoObject& self, TAutoCall& call) {
    TAttributeRecord a;
    if (!ReadBoundAttribute(self, a)) return;
    call.args[0] = a.typ;
    call.args[1] = a.name.Str();
    call.args[2] = a.visible != 0;
    call.args[3] = a.state;
    call.args[4] = PointOut(a.positn);
    call.args[5] = a.txtcolor;
    call.args[6] = double{a.txtsize};
    call.args[7] = double{a.txtang};
    call.args[8] = double{a.txtslant};
    call.args[9] = double{a.txtaspect};
    TVariantValue v1, v2, v3;
    AttributeToVariants(a, v1, v2, v3);
    call.args[10] = v1;
    call.args[11] = v2;
    call.args[12] = v3;
  }));
  decl.members.push_back(MethodRow("Set_Values", 2, ValuesParams(TParamDir::in), [](TAutoObject& self, TAutoCall& call) {
    // PointArg and SingleArg throw on bad arguments. They run before the record is read, so a
    // missing point or a real that is not finite is refused even when the object is bound to no
    // attribute.
    const TVec3 position = PointArg(call, 4);
    const float size = SingleArg(call, 6), angle = SingleArg(call, 7), slant = SingleArg(call, 8),
                aspect = SingleArg(call, 9);
    TAttributeRecord a;
    if (!ReadBoundAttribute(self, a)) return;
    // The new kind's value is taken before anything changes.
    TAttributeRecord changed = a;
    // The kind is set first, as VariantsToAttribute can learn it only from the record it is given.
    // The copy keeps the fields the client does not send, among them what WriteAttribute needs to
    // find the record's place.
    changed.typ = Arg<std::int16_t>(call, 0);
    VariantsToAttribute(Arg<TVariantValue>(call, 10), Arg<TVariantValue>(call, 11), Arg<TVariantValue>(call, 12),
                        changed);
    AssignShortString(changed.name, kAttributeNameMax, Arg<std::string>(call, 1));
    changed.visible = Arg<bool>(call, 2) ? 1 : 0;
    changed.state = Arg<std::uint8_t>(call, 3);
    changed.positn = position;
    changed.txtcolor = Arg<std::int16_t>(call, 5);
    changed.txtsize = size;
    changed.txtang = angle;
    changed.txtslant = slant;
    changed.txtaspect = aspect;
    WriteAttribute(changed);
  }));
  return decl;
}

// ---- The entity list ---------------------------------------------------------------------------

TKvEntities& List(TAutoObject& self) { return static_cast<TKvEntities&>(self); }

// The position belongs to the list object, not to a client: two clients that walk the same list
// move the same position. Clone gives a list with a position of its own.
TInterfaceDecl EnumerationInterface() {
  TInterfaceDecl decl{"IEnumVARIANT", "", "", {}};
  // Up to celt entries from the position on; fewer when the end comes first.
  decl.members.push_back(MethodRow("Next", 1, {In("celt", "i"), Out("rgVar", "ao"), Out("pCeltFetched", "i")},
                                   [](TAutoObject& self, TAutoCall& call) {
                                     TKvEntities& list = List(self);
                                     const std::int32_t celt = Arg<std::int32_t>(call, 0);
                                     std::vector<TObjectRef> delivered;
                                     // With five entries, position 3 and a celt of 4, two entries
                                     // are delivered, the position ends at 5 and pCeltFetched is
                                     // 2. A celt of 0 or less delivers nothing.
                                     while (static_cast<std::int32_t>(delivered.size()) < celt &&
                                            list.position >= 0 &&
                                            static_cast<std::size_t>(list.position) < list.entries.size()) {
                                       delivered.push_back(ObjectResult(list.entries[list.position]));
                                       ++list.position;
                                     }
                                     // The count is taken before the vector is moved into the
                                     // arguments, since a moved-from vector need not keep its
                                     // size.
                                     call.args[2] = static_cast<std::int32_t>(delivered.size());
                                     call.args[1] = std::move(delivered);
                                   }));
  decl.members.push_back(MethodRow("Skip", 2, {In("celt", "i")}, [](TAutoObject& self, TAutoCall& call) {
    TKvEntities& list = List(self);
    // The position stays a 32-bit number: a skip past its range stays at its end.
    const std::int64_t position = std::int64_t{list.position} + Arg<std::int32_t>(call, 0);
    // A negative celt steps back, but not past the start: from position 2, a skip of -5 ends at 0.
    // The position may lie beyond the last entry, and Next then delivers nothing.
    list.position = static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, INT32_MAX));
  }));
  decl.members.push_back(MethodRow("Reset", 3, {}, [](TAutoObject& self, TAutoCall&) { List(self).position = 0; }));
  decl.members.push_back(MethodRow("Clone", 4, {Out("enumerator", "o")}, [](TAutoObject& self, TAutoCall& call) {
    // Copies the references, not the entities: both lists lead to the same entity objects, but a
    // later Add or Remove in one does not show in the other.
    auto copy = std::make_shared<TKvEntities>();
    copy->entries = List(self).entries;
    copy->position = List(self).position;
    call.args[0] = ObjectResult(copy);
  }));
  return decl;
}

TInterfaceDecl ListInterface() {
  // The enumeration's members come with the list's own on the bus.
  TInterfaceDecl decl{"IKvEntities", "IEnumVARIANT", "", {}};
  // The dispid -4 is the one by which automation clients ask a collection for its enumerator. The
  // handler returns the list itself and leaves the position alone, so a new walk goes on where the
  // last one stopped unless Reset is called.
  TMemberDecl newEnum{"_NewEnum", -4, TMemberKind::property, {Out("_NewEnum", "o")}, "", {}, {}};
  newEnum.handler = [](TAutoObject& self, TAutoCall& call) { call.args[0] = ObjectResult(self.shared_from_this()); };
  decl.members.push_back(newEnum);
  // Dispid 0 makes Item the default member. Indexes count from 0, so a list of three accepts 0 to
  // 2.
  decl.members.push_back(MethodRow("Item", 0, {In("Index", "i"), Out("Item", "o")}, [](TAutoObject& self, TAutoCall& call) {
    const TKvEntities& list = List(self);
    const std::int32_t index = Arg<std::int32_t>(call, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= list.entries.size()) {
      ThrowInvalidArgs("index " + std::to_string(index) + " outside the list");
    }
    call.args[1] = ObjectResult(list.entries[index]);
  }));
  TMemberDecl count{"Count", 3, TMemberKind::property, {Out("Count", "i")}, "", {}, {}};
  count.handler = [](TAutoObject& self, TAutoCall& call) {
    call.args[0] = static_cast<std::int32_t>(List(self).entries.size());
  };
  decl.members.push_back(count);
  decl.members.push_back(MethodRow("Add", 4, {In("KvEntity", "o")}, [](TAutoObject& self, TAutoCall& call) {
    // The argument is converted before the list is touched. There is no test for duplicates, so
    // the same entity can be added twice.
    auto entity = ObjectArg<TKvEntity>(call, 0);
    TKvEntities& list = List(self);
    if (list.entries.size() >= TKvEntities::kMaxEntries) {
      throw EAutomation(EAutomation::TKind::failed, "the list is full");
    }
    list.entries.push_back(std::move(entity));
  }));
  decl.members.push_back(MethodRow("Remove", 5, {In("Index", "i")}, [](TAutoObject& self, TAutoCall& call) {
    TKvEntities& list = List(self);
    const std::int32_t index = Arg<std::int32_t>(call, 0);
    if (index < 0) ThrowInvalidArgs("index " + std::to_string(index) + " outside the list");
    // An index at or past the end is ignored, unlike a negative one. The entries behind the
    // removed one move up by one, and the position stays as it is.
    if (static_cast<std::size_t>(index) < list.entries.size()) list.entries.erase(list.entries.begin() + index);
  }));
  return decl;
}

// ---- Symbol definitions ------------------------------------------------------------------------

bool ReadBoundDefinition(TAutoObject& self, TSymbolDefRecord& record) {
  const TEntityAddress at = static_cast<TKvSymbolDef&>(self).GetHandle();
  return !IsNilAddress(at) && ReadSymbolDef(record, at);
}

// The six default attributes as Set_DefaultAttributes writes them.
struct TDefaultAttribute {
  const char* name;
  std::int16_t kind;
};
// The row number is also the argument's position in Set_DefaultAttributes. The first five are
// strings and the sixth is a real, which the loops rely on when they test i < 5, so the order must
// agree with DefaultParams.
constexpr std::array<TDefaultAttribute, 6> kDefaultAttributes = {{{"Artikel", kAttrString},
                                                                  {"Hersteller", kAttrString},
                                                                  {"Modell Nr", kAttrString},
                                                                  {"Bemerk 1", kAttrString},
                                                                  {"Bemerk 2", kAttrString},
                                                                  {"Kosten", kAttrReal}}};

// The name of default attribute i (0..5) as Get_DefaultAttributes looks it up: its message's text
// after the kind character.
std::string DefaultAttributeName(int i) {
  static constexpr std::int16_t kNames[6] = {Msg(1182), Msg(1183), Msg(1184), Msg(1185), Msg(1186), Msg(1187)};
  TShortString text;
  AssignMessageText(text, kShortStringMax, kNames[i]);
  const std::string s = text.Str();
  // substr(1) throws on an empty string, so a message without text gives an empty name instead.
  return s.empty() ? s : s.substr(1);
}

std::vector<TParamDecl> DefaultParams(TParamDir d) {
  return {{"Article", "s", d}, {"Producer", "s", d}, {"ModelNumber", "s", d}, {"note1", "s", d},
          {"note2", "s", d},   {"cost", "d", d},     {"ResultCode", "n", TParamDir::out}};
}

void GetDefaultsMember(TAutoObject& self, TAutoCall& call) {
  TSymbolDefRecord def;
  if (!ReadBoundDefinition(self, def)) return;
  for (int i = 0; i < 6; ++i) {
    TAttributeRecord a;
    // A missing attribute leaves its own argument unset, and the search goes on with the next
    // name.
    if (!FindAttribute(def.attrHead, DefaultAttributeName(i), a)) continue;
    if (i < 5) {
      call.args[i] = a.str.Str();
    } else {
      call.args[i] = double{a.rl};
    }
  }
}

void SetDefaultsMember(TAutoObject& self, TAutoCall& call) {
  // The cost is converted before the definition is read, so a refused real stops the call before
  // the first string is written.
  const float cost = SingleArg(call, 5);
  TSymbolDefRecord def;
  if (!ReadBoundDefinition(self, def)) return;
  for (int i = 0; i < 6; ++i) {
    const TDefaultAttribute& row = kDefaultAttributes[i];
    TAttributeRecord a;
    // An attribute already in the chain is changed in place and keeps its other fields, so calling
    // the member twice does not double the attributes.
    const bool found = FindAttribute(def.attrHead, row.name, a);
    if (!found) {
      InitAttribute(a, row.kind);
      AssignShortString(a.name, kAttributeNameMax, row.name);
    }
    if (i < 5) {
      AssignShortString(a.str, kAttributeStringMax, Arg<std::string>(call, i));
    } else {
      a.rl = cost;
    }
    if (found) {
      WriteAttribute(a);
    } else if (!AddAttribute(a, def.attrHead, def.attrTail)) {
      // The loop stops when an attribute cannot be added, but the definition is still written
      // below, because earlier additions may have changed its head and tail.
      break;
    }
  }
  WriteSymbolDef(def);
}

void DefinitionEntitiesMember(TAutoObject& self, TAutoCall& call) {
  TSymbolDefRecord def;
  if (!ReadBoundDefinition(self, def)) return;
  // The list is made only once the definition has been read, so an unbound one answers nil while a
  // definition without entities gives an empty list.
  auto list = std::make_shared<TKvEntities>();
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterChain(filter, def.first);
  TEntityRecord r;
  // NextFilteredEntity goes on from the record just read, so r must still hold it at that point.
  // The size is tested first, so a full list ends the walk without reading another record, at the
  // same limit that Add keeps.
  for (TEntityAddress at = FirstFilteredEntity(filter);
       list->entries.size() < TKvEntities::kMaxEntries && !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    list->entries.push_back(EntityObjectFor(r));
  }
  call.args[0] = ObjectResult(list);
}

TInterfaceDecl DefinitionInterface() {
  TInterfaceDecl decl{"IKvSymbolDef", "", "", {}};
  decl.members.push_back(MethodRow("Get_DefaultAttributes", 2, DefaultParams(TParamDir::out), GetDefaultsMember));
  decl.members.push_back(MethodRow("Set_DefaultAttributes", 3, DefaultParams(TParamDir::in), SetDefaultsMember));
  decl.members.push_back(MethodRow("Get_Entities", 1, {Out("Entities", "o")}, DefinitionEntitiesMember));
  decl.members.push_back(MethodRow(
      "Get_Attribute", 4, AttributeParams(true),
      [](TAutoObject& self, TAutoCall& call) {
        // The three values are set to a real 0 before the definition is read, so they hold a
        // number even when the call ends early with result code 1.
        for (int i = 10; i <= 12; ++i) call.args[i] = TVariantValue{0.0};
        TSymbolDefRecord def;
        if (!ReadBoundDefinition(self, def)) {
          call.args[13] = std::int16_t{1};
          return;
        }
        GetAttributeFromChain(def.attrHead, call);
      },
      "Attributwerte des Entity zurückgeben"));
  decl.members.push_back(MethodRow(
      "Set_Attribute", 5, AttributeParams(false),
      [](TAutoObject& self, TAutoCall& call) {
        TSymbolDefRecord def;
        if (!ReadBoundDefinition(self, def)) {
          call.args[13] = std::int16_t{1};
          return;
        }
        // The result of SetAttributeInChain decides whether the definition's own record, which
        // holds the head and tail of the chain, is written back.
        if (SetAttributeInChain(def.attrHead, def.attrTail, call)) WriteSymbolDef(def);
      },
      "Attributwerte des Entity setzen"));
  return decl;
}

// ---- Symbol inserts ----------------------------------------------------------------------------

void CheckFiniteMatrix(const TKvMat4x4& matrix) {
  for (const TVec4& row : matrix.M) {
    for (float v : {row.x, row.y, row.z, row.w}) {
      if (!IsStorableReal(v)) throw EAutomation(EAutomation::TKind::failed, "the matrix holds a real the drawing does not store");
    }
  }
}

TInterfaceDecl SymbolInterface() {
  TInterfaceDecl decl{"IKvSymbol", "IKvEntity", "symbol (11)", {}};
  decl.members.push_back(MethodRow("Get_Name", 1902, {Out("name", "s")}, OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = r.symname.Str();
                                   })));
  decl.members.push_back(MethodRow("Get_ModMat", 1903, {Out("modMat", "o")}, OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = ObjectResult(Mat4ToAutomation(r.modmat));
                                   })));
  decl.members.push_back(MethodRow("Set_ModMat", 1904, {In("modMat", "o")}, [](TAutoObject& self, TAutoCall& call) {
    // The matrix is checked in full before OnRecord is run, so a refused one leaves the symbol as
    // it was. It may be null here, hence the test, and is then passed on as null.
    const auto matrix = ObjectArg<TKvMat4x4>(call, 0, true);
    if (matrix) CheckFiniteMatrix(*matrix);
    OnRecord([&](TEntityRecord& r, TAutoCall&) {
      Mat4FromAutomation(matrix, r.modmat);
      UpdateEntity(r);
    })(self, call);
  }));
  decl.members.push_back(MethodRow("Get_SymbolDef", 12, {Out("SymbolDef", "o")}, OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     auto def = std::make_shared<TKvSymbolDef>();
                                     // Only the address is handed over. The definition's record is
                                     // read later by the members called on the object, so an
                                     // unreadable address shows there and not here.
                                     def->SetHandle(r.defAddr);
                                     call.args[0] = ObjectResult(def);
                                   })));
  return decl;
}

}  // namespace

// IKvSymbol is registered here as an interface only. Each of the three classes comes with a
// function that makes an object of default state, such as a list without entries or a definition
// not yet bound to an address.
void RegisterListAndSymbolMembers() {
  RegisterAutomationInterface(AttributeInterface());
  RegisterAutomationInterface(EnumerationInterface());
  RegisterAutomationInterface(ListInterface());
  RegisterAutomationInterface(DefinitionInterface());
  RegisterAutomationInterface(SymbolInterface());
  RegisterAutomationClass({"KvAttrib", "IKvAttrib", "", false, [] { return std::make_shared<TKvAttrib>(); }});
  RegisterAutomationClass({"KvEntities", "IKvEntities", "", false, [] { return std::make_shared<TKvEntities>(); }});
  RegisterAutomationClass({"KvSymbolDef", "IKvSymbolDef", "", false, [] { return std::make_shared<TKvSymbolDef>(); }});
}

}  // namespace kv
