/*
 * Draws the filtered entities as shaded faces through the level-3 driver. A run walks the entities
 * twice: the first walk only collects the depth range, the second maps points to the device and
 * sends polygons. The vectoriser hands each face to ShadeCallback, which finds the running call's
 * state through gShadeState, cuts the face, picks its colours and passes it to MapAndSend. Holes
 * arrive before the face they belong to and are closed by a box afterwards. A run starts only from
 * shading state 0, and a driver failure changes that state, which blocks later runs.
 */
#include "render/shading/shaded_rendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/clipping.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/render.h"
#include "engine/ports/global_commands.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "foundation/ports/engine.h"
#include "geometry/facing.h"
#include "geometry/matrices.h"
#include "render/hidden/hidden_line_run.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/shading/lev3_binding.h"

namespace kv {

namespace {

constexpr std::int16_t kNoDepthRangeMessage = 5775;
constexpr std::int16_t kMeasuringProgressMessage = Msg(5003);
constexpr std::int16_t kDrawingProgressMessage = Msg(5004);
constexpr std::int16_t kShadeProgressEndMessage = Msg(5006);
// Slack of the inside test in ClipPolygonToBox, in the units of the box it is given: pixels for
// the viewport, model units for the section box.
constexpr double kClipTolerance = 0.12;
constexpr double kNearW = 0.01;
constexpr std::int16_t kDeviceZNearest = 32767;
// The attribute word's defaults: byte 0 bits 0 and 1 (the driver's own), byte 3 bit 5.
constexpr std::uint8_t kShadeDefaultFlags = 0x03;
constexpr std::uint8_t kShadeDefaultByte3 = 0x20;

// Measuring lasts for a whole walk. Within the drawing walk the state switches between drawing and
// holes as faces arrive, and the hole box value is set only while that box is being sent.
enum TShadePass : std::uint8_t { kMeasuring = 0, kDrawing = 1, kHoles = 2, kHoleBox = 3 };

struct TRenderState {
  TMat4 matrix{};
  bool perspective = false;
  TVec3 light{};
  // Stays false when no point was measured, in which case zmin and zmax mean nothing.
  bool rangeStarted = false;
  double zmin = 0, zmax = 0;
  // The scale is held times 1000; MapAndSend multiplies by 0.001 again.
  double scale = 1000, offset = 0;
  TVec3 viewMin{}, viewMax{};  // the viewport in device pixels (z unused)
  std::int32_t flipY = 0;      // top + bottom: the driver's y grows upward
  std::uint8_t pass = kMeasuring;
  // 0 draws edges in colour 0, 1 draws none, 2 uses the face's own edge colour, and 3 paints faces
  // in the background colour without smoothing.
  std::int16_t edgeMode = 1;
  bool smooth = false;
  bool deviceSmooth = false;
  // When false, a face gets its plain base colour and a point the fixed nearest depth, so no
  // measuring walk is needed.
  bool depthAndShading = true;
  std::int16_t overrideColour = 0;
  std::int16_t background = 0;
  int ramp = kShadeRampLength;
  bool sixteenColours = false;
  bool holeBoxPending = false;
  TVec3 holeMin{}, holeMax{};
  bool stop = false;
  // The section box (model coordinates) and the way back into the model from the view.
  bool sectionBox = false;
  TVec3 boxMin{}, boxMax{};
  TMat4 inverse{};
  // Progress: the entities counted, the share one step adds and how many entities make a step.
  std::int32_t counted = 0;
  std::int32_t walked = 0;
  std::int32_t every = 1;
  double share = 0;
  double percent = 0;
  std::int16_t progressMessage = 0;
};
// The running call's state, for the vectoriser's callback.
TRenderState* gShadeState = nullptr;

// The state lives on the caller's stack, so the pointer to it is cleared on each way out, early
// returns included. A second instance inside the first would leave the pointer null for the outer
// one.
class TPublishedShadeState {
 public:
  explicit TPublishedShadeState(TRenderState& s) { gShadeState = &s; }
  ~TPublishedShadeState() { gShadeState = nullptr; }
  TPublishedShadeState(const TPublishedShadeState&) = delete;
  TPublishedShadeState& operator=(const TPublishedShadeState&) = delete;
};

double Dot3(const TVec3& a, const TVec3& b) { return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z; }

// A vector of length zero, or with a NaN in it, gives the zero vector, which callers take as no
// direction.
TVec3 Unit(const TVec3& v) {
  const double l = std::sqrt(Dot3(v, v));
  if (!(l > 0)) return TVec3{0, 0, 0};
  return TVec3{static_cast<float>(v.x / l), static_cast<float>(v.y / l), static_cast<float>(v.z / l)};
}

TVec3 Lerp(const TVec3& a, const TVec3& b, double t) {
  return TVec3{static_cast<float>(a.x + (b.x - a.x) * t), static_cast<float>(a.y + (b.y - a.y) * t),
               static_cast<float>(a.z + (b.z - a.z) * t)};
}

// A perspective's points through the homogeneous matrix, cut where the polygon passes the near
// plane (w = kNearW, a hundredth of the eye's distance to the target in front of the eye), then
// divided by w: what reaches behind the eye is cut away rather than the whole face dropped. The
// edge along the cut shows nothing of the model and draws no edge.
bool ShadePrepareFromEye(const TEntityRecord& face, const TMat4& matrix, int n, TClipPolygon& out) {
  TVec4 h[kShadeMaxVertices];
  for (int i = 0; i < n; ++i) h[i] = TransformVec4(face.poly[i], 1.0f, matrix);
  // With a.w = 0.11 and b.w = -0.09, t is -0.1 / -0.2 = 0.5. The ends lie on different sides of
  // kNearW, so the divisor is not zero, and w is set exactly so the later division is by 0.01.
  const auto cut = [](const TVec4& a, const TVec4& b) {
    const double t = (kNearW - a.w) / (double{b.w} - a.w);
    return TVec4{static_cast<float>(a.x + (b.x - a.x) * t), static_cast<float>(a.y + (b.y - a.y) * t),
                 static_cast<float>(a.z + (b.z - a.z) * t), static_cast<float>(kNearW)};
  };
  TVec4 kept[kShadeMaxVertices];
  std::uint8_t flags[kShadeMaxVertices];
  int count = 0;
  const auto push = [&](const TVec4& v, std::uint8_t flag) {
    if (count == kShadeMaxVertices) return;
    kept[count] = v;
    flags[count] = flag;
    ++count;
  };
  for (int i = 0; i < n; ++i) {
    const TVec4& a = h[i];
    const TVec4& b = h[(i + 1) % n];
    const bool ina = a.w >= kNearW, inb = b.w >= kNearW;
    const std::uint8_t flag = face.isln[i] ? 1 : 0;
    // A flag belongs to the edge that starts at its point. Going out, the cut point starts the new
    // edge along the plane and gets 0; coming in, it starts the visible rest of the edge and keeps
    // that edge's flag.
    if (ina) push(a, flag);
    if (ina && !inb) push(cut(a, b), 0);
    if (!ina && inb) push(cut(a, b), flag);
  }
  out.n = count;
  for (int i = 0; i < count; ++i) {
    const TVec3 p{kept[i].x / kept[i].w, kept[i].y / kept[i].w, kept[i].z / kept[i].w};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    out.vertices[i] = p;
    out.flags[i] = flags[i];
  }
  // Two points are accepted for the single segments of ShadeEdgeLines; for faces ShadeCallback
  // asks for three itself.
  return count >= 2;
}

// The view-space points of a polygon entity; false when nothing remains or a point is no number.
bool ShadePrepare(const TRenderState& s, const TEntityRecord& face, const TMat4& matrix, int n, TClipPolygon& out) {
  if (s.perspective) return ShadePrepareFromEye(face, matrix, n, out);
  out.n = n;
  for (int i = 0; i < n; ++i) {
    const TVec3 p = TransformPoint(face.poly[i], matrix);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    out.vertices[i] = p;
    out.flags[i] = face.isln[i] ? 1 : 0;
  }
  return true;
}

// Compares the turning direction at each corner in x and y: both directions present means not
// convex. A straight corner, z = 0, counts with the negative turns. Up to three points are convex
// without a test.
std::uint8_t ShadeConvex(const TClipPolygon& p) {
  if (p.n <= 3) return 1;
  bool positive = false, other = false;
  for (int i = 0; i < p.n; ++i) {
    const TVec3& a = p.vertices[(i + p.n - 1) % p.n];
    const TVec3& b = p.vertices[i];
    const TVec3& c = p.vertices[(i + 1) % p.n];
    const double z = (double{b.x} - a.x) * (double{c.y} - b.y) - (double{b.y} - a.y) * (double{c.x} - b.x);
    if (z > 0) positive = true;
    else other = true;
  }
  return positive && other ? 0 : 1;
}

struct TShadeColours {
  std::int16_t face = 0;
  std::int16_t edge = 0;
  std::int16_t vertex[kShadeMaxVertices + 4]{};
  // Draws the edges in the given edge colour whatever the edge mode says; the line segments depend
  // on it.
  bool forceEdges = false;
};

// The polygon is taken by value because it is turned into device pixels and clipped in place,
// while the caller may still need the view coordinates for the hole box.
void MapAndSend(TRenderState& s, TClipPolygon poly, std::uint8_t convex, const TShadeColours& colours) {
  // The range is taken before the clip to the viewport, so parts outside the screen widen it too.
  if (s.pass == kMeasuring) {
    for (int i = 0; i < poly.n; ++i) {
      const double z = poly.vertices[i].z;
      if (!s.rangeStarted) {
        s.zmin = s.zmax = z;
        s.rangeStarted = true;
      }
      s.zmin = std::min(s.zmin, z);
      s.zmax = std::max(s.zmax, z);
    }
    return;
  }
  std::uint8_t flags = kShadeDefaultFlags;
  bool smooth = s.smooth;
  bool edges = true;
  std::int16_t faceColour = colours.face, edgeColour = colours.edge;
  switch (s.edgeMode) {
    case 0: edgeColour = 0; break;
    case 1: edges = false; break;
    case 3:
      faceColour = s.background;
      smooth = false;
      break;
    default: break;
  }
  if (colours.forceEdges) {
    edges = true;
    edgeColour = colours.edge;
  }
  if (convex) flags |= 0x04;
  if (smooth) flags |= 0x08;
  if (smooth && s.deviceSmooth) flags |= 0x10;
  if (s.pass == kHoles) flags |= 0x20;
  if (s.pass == kHoleBox) flags |= 0x40;
  if (edges) flags |= 0x80;
  // From the low byte up: flags, face colour, edge colour, fixed byte. Flags 0x8F, face 20 and
  // edge 1 give 0x2001148F.
  const std::uint32_t attributes = std::uint32_t{flags} | std::uint32_t{static_cast<std::uint8_t>(faceColour)} << 8 |
                                   std::uint32_t{static_cast<std::uint8_t>(edgeColour)} << 16 |
                                   std::uint32_t{kShadeDefaultByte3} << 24;
  // Device pixels, whole ones (halves to even); the vertex colours ride along in the normals' x.
  // A point far off the screen is cut at the viewport's sides in whole pixels, not first pulled to
  // the device words' range: the part of the face on the screen keeps its shape.
  for (int i = 0; i < poly.n; ++i) {
    double dx = 0, dy = 0;
    WorldToDevice(poly.vertices[i].x, poly.vertices[i].y, dx, dy);
    // One point without a finite place on the device drops the whole polygon.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    poly.vertices[i] = TVec3{static_cast<float>(std::nearbyint(dx)), static_cast<float>(std::nearbyint(dy)),
                             poly.vertices[i].z};
    poly.normals[i] = TVec3{float(smooth ? colours.vertex[i] : 0), 0, 0};
  }
  // The clip blends the normals along with the points, so a corner made at the screen's side gets
  // a blended colour: halfway between 1280 and 1792 it is 1536. The device form leaves z alone,
  // which is why viewMin and viewMax need none.
  ClipPolygonToBox(poly, s.viewMin, s.viewMax, true);
  if (poly.n < 2) return;

  TShadedPolygon out;
  std::int16_t vertexColours[40] = {};
  out.n = poly.n;
  for (int i = 0; i < poly.n; ++i) {
    const double z = s.depthAndShading ? s.scale * poly.vertices[i].z * 0.001 + s.offset : kDeviceZNearest;
    // With top 0 and bottom 479, pixel row 0 becomes 479 and row 479 becomes 0. The same sum works
    // for an area that does not start at 0.
    out.vertices[i] = TVec3{poly.vertices[i].x, float(s.flipY - poly.vertices[i].y), static_cast<float>(z)};
    out.edgeFlags[i] = poly.flags[i];
    vertexColours[i] = static_cast<std::int16_t>(std::lround(poly.normals[i].x));
  }
  SendShadedPolygon(out, attributes, vertexColours);
}

// Collects the extent of the holes in view coordinates until SendHoleBox uses it. The first point
// starts the box, so no start values are needed.
void WidenHoleBox(TRenderState& s, const TClipPolygon& p) {
  for (int i = 0; i < p.n; ++i) {
    const TVec3& v = p.vertices[i];
    if (!s.holeBoxPending) {
      s.holeMin = s.holeMax = v;
      s.holeBoxPending = true;
    }
    s.holeMin = TVec3{std::min(s.holeMin.x, v.x), std::min(s.holeMin.y, v.y), std::min(s.holeMin.z, v.z)};
    s.holeMax = TVec3{std::max(s.holeMax.x, v.x), std::max(s.holeMax.y, v.y), std::max(s.holeMax.z, v.z)};
  }
}

// The box over a face's holes closes them for drivers that fill holes afterwards.
void SendHoleBox(TRenderState& s) {
  if (!s.holeBoxPending) return;
  s.holeBoxPending = false;
  const std::uint8_t pass = s.pass;
  // MapAndSend reads the pass for its flag, so it is changed for this one polygon and put back
  // afterwards. The box lies at the largest z of the holes.
  s.pass = kHoleBox;
  TClipPolygon box;
  box.n = 4;
  box.vertices[0] = TVec3{s.holeMin.x, s.holeMin.y, s.holeMax.z};
  box.vertices[1] = TVec3{s.holeMax.x, s.holeMin.y, s.holeMax.z};
  box.vertices[2] = TVec3{s.holeMax.x, s.holeMax.y, s.holeMax.z};
  box.vertices[3] = TVec3{s.holeMin.x, s.holeMax.y, s.holeMax.z};
  MapAndSend(s, box, 1, TShadeColours{});
  s.pass = pass;
}

// The polygon taken into the model through the view's inverse and cut to the section box there;
// the cut polygon goes on through the render matrix.
bool SectionCut(const TRenderState& s, const TEntityRecord& face, const TMat4& matrix, int n, TEntityRecord& cut) {
  // The face may come with a matrix of its own, so its points go through that matrix into the view
  // and through the inverse back to the model, where the box is defined.
  TMat4 toModel;
  MulMatrix(matrix, s.inverse, toModel);
  TClipPolygon p;
  p.n = n;
  for (int i = 0; i < n; ++i) {
    p.vertices[i] = TransformPoint(face.poly[i], toModel);
    p.flags[i] = face.isln[i] ? 1 : 0;
  }
  ClipPolygonToBox(p, s.boxMin, s.boxMax, false);
  if (p.n < 3) return false;
  // The copy keeps the colour and the other fields; only the points and flags are replaced. Its
  // points are now model coordinates and must go through s.matrix, not the callback's matrix
  // again.
  cut = face;
  cut.npnts = static_cast<std::int16_t>(p.n);
  for (int i = 0; i < p.n; ++i) {
    cut.poly[i] = p.vertices[i];
    cut.isln[i] = p.flags[i];
  }
  return true;
}

void ShadeEdgeLines(TRenderState& s, const TEntityRecord& face, const TMat4& matrix, int n, std::int16_t colour) {
  // An open chain of 4 points has 3 segments; a closed one has 4, the last returning to point 0.
  const bool open = face.user1 == 1;
  const int segments = open ? n - 1 : n;
  for (int i = 0; i < segments && !s.stop; ++i) {
    TEntityRecord segment;
    segment.poly[0] = face.poly[i];
    segment.poly[1] = face.poly[(i + 1) % n];
    const TMat4* through = &matrix;
    if (s.sectionBox) {
      TMat4 toModel;
      MulMatrix(matrix, s.inverse, toModel);
      segment.poly[0] = TransformPoint(segment.poly[0], toModel);
      segment.poly[1] = TransformPoint(segment.poly[1], toModel);
      if (!ClipSegmentToBox(segment.poly[0], segment.poly[1], s.boxMin, true, s.boxMax)) continue;
      // The ends are in model coordinates now, so the callback's matrix would place them wrongly.
      through = &s.matrix;
    }
    TClipPolygon two;
    // For a segment that crosses the near plane the result has three points, but the first two are
    // the visible part: the cut and the far end, or the start and the cut.
    if (!ShadePrepare(s, segment, *through, 2, two)) continue;
    const std::uint8_t flag = face.isln[i] ? 1 : 0;
    // The driver takes polygons, so the segment goes out as a quad without width, A B B A. Edges 0
    // and 2 run along the segment and take its flag; edges 1 and 3 have no length.
    TClipPolygon quad;
    quad.n = 4;
    quad.vertices[0] = two.vertices[0];
    quad.vertices[1] = two.vertices[1];
    quad.vertices[2] = two.vertices[1];
    quad.vertices[3] = two.vertices[0];
    quad.flags[0] = flag;
    quad.flags[1] = 1;
    quad.flags[2] = flag;
    quad.flags[3] = 1;
    TShadeColours colours;
    colours.face = colours.edge = colour;
    colours.forceEdges = true;
    MapAndSend(s, quad, 1, colours);
  }
}

// Sorts what the vectoriser delivers by user0: 0 is a line chain, 2 is a hole, other values are a
// face. It runs in both walks, so the measuring walk goes through the same cuts and refusals as
// the drawing walk.
void ShadeCallback(TDisplayContext&, const TEntityRecord& face, const TEntityRecord& normals, std::uint8_t,
                   std::uint8_t, bool withNormals, const TMat4& matrix) {
  if (gShadeState == nullptr || gShadeState->stop) return;
  TRenderState& s = *gShadeState;
  const int n = std::clamp<int>(face.npnts, 0, kShadeMaxVertices);
  const std::int16_t base = BaseColourOfIndex(face.color, s.ramp);
  // A shaded run draws edges in the face's base colour; a single entity uses the edge colour its
  // caller gave.
  const std::int16_t edgeColour = s.depthAndShading ? base : s.overrideColour;
  if (face.user0 == 0) {
    if (n >= 2) ShadeEdgeLines(s, face, matrix, n, edgeColour);
    return;
  }
  if (n < 3) return;
  TClipPolygon poly;
  if (s.sectionBox) {
    TEntityRecord cut;
    if (!SectionCut(s, face, matrix, n, cut)) return;
    if (!ShadePrepare(s, cut, s.matrix, cut.npnts, poly)) return;
    // The cut face's normals would have to go through the model too; it is shaded flat.
    withNormals = false;
  } else if (!ShadePrepare(s, face, matrix, n, poly)) {
    return;
  }
  if (poly.n < 3) return;  // what the near plane left of it is no face
  if (face.user0 == 2) {
    // Only drawing changes into holes; while measuring, a hole must go on widening the depth range
    // and nothing else.
    if (s.pass == kDrawing) s.pass = kHoles;
    TShadeColours colours;
    colours.face = base;
    colours.edge = edgeColour;
    MapAndSend(s, poly, ShadeConvex(poly), colours);
    if (s.pass != kMeasuring) WidenHoleBox(s, poly);
    return;
  }
  if (s.pass == kHoles) s.pass = kDrawing;
  TShadeColours colours;
  colours.edge = edgeColour;
  if (!s.depthAndShading) {
    colours.face = base;
  } else {
    TVec3 normal;
    // A face without area has no normal and is left out. A hole box still pending then waits for
    // the next face that is sent or for the end of the entity.
    if (!FaceNormal(poly.vertices, poly.n, normal)) return;
    // The face is lit from the side that is seen, so a normal pointing away is reversed. The
    // vertex normals follow the face's decision, not their own z, so that neighbouring corners do
    // not flip apart.
    const bool turned = normal.z < 0;
    if (turned) normal = TVec3{-normal.x, -normal.y, -normal.z};
    const bool sixteen = s.sixteenColours;
    if (s.smooth) {
      // No vertex normals are used in a perspective, where the near plane can change the corners
      // and index i would no longer match; the corners then take the face's colour.
      const int given = withNormals && !s.perspective ? std::clamp<int>(normals.npnts, 0, n) : 0;
      // Normals are transformed like points, which also shifts them. Taking away the image of the
      // origin leaves just the rotated direction.
      const TVec3 origin = TransformPoint(TVec3{0, 0, 0}, matrix);
      std::int16_t last = ShadeIndex(normal, base, s.light, s.ramp, sixteen);
      for (int i = 0; i < n; ++i) {
        if (i < given) {
          const TVec3 q = TransformPoint(normals.poly[i], matrix);
          TVec3 vn = Unit(TVec3{q.x - origin.x, q.y - origin.y, q.z - origin.z});
          if (turned) vn = TVec3{-vn.x, -vn.y, -vn.z};
          // A corner whose normal is zero keeps the colour of the corner before it, or the face's
          // colour if there was none.
          if (Dot3(vn, vn) > 0) last = ShadeIndex(vn, base, s.light, s.ramp, sixteen);
        }
        // Vertex colours are sent in 64ths of a palette step, which leaves room for the values
        // blended by the clip; the largest index, 255, gives 16320 and fits the 16-bit word.
        colours.vertex[i] = static_cast<std::int16_t>(64 * last);
      }
      colours.face = ShadeIndex(normal, base, s.light, s.ramp, sixteen);
    } else {
      colours.face = ShadeIndex(normal, base, s.light, s.ramp, sixteen);
    }
  }
  MapAndSend(s, poly, ShadeConvex(poly), colours);
  // The face's holes came before it; the box over them closes them.
  SendHoleBox(s);
}

std::int16_t Quality(std::int16_t q) { return q >= 0 && q <= 3 ? q : 0; }

// The sides are sorted because an area may be stored with either edge first, while the clip needs
// the minimum and maximum.
void ShadeViewport(TRenderState& s) {
  const TSystemVariables& sys = Sys();
  const TRect16& r = sys.screenAreas[std::clamp<int>(sys.activeArea, 0, 7)];
  const int left = std::min(r.left, r.right), right = std::max(r.left, r.right);
  const int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
  s.viewMin = TVec3{float(left), float(top), 0};
  s.viewMax = TVec3{float(right), float(bottom), 0};
  s.flipY = top + bottom;
}

void ShadeCommonState(TRenderState& s) {
  const TColourPalette& palette = ColourPalette();
  // A ramp length outside 1 to kShadeRampLength falls back to the full length; it is used as a
  // divisor later, so 0 must not get through.
  s.ramp = palette.rampLength >= 1 && palette.rampLength <= kShadeRampLength ? palette.rampLength : kShadeRampLength;
  s.sixteenColours = Sys().devicePaletteSize > 0 && Sys().devicePaletteSize <= 16;
  s.background = GetBackgroundColour();
  TDisplayContext ctx;
  InitFaceDisplayContext(ctx);
  s.matrix = ViewStartMatrix(ctx);
  s.perspective = ViewState().ViewKind() == kPerspectiveViewKind;
  // ShadePrepareFromEye needs the w of the whole transformation, so the view matrix is multiplied
  // in here.
  if (s.perspective) PostMulMatrix(s.matrix, ctx.viewMatrix);
  ShadeViewport(s);
  // The section box does not apply to a perspective, whose menu takes it away.
  TViewState& v = ViewState();
  // The inverse is computed last and only when a box is wanted. If the matrix has none, the box is
  // dropped and the drawing is shaded uncut; SectionCut relies on the inverse whenever sectionBox
  // is true.
  s.sectionBox = THiddenLineSettingsView(v).SectionBox() && !s.perspective && InvertMatrix(s.matrix, s.inverse);
  if (s.sectionBox) {
    const int at = hidden_at::kSectionBox;
    s.boxMin = TVec3{v.Real(at), v.Real(at + 4), v.Real(at + 8)};
    s.boxMax = TVec3{v.Real(at + 12), v.Real(at + 16), v.Real(at + 20)};
  }
}

// Uses the same filter and type test as ShadeWalk; if they differed, the percentage would no
// longer fit the walk.
std::int32_t CountShadedEntities(TEntityFilter& filter) {
  std::int32_t n = 0;
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(entity, a); a = NextFilteredEntity(entity, filter))
    if (IsEdgeGeneratingType(static_cast<int>(entity.type))) ++n;
  return n;
}

// The pass's text with the percentage right-aligned over its last characters, then 5006.
void ShowShadeProgress(const TRenderState& s) {
  std::string text = MessageText(s.progressMessage);
  const std::string number = std::to_string(static_cast<int>(std::min(100.0, s.percent)));
  if (text.size() >= number.size()) {
    text.replace(text.size() - number.size(), number.size(), number);
  } else {
    text = number;
  }
  ShowInputLine(text + MessageText(kShadeProgressEndMessage));
}

// Up to 100 entities, each is a step: 40 entities add 2.5 percent apiece. Above that a step is one
// percent: 250 entities give a step for every 2, so 100 is reached after 200 and the cap holds it
// there.
void StartShadeProgress(TRenderState& s, std::int16_t message) {
  s.progressMessage = message;
  s.walked = 0;
  s.percent = 0;
  s.every = s.counted > 100 ? s.counted / 100 : 1;
  s.share = s.counted > 100 ? 1.0 : s.counted > 0 ? 100.0 / s.counted : 100.0;
  ShowShadeProgress(s);
}

void AdvanceShadeProgress(TRenderState& s) {
  if (++s.walked % s.every != 0) return;
  const int before = static_cast<int>(s.percent);
  s.percent = std::min(100.0, s.percent + s.share);
  // The line is rewritten only when the whole number changes.
  if (static_cast<int>(s.percent) != before) ShowShadeProgress(s);
}

// Goes through the filtered entities once, in the pass set by the caller, and starts again from
// the first at each call. False means that the user stopped it; polygons already sent stay sent.
bool ShadeWalk(TRenderState& s, TEntityFilter& filter) {
  TDisplayContext ctx;
  InitFaceDisplayContext(ctx);
  TEntityRecord entity;
  int polled = 0;
  for (TEntityAddress a = FirstFilteredEntity(filter); !s.stop && ReadEntity(entity, a);
       a = NextFilteredEntity(entity, filter)) {
    if (!IsEdgeGeneratingType(static_cast<int>(entity.type))) continue;
    s.overrideColour = BaseColourOfIndex(entity.color, s.ramp);
    VectoriseEntityFaces(ctx, entity, s.matrix, s.smooth, ShadeCallback);
    // An entity may end on a hole with no face after it, so the pass and the box are settled here
    // before the next entity starts.
    if (s.pass == kHoles) s.pass = kDrawing;
    SendHoleBox(s);
    AdvanceShadeProgress(s);
    // The break key is asked for only once per stride, counted over entities that are really
    // shaded.
    if (++polled >= BreakPort().PollStride()) {
      polled = 0;
      if (BreakPort().CheckBreak() == kBreakStop) s.stop = true;
    }
  }
  return !s.stop;
}

// Holds the tessellation byte of the view state and the render flag for a run, so both walks see
// the same faces. The byte gets its former value back on each way out; the flag goes to 0.
class TSecondTessellation {
 public:
  explicit TSecondTessellation(bool on) : saved_(ViewState().Byte(shaded_at::kSecondTessellation)) {
    ViewState().SetByte(shaded_at::kSecondTessellation, on ? 1 : 0);
    Sys().renderFlag = 1;
  }
  ~TSecondTessellation() {
    ViewState().SetByte(shaded_at::kSecondTessellation, saved_);
    Sys().renderFlag = 0;
  }
  TSecondTessellation(const TSecondTessellation&) = delete;
  TSecondTessellation& operator=(const TSecondTessellation&) = delete;

 private:
  std::uint8_t saved_;
};

// The filter of the shading's scope (the view state's scope word): the shown layers, the current
// layer or selection set 0.
void ShadingScopeFilter(TEntityFilter& filter) {
  InitEntityFilter(filter);
  switch (ViewState().Short(hidden_at::kScope)) {
    case 1: SetFilterScope(filter, kFilterScopeLayer); break;
    case 2:
      SetFilterScope(filter, kFilterScopeSelectionSet);
      SetFilterSelectionSet(filter, 0);
      break;
    default: SetFilterScope(filter, kFilterScopeVisibleLayers); break;
  }
}

// One object serves both ports. Its methods only turn their arguments into a filter and a set of
// options; the drawing is done by the free functions.
class TShadingCommand final : public TShadingPort, public TShadedViewPort {
 public:
  void RunShadedRendering() override {
    const TViewState& v = ViewState();
    SelectScreenArea(kAreaDrawingWindow);
    TEntityFilter filter;
    ShadingScopeFilter(filter);
    ::kv::RunShadedRendering(filter, ShadingOptionsOf(v.Byte(shaded_at::kSecondTessellation),
                                                      v.Short(shaded_at::kLightPosition), v.Short(shaded_at::kQuality)));
  }
  bool RunShadedRenderingWith(const TShadedRunValues& v) override {
    std::uint8_t image[kFilterImageSize] = {};
    std::copy(std::begin(v.record), std::end(v.record), image);
    // The last two bytes of the image take the word with the low byte first: 0x1234 is stored as
    // 0x34, 0x12.
    image[kFilterImageSize - 2] = static_cast<std::uint8_t>(v.recordWord & 0xFF);
    image[kFilterImageSize - 1] = static_cast<std::uint8_t>((v.recordWord >> 8) & 0xFF);
    std::uint8_t points[kFilterPointBufferSize] = {};
    TVec3 buffer[kMaxFilterPolygonPoints];
    TEntityFilter filter;
    // A record that makes no sense as a filter (a caller that handed none) renders the scope.
    if (!ReadFilterImage(image, points, filter, buffer)) ShadingScopeFilter(filter);
    SelectScreenArea(kAreaDrawingWindow);
    // The qualified name is needed because the member RunShadedRendering hides the free function
    // inside the class.
    return ::kv::RunShadedRendering(
        filter, ShadingOptionsOf(v.flags[0], v.light, static_cast<std::int16_t>(v.quality)));
  }
  bool ShadeEntityRecord(const TEntityRecord& entity, std::int16_t colour, std::int16_t edgeColour) override {
    return ShadeSingleEntity(entity, colour, edgeColour);
  }
  // Unlike the other two runs this one selects no screen area and draws in the active one. Only
  // the low byte of option1 counts, so 0x0100 means off.
  bool RenderShadedView(std::int16_t option1, std::int16_t option2, std::int16_t option3) override {
    TEntityFilter filter;
    ShadingScopeFilter(filter);
    return ::kv::RunShadedRendering(filter, ShadingOptionsOf(option1 & 0xFF, option2, option3));
  }
};

// Both ports are given the address of this object, so it has to last as long as the program.
TShadingCommand& ShadingCommandPort() {
  static TShadingCommand command;
  return command;
}

}  // namespace

// Quality 0 is flat without edges, 1 flat with edges in colour 0, 2 smooth without edges, 3 smooth
// with edges in the base colour. Values out of range act as 0, for the light too. Edge mode 3 does
// not come from here.
TShadingOptions ShadingOptionsOf(std::int16_t secondTessellation, std::int16_t light, std::int16_t quality) {
  TShadingOptions o;
  o.secondTessellation = secondTessellation != 0;
  o.light = light >= 0 && light <= 2 ? light : 0;
  const std::int16_t q = Quality(quality);
  o.smooth = q >= 2;
  o.edgeMode = q == 0 || q == 2 ? 1 : q == 1 ? 0 : 2;
  return o;
}

// The direction in which the light travels, in view coordinates: 0 goes toward larger x, 1 has no
// x part, and other values go toward smaller x. The negative z makes faces turned to the viewer
// bright.
TVec3 RenderLightDirection(std::int16_t light) {
  const float c = light == 0 ? 1.0f : light == 1 ? 0.0f : -1.0f;
  return Unit(TVec3{c, -0.5f, -1.0f});
}

// Turns a base colour and a normal into a palette index. Each base colour owns a ramp of
// consecutive indices starting at 16; with 16 colours or fewer there are no ramps and the colour
// is returned unshaded.
std::int16_t ShadeIndex(const TVec3& normal, int colour, const TVec3& light, int ramp, bool sixteenColours) {
  if (sixteenColours) return static_cast<std::int16_t>(std::clamp(colour, 0, 15));
  if (colour > 15) return static_cast<std::int16_t>(colour);
  // Runs from 0 where the normal points along the light to 1 where it faces it; the 0.9 keeps
  // faces turned sideways from going fully dark.
  const double g = std::clamp((-Dot3(normal, light) + 0.9) / 1.9, 0.0, 1.0);
  const int h = ramp >= 1 && ramp <= 15 ? ramp : 15;
  // Colour 2 with a ramp of 15 covers 31 to 45: 14 * 0 + 16 + 15 = 31 in the dark and 14 * 1 + 31
  // = 45 in full light.
  const double index = (h - 1) * g + 16 + double{h} * (colour - 1);
  const long truncated = static_cast<long>(std::trunc(index));
  return static_cast<std::int16_t>(std::clamp<long>(truncated, 0, 255));
}

// The way back from ShadeIndex: with a ramp of 15, index 44 gives (44 - 16) / 15 + 1 = 2. Indices
// above 240 become 1; with a shorter ramp, those between its end and 240 stay as they are.
std::int16_t BaseColourOfIndex(int index, int ramp) {
  const int h = ramp >= 1 && ramp <= 15 ? ramp : 15;
  if (index >= 0 && index <= 15) return static_cast<std::int16_t>(index);
  if (index > 240) return 1;
  if (index >= 16 && index < 16 + 15 * h) return static_cast<std::int16_t>((index - 16) / h + 1);
  return static_cast<std::int16_t>(index);
}

// Maps zmin to 0 and zmax to 32766. For 100 to 300 the scale is 163830 and the offset -16383, so z
// = 200 gives 32766 - 16383 = 16383. A range thinner than 0.1 is treated as 10 deep, which keeps
// the divisor away from zero.
void DepthScale(double zmin, double zmax, double& scale, double& offset) {
  if (zmin + 0.1 > zmax) zmax = zmin + 10;
  scale = 32766 / (zmax - zmin) * 1000;
  offset = zmin * 32766 / (zmin - zmax);
}

// Cuts the polygon against one plane after another, each working on the result of the last: lower
// and upper x, then y, then z. The device form stops after the first four. A polygon wholly
// outside ends with n = 0.
void ClipPolygonToBox(TClipPolygon& polygon, const TVec3& min, const TVec3& max, bool device) {
  const int planes = device ? 4 : 6;
  for (int plane = 0; plane < planes && polygon.n > 0; ++plane) {
    const int axis = plane / 2;
    const bool lower = plane % 2 == 0;
    const double bound = axis == 0 ? (lower ? min.x : max.x) : axis == 1 ? (lower ? min.y : max.y) : (lower ? min.z : max.z);
    auto coord = [axis](const TVec3& v) { return axis == 0 ? double{v.x} : axis == 1 ? double{v.y} : double{v.z}; };
    auto inside = [&](const TVec3& v) {
      // A point up to the tolerance outside counts as inside and is kept where it is, not moved
      // onto the bound.
      return lower ? coord(v) >= bound - kClipTolerance : coord(v) <= bound + kClipTolerance;
    };
    TClipPolygon out;
    const int n = polygon.n;
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      const TVec3& a = polygon.vertices[i];
      const TVec3& b = polygon.vertices[j];
      const bool ina = inside(a), inb = inside(b);
      auto push = [&](const TVec3& v, const TVec3& normal, std::uint8_t flag) {
        // Points beyond the array's capacity are dropped, so the result can lose corners but never
        // overruns.
        if (out.n >= kShadeMaxVertices) return;
        out.vertices[out.n] = v;
        out.normals[out.n] = normal;
        out.flags[out.n] = flag;
        ++out.n;
      };
      if (ina) push(a, polygon.normals[i], polygon.flags[i]);
      if (ina != inb) {
        // For an upper bound of 100, ends at 90 and 110 give t = 0.5. The ends differ in the
        // inside test, so their coordinates differ and the divisor is not zero.
        const double t = (bound - coord(a)) / (coord(b) - coord(a));
        // The part of the cut edge that remains keeps its flag; the side of the box draws nothing.
        push(Lerp(a, b, t), Lerp(polygon.normals[i], polygon.normals[j], t), ina ? 0 : polygon.flags[i]);
      }
    }
    polygon = out;
  }
}

// Adds the cross products of the triangles fanned from vertex 0, so a concave outline or a few
// corners in line still give the right direction. For a square of side 10 the two triangles add
// 0.1 each in z, giving (0, 0, 1). Fewer than three points or no area answers false.
bool FaceNormal(const TVec3* v, int n, TVec3& normal) {
  double x = 0, y = 0, z = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const double ax = double{v[i].x} - v[0].x, ay = double{v[i].y} - v[0].y, az = double{v[i].z} - v[0].z;
    const double bx = double{v[i + 1].x} - v[0].x, by = double{v[i + 1].y} - v[0].y, bz = double{v[i + 1].z} - v[0].z;
    x += (ay * bz - az * by) * 0.001;
    y += (az * bx - ax * bz) * 0.001;
    z += (ax * by - ay * bx) * 0.001;
  }
  const double l = std::sqrt(x * x + y * y + z * z);
  if (!(l > 0) || !std::isfinite(l)) return false;
  normal = TVec3{static_cast<float>(x / l), static_cast<float>(y / l), static_cast<float>(z / l)};
  return true;
}

// True only when the drawing walk went through to its end and the driver finished the picture. The
// state and tessellation guards are set up before the first walk and undo themselves on the early
// returns.
bool RunShadedRendering(TEntityFilter& filter, const TShadingOptions& options) {
  if (Sys().shadingState != 0) return false;
  TRenderState s;
  s.edgeMode = std::clamp<std::int16_t>(options.edgeMode, 0, 3);
  const TLev3State& lev3 = Lev3State();
  // Smooth shading is a wish that the device must support; otherwise the run goes on flat.
  s.smooth = options.smooth && lev3.smoothDevice && s.edgeMode != 3;
  s.deviceSmooth = s.smooth && lev3.deviceSmoothAllowed;
  TPublishedShadeState published(s);
  TSecondTessellation tessellation(options.secondTessellation);
  ShadeCommonState(s);
  s.light = RenderLightDirection(options.light);
  s.counted = CountShadedEntities(filter);
  // The measuring pass.
  s.pass = kMeasuring;
  s.scale = 1000;
  StartShadeProgress(s, kMeasuringProgressMessage);
  // The result can be ignored, since a break stays in s.stop and skips everything up to the
  // finishing command.
  ShadeWalk(s, filter);
  if (!s.stop) {
    if (!s.rangeStarted) {
      ShowInfoMessage(kNoDepthRangeMessage);
      s.scale = 1000;
      s.offset = 0;
      s.stop = true;
    } else {
      // Must come before the drawing walk: its depths use this scale and offset, which fit only
      // the range just measured.
      DepthScale(s.zmin, s.zmax, s.scale, s.offset);
    }
  }
  bool drew = false;
  if (!s.stop) {
    s.pass = kDrawing;
    if (!Lev3SetViewport(std::int32_t(s.viewMin.x), std::int32_t(s.viewMin.y), std::int32_t(s.viewMax.x),
                         std::int32_t(s.viewMax.y))) {
      // Replaces the 4 that the failed command may have set. With 3, the shutdown sends the driver
      // nothing more.
      Sys().shadingState = 3;
      return false;
    }
    if (!Lev3BeginPicture()) {
      Sys().shadingState = 4;
      return false;
    }
    DeviceFillRect(std::int16_t(s.viewMin.x), std::int16_t(s.viewMin.y), std::int16_t(s.viewMax.x),
                   std::int16_t(s.viewMax.y), s.background);
    RenderDisplayPort().DrawImageSlots();
    StartShadeProgress(s, kDrawingProgressMessage);
    drew = ShadeWalk(s, filter);
  }
  // Sent even when the run was stopped or had nothing to measure, in which case no picture was
  // begun in this call.
  if (!Lev3FinishPicture()) {
    Sys().shadingState = 4;
    return false;
  }
  if (drew) ShowShadeProgress(s);
  return drew;
}

// Draws one entity with flat colours at the nearest depth. It measures nothing, sends no viewport
// and begins no picture, and it leaves the background as it is.
bool ShadeSingleEntity(const TEntityRecord& entity, std::int16_t colour, std::int16_t edgeColour) {
  if (Sys().shadingState != 0) return false;
  TRenderState s;
  s.edgeMode = 2;
  s.depthAndShading = false;
  s.overrideColour = edgeColour;
  TPublishedShadeState published(s);
  ShadeCommonState(s);
  s.light = RenderLightDirection(2);
  s.pass = kDrawing;
  // The entity is the caller's and constant, so the colour is changed in a copy.
  TEntityRecord copy = entity;
  copy.color = colour;
  TDisplayContext ctx;
  InitFaceDisplayContext(ctx);
  VectoriseEntityFaces(ctx, copy, s.matrix, false, ShadeCallback);
  if (s.pass == kHoles) s.pass = kDrawing;
  SendHoleBox(s);
  return Lev3FinishPicture();
}

void InstallShadingPorts() {
  InstallPort<TShadingPort>(&ShadingCommandPort());
  InstallPort<TShadedViewPort>(&ShadingCommandPort());
}

}  // namespace kv
