/*
 * Turns a wall, opening or junction record into numbers and display texts. GetElementValue sends a
 * value code to the reader for the element's type, and the info columns format the result, so a
 * value that cannot be had becomes an empty text. An opening's values relative to its wall need
 * that wall read from the record store, while some measures come from the walls port. Catalogue
 * texts run from a kind name to an attribute name, then to an attribute of the element or the
 * drawing, and from its key to the catalogue.
 */
#include "database/access/element_values.h"

#include <cctype>
#include <cmath>

#include "database/drawing/database_links.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/catalogue.h"
#include "database/ports/walls.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace ev {

constexpr std::int16_t kElementAttributePrefix = Msg(2155);
constexpr std::int16_t kElementPartName = Msg(6065);
constexpr std::int16_t kWindowJambName = Msg(2748);
constexpr std::int16_t kDoorJambName = Msg(2749);
constexpr std::int16_t kSizeRecordMark = Msg(5908);
constexpr std::int16_t kNoLabel = Msg(2704);
constexpr std::int16_t kStraightWallTitle = Msg(2735);
constexpr std::int16_t kCurvedWallTitle = Msg(2734);
constexpr int kKindNameMax = 8;
constexpr int kTitleMax = 13;
// The box-drawing bar that ends the name part of a column-1 label.
constexpr unsigned char kLabelBar = 179;

constexpr std::int16_t kOpeningWindow = 3;

bool IsWall(const TEntityRecord& e) { return e.type == TEntityType::wall; }
bool IsOpening(const TEntityRecord& e) { return e.type == TEntityType::wallOpen; }
bool IsJunction(const TEntityRecord& e) { return e.type == TEntityType::walljunc; }
// Kinds 1 and 2 are doors and 3 is the window; kinds 4 to 6 are known openings that have no jamb
// name and no width column.
bool IsDoorOrWindow(const TEntityRecord& e) { return IsOpening(e) && e.Kind >= 1 && e.Kind <= 3; }
bool IsDoor(const TEntityRecord& e) { return IsOpening(e) && (e.Kind == 1 || e.Kind == 2); }
bool IsKnownOpening(const TEntityRecord& e) { return IsOpening(e) && e.Kind >= 1 && e.Kind <= 6; }

// A record without a store of its own is taken to belong to the drawing.
TRecordStore& StoreOf(const TEntityRecord& e) { return e.store != nullptr ? *e.store : DrawingStore(); }

// The wall whose item chain holds the opening.
bool ReadReferenceWall(const TEntityRecord& opening, TEntityRecord& wall) {
  // The order matters: the nil address is sorted out before the read, and the type is checked on
  // the record just read. On false, wall may already have been overwritten.
  return !IsNilAddress(opening.ownerWall) && ReadEntityFrom(wall, opening.ownerWall, StoreOf(opening)) &&
         IsWall(wall);
}

float Height(const TEntityRecord& e) { return e.Bound.hite - e.Bound.base; }

float OpeningChord(const TEntityRecord& opening) {
  // The absolute difference makes the order of front and back irrelevant; 190 and 100 give an arc
  // length of 90.
  return ArcLengthToChord(opening.Bound, std::fabs(opening.Bound.front - opening.Bound.back));
}

bool WallValue(int code, const TEntityRecord& wall, double& x) {
  float f = 0;
  switch (code) {
    case kValueExCenter: x = wall.ExCenter; return true;
    case kValueBase: x = wall.Bound.base; return true;
    case kValueHeight: x = Height(wall); return true;
    case kValueLength:
      if (!WallServicesPort().WallMeanLength(wall, f)) return false;
      x = f;
      return true;
    case kValueVolume:
      if (!WallServicesPort().WallVolume(wall, f)) return false;
      x = f;
      return true;
    case kValueWidth: x = wall.Bound.width; return true;
    default: return false;
  }
}

// Works in two stages: codes that need just the opening's own record or the port are answered in
// the first switch, and the four that break out of it share one read of the wall before the
// second.
bool OpeningValue(int code, const TEntityRecord& opening, double& x) {
  switch (code) {
    case kValueExCenter: x = opening.Depth; return true;
    case kValueHeight: x = std::fabs(Height(opening)); return true;
    case kValueFloorOffset: x = opening.FloorOffset; return true;
    case kValueLength: x = OpeningChord(opening); return true;
    case kValueArea: {
      float area = 0;
      if (!WallServicesPort().OpeningArea(opening, area)) return false;
      x = area;
      return true;
    }
    case kValueVolume: x = std::fabs(OpeningChord(opening) * Height(opening) * opening.Bound.width); return true;
    case kValueBase:
    case kValueWindowBase:
    case kValueWidth:
    case kValueTop: break;
    default: return false;
  }
  // Measured against the wall: without it there is nothing to report, rather than a 0 that the
  // element search would take for a measured value.
  TEntityRecord wall;
  if (!ReadReferenceWall(opening, wall)) return false;
  switch (code) {
    case kValueBase:
      // With an opening base of 40 on a wall base of 10 this gives 30. A window leaves x at the 0
      // set by GetElementValue and still returns true; OpeningInfoText asks for this code just for
      // the other kinds.
      if (opening.Kind != kOpeningWindow) x = opening.Bound.base - wall.Bound.base;
      return true;
    case kValueWindowBase:
      if (opening.Kind == kOpeningWindow) x = opening.Bound.base - wall.Bound.base;
      return true;
    case kValueWidth:
      if (IsDoorOrWindow(opening)) x = wall.Bound.width;
      return true;
    // Of the codes that reach this switch, kValueTop is the one left over; a top of 250 over a
    // wall base of 10 gives 240.
    default: x = opening.Bound.hite - wall.Bound.base; return true;
  }
}

bool JunctionValue(int code, const TEntityRecord& junction, double& x) {
  // The length value keeps its sign, while the area takes the absolute product, 80 by 250 giving
  // 20000.
  const float length = junction.Bound.front - junction.Bound.back;
  switch (code) {
    case kValueBase: x = junction.Bound.base; return true;
    case kValueHeight: x = Height(junction); return true;
    case kValueLength: x = length; return true;
    case kValueArea: x = std::fabs(length * Height(junction)); return true;
    default: return false;
  }
}

// How a column shows a value.
enum class TShown { length, area, volume };

std::string ValueText(const TEntityRecord& e, int code, TShown shown) {
  double x = 0;
  // A failed read yields an empty text, whereas a measured 0 is formatted like other values.
  if (!GetElementValue(code, e, x)) return {};
  TShortString text;
  const float f = static_cast<float>(x);
  switch (shown) {
    case TShown::length: FormatSignedLength(text, f); break;
    case TShown::area: FormatCurrentArea(text, f); break;
    case TShown::volume: FormatCurrentVolume(text, f); break;
  }
  return std::string(text.View());
}

std::string LayerNameOf(TEntityAddress layerAddress) {
  TLayerRecord layer;
  if (IsNilAddress(layerAddress) || !ReadLayer(layerAddress, layer)) return {};
  // The length is passed explicitly, so the name keeps its padding blanks and needs no terminator:
  // L1 with index 9 becomes L1, six blanks and 9.
  return std::string(layer.name, kLayerNameLength);
}

std::string NumberedName(std::string name, std::int32_t number) {
  // Without a layer name the number alone would identify nothing, so the whole reference is
  // dropped.
  if (name.empty()) return {};
  return name + std::to_string(number);
}

std::string PartnerText(const TEntityRecord& junction) {
  TEntityRecord partner;
  if (junction.Index == 0 || !WallServicesPort().FindEntityByLayerAndIndex(partner, junction.LyrNm, junction.Index))
    return {};
  return NumberedName(LayerNameOf(partner.layer), partner.index);
}

// The number is the record's own index for walls and openings, but an opening borrows the layer
// name of its wall. A junction uses the layer name and index stored in it without a lookup, so its
// text stays even when the partner does not exist.
std::string ReferenceText(const TEntityRecord& e) {
  if (IsWall(e)) return NumberedName(LayerNameOf(e.layer), e.index);
  if (IsOpening(e)) {
    TEntityRecord wall;
    if (!ReadReferenceWall(e, wall)) return {};
    return NumberedName(LayerNameOf(wall.layer), e.index);
  }
  return NumberedName(std::string(e.LyrNm, kLayerNameLength), e.Index);
}

std::string UpperCased(std::string_view text) {
  TShortString s(text);
  UpperCaseOem(s);
  return std::string(s.View());
}

// Doors and windows show the catalogue's text in column 2, the other kinds the attribute's text,
// which is a blank when there is no attribute.
std::string OpeningInfoText(const TEntityRecord& o, int column) {
  const bool doorOrWindow = IsDoorOrWindow(o);
  switch (column) {
    case 2:
      return doorOrWindow ? GetElementCatalogueText(o) : GetElementAttributeText(o, true, ElementKindName(o));
    case 3: return GetElementAttributeText(o, false, ElementKindName(o));
    case 5: return doorOrWindow ? GetElementAttributeText(o, true, OpeningKindName(o)) : std::string();
    case 6: return doorOrWindow ? GetElementAttributeText(o, false, OpeningKindName(o)) : std::string();
    case 8: return IsKnownOpening(o) ? ValueText(o, kValueExCenter, TShown::length) : std::string();
    // Columns 10 and 14 share out one measurement, the base above the wall's, so an opening fills
    // at most one of them.
    case 10: return o.Kind != kOpeningWindow ? ValueText(o, kValueBase, TShown::length) : std::string();
    case 12:
      // A door whose catalogue record fixes its size shows no height of its own.
      if (IsDoor(o) && ElementInfoHasField(o)) return {};
      return ValueText(o, kValueHeight, TShown::length);
    case 14: return o.Kind == kOpeningWindow ? ValueText(o, kValueWindowBase, TShown::length) : std::string();
    case 16: return ValueText(o, kValueFloorOffset, TShown::length);
    case 18: return ValueText(o, kValueLength, TShown::length);
    case 20: return ValueText(o, kValueArea, TShown::area);
    case 23: return ValueText(o, kValueVolume, TShown::volume);
    case 26: return doorOrWindow ? ValueText(o, kValueWidth, TShown::length) : std::string();
    case 29: return ReferenceText(o);
    case 32: return GetElementAttributeText(o, true, MessageText(kElementPartName));
    case 33: return GetElementAttributeText(o, false, MessageText(kElementPartName));
    default: return {};
  }
}

std::string WallInfoText(const TEntityRecord& w, int column) {
  switch (column) {
    case 2: return GetElementCatalogueText(w);
    case 3: return GetElementAttributeText(w, false, ElementKindName(w));
    case 8: return ValueText(w, kValueExCenter, TShown::length);
    case 10: return ValueText(w, kValueBase, TShown::length);
    case 12: return ValueText(w, kValueHeight, TShown::length);
    case 18: return ValueText(w, kValueLength, TShown::length);
    case 23: return ValueText(w, kValueVolume, TShown::volume);
    case 26: return ValueText(w, kValueWidth, TShown::length);
    case 29: return ReferenceText(w);
    case 32: return GetElementAttributeText(w, true, MessageText(kElementPartName));
    case 33: return GetElementAttributeText(w, false, MessageText(kElementPartName));
    default: return {};
  }
}

std::string JunctionInfoText(const TEntityRecord& j, int column) {
  switch (column) {
    case 10: return ValueText(j, kValueBase, TShown::length);
    case 12: return ValueText(j, kValueHeight, TShown::length);
    case 18: return ValueText(j, kValueLength, TShown::length);
    case 20: return ValueText(j, kValueArea, TShown::area);
    case 29: return ReferenceText(j);
    case 32: return PartnerText(j);
    default: return {};
  }
}

// The labels by column (1..15): walls, openings of kinds 1..6, junctions; 0 = no label there.
constexpr std::int16_t kWallLabels[16] = {0, 2709, 0, 0, 0, 2705, 2699, 4672, 0, 0, 2706, 0, 2702, 2707, 2708, 6558};
constexpr std::int16_t kJunctionLabels[16] = {0, 2717, 0, 0, 0, 0, 2699, 4672, 0, 0, 2706, 2701, 0, 0, 2746, 2747};
// Indexed by Kind and then column; the empty row 0 lets Kind be used without an offset, and
// ValueNameMessage checks both ranges first.
constexpr std::int16_t kOpeningLabels[7][16] = {
    {},
    {0, 2710, 0, 2696, 0, 2697, 2698, 4672, 0, 4671, 2700, 2701, 2702, 2703, 2708, 6558},
    {0, 2711, 0, 2696, 0, 2697, 2698, 4672, 0, 4671, 2700, 2701, 2702, 2703, 2708, 6558},
    {0, 2712, 0, 2696, 0, 2697, 0, 4672, 4673, 4671, 2700, 2701, 2702, 2703, 2708, 6558},
    {0, 2713, 0, 0, 0, 4674, 2698, 4672, 0, 4671, 2700, 2701, 2702, 0, 2708, 6558},
    {0, 2714, 0, 0, 0, 4674, 2698, 4672, 0, 4671, 2700, 2701, 2702, 0, 2708, 6558},
    {0, 2715, 0, 0, 0, 4674, 2698, 4672, 0, 4671, 2700, 2701, 2702, 0, 2708, 6558},
};
// An opening of another kind still has the label of column 15.
constexpr std::int16_t kOtherOpeningLabel15 = 6558;

constexpr std::int16_t kJunctionTitles[7] = {0, 2741, 2742, 2743, 2744, 2745, 4961};
constexpr std::int16_t kPolylineTitles[4] = {0, 4676, 4677, 4678};

}  // namespace ev
}  // namespace

bool GetElementValue(int code, const TEntityRecord& entity, double& x) {
  x = 0;
  bool known = false;
  if (ev::IsWall(entity)) {
    known = ev::WallValue(code, entity, x);
  } else if (ev::IsOpening(entity)) {
    known = ev::OpeningValue(code, entity, x);
  } else if (ev::IsJunction(entity)) {
    known = ev::JunctionValue(code, entity, x);
  }
  // Callers see 0 on failure whatever a reader left in x.
  if (!known) x = 0;
  return known;
}

bool GetPolylineElementValue(int code, const TEntityRecord& entity, double& x) {
  x = 0;
  if (entity.type != TEntityType::polyline) return false;
  switch (code) {
    case kValueBase: x = entity.base; return true;
    case kValueTop: x = entity.hite; return true;
    case kValueRise: x = entity.hite - entity.base; return true;
    default: return false;
  }
}

std::string GetElementInfoText(const TEntityRecord& entity, int column) {
  if (ev::IsWall(entity)) return ev::WallInfoText(entity, column);
  if (ev::IsOpening(entity)) return ev::OpeningInfoText(entity, column);
  if (ev::IsJunction(entity)) return ev::JunctionInfoText(entity, column);
  return {};
}

std::int16_t ValueNameMessage(const TEntityRecord& entity, int column) {
  // Guards the table lookups below, which have 16 entries a row.
  if (column < 1 || column > 15) return ev::kNoLabel;
  std::int16_t n = 0;
  if (ev::IsWall(entity)) {
    n = ev::kWallLabels[column];
  } else if (ev::IsJunction(entity)) {
    n = ev::kJunctionLabels[column];
  } else if (ev::IsOpening(entity)) {
    n = ev::IsKnownOpening(entity) ? ev::kOpeningLabels[entity.Kind][column] : column == 15 ? ev::kOtherOpeningLabel15 : 0;
  }
  return n != 0 ? n : ev::kNoLabel;
}

std::string ElementTitleText(const TEntityRecord& entity) {
  if (ev::IsJunction(entity)) {
    return entity.Kind >= 1 && entity.Kind <= 6 ? MessageText(ev::kJunctionTitles[entity.Kind]) : std::string();
  }
  if (entity.type == TEntityType::polyline) {
    return entity.Typ >= 1 && entity.Typ <= 3 ? MessageText(ev::kPolylineTitles[entity.Typ]) : std::string();
  }
  // Walls and openings take their title from the column 1 label, so kinds without a label row stop
  // here.
  if (!ev::IsWall(entity) && !ev::IsKnownOpening(entity)) return {};
  const std::string label = MessageText(ValueNameMessage(entity, 1));
  std::string title;
  // Skips the first five characters and copies up to 13 more, ending at a blank or the bar: a
  // label of abcd Door x gives Door. A label of five characters or fewer gives nothing.
  for (std::size_t i = 5; i < label.size() && title.size() < ev::kTitleMax; ++i) {
    // Plain char may be signed, and then 179 would compare as a negative number.
    const unsigned char c = static_cast<unsigned char>(label[i]);
    if (c == ' ' || c == ev::kLabelBar) break;
    title += label[i];
  }
  // Appended after the loop, so the limit of 13 does not cover it.
  if (ev::IsWall(entity)) title += MessageText(entity.Bound.curved != 0 ? ev::kCurvedWallTitle : ev::kStraightWallTitle);
  return title;
}

std::string ElementKindName(const TEntityRecord& entity) {
  std::string name;
  if (!CataloguePort().ElementKindText(entity, name)) return {};
  return name;
}

std::string ElementAttributeName(std::string_view kindName) {
  const std::string prefix = MessageText(ev::kElementAttributePrefix);
  std::string name;
  // Every string starts with an empty prefix, so without the first check an empty message would
  // skip the cut to 8 characters.
  if (!prefix.empty() && kindName.starts_with(prefix)) {
    name = std::string(kindName);
  } else {
    name = prefix + std::string(kindName.substr(0, ev::kKindNameMax));
  }
  if (name.size() > static_cast<std::size_t>(kAttributeNameMax)) name.resize(kAttributeNameMax);
  return name;
}

bool FindElementAttribute(const TEntityRecord& entity, std::string_view kindName, TAttributeRecord& attribute) {
  if (kindName.empty()) return false;
  const std::string name = ElementAttributeName(kindName);
  // The element's own attribute is looked up in the element's store and hides the drawing's one of
  // the same name.
  if (FindDbLinkAttributeIn(ev::StoreOf(entity), entity.attrHead, name, attribute)) return true;
  return FindDbLinkAttributeIn(DrawingStore(), DrawingSettings().AttributeHead(), name, attribute);
}

std::string GetElementAttributeText(const TEntityRecord& entity, bool withText, std::string_view kindName) {
  TAttributeRecord a;
  const bool found = FindElementAttribute(entity, kindName, a);
  if (withText) {
    if (!found) return " ";
    // Type 0 holds a number, 2 and 8 a string and 7 a link, whose art_name is the key; the rest
    // count as having no text and give a blank.
    switch (a.typ) {
      case 0: return std::to_string(a.Int);
      case 2:
      case 8: return std::string(a.str.View());
      case 7: return std::string(a.art_name.View());
      default: return " ";
    }
  }
  // The linked form needs type 7: a db_name of steny and an art_name of k12 give STENY.K12.
  if (!found || a.typ != 7) return {};
  return ev::UpperCased(a.db_name.View()) + "." + ev::UpperCased(a.art_name.View());
}

std::string GetElementCatalogueText(const TEntityRecord& entity) {
  const std::string kind = ElementKindName(entity);
  TAttributeRecord a;
  if (kind.empty() || !FindElementAttribute(entity, kind, a)) return {};
  // For a linked attribute this is its art_name, which together with the number of the catalogue
  // kind picks the record below.
  const std::string key = GetElementAttributeText(entity, true, kind);
  std::string value;
  const std::int16_t catalogueKind = CataloguePort().CatalogueKindFromName(kind.substr(0, ev::kKindNameMax));
  if (!CataloguePort().CatalogueFieldByKey(catalogueKind, key, value)) return {};
  return value;
}

std::string OpeningKindName(const TEntityRecord& entity) {
  if (!ev::IsOpening(entity)) return {};
  if (entity.Kind == ev::kOpeningWindow) return MessageText(ev::kWindowJambName);
  if (ev::IsDoor(entity)) return MessageText(ev::kDoorJambName);
  return {};
}

bool ElementInfoHasField(const TEntityRecord& entity) {
  const std::string kind = ElementKindName(entity);
  const std::string mark = MessageText(ev::kSizeRecordMark);
  std::string text;
  // An empty mark is ruled out because find would match it at position 0 in whatever text there
  // is. The text is fetched by attribute name alone, so an attribute on the element itself is not
  // consulted.
  return !kind.empty() && !mark.empty() && CataloguePort().GetDrawingAttributeText(ElementAttributeName(kind), text) &&
         text.find(mark) != std::string::npos;
}

}  // namespace kv
