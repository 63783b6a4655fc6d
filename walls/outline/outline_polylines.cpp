#include "walls/outline/outline_polylines.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "database/regions/region_entities.h"
#include "database/regions/segment_chains.h"
#include "database/store/record_store.h"
#include "geometry/junction_box.h"
#include "geometry/single.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/library_symbols.h"
#include "walls/outline/opening_symbols.h"

namespace kv {

namespace {

constexpr std::int16_t kFillClass = 4;
constexpr float kNoArc = 1e-6f;
// A cut holds at most a profile's points.
constexpr int kCutPointsMax = kProfilePointsMax;

// Doors, double doors and windows are cut across the whole wall (or by their jamb profile);
// recesses and holes from their face in by their depth.
bool IsFramedOpening(std::int16_t kind) { return kind >= 1 && kind <= 3; }
bool IsRecessOrHole(std::int16_t kind) { return kind >= 4 && kind <= 6; }

// A polyline whose build failed goes whole. The record in hand, not the stored one, is deleted:
// it alone knows the vertices and attributes appended since it was last written.
void DiscardPolyline(TEntityRecord& polyline) {
  if (IsNilAddress(polyline.addr)) return;
  DeleteEntity(polyline);
  SetNilAddress(polyline.addr);
}

// A line or an arc appended in the sense the outline runs. An arc record always runs
// counter-clockwise, so where the outline goes along it clockwise it is entered at its end with
// the bulge turned round; appended as it stands, its vertex would sit at the wrong end and the
// outline would cut across the wall.
bool AppendPiece(const TEntityRecord& piece, bool clockwise, TEntityAddress& head, TEntityAddress& tail) {
  if (piece.type != TEntityType::line && piece.type != TEntityType::line3 && piece.type != TEntityType::arc) {
    return false;
  }
  TPathCursor cursor;
  InitPathCursor(cursor);
  EntityToPathSegment(piece, cursor, true);
  if (clockwise && piece.type == TEntityType::arc) {
    cursor.pnt = cursor.nextPnt;
    cursor.bulge = -cursor.bulge;
  }
  return AppendPathVertex(cursor, head, tail);
}

// Whether the box walk's piece runs clockwise where it is an arc: an arc runs the way of the axis
// it comes from (counter-clockwise for a positive radius), and pieces 2, 3 and 4 are their axes
// reversed.
bool BoxPieceClockwise(const TEntityRecord& wall, const TWallOutlineState& s, int piece) {
  switch (piece) {
    case 1: return wall.Bound.dis < 0;
    case 2: return s.endCap.dis > 0;
    case 3: return s.endCap2.dis > 0;
    case 4: return wall.Bound.dis > 0;
    case 5: return s.startCap.dis < 0;
    case 6: return s.startCap2.dis < 0;
    default: return false;
  }
}

// The six pieces of the wall's box walk as the polyline's path.
bool AppendBoxWalk(const TEntityRecord& wall, const TWallOutlineState& state, TEntityRecord& polyline) {
  TWallOutlineState walk = state;
  walk.boxStep = 0;
  TEntityRecord piece;
  int count = 0;
  while (NextWallBoxSegment(wall, walk, piece)) {
    ++count;
    if (!AppendPiece(piece, BoxPieceClockwise(wall, state, count), polyline.firstVertex, polyline.lastVertex)) {
      return false;
    }
  }
  return count > 0;
}

// The opening's jamb profile when its symbol has an outline: its chain of points and scale.
bool LoadOpeningProfile(const TEntityRecord& opening, const TWallOutlineState& state, TProfileWalk& profile) {
  profile = TProfileWalk{};
  std::string name;
  TSymbolDefRecord def;
  if (!FindOpeningProfileSymbol(opening, state, name) || !FindLibrarySymbol(name, def)) return false;
  const TEntityAddress polygon = FindProfilePolygon(def);
  TEntityRecord member;
  if (IsNilAddress(polygon) || !ReadEntity(member, polygon) || !LoadProfilePolygon(member, profile)) return false;
  profile.scale = ProfileScale(member, opening.Bound);
  return profile.pointCount >= 2;
}

// The opening's cut at its start in wall coordinates: (across, offset from the opening's back).
// 0 points for an item that cuts nothing.
int OpeningCut(const TEntityRecord& wall, const TWallOutlineState& state, const TEntityRecord& opening,
               TVec3 (&cut)[kCutPointsMax]) {
  const TWallAxis& a = opening.Bound;
  const float low = a.dis - a.width / 2, high = a.dis + a.width / 2;
  if (IsFramedOpening(opening.Kind)) {
    TProfileWalk profile;
    if (state.profileAllLines != 0 && LoadOpeningProfile(opening, state, profile)) {
      const bool wallFlip = (wall.Bound.hinge & kHingeAcross) != 0;
      const int n = std::min<int>(profile.pointCount, kCutPointsMax);
      for (int i = 0; i < n; ++i) {
        const TVec3 w = ProfilePointToWall(a, ScaleVec(profile.points[i], profile.scale), wallFlip, false);
        cut[i] = {w.x, w.y - a.back, 0};
      }
      return n;
    }
    cut[0] = {low, 0, 0};
    cut[1] = {high, 0, 0};
    return 2;
  }
  if (IsRecessOrHole(opening.Kind)) {
    if ((a.hinge & kHingeAcross) != 0) {
      cut[0] = {high, 0, 0};
      cut[1] = {high - opening.Depth, 0, 0};
    } else {
      cut[0] = {low, 0, 0};
      cut[1] = {low + opening.Depth, 0, 0};
    }
    return 2;
  }
  return 0;
}

// One opening as a sub-contour of the outline. False when the store fails; the sub-contour's path
// is then freed here, as the stored sub-contour does not hold it yet.
bool AddOpeningContour(const TEntityRecord& wall, const TWallOutlineState& state, const TEntityRecord& opening,
                       TEntityRecord& polyline) {
  TVec3 cut[kCutPointsMax];
  const int n = OpeningCut(wall, state, opening, cut);
  if (n == 0) return true;
  TEntityRecord contour;
  if (!AddSubContour(polyline, contour)) return false;
  bool ok = true;
  for (int i = 0; ok && i < n; ++i) {
    TPathCursor cursor;
    InitPathCursor(cursor);
    cursor.pnt = cut[i];
    ok = AppendPathVertex(cursor, contour.firstVertex, contour.lastVertex);
  }
  ok = ok && SubContourToWorld(contour, opening.Bound);
  if (!ok) FreePathChain(RecordStoreOf(contour), contour.firstVertex, contour.lastVertex);
  return ok;
}

bool AddOpeningContours(const TEntityRecord& wall, const TWallOutlineState& state, TEntityRecord& polyline) {
  bool ok = true;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallOpen) ok = AddOpeningContour(wall, state, item, polyline);
    return ok;
  });
  return ok;
}

// Every vertex of the path moved across into [low, high] of the axis, its crossing tag cleared.
bool ClampPathAcross(TEntityAddress head, const TWallAxis& axis, float low, float high) {
  bool ok = true;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& at) {
    TPathCursor v = at;
    TVec3 local = AxisWorldToLocal(axis, v.pnt);
    const float across = std::clamp(local.x, low, high);
    if (across == local.x && v.tag == 0) return true;
    if (across != local.x) {
      local.x = across;
      v.pnt = AxisLocalToWorld(axis, local);
    }
    v.tag = 0;
    ok = WritePathVertex(v);
    return ok;
  });
  return ok;
}

// Both chains split where the sub-contours cross the box. A sub-contour is no entity of a layer:
// the split works on a copy without an address, and the sub-contour is written with the new ends.
bool SplitSubContours(TEntityRecord& polyline, TEntityRecord& box) {
  TRecordStore& store = RecordStoreOf(polyline);
  const std::int32_t limit = std::max<std::int32_t>(TotalSlotCount(), 1);
  TEntityAddress at = polyline.firstVoid;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store)) return false;
    TEntityRecord path = contour;
    SetNilAddress(path.addr);
    const bool split = IntersectChains(path, box);
    contour.firstVertex = path.firstVertex;
    contour.lastVertex = path.lastVertex;
    if (!WriteSubContour(contour) || !split) return false;
    at = contour.next;
  }
  return true;
}

bool ClampSubContours(const TEntityRecord& polyline, const TWallAxis& axis, float low, float high) {
  TRecordStore& store = RecordStoreOf(polyline);
  const std::int32_t limit = std::max<std::int32_t>(TotalSlotCount(), 1);
  TEntityAddress at = polyline.firstVoid;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store) || !ClampPathAcross(contour.firstVertex, axis, low, high)) return false;
    at = contour.next;
  }
  return true;
}

// The outline polyline, stored, as the record in hand; nothing left behind when it fails.
bool BuildWallOutline(const TEntityRecord& wall, const TWallOutlineState& state, TEntityRecord& polyline) {
  if (!AddClosedPolyline(polyline)) return false;
  if (AppendBoxWalk(wall, state, polyline) && UpdateEntityInPlace(polyline) &&
      AddOpeningContours(wall, state, polyline) && UpdateEntityInPlace(polyline)) {
    return true;
  }
  DiscardPolyline(polyline);
  return false;
}

}  // namespace

float WallArcBulge(const TWallAxis& axis, float length) {
  if (axis.curved == 0 || std::fabs(axis.dis) <= kNoArc || std::fabs(length) <= kNoArc) return 0;
  const float angle = static_cast<float>(std::fabs(double{length} / axis.dis));
  TVec3 p0{}, p1{};
  float bulge = 0;
  BulgeFromArc({0, 0, 0}, true, 0, angle, 1, p0, p1, bulge);
  return double{axis.dis} * length > 0 ? bulge : -bulge;
}

bool AppendEntityToPath(const TEntityRecord& record, TEntityAddress& head, TEntityAddress& tail) {
  return AppendPiece(record, false, head, tail);
}

bool CopyAttributes(const TEntityRecord& from, TEntityRecord& to) {
  return CopyAttributeChain(from.attrHead, to.attrHead, to.attrTail);
}

bool SubContourToWorld(TEntityRecord& subContour, const TWallAxis& opening) {
  TRecordStore& store = RecordStoreOf(subContour);
  const TEntityAddress first = subContour.firstVertex;
  const double span = double{opening.front} - opening.back;
  const auto along = [&](float offset) { return Single(span - 2.0 * offset); };
  const std::int32_t limit = PathWalkLimit(store);
  TEntityAddress at = subContour.lastVertex;
  bool wasLast = true;
  // From the last vertex back to the first, each mirror appended at the tail: the mirrored cut
  // runs back the way the cut came.
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TPathCursor v;
    if (!ReadPathVertexIn(v, at, subContour.firstVertex, store)) return false;
    const float across = v.pnt.x, offset = v.pnt.y;
    const bool wasFirst = SameAddress(at, first);
    const TEntityAddress previous = v.prev;
    v.pnt = AxisLocalToWorld(opening, {across, opening.back + offset, opening.base});
    v.bulge = wasLast ? WallArcBulge(opening, along(offset)) : 0;
    v.kind = v.bulge != 0 ? kSegmentArc : kSegmentStraight;
    if (!WritePathVertex(v)) return false;
    TPathCursor mirror;
    InitPathCursor(mirror);
    mirror.pnt = AxisLocalToWorld(opening, {across, opening.front - offset, opening.base});
    mirror.bulge = wasFirst ? -WallArcBulge(opening, along(offset)) : 0;
    mirror.kind = mirror.bulge != 0 ? kSegmentArc : kSegmentStraight;
    if (!AppendPathVertexIn(mirror, subContour.firstVertex, subContour.lastVertex, store)) return false;
    if (wasFirst) break;
    wasLast = false;
    at = previous;
  }
  return WriteSubContour(subContour);
}

bool MakeWallOutlinePolyline(const TEntityRecord& wall, const TWallOutlineState& state, TEntityAddress& address) {
  SetNilAddress(address);
  TEntityRecord polyline;
  if (!BuildWallOutline(wall, state, polyline)) return false;
  address = polyline.addr;
  return true;
}

bool MakeWallBoxPolyline(const TWallAxis& axis, TEntityRecord& record) {
  if (!AddClosedPolyline(record)) return false;
  const TAxisBox box = GetMitredAxisBox(axis, 0, 0);
  for (int piece = 1; piece <= 4; ++piece) {
    // Piece 1 runs the way of the axis, piece 3 against it; 2 and 4 are lines.
    const bool clockwise = piece == 1 ? axis.dis < 0 : axis.dis > 0;
    TEntityRecord p;
    if (!WallBoxPiece(box, axis, piece, p) || !AppendPiece(p, clockwise, record.firstVertex, record.lastVertex)) {
      DiscardPolyline(record);
      return false;
    }
  }
  if (UpdateEntityInPlace(record)) return true;
  DiscardPolyline(record);
  return false;
}

bool ClipPolylineToWall(TEntityRecord& polyline, const TWallAxis& axis) {
  TEntityRecord box;
  if (!MakeWallBoxPolyline(axis, box)) return false;
  const float low = axis.dis - axis.width / 2, high = axis.dis + axis.width / 2;
  const bool ok = IntersectChains(polyline, box) && SplitSubContours(polyline, box) &&
                  ClampPathAcross(polyline.firstVertex, axis, low, high) &&
                  ClampSubContours(polyline, axis, low, high);
  DiscardPolyline(box);
  return ReadEntity(polyline, polyline.addr) && ok;
}

bool MakeLayerFillPolyline(const TEntityRecord& wall, const TWallOutlineState& state, int index,
                           TEntityRecord& record) {
  if (index < 1 || index >= kWallLayerEntries) return false;
  const TWallLayerEntry& start = state.layers[index - 1];
  const TWallLayerEntry& end = state.layers[index];
  TEntityRecord member;
  if (start.kind != 2 || end.kind != 3 || !ReadEntity(member, start.member)) return false;
  TWallAxis carrier = OffsetAxis(wall.Bound, Single((double{start.across} + end.across) / 2));
  carrier.width = std::fabs(end.across - start.across);
  if (!BuildWallOutline(wall, state, record)) return false;
  bool ok = ClipPolylineToWall(record, carrier);
  if (ok) {
    record.width = member.width;
    record.ovrshut = member.ovrshut;
    record.color = member.color;
    record.linetype = member.linetype;
    ok = CopyAttributes(member, record);
    record.hatched = true;
    record.user0 = kFillClass;
    ok = ok && UpdateEntityInPlace(record);
  }
  if (!ok) DiscardPolyline(record);
  return ok;
}

bool WallEndPiece(const TEntityRecord& wall, int piece, TEntityRecord& record) {
  if (piece < 1 || piece > 6) return false;
  TAxisBox box = GetMitredAxisBox(wall.Bound, 0, 0);
  bool supplied = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::walljunc) return true;
    TrimBoxByJunction(box, item.Kind, item.Bound);
    const bool atEnd = (item.Bound.hinge & kHingeAlong) != 0;
    const bool threeWall = item.Kind == kThreeWallFirst || item.Kind == kThreeWallSecond;
    const std::uint16_t slot = item.Bound.hinge;
    switch (piece) {
      case 2: supplied = (item.Kind == kTeeEnd && atEnd) || (threeWall && slot == 3); break;
      case 3: supplied = threeWall && slot == 2; break;
      case 5: supplied = (item.Kind == kTeeEnd && !atEnd) || (threeWall && slot == 0); break;
      case 6: supplied = threeWall && slot == 1; break;
      default: break;
    }
    if (supplied) WallAxisToEntity(piece == 2 ? ReverseAxis(item.Surf) : item.Surf, record);
    return !supplied;
  });
  if (supplied) return true;
  // Pieces 3 and 6 are the second caps, which a plain end has only as a point.
  switch (piece) {
    case 1: return WallBoxPiece(box, wall.Bound, 1, record);
    case 2: return WallBoxPiece(box, wall.Bound, 2, record);
    case 3:
      if (!WallBoxPiece(box, wall.Bound, 2, record)) return false;
      record.pt2 = record.pt1;
      return true;
    case 4: return WallBoxPiece(box, wall.Bound, 3, record);
    case 5: return WallBoxPiece(box, wall.Bound, 4, record);
    default:
      if (!WallBoxPiece(box, wall.Bound, 4, record)) return false;
      record.pt1 = record.pt2;
      return true;
  }
}

}  // namespace kv
