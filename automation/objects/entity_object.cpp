/*
 * Publishes drawing entities to automation clients as objects and implements the members those
 * objects have in common. An object carries no copy of its record, just a CADID and a handle made
 * of address, type and index. Members that need the record fetch it anew through ReadLive; setters
 * change that local copy and hand it to UpdateEntity last, so an exception before that leaves the
 * stored entity record as it was. One class table drives both directions: RegisterEntityObjects
 * announces its classes, and EntityToAutomationObject picks from it the class that fits a record.
 * Attribute values cross the border as three variants whose meaning depends on the attribute's
 * typ.
 */
#include "automation/objects/entity_object.h"

#include <cmath>
#include <utility>

#include "automation/objects/entity_classes.h"
#include "automation/objects/entity_members.h"
#include "automation/objects/value_objects.h"
#include "automation/server/cad_id.h"
#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "engine/feedback/highlight.h"
#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"
#include "foundation/core/stored_reals.h"

namespace kv {

namespace {

// The entity classes: class, interface help string, the type codes it serves, its maker.
struct TEntityClassRow {
  // The row owns neither its texts nor its type list: string_view and initializer_list only refer
  // to storage elsewhere. Rows therefore belong in a static table built from literals, and a
  // copied row still depends on that table.
  std::string_view name;
  std::string_view help;
  std::initializer_list<TEntityType> types;
  std::shared_ptr<TKvEntity> (*make)();
};

// Gives makers of different classes one signature: the shared_ptr<T> converts to
// shared_ptr<TKvEntity> on return, so a plain function pointer in the table can hold any of them.
template <class T>
std::shared_ptr<TKvEntity> Make() {
  return std::make_shared<T>();
}

// A type code may stand in one row only. EntityClassName returns the first row that matches while
// EntityToAutomationObject keeps the last, so a code listed twice would report one class name and
// build another. A code without a row is served by the plain KvEntity.
const TEntityClassRow kEntityClasses[] = {
    {"KvLine", "line (1), auxline (31), line3 (8)", {TEntityType::line, TEntityType::line3, TEntityType::auxline}, Make<TKvLine>},
    {"KvArc", "circle (2), arc (4)", {TEntityType::circle, TEntityType::arc}, Make<TKvArc>},
    {"KvSpline", "bSpline (9), bezier (3)", {TEntityType::bezier, TEntityType::bSpline}, Make<TKvSpline>},
    {"KvPt", "pt (5)", {TEntityType::pt}, Make<TKvPt>},
    {"KvEllipse", "ellipse (6)", {TEntityType::ellipse}, Make<TKvEllipse>},
    {"KvChars", "chars (7)", {TEntityType::chars}, Make<TKvChars>},
    {"KvDisTxt", "disTxt (10)", {TEntityType::disTxt}, Make<TKvDisTxt>},
    {"KvSymbol", "symbol (11)", {TEntityType::symbol}, Make<TKvSymbol>},
    {"KvArc3D", "arc3d (13)", {TEntityType::arc3d}, Make<TKvArc3D>},
    {"KvSlab", "slab3d (23), hole3d (28), polygon (14)",
     {TEntityType::polygon, TEntityType::slab3d, TEntityType::hole3d}, Make<TKvSlab>},
    {"KvCylinder", "cylin3d (16)", {TEntityType::cylin3d}, Make<TKvCylinder>},
    {"KvCone", "cone3d (17)", {TEntityType::cone3d}, Make<TKvCone>},
    {"KvContour", "contour (18)", {TEntityType::contour}, Make<TKvContour>},
    {"KvTorus", "torus3d (19)", {TEntityType::torus3d}, Make<TKvTorus>},
    {"KvDome", "dome3d (20)", {TEntityType::dome3d}, Make<TKvDome>},
    {"KvBezSurf", "Bezier Fläche, bezsurf (21)", {TEntityType::bezsurf}, Make<TKvBezSurf>},
    {"KvSkewbox", "skewbox (22)", {TEntityType::skewbox}, Make<TKvSkewbox>},
    {"KvTruncCone", "trunc3d (24)", {TEntityType::trunc3d}, Make<TKvTruncCone>},
    {"KvPolyline", "polyline (25)", {TEntityType::polyline}, Make<TKvPolyline>},
    {"KvRevSurf", "Rotationskörper, revsurf (26)", {TEntityType::revsurf}, Make<TKvRevSurf>},
    {"KvWall", "wall (32)", {TEntityType::wall}, Make<TKvWall>},
    {"KvWallOpen", "wallOpen (33)", {TEntityType::wallOpen}, Make<TKvWallOpen>},
    {"KvWallDim", "wallDim (35)", {TEntityType::wallDim}, Make<TKvWallDim>},
};

// The cast is not checked at run time. Handlers using it may be registered only for classes
// derived from TKvEntity.
TKvEntity& Self(TAutoObject& self) { return static_cast<TKvEntity&>(self); }

TMemberDecl EntityMethod(std::string name, std::int32_t dispid, std::vector<TParamDecl> params, std::string help,
                         TMemberHandler handler) {
  return TMemberDecl{std::move(name), dispid, TMemberKind::method, std::move(params), std::move(help),
                     std::move(handler), {}};
}

// Reals are rounded to the nearest integer with halves going away from zero, so 2.5 gives 3 and
// -2.5 gives -3. Text must parse as an integer or EConvertError is thrown; Null and the remaining
// kinds count as 0.
std::int32_t VariantInteger(const TVariantValue& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int32_t>(std::lround(*d));
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::int32_t value = 0;
    if (ParseInteger(*s, value) != 0) throw EConvertError("'" + *s + "' is not a valid integer value");
    return value;
  }
  return 0;
}

// Converts without a range check, which VariantReal adds. Unparsable text throws, while a Null
// quietly becomes 0.
double VariantRealValue(const TVariantValue& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) {
    double x = 0;
    if (ScanRealNumber(*s, x) != 0) throw EConvertError("'" + *s + "' is not a valid floating point value");
    return x;
  }
  return 0;
}

// Attribute reals are stored: one the drawing may not store is refused.
double VariantReal(const TVariantValue& v) {
  // The test is made on the double, before callers narrow the result to float, and it covers reals
  // that arrived as text as well.
  const double x = VariantRealValue(v);
  if (!IsStorableReal(x)) throw EAutomation(EAutomation::TKind::failed, "the value is not a real the drawing stores");
  return x;
}

// A Null gives an empty text, so writing Null to a string attribute empties it instead of keeping
// the old text.
std::string VariantText(const TVariantValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return FloatToTextSci(*d).Str();
  return {};
}

constexpr std::int16_t kAttrDone = 0;
// Reported by the entity's own members when ReadLive fails. The chain functions start from a head
// address they are given, so they report only the other two codes.
constexpr std::int16_t kAttrUnreadable = 1;
constexpr std::int16_t kAttrMissing = 2;

void GetAttributeMember(TAutoObject& self, TAutoCall& call) {
  // The value slots are set before anything can fail, so the client finds 0.0 in them, not
  // leftovers, when the record is unreadable or the attribute is missing.
  for (int i = 10; i <= 12; ++i) call.args[i] = TVariantValue{0.0};
  TEntityRecord record;
  if (!Self(self).ReadLive(record)) {
    call.args[13] = kAttrUnreadable;
    return;
  }
  GetAttributeFromChain(record.attrHead, call);
}

void SetAttributeMember(TAutoObject& self, TAutoCall& call) {
  TEntityRecord record;
  if (!Self(self).ReadLive(record)) {
    call.args[13] = kAttrUnreadable;
    return;
  }
  // The chain function works on the head and tail inside the local record. UpdateEntity must
  // follow a success, or an attribute added at either end of the chain would not be reachable from
  // the stored entity.
  if (SetAttributeInChain(record.attrHead, record.attrTail, call)) UpdateEntity(record);
}

// The neighbour is returned as an object of its own class, so stepping on from a KvLine may yield
// a KvArc.
void NeighbourMember(TAutoObject& self, TAutoCall& call, bool next) {
  // Nil is put in first, which makes every early return below answer nil: a dead handle, the end
  // of the chain, or a neighbour that cannot be read.
  call.args[0] = TObjectRef{};
  TEntityRecord record, neighbour;
  if (!Self(self).ReadLive(record)) return;
  const TEntityAddress at = next ? record.next : record.prev;
  if (IsNilAddress(at) || !ReadEntity(neighbour, at)) return;
  call.args[0] = ObjectResult(EntityObjectFor(neighbour));
}

// Get_LineProps and Set_LineProps share these four slots and differ only in direction. Their
// handlers address the slots by index, so a change of order here has to be made in both.
std::vector<TParamDecl> LineParams(TParamDir d) {
  return {{"lineType", "n", d}, {"linewidth", "n", d}, {"linefactor", "d", d}, {"lineovershut", "d", d}};
}

// Builds the interface of the members common to all entities. Handlers keep no state of their own;
// they get the object and the call as arguments and fetch the record on each call.
TInterfaceDecl EntityInterface() {
  TInterfaceDecl decl{"IKvEntity", "", "allgemeines Entity", {}};
  TMemberDecl cadId{"CADID", 1, TMemberKind::property, {{"CADID", "s", TParamDir::out}}, "", {}, {}};
  // Unlike the members that follow, this one does not go through ReadLive.
  cadId.handler = [](TAutoObject& self, TAutoCall& call) { call.args[0] = Self(self).GetCADID(); };
  decl.members.push_back(cadId);
  decl.members.push_back(EntityMethod("Highlight", 2, {{"setOn", "b", TParamDir::in}}, "steuert Highlighting des Entity",
                                      [](TAutoObject& self, TAutoCall& call) {
                                        TEntityRecord record;
                                        if (Self(self).ReadLive(record)) {
                                          DrawEntityHighlight(Arg<bool>(call, 0), record, true, true);
                                        }
                                      }));
  decl.members.push_back(
      EntityMethod("Get_Attribute", 3, AttributeParams(true), "Attributwerte des Entity zurückgeben", GetAttributeMember));
  decl.members.push_back(
      EntityMethod("Set_Attribute", 4, AttributeParams(false), "Attributwerte des Entity setzen", SetAttributeMember));
  // With an unreadable record the slot stays as it came in and no error is raised. Only the
  // attribute members have a ResultCode to tell the client about it.
  decl.members.push_back(EntityMethod("Get_Colour", 5, {{"colour", "n", TParamDir::out}}, "gibt Farbe des Entity zurück",
                                      [](TAutoObject& self, TAutoCall& call) {
                                        TEntityRecord record;
                                        if (Self(self).ReadLive(record)) call.args[0] = record.color;
                                      }));
  decl.members.push_back(EntityMethod("Set_Colour", 6, {{"colour", "n", TParamDir::in}}, "setzt Farbe des Entity",
                                      [](TAutoObject& self, TAutoCall& call) {
                                        TEntityRecord record;
                                        if (!Self(self).ReadLive(record)) return;
                                        record.color = Arg<std::int16_t>(call, 0);
                                        UpdateEntity(record);
                                      }));
  // Needed because one class can serve several types: a circle and an arc are both KvArc objects,
  // and only this code tells them apart.
  decl.members.push_back(EntityMethod("Get_EntType", 7, {{"EntType", "n", TParamDir::out}}, "gibt Typ des Entity zurück",
                                      [](TAutoObject& self, TAutoCall& call) {
                                        TEntityRecord record;
                                        if (Self(self).ReadLive(record)) call.args[0] = static_cast<std::int16_t>(record.type);
                                      }));
  decl.members.push_back(EntityMethod("Get_NextEntity", 8, {{"Ent", "o", TParamDir::out}},
                                      "gibt nächstes Entity in der Kette der Entities zurück",
                                      [](TAutoObject& self, TAutoCall& call) { NeighbourMember(self, call, true); }));
  decl.members.push_back(EntityMethod("Get_PrevEntity", 9, {{"Ent", "o", TParamDir::out}},
                                      "gibt vorheriges Entity in der Kette der Entities zurück",
                                      [](TAutoObject& self, TAutoCall& call) { NeighbourMember(self, call, false); }));
  decl.members.push_back(EntityMethod("Get_LineProps", 10, LineParams(TParamDir::out),
                                      "gibt Linien-Eigenschaften des Entity zurück", [](TAutoObject& self, TAutoCall& call) {
                                        TEntityRecord record;
                                        if (!Self(self).ReadLive(record)) return;
                                        call.args[0] = record.linetype;
                                        call.args[1] = record.width;
                                        // The braces allow widening only, so a field changed to a
                                        // type that does not fit a double would fail to compile.
                                        // The client sees the exact value of the float: a stored
                                        // 0.1 reads as about 0.1000000015.
                                        call.args[2] = double{record.factor};
                                        call.args[3] = double{record.ovrshut};
                                      }));
  decl.members.push_back(EntityMethod("Set_LineProps", 11, LineParams(TParamDir::in), "setzt Linien-Eigenschaften des Entity",
                                      [](TAutoObject& self, TAutoCall& call) {
                                        TEntityRecord record;
                                        // Both reals are checked before the record is read. A real
                                        // that cannot be stored thus fails the call even when the
                                        // handle is dead, where the call would otherwise do
                                        // nothing.
                                        const float factor = SingleArg(call, 2), overshoot = SingleArg(call, 3);
                                        if (!Self(self).ReadLive(record)) return;
                                        record.linetype = Arg<std::int16_t>(call, 0);
                                        record.width = Arg<std::int16_t>(call, 1);
                                        record.factor = factor;
                                        record.ovrshut = overshoot;
                                        UpdateEntity(record);
                                      }));
  decl.members.push_back(EntityMethod(
      "Delete_Attribute", 2003, {{"name", "s", TParamDir::in}, {"ResultCode", "n", TParamDir::out}}, "",
      [](TAutoObject& self, TAutoCall& call) {
        TEntityRecord record;
        if (!Self(self).ReadLive(record)) {
          call.args[1] = kAttrUnreadable;
          return;
        }
        TAttributeRecord a;
        if (!FindAttribute(record.attrHead, Arg<std::string>(call, 0), a)) {
          call.args[1] = kAttrMissing;
          return;
        }
        // The order matters: DeleteAttribute gets the head and tail of the local record, and
        // UpdateEntity then stores them as it left them. Without that write the entity could go on
        // pointing at the removed attribute.
        DeleteAttribute(a, record.attrHead, record.attrTail);
        UpdateEntity(record);
        call.args[1] = kAttrDone;
      }));
  decl.members.push_back(EntityMethod("Delete", 2004, {}, "", [](TAutoObject& self, TAutoCall&) {
    TEntityRecord record;
    if (!Self(self).ReadLive(record)) return;
    DeleteEntity(record);
    // Drops the handle at once, so later calls on this object stop at the nil address in ReadLive
    // and never reach whatever is stored there next. Other objects for the same entity keep their
    // handles and depend on the type and index comparison.
    Self(self).Forget();
  }));
  return decl;
}

}  // namespace

// The position in this list is the slot number used by the two chain functions below, so a
// parameter inserted or moved here shifts every index there. The name is always an input and
// ResultCode always an output; the direction of the rest follows get.
std::vector<TParamDecl> AttributeParams(bool get) {
  const TParamDir d = get ? TParamDir::out : TParamDir::in;
  return {{"AttrName", "s", TParamDir::in}, {"typ", "n", d},      {"visible", "b", d},  {"state", "y", d},
          {"pos", "o", d},                  {"txtcolour", "n", d}, {"txtsize", "d", d}, {"txtang", "d", d},
          {"txtslant", "d", d},             {"txtaspect", "d", d}, {"value1", "v", d},  {"value2", "v", d},
          {"value3", "v", d},               {"ResultCode", "n", TParamDir::out}};
}

// Get_Attribute's slots: 0 name, 1 typ, 2 visible, 3 state, 4 pos, 5 txtcolour, 6-9 the text
// reals, 10-12 the values, 13 ResultCode.
void GetAttributeFromChain(TEntityAddress head, TAutoCall& call) {
  TAttributeRecord a;
  // When the name is not found, slots 1 to 9 stay untouched; a client has to look at ResultCode
  // before using them.
  if (!FindAttribute(head, Arg<std::string>(call, 0), a)) {
    call.args[13] = kAttrMissing;
    return;
  }
  call.args[1] = a.typ;
  call.args[2] = a.visible != 0;
  call.args[3] = a.state;
  call.args[4] = ObjectResult(PointToAutomation(a.positn));
  call.args[5] = a.txtcolor;
  call.args[6] = double{a.txtsize};
  call.args[7] = double{a.txtang};
  call.args[8] = double{a.txtslant};
  call.args[9] = double{a.txtaspect};
  // Most types fill fewer than three values, so the rest need a default. An integer attribute
  // holding 7 comes back as 7, 0.0, 0.0, and a type that AttributeToVariants does not handle as
  // three zeros.
  TVariantValue v1 = 0.0, v2 = 0.0, v3 = 0.0;
  AttributeToVariants(a, v1, v2, v3);
  call.args[10] = v1;
  call.args[11] = v2;
  call.args[12] = v3;
  call.args[13] = kAttrDone;
}

// Set_Attribute's slots as Get_Attribute's, all in but 13.
bool SetAttributeInChain(TEntityAddress& head, TEntityAddress& tail, TAutoCall& call) {
  const std::string& name = Arg<std::string>(call, 0);
  const std::int16_t typ = Arg<std::int16_t>(call, 1);
  // Everything the client gave is converted and checked before the chain gains an attribute the
  // owner would not know of.
  TAttributeRecord probe;
  probe.typ = typ;
  // A trial conversion into a throwaway record. Its result is dropped; it is there so that bad
  // text or an unstorable real throws now, while the chain is still unchanged.
  VariantsToAttribute(Arg<TVariantValue>(call, 10), Arg<TVariantValue>(call, 11), Arg<TVariantValue>(call, 12), probe);
  const auto pos = ObjectArg<TKvPoint>(call, 4, true);
  // A nil object is accepted and means the origin. This holds for an existing attribute too, whose
  // former position is overwritten with 0, 0, 0.
  const TVec3 position = pos ? TVec3{pos->x, pos->y, pos->z} : TVec3{0, 0, 0};
  CheckFinitePoint(position);
  const float size = SingleArg(call, 6), angle = SingleArg(call, 7), slant = SingleArg(call, 8),
              aspect = SingleArg(call, 9);
  TAttributeRecord a;
  // An attribute already in the chain is reused in place and only changes its typ, so setting the
  // same name twice does not add a second one.
  if (FindAttribute(head, name, a)) {
    a.typ = typ;
  } else {
    InitAttribute(a, typ);
    AssignShortString(a.name, kAttributeNameMax, name);
    // May change head and tail, which belong to the caller; that is why they are passed by
    // reference and why the caller stores its own record after a true result.
    if (!AddAttribute(a, head, tail)) {
      call.args[13] = kAttrMissing;
      return false;
    }
  }
  a.visible = Arg<bool>(call, 2) ? 1 : 0;
  a.state = Arg<std::uint8_t>(call, 3);
  a.positn = position;
  a.txtcolor = Arg<std::int16_t>(call, 5);
  a.txtsize = size;
  a.txtang = angle;
  a.txtslant = slant;
  a.txtaspect = aspect;
  // Converted again, now into the real record, since the trial filled only the probe. The
  // difference shows for a point attribute with a Null first value: here the coordinates found in
  // the chain survive.
  VariantsToAttribute(Arg<TVariantValue>(call, 10), Arg<TVariantValue>(call, 11), Arg<TVariantValue>(call, 12), a);
  WriteAttribute(a);
  call.args[13] = kAttrDone;
  return true;
}

// Returns the checked value still as a double; SingleArg narrows it to float afterwards.
double FiniteArg(TAutoCall& call, std::size_t i) {
  const double v = Arg<double>(call, i);
  if (!IsStorableReal(v)) throw EAutomation(EAutomation::TKind::failed, "the value is not a real the drawing stores");
  return v;
}

void CheckFinitePoint(const TVec3& p) {
  if (!IsStorableReal(p.x) || !IsStorableReal(p.y) || !IsStorableReal(p.z)) {
    throw EAutomation(EAutomation::TKind::failed, "the point's coordinates are not reals the drawing stores");
  }
}

// The coordinates are tested after the conversion, so the check applies to the values that will go
// into a record. Unlike the position in SetAttributeInChain, nil is not taken as the origin.
TVec3 PointArg(TAutoCall& call, std::size_t i) {
  TVec3 p;
  PointFromAutomation(ObjectArg<TKvPoint>(call, i), p);
  CheckFinitePoint(p);
  return p;
}

TObjectRef EntityObjectAt(TEntityAddress address) {
  TEntityRecord record;
  if (IsNilAddress(address) || !ReadEntity(record, address)) return TObjectRef{};
  return ObjectResult(EntityObjectFor(record));
}

// Address, type and index are taken from the same record because ReadLive compares all three.
// Setting one without the others would make the object look dead.
void TKvEntity::SetHandle(const TEntityRecord& record) {
  handle_ = record.addr;
  type_ = record.type;
  index_ = record.index;
}

// Resets the object completely, CADID included, whereas Forget cuts only the tie to the record and
// leaves cadId_ as it is.
void TKvEntity::Clear() {
  cadId_.clear();
  Forget();
}

void TKvEntity::Forget() {
  handle_ = NilAddress();
  type_ = TEntityType::none;
  index_ = 0;
}

// Decides whether the handle still means the same entity. An address can come to hold a different
// record, so type and index must match too: a handle kept for a line with index 5 is refused when
// the address now holds a line with index 9.
bool TKvEntity::ReadLive(TEntityRecord& record) const {
  if (IsNilAddress(handle_)) return false;
  // Read into a local first, so the caller's record is unchanged when the answer is false.
  TEntityRecord r;
  if (!ReadEntity(r, handle_) || r.type != type_ || r.index != index_) return false;
  record = r;
  return true;
}

std::string_view EntityClassName(TEntityType type) {
  for (const TEntityClassRow& row : kEntityClasses) {
    for (TEntityType t : row.types) {
      if (t == type) return row.name;
    }
  }
  // Matches the fallback in EntityToAutomationObject, which builds a plain TKvEntity for a type
  // without a row. Change the two together.
  return "KvEntity";
}

// The caller supplies the id and the record separately and must see that they belong together;
// EntityObjectFor does so by deriving the id from the record.
std::shared_ptr<TKvEntity> EntityToAutomationObject(const TEntityRecord& record, std::string_view cadId) {
  std::shared_ptr<TKvEntity> object;
  for (const TEntityClassRow& row : kEntityClasses) {
    for (TEntityType t : row.types) {
      if (t == record.type) object = row.make();
    }
  }
  if (!object) object = std::make_shared<TKvEntity>();
  object->SetCADID(cadId);
  object->SetHandle(record);
  return object;
}

std::shared_ptr<TKvEntity> EntityObjectFor(const TEntityRecord& record) {
  return EntityToAutomationObject(record, CadIdFromEntity(record));
}

// Writes only the values that the type uses and leaves the others alone, so callers must
// initialise all three. The pairing of type and fields has to mirror VariantsToAttribute, or an
// attribute would not read back as it was written.
void AttributeToVariants(const TAttributeRecord& record, TVariantValue& value1, TVariantValue& value2,
                         TVariantValue& value3) {
  switch (record.typ) {
    case kAttrInteger: value1 = std::int32_t{record.Int}; break;
    case kAttrReal: value1 = double{record.rl}; break;
    case kAttrDistance: value1 = double{record.Dis}; break;
    case kAttrAngle: value1 = double{record.Ang}; break;
    case kAttrString: value1 = record.str.Str(); break;
    case kAttrPoint:
      value1 = double{record.Pnt.x};
      value2 = double{record.Pnt.y};
      value3 = double{record.Pnt.z};
      break;
    case kAttrDatabaseLink:
      value1 = std::int32_t{record.db_type};
      value2 = record.art_name.Str();
      break;
    case kAttrDynamicString:
      value1 = record.str.Str();
      value2 = record.font.Str();
      break;
    default: break;  // an address: the caller's values stay
  }
}

// The caller sets record.typ first, as it alone selects the fields to fill. Values the type does
// not use are ignored, whatever they contain.
void VariantsToAttribute(const TVariantValue& value1, const TVariantValue& value2, const TVariantValue& value3,
                         TAttributeRecord& record) {
  switch (record.typ) {
    case kAttrInteger: record.Int = static_cast<std::int16_t>(VariantInteger(value1)); break;
    case kAttrReal: record.rl = static_cast<float>(VariantReal(value1)); break;
    case kAttrDistance: record.Dis = static_cast<float>(VariantReal(value1)); break;
    case kAttrAngle: record.Ang = static_cast<float>(VariantReal(value1)); break;
    case kAttrString: AssignShortString(record.str, kAttributeStringMax, VariantText(value1)); break;
    case kAttrPoint:
      // Only the first value is tested. With 1.5, Null, Null the point becomes 1.5, 0, 0, because
      // VariantReal turns a Null into 0.
      if (std::holds_alternative<std::monostate>(value1)) break;  // Null keeps the point
      record.Pnt = TVec3{static_cast<float>(VariantReal(value1)), static_cast<float>(VariantReal(value2)),
                         static_cast<float>(VariantReal(value3))};
      break;
    case kAttrDatabaseLink:
      record.db_type = static_cast<std::uint8_t>(VariantInteger(value1));
      AssignShortString(record.art_name, kAttributeStringMax, VariantText(value2));
      break;
    case kAttrDynamicString:
      AssignShortString(record.str, kAttributeStringMax, VariantText(value1));
      // The font name has a tighter limit, 8 characters, than the text before it.
      AssignShortString(record.font, 8, VariantText(value2));
      break;
    default: break;
  }
}

// Registers the common interface and the base class, then the members of the four families, and
// finally the classes of the table.
void RegisterEntityObjects() {
  RegisterAutomationInterface(EntityInterface());
  RegisterAutomationClass({"KvEntity", "IKvEntity", "", true, [] { return std::make_shared<TKvEntity>(); }});
  RegisterPlanarEntityMembers();
  RegisterSolidEntityMembers();
  RegisterWallEntityMembers();
  RegisterListAndSymbolMembers();
  for (const TEntityClassRow& row : kEntityClasses) {
    const std::string name(row.name);
    // An object a client makes through the factory has no handle and reads nothing.
    RegisterAutomationClass({name, "I" + name, "", name == "KvSlab", [make = row.make] { return make(); }});
  }
}

}  // namespace kv
