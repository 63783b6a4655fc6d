/*
 * Turns the current view and its entities into packed records and sends them one by one to the
 * level-3 driver. RunLev3Output sends the opening records, viewport, camera and light, then lets
 * Lev3OutputEntities walk the filter; the vectoriser calls Lev3PolygonCallback for the faces, and
 * this sends the polygons. The callback shares its state with the walk through gLev3Walk. Window
 * placement reuses the same camera and light builders. A refused record ends the sequence it
 * belongs to, and the callers learn of it from the result.
 */
#include "render/shading/element_output.h"

#include <algorithm>
#include <cmath>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/records/entity_record.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"
#include "geometry/angles.h"
#include "geometry/facing.h"
#include "geometry/matrices.h"
#include "render/hidden/hidden_line_run.h"
#include "render/shading/lev3_binding.h"
#include "render/shading/shaded_rendering.h"

namespace kv {

namespace {

constexpr float kLev3DefaultAngle = 60;
constexpr double kLev3LightFactor = 0.707;

struct TLev3Walk {
  bool smooth = false;
  bool stop = false;
  bool failed = false;
  std::int16_t colour = 0;
};
// The face callback has no parameter for the walk's state, so it is reached here; null outside
// Lev3OutputEntities.
TLev3Walk* gLev3Walk = nullptr;

template <class T>
bool Lev3Send(std::int16_t code, const T& record) {
  return Lev3RecordSend(code, &record, sizeof record);
}

// Cuts the unused vertices off the end of the record, each a point and a normal: for n = 4, 32 of
// the 36 are left out. This works only while points is the last field.
std::uint32_t Lev3RecordSize(int n) {
  return static_cast<std::uint32_t>(sizeof(TLev3PolygonRecord) - sizeof(TVec3) * 2 * (36 - n));
}

void Lev3PolygonCallback(TDisplayContext&, const TEntityRecord& face, const TEntityRecord& normals, std::uint8_t,
                         std::uint8_t, bool withNormals, const TMat4& matrix) {
  // The vectoriser may go on delivering faces after a break or a refusal; they are dropped here.
  if (gLev3Walk == nullptr || gLev3Walk->stop || gLev3Walk->failed) return;
  TLev3Walk& w = *gLev3Walk;
  if (BreakPort().CheckBreak() == kBreakStop) {
    w.stop = true;
    return;
  }
  // The record and the local array hold 36 vertices, so further points are cut off.
  const int n = std::clamp<int>(face.npnts, 0, 36);
  TLev3PolygonRecord r;
  r.colour = w.colour;
  if (face.user0 == 2) return;  // holes are not sent
  // A face with user0 of 0 goes out as separate two-point polygons. With 4 points a closed one
  // gives 4 segments, the last from point 3 back to point 0, and an open one gives 3.
  if (face.user0 == 0) {
    const bool open = face.user1 == 1;
    const int segments = open ? n - 1 : n;
    for (int i = 0; i < segments && !w.failed; ++i) {
      TLev3PolygonRecord line;
      line.colour = w.colour;
      line.attributes[0] = 2;
      line.points[0][0] = TransformPoint(face.poly[i], matrix);
      line.points[1][0] = TransformPoint(face.poly[(i + 1) % n], matrix);
      if (!Lev3RecordSend(lev3rec::kPolygon, &line, Lev3RecordSize(2))) w.failed = true;
    }
    return;
  }
  if (n < 3) return;
  TVec3 points[36];
  for (int i = 0; i < n; ++i) points[i] = TransformPoint(face.poly[i], matrix);
  // Normals are directions, but TransformPoint also applies the matrix's translation; subtracting
  // the transformed origin takes it out again.
  const TVec3 origin = TransformPoint(TVec3{0, 0, 0}, matrix);
  TVec3 flat{0, 0, 0};
  FaceNormal(points, n, flat);
  const bool smooth = w.smooth && withNormals && normals.npnts > 0;
  r.attributes[0] = static_cast<std::uint8_t>(n);
  if (smooth) r.attributes[1] = 0x10;
  for (int i = 0; i < n; ++i) {
    r.points[i][0] = points[i];
    if (smooth) {
      // If there are fewer normals than points, the last normal serves the remaining vertices.
      const TVec3 q = TransformPoint(normals.poly[std::min<int>(i, normals.npnts - 1)], matrix);
      r.points[i][1] = TVec3{q.x - origin.x, q.y - origin.y, q.z - origin.z};
    } else {
      r.points[i][1] = flat;
    }
    // Clears the bit of a hidden edge, 16 edges to a word: edge 17 is bit 1 of word 1.
    if (!face.isln[i]) r.edges[i / 16] = static_cast<std::uint16_t>(r.edges[i / 16] & ~(1u << (i % 16)));
  }
  if (!Lev3RecordSend(lev3rec::kPolygon, &r, Lev3RecordSize(n))) w.failed = true;
}

TLev3CameraRecord Lev3Camera() {
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  TLev3CameraRecord c;
  c.eye = view.camera2;
  c.target = view.camera1;
  c.third = view.camera1;
  const double dx = double{c.eye.x} - c.target.x, dy = double{c.eye.y} - c.target.y,
               dz = double{c.eye.z} - c.target.z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  c.angle1 = kLev3DefaultAngle;
  // Other view kinds keep the default angle, as does a view whose eye and target coincide.
  if (ViewState().ViewKind() == kPerspectiveViewKind && distance > 0) {
    // The factor 360 / M_PI turns radians into degrees and doubles them: pi/4 becomes 90.
    c.angle1 = static_cast<float>(ArcTan2(-(distance * view.cameraValue), distance) * 360 / M_PI);
  }
  c.angle2 = 0;
  c.scale = view.zoom;
  return c;
}

// The position depends on the eye's distance from the target, not on its direction: at distance
// 100, d is 70.7 and from is (-70.7, 70.7, 70.7). The caller's flags are added to 0x101, so 2
// gives 0x103.
TLev3LightRecord Lev3Light(const TLev3CameraRecord& camera, std::int32_t flags) {
  const double dx = double{camera.eye.x} - camera.target.x, dy = double{camera.eye.y} - camera.target.y,
               dz = double{camera.eye.z} - camera.target.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz) * kLev3LightFactor;
  TLev3LightRecord l;
  l.flags = flags | 0x101;
  l.from = TVec3{static_cast<float>(-d), static_cast<float>(d), static_cast<float>(d)};
  l.to = camera.target;
  l.value = 1;
  return l;
}

}  // namespace

// A user break ends the walk but is no failure: the entity begun still gets its end record and the
// result is true. After a refused record nothing more is sent, not even that end record.
bool Lev3OutputEntities(TEntityFilter& filter, bool smooth) {
  TLev3Walk walk;
  walk.smooth = smooth;
  gLev3Walk = &walk;
  TDisplayContext ctx;
  InitFaceDisplayContext(ctx);
  TMat4 identity;
  SetIdentity(identity);
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); !walk.stop && !walk.failed && ReadEntity(entity, a);
       a = NextFilteredEntity(entity, filter)) {
    if (!IsEdgeGeneratingType(static_cast<int>(entity.type))) continue;
    TLev3EntityRecord e{entity.addr, 0};
    if (!Lev3Send(lev3rec::kBeginEntity, e)) walk.failed = true;
    walk.colour = entity.color;
    if (!walk.failed) VectoriseEntityFaces(ctx, entity, identity, smooth, Lev3PolygonCallback);
    if (!walk.failed && !Lev3Send(lev3rec::kEndEntity, e)) walk.failed = true;
  }
  // The walk is a local variable, so the pointer must be cleared before it goes out of scope.
  gLev3Walk = nullptr;
  return !walk.failed;
}

// Each step runs only if the one before it was accepted; a break during the entities still returns
// 0.
std::int16_t RunLev3Output(TEntityFilter& filter) {
  if (!Lev3RecordSend(lev3rec::kOpen, nullptr, 0)) return 7;
  const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
  const std::int16_t edges[4] = {area.left, area.top, area.right, area.bottom};
  if (!Lev3RecordSend(lev3rec::kViewport, edges, sizeof edges)) return 6;
  if (!Lev3RecordSend(lev3rec::kAfterViewport, nullptr, 0)) return 5;
  const TLev3CameraRecord camera = Lev3Camera();
  if (!Lev3Send(lev3rec::kCamera, camera)) return 4;
  if (!Lev3Send(lev3rec::kLight, Lev3Light(camera, 2))) return 2;
  if (!Lev3OutputEntities(filter, true)) return 1;
  return 0;
}

std::int16_t Lev3PlaceWindow(TLev3OutputState& state) {
  if (!Lev3Send(lev3rec::kWindow, state.window)) return 1;
  const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
  const std::int16_t edges[4] = {area.left, area.top, area.right, area.bottom};
  if (!Lev3RecordSend(lev3rec::kViewport, edges, sizeof edges)) return 2;
  const TLev3CameraRecord camera = Lev3Camera();
  if (!Lev3Send(lev3rec::kCamera, camera)) return 3;
  if (!Lev3Send(lev3rec::kPlacementLight, Lev3Light(camera, 0))) return 4;
  // The first record carries the negated window number, the second the number itself: window 3
  // sends -3, then 3.
  TLev3PlacementRecord first{{static_cast<std::int16_t>(-state.window), state.kind, 0}, state.id};
  TLev3PlacementRecord second{{state.window, state.kind, 0}, state.id};
  if (!Lev3Send(lev3rec::kPlaceFirst, first) || !Lev3Send(lev3rec::kPlaceSecond, second)) return 5;
  return 0;
}

bool Lev3CloseWindow(TLev3OutputState& state) {
  TLev3PlacementRecord close{{state.window, 0, 0}, state.id};
  const bool sent = Lev3Send(lev3rec::kClose, close);
  // A refused close leaves the window marked open, so the closing can be tried again.
  if (sent) state.open = false;
  return sent;
}

}  // namespace kv
