/*
 * Builds and uses up the list of layer entries that the outline walk keeps in its state.
 * PrepareWallLayers fills it from the layer symbol: kind 1 is a line, a neighbouring 2 and 3 are
 * the two edges of a hatched area, and the first kind 0 ends the list. ClipLayersByCap narrows the
 * entries' ranges at the wall's ends. At an opening a gap function marks the crossed entries
 * pending, then NextLayerLine is called until it returns false, giving one record per call and
 * moving each start beyond the opening. That start carries over to the next opening, so the gaps
 * must be set before the lines are asked for.
 */
#include "walls/outline/wall_layers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/line_types.h"
#include "database/records/attributes.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "symbols/hatch/hatch_records.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/library_symbols.h"
#include "walls/outline/opening_symbols.h"
#include "walls/outline/profile_members.h"

namespace kv {

namespace {

// Below the largest 32-bit integer (about 2.1e9), so a value that passes can be rounded and
// narrowed without overflow.
constexpr double kSaneLimit = 1e9;
constexpr int kBuiltInLineTypes = 4;
// Widens the opening's band so that a layer lying exactly on its edge still counts as crossed
// despite rounding.
constexpr float kAcrossTolerance = 1e-3f;
constexpr float kCapAlongTolerance = 1e-2f;
constexpr std::int16_t kOutlineClassLayer = 4;

// Every range starts out as the whole wall; later steps only shrink it.
void ClearLayers(TWallLayerEntry (&list)[kWallLayerEntries], const TWallAxis& wall) {
  for (TWallLayerEntry& entry : list) {
    entry = TWallLayerEntry{};
    entry.start = wall.back;
    entry.end = wall.front;
    SetNilAddress(entry.member);
  }
}

bool IsAreaMember(const TEntityRecord& member) {
  return member.type == TEntityType::polygon || member.type == TEntityType::polyline;
}

int CountEntries(const TWallLayerEntry (&list)[kWallLayerEntries]) {
  int n = 0;
  while (n < kWallLayerEntries && list[n].kind != 0) ++n;
  return n;
}

// A full list drops the entry silently, so a caller that needs two slots must check for them
// first.
void AddEntry(TWallLayerEntry (&list)[kWallLayerEntries], std::uint8_t kind, float across, TEntityAddress member) {
  const int n = CountEntries(list);
  if (n >= kWallLayerEntries) return;
  list[n].kind = kind;
  list[n].across = across;
  list[n].member = member;
}

}  // namespace

bool IsSaneSingle(double v) { return std::isfinite(v) && std::fabs(v) < kSaneLimit; }

// The range is tested after rounding: 255.4 gives 255, while 255.6 rounds to 256 and falls back to
// 1.
std::int16_t ColourFromReal(double v) {
  if (!IsSaneSingle(v)) return 1;
  const long long colour = std::llround(v);
  return colour >= 1 && colour <= 255 ? static_cast<std::int16_t>(colour) : 1;
}

std::int16_t LineTypeFromReal(double v) {
  if (!IsSaneSingle(v)) return 1;
  const long long lineType = std::llround(v);
  // With 3 loaded line types the highest number accepted is 7; an 8 becomes 1.
  const int highest = kBuiltInLineTypes + LoadedLineTypeCount();
  return lineType >= 1 && lineType <= highest ? static_cast<std::int16_t>(lineType) : 1;
}

float ScaleOrOne(double numerator, double denominator, double least) {
  // The finiteness test comes first because a NaN would pass the comparison with least as false.
  if (!std::isfinite(denominator) || denominator <= least) return 1;
  const double scale = numerator / denominator;
  return IsSaneSingle(scale) ? static_cast<float>(scale) : 1;
}

bool PrepareWallLayers(TWallLayerEntry (&list)[kWallLayerEntries], std::string_view folder,
                       const TEntityRecord& wall) {
  ClearLayers(list, wall.Bound);
  std::string name;
  TSymbolDefRecord def;
  if (!FindWallLayerSymbol(wall, folder, name) || !FindLibrarySymbol(name, def)) return false;
  // The thickness of the section: the tallest area that starts at or below the others' tops.
  float thickness = 0;
  bool anyHatched = false;
  // Lines are collected before areas, so when space runs short it is the hatched areas that lose
  // their place.
  ForEachSymbolMember(def, [&](const TEntityRecord& member) {
    if (member.type == TEntityType::line) {
      AddEntry(list, 1, (member.pt1.y + member.pt2.y) / 2, member.addr);
    } else if (IsAreaMember(member)) {
      anyHatched = anyHatched || member.hatched;
      float minY = 0, maxY = 0;
      if (MemberYRange(member, minY, maxY) && maxY > thickness && maxY - minY > thickness) thickness = maxY;
    }
  });
  if (anyHatched) {
    ForEachSymbolMember(def, [&](const TEntityRecord& member) {
      float minY = 0, maxY = 0;
      // An area is entered with both edges or not at all. NextLayerLine and AlignProfileHatch
      // depend on a kind 2 being followed directly by its kind 3.
      if (!IsAreaMember(member) || !member.hatched || CountEntries(list) > kWallLayerEntries - 2 ||
          !MemberYRange(member, minY, maxY)) {
        return;
      }
      AddEntry(list, 2, minY, member.addr);
      AddEntry(list, 3, maxY, member.addr);
    });
  }
  const float width = wall.Bound.width;
  // A section thinner than 1 is left unscaled instead of being blown up to the wall's width.
  const float r = thickness >= 1 ? ScaleOrOne(width, thickness, 0) : 1;
  const bool flipped = (wall.Bound.hinge & 1) != 0;
  for (TWallLayerEntry& entry : list) {
    if (entry.kind == 0) break;
    // Moves the origin from the face to the centre line. With width 300 and thickness 150, r is 2,
    // so a line at y = 50 lands at 100 - 150 = -50, or at 150 - 100 = 50 on a flipped wall.
    entry.across = flipped ? width / 2 - entry.across * r : entry.across * r - width / 2;
  }
  return true;
}

void ClipLayersByCap(TWallLayerEntry (&list)[kWallLayerEntries], const TWallAxis& wall, const TWallAxis& cap,
                     bool atEnd) {
  for (TWallLayerEntry& entry : list) {
    if (entry.kind == 0) break;
    ClearAxisError();
    // The line is extended or cut at its own offset, so at a slanting cap each layer gets its own
    // end.
    const TWallAxis line = OffsetAxis(wall, entry.across);
    TVec3 hit = IntersectAxes(line, cap, -1);
    // Two lines cross once whichever way the cap runs: a cap that runs the other way is no miss.
    if (TakeAxisError() == kAxisSideAmbiguous && line.curved == 0 && cap.curved == 0) hit = IntersectAxes(line, cap, 1);
    if (TakeAxisError() != kAxisOk) continue;
    const TVec3 onCap = AxisWorldToLocal(cap, hit);
    // The cap may run either way, so its ends are sorted before the test that the crossing lies on
    // the cap itself and not on its extension.
    const float capLow = std::min(cap.back, cap.front), capHigh = std::max(cap.back, cap.front);
    if (onCap.y < capLow - kCapAlongTolerance || onCap.y > capHigh + kCapAlongTolerance) continue;
    const float along = AxisWorldToLocal(line, hit).y;
    if (atEnd) {
      // Taking the minimum here and the maximum below lets several caps be applied in turn: the
      // tightest one wins, and no call widens a range again.
      entry.end = std::min(entry.end, along);
    } else {
      entry.start = std::max(entry.start, along);
    }
  }
}

// Marks the layers within depth of the face the flip bit names. For width 300 and depth 100 on an
// unflipped opening the band is -150 to -50. A gap of 0 makes the lines stop and restart exactly
// at the opening's ends.
void LayerGapsAtDepth(TWallOutlineState& state, const TWallAxis& opening, float depth) {
  const float face = (opening.hinge & 1) != 0 ? opening.width / 2 : -opening.width / 2;
  const float inner = (opening.hinge & 1) != 0 ? face - depth : face + depth;
  const float low = std::min(face, inner) - kAcrossTolerance, high = std::max(face, inner) + kAcrossTolerance;
  for (TWallLayerEntry& entry : state.layers) {
    if (entry.kind == 0) break;
    entry.gap = 0;
    entry.pending = entry.across >= low && entry.across <= high;
  }
}

void LayerGapsFromProfile(TWallLayerEntry (&list)[kWallLayerEntries], const TProfileWalk& profile, float width,
                          bool wallFlip) {
  const int count = std::clamp<int>(profile.pointCount, 0, kProfilePointsMax);
  for (TWallLayerEntry& entry : list) {
    if (entry.kind == 0) break;
    entry.gap = 0;
    entry.pending = 0;
    // The entry's distance from the face the profile is measured from, in the profile's units.
    const float fromFace = (wallFlip ? width / 2 - entry.across : entry.across + width / 2) / profile.scale;
    // An open chain has one edge fewer than points. With no points the loop does not run, so the
    // remainder by count below never divides by zero.
    const int edges = profile.closingEdge ? count : count - 1;
    for (int i = 0; i < edges; ++i) {
      if (!profile.edgeVisible[i]) continue;
      const TVec3& a = profile.points[i];
      const TVec3& b = profile.points[(i + 1) % count];
      if (fromFace < std::min(a.y, b.y) || fromFace > std::max(a.y, b.y)) continue;
      // An edge that nearly follows the layer takes its smaller x, which avoids dividing by a tiny
      // height. Otherwise x is interpolated: from (0, 0) to (10, 20) at fromFace 5 it is 2.5, a
      // gap of 5 at scale 2.
      const float along = std::fabs(b.y - a.y) * profile.scale <= 1
                              ? std::min(a.x, b.x)
                              : a.x + (b.x - a.x) * (fromFace - a.y) / (b.y - a.y);
      const float gap = along * profile.scale;
      // Of several crossings the one with the smallest gap counts; pending tells the first
      // crossing from a gap that is still 0.
      if (!entry.pending || gap < entry.gap) entry.gap = gap;
      entry.pending = 1;
    }
  }
}

// Gives the next pending line up to current and returns true, or false when none is left. Clearing
// pending as it goes lets the following call carry on with the next entry.
bool NextLayerLine(TWallOutlineState& state, const TWallAxis& current, bool wallFlip, TEntityRecord& record) {
  for (int i = 0; i < kWallLayerEntries; ++i) {
    TWallLayerEntry& entry = state.layers[i];
    if (entry.kind == 0) break;
    if (entry.kind == 2 && i + 1 < kWallLayerEntries && state.layers[i + 1].kind == 3) {
      TWallLayerEntry& closing = state.layers[i + 1];
      if (entry.pending || closing.pending) {
        // Both edges of a filled layer restart together, at the smaller of their two gaps; no line
        // record comes from them.
        const float gap = std::min(entry.gap, closing.gap);
        entry.start = std::max(entry.start, current.front - gap);
        closing.start = std::max(closing.start, current.front - gap);
        entry.pending = closing.pending = 0;
      }
      ++i;
      continue;
    }
    if (entry.kind != 1 || !entry.pending) continue;
    entry.pending = 0;
    TWallAxis line = OffsetAxis(current, entry.across);
    line.back = entry.start;
    // The gap reaches into the opening from both ends. For an opening from 1000 to 1900 with gap
    // 50 this piece stops at 1050 and the next one starts at 1850.
    line.front = std::min(current.back + entry.gap, entry.end);
    entry.start = std::max(entry.start, current.front - entry.gap);
    // Nothing remains between the last restart and this opening, as with touching openings. The
    // start has already moved on, so skipping loses no later piece.
    if (!(line.front > line.back)) continue;
    if (!wallFlip) line = ReverseAxis(line);
    record = TEntityRecord{};
    WallAxisToEntity(line, record);
    TEntityRecord member;
    // Without a readable symbol member the record keeps the values it already has.
    if (!IsNilAddress(entry.member) && ReadEntity(member, entry.member)) {
      record.color = member.color;
      record.linetype = member.linetype;
      record.width = member.width;
      record.attr = member.attr;
      record.factor = member.factor;
      record.ovrshut = member.ovrshut;
    }
    // NextWallOutlineSegment later stores the class returned by its step over this value.
    record.user0 = kOutlineClassLayer;
    return true;
  }
  return false;
}

// Prepares the last pieces, after the final opening. NextLayerLine, given the whole wall as
// current, adds this gap to wall.back and so arrives at entry.end.
void ResumeLayerLinesAtEnd(TWallOutlineState& state, const TWallAxis& wall) {
  for (TWallLayerEntry& entry : state.layers) {
    if (entry.kind == 0) break;
    entry.gap = entry.end - wall.back;
    entry.pending = 1;
  }
}

// Takes the first filled layer that matches and changes only the origin, keeping the rest of the
// polygon's own header. It is also false for a record that is no polygon, has no hatch header, or
// whose attribute cannot be written.
bool AlignProfileHatch(const TWallLayerEntry (&list)[kWallLayerEntries], const TEntityRecord& polygon) {
  TAttributeRecord attribute;
  if (polygon.type != TEntityType::polygon || !ReadHatchHeaderAttribute(polygon, attribute)) return false;
  THatchHeader header;
  ReadHatchHeader(attribute, header);
  for (int i = 0; i < kWallLayerEntries; ++i) {
    const TWallLayerEntry& entry = list[i];
    if (entry.kind == 1) continue;
    if (entry.kind != 2 || i + 1 >= kWallLayerEntries || list[i + 1].kind != 3) break;
    // Steps over the closing edge; entry still refers to the pair's first edge, which holds the
    // member address.
    ++i;
    TEntityRecord member;
    TAttributeRecord layerAttribute;
    if (IsNilAddress(entry.member) || !ReadEntity(member, entry.member) ||
        !ReadHatchHeaderAttribute(member, layerAttribute)) {
      continue;
    }
    THatchHeader layer;
    ReadHatchHeader(layerAttribute, layer);
    if (!SameAttributeName(HatchHeaderName(layer), HatchHeaderName(header)) ||
        std::fabs(layer.scale - header.scale) > 1e-6f || std::fabs(layer.angle - header.angle) > 1e-6f) {
      continue;
    }
    header.origin = layer.origin;
    WriteHatchHeaderAttribute(attribute, header, false);
    return WriteAttribute(attribute);
  }
  return false;
}

}  // namespace kv
