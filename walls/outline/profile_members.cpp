/*
 * Walks the members of a library symbol and turns them into something the wall outline can draw.
 * The walk hands out one member at a time; its points or y range can be read from it, a matrix
 * carries it into an opening's frame, and its colour and class are set against the wall. The point
 * helpers share one reader for polygons and polylines, and the transform splits the matrix into
 * scale, turn and shift for the types it does not handle one by one.
 */
#include "walls/outline/profile_members.h"

#include <algorithm>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "geometry/matrices.h"
#include "walls/outline/outline_state.h"
#include "walls/outline/wall_layers.h"

namespace kv {

namespace {

constexpr float kTiltLimit = 1e-6f;
constexpr std::string_view kWallLineAttribute = "wallline";

}  // namespace

void ForEachSymbolMember(const TSymbolDefRecord& def, const std::function<void(const TEntityRecord&)>& visit) {
  // A sound chain cannot hold more members than there are slots, so this bound ends the walk even
  // when damaged links run in a circle.
  const std::int32_t limit = std::max<std::int32_t>(TotalSlotCount(), 1);
  TEntityAddress at = def.first;
  for (std::int32_t n = 0; n < limit && !IsNilAddress(at); ++n) {
    TEntityRecord member;
    if (!ReadEntity(member, at)) return;
    visit(member);
    if (SameAddress(at, def.last)) return;
    at = member.next;
  }
}

bool MemberPoints(const TEntityRecord& member, TVec3 (&points)[kMaxPolygonVertices], int& count) {
  count = 0;
  if (member.type == TEntityType::polygon) {
    count = std::clamp<int>(member.npnts, 0, kMaxPolygonVertices);
    std::copy(member.poly, member.poly + count, points);
  } else if (member.type == TEntityType::polyline) {
    TPathCursor cursor;
    TEntityAddress at = member.firstVertex;
    // Vertices alone are taken, so an arc segment counts as its chord.
    while (count < kMaxPolygonVertices && !IsNilAddress(at) && ReadPathVertex(cursor, at, member.firstVertex)) {
      points[count++] = cursor.pnt;
      if (cursor.last) break;
      at = cursor.next;
    }
  }
  return count > 0;
}

bool MemberYRange(const TEntityRecord& member, float& minY, float& maxY) {
  TVec3 points[kMaxPolygonVertices];
  int count = 0;
  if (!MemberPoints(member, points, count)) return false;
  minY = maxY = points[0].y;
  for (int i = 1; i < count; ++i) {
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  return true;
}

TEntityRecord PolylineToPolygon(const TEntityRecord& polyline) {
  TEntityRecord polygon = polyline;
  polygon.type = TEntityType::polygon;
  int count = 0;
  MemberPoints(polyline, polygon.poly, count);
  polygon.npnts = static_cast<std::int16_t>(count);
  // Flag i stands for the edge from point i to the next: three vertices of an open polyline give
  // true, true, false, those of a closed one true three times.
  for (int i = 0; i < count; ++i) polygon.isln[i] = i + 1 < count || polyline.pclos;
  return polygon;
}

// Points are row vectors here: rows 0 to 2 are the images of the axes, and elements 12 to 14 are
// the shift. A quarter turn has m[0] = 0 and m[1] = 1, giving atan2(1, 0), which is 90 degrees.
TPlanTransform DecomposeMatrix2D(const TMat4& m) {
  TPlanTransform t;
  t.translation = {m.m[12], m.m[13], m.m[14]};
  for (int axis = 0; axis < 3; ++axis) {
    const float* row = m.m + 4 * axis;
    const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    (axis == 0 ? t.scales.x : axis == 1 ? t.scales.y : t.scales.z) = length;
  }
  // A mirrored frame (the far jamb) keeps its mirror in the y scale: lengths alone would lose it.
  if (m.m[0] * m.m[5] - m.m[1] * m.m[4] < 0) t.scales.y = -t.scales.y;
  const bool tilted = std::fabs(m.m[8]) >= kTiltLimit || std::fabs(m.m[9]) >= kTiltLimit;
  t.angle = tilted ? 0 : std::atan2(m.m[1], m.m[0]);
  return t;
}

void TransformProfileMember(TEntityRecord& record, const TMat4& matrix) {
  const TEntityAddress layer = record.layer;
  SetNilAddress(record.layer);
  switch (record.type) {
    case TEntityType::line:
      record.pt1 = TransformPoint(record.pt1, matrix);
      record.pt2 = TransformPoint(record.pt2, matrix);
      break;
    case TEntityType::arc:
      TransformEntity(record, matrix, false, false);
      break;
    case TEntityType::circle:
      record.Center = TransformPoint(record.Center, matrix);
      // The x scale is a length and so never negative: a mirror cannot turn the radius negative.
      record.Radius *= DecomposeMatrix2D(matrix).scales.x;
      break;
    default: {
      const TPlanTransform t = DecomposeMatrix2D(matrix);
      // Scale, turn, then move: with scale 2, a quarter turn and a shift of (10, 0), the point (1,
      // 0) goes to (2, 0), then (0, 2), then (10, 2). Another order would stretch along turned
      // axes or scale the shift.
      ScaleEntity(record, TVec3{0, 0, 0}, t.scales);
      TEntityRotation rotation;
      rotation.angle = t.angle;
      rotation.cosine = std::cos(t.angle);
      rotation.sine = std::sin(t.angle);
      RotateEntity(record, rotation);
      MoveEntity(record, t.translation);
    }
  }
  record.layer = layer;
}

void ClassifyProfileLine(TEntityRecord& record, const TEntityRecord& wall, bool cut) {
  TAttributeRecord attribute;
  const bool wallLine =
      record.color == 2 || (!IsNilAddress(record.attrHead) && FindAttribute(record.attrHead, kWallLineAttribute, attribute));
  if (wallLine) record.color = wall.color;
  record.user0 = wallLine && cut ? kOutlineClassWall : kOutlineClassOpening;
}

bool DecodePointStyle(const TEntityRecord& point, TEntityRecord& record) {
  if (point.mrkvec.x != 2) return false;
  const double packed = point.mrkvec.y;
  if (!IsSaneSingle(packed)) return false;
  // A packed 503 gives round(5.03) = 5 and 503 - 500 = 3. Rounding to the nearest hundred needs a
  // line type below 50; 560 would read as colour 6 and line type -40.
  const double colour = std::nearbyint(packed / 100);
  record.color = ColourFromReal(colour);
  record.linetype = LineTypeFromReal(packed - 100 * colour);
  record.width = 1;
  record.ovrshut = 0;
  if (IsSaneSingle(point.mrkvec.z) && point.mrkvec.z > 0) record.factor = point.mrkvec.z;
  return true;
}

}  // namespace kv
