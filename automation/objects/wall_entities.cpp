// The members of the wall classes: a wall's main measures and its first item, an opening's
// heights and lengths and its wall, and the wall dimension's 47 properties. Walls and openings
// answer in centimetres; the wall dimension passes its fields as stored.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "automation/objects/entity_classes.h"
#include "automation/objects/entity_members.h"
#include "automation/server/cad_id.h"
#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_queries.h"

namespace kv {

namespace {

// Fills the slots by position, in the order in which WallInterface declares them. Angle and radius
// exclude each other: a straight wall answers radius 0, a curved one angle 0. The angle is in
// radians, the other measures in centimetres.
void WallGeometryMember(TEntityRecord& r, TAutoCall& call) {
  for (int i = 0; i < 5; ++i) call.args[i] = 0.0;
  call.args[5] = false;
  const TWallAxis& axis = r.Bound;
  float length = 0;
  // A wall whose mean length cannot be found answers length 0; the call does not fail, and the
  // other measures are still given.
  if (!GetWallMeanLength(r, length)) length = 0;
  double angle = 0, radius = 0;
  if (axis.curved == 0) {
    // The direction of the wall from its normal, the same for both senses of the wall.
    angle = std::atan2(double{axis.vecx}, -double{axis.vecy});
    // atan2 answers from -pi to pi. The first step lifts negative angles by a full turn, the
    // second takes off half a turn, which leaves 0 up to but not including pi. Normal (1, 0) gives
    // pi/2 at once; normal (-1, 0) gives -pi/2, then 3pi/2, then pi/2 as well.
    if (angle < 0) angle += 2 * std::numbers::pi;
    if (angle >= std::numbers::pi) angle -= std::numbers::pi;
  } else {
    // dis may be negative; only its size counts as the radius.
    radius = Centimetres(std::fabs(axis.dis));
  }
  call.args[0] = Centimetres(axis.width);
  // hite is the level of the upper edge, not a height, so the base has to come off.
  call.args[1] = Centimetres(axis.hite - axis.base);
  call.args[2] = Centimetres(length);
  call.args[3] = angle;
  call.args[4] = radius;
  call.args[5] = axis.curved != 0;
}

// The item as a plain entity object, whatever its class would be.
TObjectRef PlainEntityAt(TEntityAddress address) {
  TEntityRecord item;
  // The nil test comes first so that a wall without items is answered with nil without any read.
  // An address that no longer reads gives nil too.
  if (IsNilAddress(address) || !ReadEntity(item, address)) return TObjectRef{};
  auto object = std::make_shared<TKvEntity>();
  // The CADID is made from the record as it reads now; it does not follow later changes of layer
  // or number.
  object->SetCADID(CadIdFromEntity(item));
  object->SetHandle(item);
  return ObjectResult(object);
}

TInterfaceDecl WallInterface() {
  TInterfaceDecl decl{"IKvWall", "IKvEntity", "wall (32)", {}};
  // The Out rows and the indexes written in WallGeometryMember must agree: slot 0 is width, slot 5
  // curved. A parameter added or moved here needs the same change there.
  decl.members.push_back(MethodRow("Get_GeomData", 2101,
                                   {Out("width", "d"), Out("hite", "d"), Out("length", "d"), Out("angle", "d"),
                                    Out("radius", "d"), Out("curved", "b")},
                                   OnRecord(WallGeometryMember)));
  decl.members.push_back(MethodRow("Get_FirstWallEntity", 2102, {Out("entity", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     call.args[0] = PlainEntityAt(r.firstItem);
                                   })));
  return decl;
}

// On false, wall may already hold some other entity's record, so callers use it only after true.
bool ReadOwnerWall(const TEntityRecord& opening, TEntityRecord& wall) {
  return !IsNilAddress(opening.ownerWall) && ReadEntity(wall, opening.ownerWall) && wall.type == TEntityType::wall;
}

// Heights are measured from the base of the owning wall, not from the drawing's zero level. With a
// wall base of 100 and an opening from 200 to 500 drawing units, the upper edge is 400, the lower
// edge or sill 100 and the height 300, each then turned into centimetres. Of slots 1 and 3 one is
// written and the other keeps its 0.
void OpeningGeometryMember(TEntityRecord& r, TAutoCall& call) {
  for (int i = 0; i < 7; ++i) call.args[i] = 0.0;
  TEntityRecord wall;
  // Without a readable wall there is no level to measure from, so all seven slots stay 0, even
  // those that need only the opening.
  if (!ReadOwnerWall(r, wall)) return;
  const float bottom = wall.Bound.base;
  call.args[0] = Centimetres(r.Bound.hite - bottom);
  // Kind 3 stands on a sill; the others have a bottom edge.
  call.args[r.Kind == 3 ? 3 : 1] = Centimetres(r.Bound.base - bottom);
  call.args[2] = Centimetres(std::fabs(r.Bound.hite - r.Bound.base));
  // The distance between front and back runs along the wall; the length answered is the straight
  // chord, which matters in a curved wall.
  call.args[4] = Centimetres(ArcLengthToChord(r.Bound, std::fabs(r.Bound.front - r.Bound.back)));
  call.args[5] = Centimetres(r.FloorOffset);
  call.args[6] = Centimetres(r.Depth);
}

TInterfaceDecl OpeningInterface() {
  TInterfaceDecl decl{"IKvWallOpen", "IKvEntity", "wallOpen (33)", {}};
  // The slot order is the one OpeningGeometryMember writes by index: 1 is the lower edge, 3 the
  // sill height.
  decl.members.push_back(MethodRow("Get_GeomData", 2201,
                                   {Out("Oberkante", "d"), Out("Unterkante", "d"), Out("height", "d"),
                                    Out("Bruestung", "d"), Out("length", "d"), Out("ObKantFertFussb", "d"),
                                    Out("AnschlTiefe", "d")},
                                   OnRecord(OpeningGeometryMember)));
  decl.members.push_back(MethodRow("Get_Wall", 2202, {Out("wall", "o")}, OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     TEntityRecord wall;
                                     // Unlike the wall's first item, the wall comes as the object
                                     // EntityObjectFor picks for it. When no wall can be read the
                                     // slot is not written at all.
                                     if (ReadOwnerWall(r, wall)) call.args[0] = ObjectResult(EntityObjectFor(wall));
                                   })));
  return decl;
}

// The wall's layer: eight characters without length byte, zeros after the name.
TMemberDecl WallLayerField() {
  return RecordProperty(
      "WallLyr", 2444, "s",
      [](const TEntityRecord& r, TAutoValue& v) {
        // A bus text cannot carry the field's zero bytes: it ends at the first.
        v = std::string(r.WallLyr, strnlen(r.WallLyr, kLayerNameLength));
      },
      [](TAutoCall& call, TEntityRecord& r) {
        const std::string& text = Arg<std::string>(call, 0);
        // Clearing first keeps the tail of a longer old name from showing behind a shorter new
        // one. A name of eight or more characters fills the field and leaves no zero, which is why
        // the reader bounds its search by the field length.
        std::memset(r.WallLyr, 0, kLayerNameLength);
        std::memcpy(r.WallLyr, text.data(), text.size() < kLayerNameLength ? text.size() : kLayerNameLength);
      });
}

// Members are numbered by a running counter in the order they are pushed, from 2401 to 2447.
// Clients call by these numbers, so a row inserted or moved shifts the number of every counted
// member after it.
TInterfaceDecl WallDimensionInterface() {
  TInterfaceDecl decl{"IKvWallDim", "IKvEntity", "wallDim (35)", {}};
  auto& m = decl.members;
  struct TShortRow {
    const char* name;
    std::int16_t TEntityRecord::*field;
  };
  static const TShortRow kShorts[] = {
      {"typ", &TEntityRecord::Typ},           {"MidTyp", &TEntityRecord::MidType},
      {"ExtDIN", &TEntityRecord::ExtDIN},     {"InnerType", &TEntityRecord::InnerType},
      {"PartsType", &TEntityRecord::PartsType}, {"OuterType", &TEntityRecord::OuterType},
      {"ExtType", &TEntityRecord::ExtType},   {"DelimType", &TEntityRecord::DelimType},
      {"TextType", &TEntityRecord::TextType}, {"WallAlign", &TEntityRecord::WallAlign},
      {"ManText", &TEntityRecord::ManText},   {"WidthColor", &TEntityRecord::WidthColor},
      {"HeightColor", &TEntityRecord::HeightColor}, {"DelimColor", &TEntityRecord::DelimColor},
      {"BRHColor", &TEntityRecord::BRHColor}, {"RecessColor", &TEntityRecord::RecessColor},
      {"Orientation", &TEntityRecord::Orientation}};
  std::int32_t dispid = 2401;
  // The 17 shorts take 2401 to 2417, so Normal becomes 2418 and ManPos 2419.
  for (const TShortRow& row : kShorts) m.push_back(ShortField(row.name, dispid++, row.field));
  m.push_back(PointField("Normal", dispid++, &TEntityRecord::Normal));
  m.push_back(PointField("ManPos", dispid++, &TEntityRecord::ManPos));
  struct TRealRow {
    const char* name;
    float TEntityRecord::*field;
  };
  static const TRealRow kReals[] = {
      {"InnerDist", &TEntityRecord::InnerDist},   {"PartsDist", &TEntityRecord::PartsDist},
      {"OuterDist", &TEntityRecord::OuterDist},   {"ExtDist", &TEntityRecord::ExtDist},
      {"ExtExtend", &TEntityRecord::ExtExtend},   {"TextSize", &TEntityRecord::TextSize},
      {"TextRatio", &TEntityRecord::TextRatio},   {"TextSlant", &TEntityRecord::TextSlant},
      {"TextWeight", &TEntityRecord::TextWeight}, {"TextOffset", &TEntityRecord::TextOffset},
      {"Overshut", &TEntityRecord::Overshut},     {"DelimSize", &TEntityRecord::DelimSize},
      {"ArrowFactor", &TEntityRecord::ArrowFactor}, {"ManAngle", &TEntityRecord::ManAngle}};
  // These 14 take 2420 to 2433. The values pass unscaled, distances and sizes included.
  for (const TRealRow& row : kReals) m.push_back(RealField(row.name, dispid++, row.field));
  m.push_back(TextField("font", dispid++, &TEntityRecord::Font, kFontNameMax));
  m.push_back(TextField("BRHString", dispid++, &TEntityRecord::BRHString, kFontNameMax));
  struct TTextRow {
    const char* name;
    TShortString TEntityRecord::*field;
  };
  static const TTextRow kRecesses[] = {{"VertRecStr", &TEntityRecord::VertRecStr}, {"HorzRecStr", &TEntityRecord::HorzRecStr},
                                       {"NormRecStr", &TEntityRecord::NormRecStr}, {"VoidRecStr", &TEntityRecord::VoidRecStr},
                                       {"LowRecStr", &TEntityRecord::LowRecStr},   {"HighRecStr", &TEntityRecord::HighRecStr},
                                       {"CeilRecStr", &TEntityRecord::CeilRecStr}};
  // The seven texts share one length limit and take 2436 to 2442; the floor text has a limit of
  // its own and therefore stands outside the table.
  for (const TTextRow& row : kRecesses) m.push_back(TextField(row.name, dispid++, row.field, kRecessTextMax));
  m.push_back(TextField("FlorRecStr", dispid++, &TEntityRecord::FlorRecStr, kFloorRecessTextMax));
  m.push_back(WallLayerField());
  // WallLayerField carries its number, 2444, itself. The counter stands at 2444 here and has to
  // step over it, or WallIndex would get the same number.
  ++dispid;
  m.push_back(RecordProperty(
      "WallIndex", dispid++, "i", [](const TEntityRecord& r, TAutoValue& v) { v = r.WallLyrIndex; },
      [](TAutoCall& call, TEntityRecord& r) { r.WallLyrIndex = Arg<std::int32_t>(call, 0); }));
  m.push_back(RealField("size", dispid++, &TEntityRecord::Size));
  m.push_back(RealField("ExtensionGap", dispid++, &TEntityRecord::ExtensionGap));
  return decl;
}

}  // namespace

// All three tables name IKvEntity as their base; its members are not among those registered here.
void RegisterWallEntityMembers() {
  RegisterAutomationInterface(WallInterface());
  RegisterAutomationInterface(OpeningInterface());
  RegisterAutomationInterface(WallDimensionInterface());
}

}  // namespace kv
