/*
 * Draws openings and wall layers from catalogue symbols: it looks up the component's symbol names,
 * finds the definitions and places them in a frame built on the opening's axis. Plan and elevation
 * symbols come back as one insert, while a jamb profile is walked member by member. For that walk
 * PrepareOpeningProfile must run first: it resets state.profile, loads the outline and moves the
 * box ends to the jambs. NextProfileSegment then gives one record a call, resuming from the flags
 * kept in state.profile. Wall layers share the same state and are clipped by the wall's caps
 * before their lines are given.
 */
#include "walls/outline/opening_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "geometry/matrices.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/library_symbols.h"
#include "walls/outline/profile_members.h"
#include "walls/outline/wall_layers.h"

namespace kv {

namespace {

constexpr std::int16_t kKindDoor = 1, kKindDoubleDoor = 2, kKindWindow = 3;
constexpr std::int16_t kPolylineArea = 3;
// Points of these user numbers in a profile are marks for other programs, not lines.
constexpr std::int16_t kProfileMarkA = 920, kProfileMarkB = 4628;
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kSameLevel = 1;

bool IsDoor(std::int16_t kind) { return kind == kKindDoor || kind == kKindDoubleDoor; }

float InnerChord(const TWallAxis& axis) { return ArcLengthToChord(axis, GetAxisLength(axis)); }

bool OpeningComponent(const TEntityRecord& opening, TCatalogueSymbolNames& names) {
  // Kinds other than doors, double doors and windows have no component here, so a plain hole gets
  // no symbol.
  if (opening.Kind != kKindWindow && !IsDoor(opening.Kind)) return false;
  return ElementSymbolNames(opening, opening.Kind == kKindWindow ? kAttrWindowComponent : kAttrDoorComponent, names);
}

// The symbol's extents moved to its corner unless its origin lies well inside them, then scaled
// so that its extents fill `along` by `height`.
TMat4 FitSymbolMatrix(const TSymbolDefRecord& def, float along, float height) {
  TVec3 min = def.min, max = def.max;
  TMat4 m;
  SetIdentity(m);
  // Failing on either axis moves the symbol on both. Extents from -50 to 50 keep their origin, as
  // 50 is at least 37.5; extents from 10 to 110 are moved to 0 to 100, after which min + max is
  // the true width of 100.
  if (!(-min.x >= 0.75f * max.x && -min.y >= 0.75f * max.y)) {
    TranslateMatrix(m, -min.x, -min.y, 0);
    max = {max.x - min.x, max.y - min.y, max.z};
    min = {0, 0, min.z};
  }
  ScaleMatrix(m, ScaleOrOne(along, double(min.x) + max.x), ScaleOrOne(height, double(min.y) + max.y), 1);
  // The symbol is drawn flat, so a quarter turn about x stands it up and its y becomes height. It
  // must follow the scaling, which still works on the flat x and y.
  RotateMatrix(m, 0, kHalfPi);
  return m;
}

void SetInsert(TEntityRecord& insert, const TEntityRecord& opening, const TSymbolDefRecord& def, const TMat4& m) {
  insert = TEntityRecord{};
  insert.type = TEntityType::symbol;
  insert.color = opening.color;
  insert.linetype = opening.linetype;
  insert.width = opening.width;
  insert.factor = 1;
  insert.symname = def.name;
  insert.defAddr = def.addr;
  insert.modmat = m;
  // The insert is a record in memory and not an entity of the drawing, so it has no address,
  // neighbours, layer or attributes; defAddr is its one link to the store.
  SetNilAddress(insert.addr);
  SetNilAddress(insert.next);
  SetNilAddress(insert.prev);
  SetNilAddress(insert.layer);
  SetNilAddress(insert.attrHead);
  SetNilAddress(insert.attrTail);
}

bool FindSymbol(const std::string& name, TSymbolDefRecord& def) { return FindLibrarySymbol(name, def); }

}  // namespace

// A later match overwrites an earlier one, so the last unhatched polygon or open polyline of the
// definition is taken; the address stays nil when there is none.
TEntityAddress FindProfilePolygon(const TSymbolDefRecord& def) {
  TEntityAddress found;
  SetNilAddress(found);
  ForEachSymbolMember(def, [&](const TEntityRecord& member) {
    if (member.hatched) return;
    if (member.type == TEntityType::polygon || (member.type == TEntityType::polyline && !member.pclos)) {
      found = member.addr;
    }
  });
  return found;
}

static void ReversePoints(TProfileWalk& p) {
  const int n = p.pointCount;
  std::reverse(p.points, p.points + n);
  // The edge from a point now runs to the point that preceded it; the closing edge stays.
  std::uint8_t visible[kProfilePointsMax];
  // With four points, slots 0, 1 and 2 take the old edges 2, 1 and 0, and slot 3 keeps the closing
  // edge.
  for (int j = 0; j + 1 < n; ++j) visible[j] = p.edgeVisible[n - 2 - j];
  if (n > 0) visible[n - 1] = p.edgeVisible[n - 1];
  std::copy(visible, visible + n, p.edgeVisible);
}

// Leaves in p an open chain of points running from the low y end of the profile to the high one,
// which is what the box trimming in PrepareOpeningProfile relies on. A polyline is such a chain
// already and is at most reversed; a polygon is cut down to one of its sides.
bool LoadProfilePolygon(const TEntityRecord& member, TProfileWalk& p) {
  TVec3 points[kMaxPolygonVertices];
  int n = 0;
  if (!MemberPoints(member, points, n)) return false;
  p.pointCount = static_cast<std::int16_t>(n);
  std::copy(points, points + n, p.points);
  for (int i = 0; i < n; ++i) {
    p.edgeVisible[i] = member.type == TEntityType::polygon ? member.isln[i] : 1;
  }
  p.closingEdge = 0;
  if (member.type == TEntityType::polyline) {
    if (n > 1 && p.points[0].y > p.points[n - 1].y) ReversePoints(p);
    return true;
  }
  // Twice the signed area, summed as triangles from point 0. It is negative for a clockwise
  // polygon, which is reversed so that the walk from low to high below goes up the side of greater
  // x.
  double area = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const TVec3 a = SubVec(p.points[i], p.points[0]), b = SubVec(p.points[i + 1], p.points[0]);
    area += double(a.x) * b.y - double(a.y) * b.x;
  }
  if (area < 0) ReversePoints(p);
  int low = 0, high = 0;
  for (int i = 1; i < n; ++i) {
    const TVec3& q = p.points[i];
    const TVec3& l = p.points[low];
    const TVec3& h = p.points[high];
    // Points within kSameLevel of each other count as level, and the one with the smaller x wins.
    // For (0,0), (80,0), (80,200), (0,200) low is point 0; high is first point 2 and then point 3.
    if (q.y < l.y - kSameLevel || (std::fabs(q.y - l.y) <= kSameLevel && q.x < l.x)) low = i;
    if (q.y > h.y + kSameLevel || (std::fabs(q.y - h.y) <= kSameLevel && q.x < h.x)) high = i;
  }
  TVec3 chain[kProfilePointsMax];
  std::uint8_t visible[kProfilePointsMax];
  int count = 0;
  // The walk wraps past the last point, since high may come before low in the array. In the
  // example above it keeps points 0 to 3, and the edge back from (0,200) to (0,0) drops out of the
  // chain.
  for (int i = low;; i = (i + 1) % n) {
    chain[count] = p.points[i];
    visible[count] = p.edgeVisible[i];
    ++count;
    if (i == high || count == n) break;
  }
  p.pointCount = static_cast<std::int16_t>(count);
  std::copy(chain, chain + count, p.points);
  std::copy(visible, visible + count, p.edgeVisible);
  return true;
}

float ProfileScale(const TEntityRecord& member, const TWallAxis& opening) {
  // A polyline is taken at its drawn size. A polygon is scaled so that its greatest y reaches
  // across the opening's width: 100 in a width of 250 gives 2.5.
  if (member.type != TEntityType::polygon) return 1;
  float minY = 0, maxY = 0;
  MemberYRange(member, minY, maxY);
  return ScaleOrOne(opening.width, maxY);
}

TVec3 ProfilePointToWall(const TWallAxis& opening, const TVec3& p, bool wallFlip, bool atEnd) {
  // Profile y is measured from one face into the wall, and x from a jamb into the opening. With
  // dis 0 and width 200, the point (30,50) lies at across -50, or at +50 when wallFlip measures
  // from the other face; along the wall it lies at back + 30 or front - 30.
  const float across = wallFlip ? opening.dis + opening.width / 2 - p.y : opening.dis - opening.width / 2 + p.y;
  return {across, atEnd ? opening.front - p.x : opening.back + p.x, opening.base};
}

namespace {

// Unhatched polygons and open polylines are left out because they are candidates for the profile's
// outline, see FindProfilePolygon, and not lines to draw.
bool IsProfileLineMember(const TEntityRecord& m) {
  switch (m.type) {
    case TEntityType::line:
    case TEntityType::arc:
    case TEntityType::circle:
      return true;
    case TEntityType::polygon:
      return m.hatched;
    case TEntityType::polyline:
      return m.hatched && m.pclos;
    default:
      return false;
  }
}

// A line, arc, circle or hatched area of the profile in the opening's frame.
TEntityRecord ProfileLineInFrame(TEntityRecord member, const TMat4& matrix, const TEntityRecord& wall,
                                 const TWallOutlineState& state, bool cut) {
  // Converted first, so that the hatch alignment below serves hatched polylines as well as
  // polygons.
  if (member.type == TEntityType::polyline) member = PolylineToPolygon(member);
  TransformProfileMember(member, matrix);
  if (member.type == TEntityType::polygon) AlignProfileHatch(state.layers, member);
  ClassifyProfileLine(member, wall, cut);
  return member;
}

bool UsesProfilePoints(const TWallOutlineState& state) {
  return (state.openingKind == kKindWindow && state.windowProfile != 0) ||
         (IsDoor(state.openingKind) && state.showOpeningSymbol != 0);
}

// A point of the profile as the line along the opening at its across position, between the two
// jambs.
TEntityRecord ProfilePointLine(const TEntityRecord& point, const TWallOutlineState& state, const TEntityRecord& wall,
                               bool cut) {
  // Points do not go through the frame matrices, so the profile's scale is applied here by hand.
  // At scale 1, a point at x 10 in an opening from 0 to 900 gives a line from 10 to 890.
  const bool wallFlip = (wall.Bound.hinge & kHingeAcross) != 0;
  const float s = state.profile.scale;
  const TVec3 p{point.mrkpnt.x * s, point.mrkpnt.y * s, 0};
  TEntityRecord line = point;
  line.type = TEntityType::line;
  line.pt1 = AxisLocalToWorld(state.opening, ProfilePointToWall(state.opening, p, wallFlip, false));
  line.pt2 = AxisLocalToWorld(state.opening, ProfilePointToWall(state.opening, p, wallFlip, true));
  DecodePointStyle(point, line);
  ClassifyProfileLine(line, wall, cut);
  return line;
}


}  // namespace

void OpeningFrameMatrix(const TWallAxis& axis, bool flipAlong, TMat4& matrix) {
  TWallAxis frame = axis;
  // Toggling the flag moves the frame to the other jamb and turns its x around, which gives the
  // mirrored half of a profile.
  if (flipAlong) frame.hinge ^= kHingeAlong;
  const TVec3 origin = AxisLocalToWorld(frame, AxisFlaggedToLocal(frame, 0, 0, 0));
  const TVec3 middle = AxisLocalToWorld(frame, AxisNormalisedToLocal(frame, 0, 0, 0));
  // On an arc the direction is taken at the middle and not at the corner, so the frame lies
  // parallel to the chord between the jambs.
  const TVec3 t = GetAxisTangent(frame, middle);
  // x runs along from the hinge corner; y across into the wall, from whichever face the frame sits on.
  const TVec3 along = (frame.hinge & kHingeAlong) != 0 ? TVec3{-t.x, -t.y, 0} : t;
  // For a wall running along +x this is (0,-1), or (0,1) with kHingeAcross set. The last matrix
  // row holds the origin, so points multiply as rows from the left.
  const TVec3 across = (frame.hinge & kHingeAcross) != 0 ? TVec3{-t.y, t.x, 0} : TVec3{t.y, -t.x, 0};
  const float rows[16] = {along.x,  along.y,  0, 0,  //
                          across.x, across.y, 0, 0,  //
                          0,        0,        1, 0,  //
                          origin.x, origin.y, origin.z, 1};
  std::memcpy(matrix.m, rows, sizeof rows);
}

TWallAxis OpeningInnerFaceAxis(const TEntityRecord& opening) {
  const TWallAxis& axis = opening.Bound;
  const float half = axis.width / 2;
  // The result lies Depth in from the face the hinge flag names. With width 200 and Depth 60 the
  // axis moves by -40, or by +40 when kHingeAcross is set, which is 60 from the face at -100 or at
  // +100.
  TWallAxis inner = OffsetAxis(axis, (axis.hinge & kHingeAcross) != 0 ? half - opening.Depth : opening.Depth - half);
  inner.width = 0;
  return inner;
}

std::string ReplaceSymbolFolder(std::string_view path, std::string_view folder) {
  // The folder replaces the last directory of the path: A\B\C with X becomes A\X\C, and B\C
  // becomes X\C. A path without a backslash has no directory to replace and is returned as it is.
  if (folder.empty()) return std::string(path);
  const std::size_t last = path.rfind('\\');
  if (last == std::string_view::npos) return std::string(path);
  const std::size_t before = last == 0 ? std::string_view::npos : path.rfind('\\', last - 1);
  const std::size_t from = before == std::string_view::npos ? 0 : before + 1;
  return std::string(path.substr(0, from)) + std::string(folder) + std::string(path.substr(last));
}

bool PlaceOpeningPlanSymbol(const TEntityRecord& opening, const TWallOutlineState& state, TEntityRecord& insert) {
  TCatalogueSymbolNames names;
  if (!OpeningComponent(opening, names)) return false;
  const TOutlineFolder& folder = opening.Kind == kKindWindow ? state.windowPlanFolder : state.doorPlanFolder;
  TSymbolDefRecord def;
  if (!FindSymbol(ReplaceSymbolFolder(names.plan, folder.text), def)) return false;
  const TWallAxis inner = OpeningInnerFaceAxis(opening);
  // One factor serves both directions, so the symbol keeps its proportions while its width fills
  // the chord. The frame's y runs deeper into the wall; the negative y scale turns the symbol's y
  // back towards the face that Depth is measured from.
  const float s = ScaleOrOne(InnerChord(inner), double(def.min.x) + def.max.x);
  TMat4 frame, m = MakeScale(s, -s, 1);
  OpeningFrameMatrix(inner, false, frame);
  PostMulMatrix(m, frame);
  SetInsert(insert, opening, def, m);
  return true;
}

bool PlaceOpeningSymbol3D(const TEntityRecord& opening, TEntityRecord& insert) {
  TCatalogueSymbolNames names;
  TSymbolDefRecord def;
  if (!OpeningComponent(opening, names) || !FindSymbol(names.elevation, def)) return false;
  const TWallAxis inner = OpeningInnerFaceAxis(opening);
  TMat4 m = FitSymbolMatrix(def, InnerChord(inner), opening.Bound.hite - opening.Bound.base), frame;
  OpeningFrameMatrix(inner, false, frame);
  PostMulMatrix(m, frame);
  SetInsert(insert, opening, def, m);
  return true;
}

// Takes the first polygon of the hole symbol and gives its points in the wall axis' own
// coordinates, across, along and height, not in world ones. Without such a polygon the answer is
// false and the output is not written.
bool GetOpeningProfilePolygon(const TEntityRecord& opening, TEntityRecord& polygon) {
  TCatalogueSymbolNames names;
  TSymbolDefRecord def;
  if (!OpeningComponent(opening, names) || !FindSymbol(names.profileHole, def)) return false;
  bool found = false;
  ForEachSymbolMember(def, [&](const TEntityRecord& member) {
    if (found || member.type != TEntityType::polygon) return;
    polygon = member;
    found = true;
  });
  if (!found) return false;
  const TWallAxis& axis = opening.Bound;
  const float length = axis.front - axis.back;
  TMat4 m = FitSymbolMatrix(def, length, axis.hite - axis.base);
  // A quarter turn about z brings the symbol's x onto y, the along coordinate of the axis.
  RotateMatrix(m, 2, kHalfPi);
  if ((axis.hinge & kHingeAlong) != 0) {
    // Shifting by the length and then turning by half a turn keeps the shape within 0 to length
    // but reverses it: with a length of 900, a point at 100 goes to -800 and ends at 800.
    TranslateMatrix(m, 0, -length, 0);
    RotateMatrix(m, 2, kPi);
  }
  TranslateMatrix(m, axis.dis, axis.back, axis.base);
  // The stored count is clamped so that a bad one cannot run past the vertex array.
  const int count = std::clamp<int>(polygon.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < count; ++i) polygon.poly[i] = TransformPoint(polygon.poly[i], m);
  return true;
}

bool FindOpeningProfileSymbol(const TEntityRecord& opening, const TWallOutlineState& state, std::string& name) {
  name.clear();
  if (opening.Kind != kKindWindow && !IsDoor(opening.Kind)) return false;
  TCatalogueSymbolNames names;
  if (!ElementSymbolNames(opening, opening.Kind == kKindWindow ? kAttrWindowJamb : kAttrDoorJamb, names)) return false;
  const TOutlineFolder& folder = opening.Kind == kKindWindow ? state.windowProfileFolder : state.doorProfileFolder;
  // The name stays filled in when its symbol is not found, so callers must go by the answer and
  // not by the text.
  name = ReplaceSymbolFolder(names.jambProfile, folder.text);
  TSymbolDefRecord def;
  return FindSymbol(name, def);
}

bool FindWallLayerSymbol(const TEntityRecord& wall, std::string_view folder, std::string& name) {
  name.clear();
  TCatalogueSymbolNames names;
  if (wall.type != TEntityType::wall || !ElementSymbolNames(wall, kAttrWallComponent, names)) return false;
  name = ReplaceSymbolFolder(names.plan, folder);
  TSymbolDefRecord def;
  return FindSymbol(name, def);
}

bool GetWallHatchPattern(const TEntityRecord& record, std::string& pattern, float& spacing) {
  pattern.clear();
  std::int16_t attribute = 0;
  if (record.type == TEntityType::wall) {
    attribute = kAttrWallComponent;
  } else if (record.type == TEntityType::polyline && record.Typ == kPolylineArea) {
    attribute = kAttrAreaComponent;
  } else {
    return false;
  }
  TCatalogueSymbolNames names;
  if (!ElementSymbolNames(record, attribute, names)) return false;
  // Trailing blanks are cut, so a pattern of nothing but blanks counts as none. The spacing is set
  // even then; it is left alone when the record has no catalogue entry.
  pattern = names.hatchPattern;
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  spacing = names.hatchSpacing;
  return !pattern.empty();
}

bool GetWallHatchPatternAndAngle(const TEntityRecord& record, std::string& pattern, float& spacing, float& angle) {
  if (!GetWallHatchPattern(record, pattern, spacing)) return false;
  // The angle stays 0 for an area, which has no direction of its own; a wall's hatch follows its
  // tangent at the middle.
  angle = 0;
  if (record.type == TEntityType::wall) {
    const TWallAxis& axis = record.Bound;
    const TVec3 t = GetAxisTangent(axis, AxisLocalToWorld(axis, AxisNormalisedToLocal(axis, 0, 0, 0)));
    angle = std::atan2(t.y, t.x);
  }
  return true;
}

bool GetWallFillColour(const TEntityRecord& record, std::int16_t& colour) {
  if (record.type != TEntityType::wall) return false;
  colour = record.color;
  return true;
}

void EnableWallLayers(const TEntityRecord& wall, TWallOutlineState& state) {
  // The four caps are read below, so they must already be in the state, as BeginWallOutline leaves
  // them. When no layers can be prepared, layerLines keeps its value.
  if (!PrepareWallLayers(state.layers, state.wallLayerFolder.text, wall)) return;
  ClipLayersByCap(state.layers, wall.Bound, state.startCap, false);
  ClipLayersByCap(state.layers, wall.Bound, state.startCap2, false);
  ClipLayersByCap(state.layers, wall.Bound, state.endCap, true);
  ClipLayersByCap(state.layers, wall.Bound, state.endCap2, true);
  state.layerLines = 1;
}

void PrepareOpeningProfile(const TEntityRecord& wall, const TEntityRecord& opening, TWallOutlineState& state,
                           bool cut) {
  TProfileWalk& p = state.profile;
  p = TProfileWalk{};
  SetNilAddress(p.member);
  SetNilAddress(p.polygon);
  SetNilAddress(p.current);
  // Layer lines still pending from the previous opening must not carry over into this one.
  for (TWallLayerEntry& entry : state.layers) entry.pending = 0;
  const bool applies = state.profileAllLines != 0 || state.profileMarkedLines != 0 ||
                       (opening.Kind == kKindWindow && state.windowProfile != 0);
  std::string name;
  TSymbolDefRecord def;
  if (applies && FindOpeningProfileSymbol(opening, state, name) && FindSymbol(name, def)) {
    p.walking = 1;
    p.member = def.first;
    OpeningFrameMatrix(opening.Bound, false, p.matrix1);
    OpeningFrameMatrix(opening.Bound, true, p.matrix2);
    // A window's generic lines give way as soon as its profile symbol is found, even if that holds
    // no usable outline.
    if (opening.Kind == kKindWindow) state.drawGeneric = 0;
    p.polygon = FindProfilePolygon(def);
    TEntityRecord member;
    if (!IsNilAddress(p.polygon) && ReadEntity(member, p.polygon) && LoadProfilePolygon(member, p)) {
      p.scale = ProfileScale(member, opening.Bound);
      if (member.type == TEntityType::polygon) {
        const TMat4 scale = MakeScale(p.scale, p.scale, 1);
        // The scale comes first in the product, so it acts on the profile's own coordinates and
        // leaves the frame's origin in place.
        MulMatrix(scale, p.matrix1, p.matrix1);
        MulMatrix(scale, p.matrix2, p.matrix2);
      }
      const bool wallFlip = (wall.Bound.hinge & kHingeAcross) != 0;
      const int last = p.pointCount - 1;
      // The chain runs from low to high y. Its first point therefore lies at the min side of the
      // wall, or at the max side when the wall's flag measures y from the other face.
      const TVec3 minEnd = ScaleVec(p.points[wallFlip ? last : 0], p.scale);
      const TVec3 maxEnd = ScaleVec(p.points[wallFlip ? 0 : last], p.scale);
      const TWallAxis& axis = opening.Bound;
      state.workBox.endMin = ProfilePointToWall(axis, minEnd, wallFlip, false).y;
      state.workBox.endMax = ProfilePointToWall(axis, maxEnd, wallFlip, false).y;
      // workBox is the stretch of wall up to the opening, and box is what remains after it. For an
      // opening from 300 to 1200 with a profile starting at x 0, the first ends at 300 and the
      // second resumes at 1200 when cut, or at 300 when not, so that the sides run on.
      state.box.startMin = cut ? ProfilePointToWall(axis, minEnd, wallFlip, true).y : state.workBox.endMin;
      state.box.startMax = cut ? ProfilePointToWall(axis, maxEnd, wallFlip, true).y : state.workBox.endMax;
      // The straight caps at the jambs go off only once an outline is loaded; without one, both
      // boxes keep their ends and caps.
      state.workBox.faces[kBoxEndCap] = 0;
      state.box.faces[kBoxStartCap] = 0;
    }
  }
}

bool NextProfileSegment(const TEntityRecord& wall, TWallOutlineState& state, TEntityRecord& record, bool cut) {
  TProfileWalk& p = state.profile;
  const bool wallFlip = (wall.Bound.hinge & kHingeAcross) != 0;
  // Unfinished work comes first: the rest of the layer lines, then the mirror image of the last
  // line given, and after these the next member.
  if (p.layerLinesDue != 0) {
    if (NextLayerLine(state, state.opening, wallFlip, record)) return true;
    p.layerLinesDue = 0;
  }
  if (p.rereadMirror != 0) {
    // Cleared before the read, so that a member which cannot be read is passed over and not tried
    // again. The copy is built from the stored member with the other jamb's matrix.
    p.rereadMirror = 0;
    TEntityRecord member;
    if (ReadEntity(member, p.current)) {
      record = ProfileLineInFrame(member, p.matrix2, wall, state, cut);
      if (record.user0 == kOutlineClassOpening) record.user0 = kOutlineClassProfileMirror;
      return true;
    }
  }
  // No chain can have more members than the store has slots, so this bound ends the walk even if
  // the links form a loop.
  const std::int32_t limit = std::max<std::int32_t>(TotalSlotCount(), 1);
  while (p.walking != 0) {
    TEntityRecord member;
    if (IsNilAddress(p.member) || p.membersRead >= limit || !ReadEntity(member, p.member)) {
      p.walking = 0;
      break;
    }
    ++p.membersRead;
    p.current = p.member;
    // Moved on before the member is handled, so that a return from the middle of the loop resumes
    // at the next one, while current still names the member to mirror.
    p.member = member.next;
    if (IsProfileLineMember(member)) {
      const bool shown = state.profileAllLines != 0 || (state.profileMarkedLines != 0 && member.color == 2);
      if (!shown) continue;
      record = ProfileLineInFrame(member, p.matrix1, wall, state, cut);
      p.rereadMirror = 1;
      return true;
    }
    if (member.type == TEntityType::pt) {
      if (!UsesProfilePoints(state) || member.user0 == kProfileMarkA || member.user0 == kProfileMarkB) continue;
      // Asks for no mirror image, because the line already reaches from one jamb to the other.
      record = ProfilePointLine(member, state, wall, cut);
      return true;
    }
    // The layer lines come when the walk reaches the outline itself, as their gaps are worked out
    // from its points. The flag is set before the first line is fetched, so that later calls
    // continue with the rest.
    if (SameAddress(p.current, p.polygon) && state.layerLines != 0) {
      LayerGapsFromProfile(state.layers, p, state.opening.width, wallFlip);
      p.layerLinesDue = 1;
      if (NextLayerLine(state, state.opening, wallFlip, record)) return true;
      p.layerLinesDue = 0;
    }
  }
  return false;
}

}  // namespace kv
