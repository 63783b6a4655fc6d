#include "building/roofgeometry/dormer_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "building/roof/roof_attributes.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/regions/segment_chains.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

constexpr std::int16_t kRoofFaceKind = 5135;
constexpr std::int16_t kRoofFaceKindStamped = 5136;
constexpr float kDormerNoHeight = -1e15f;
constexpr int kDormerProfileMax = 80;
constexpr int kDormerLayerWalkLimit = 1000000;

float DormerTau() { return std::sqrt(PointToleranceSq()); }

struct TDormerVertex {
  TVec3 p{};
  float roofHeight = kDormerNoHeight;
  int roofEdge = 0;
};

struct TDormerFace {
  TEntityRecord record;
  int roofEdge = 0;
};

std::vector<TVec3> DormerPathPoints(TEntityAddress head, int most) {
  std::vector<TVec3> points;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
    points.push_back(c.pnt);
    return static_cast<int>(points.size()) <= most;
  });
  return points;
}

double DormerSignedArea(const std::vector<TVec3>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TVec3& q = p[(i + 1) % p.size()];
    a += double(p[i].x) * q.y - double(q.x) * p[i].y;
  }
  return a / 2;
}

int CountDormerRoofVertices(const TEntityRecord& outline) { return CountPathVertices(outline.firstVertex); }

// The roof's faces on the layer that carry the outline's stamp, each with its roof edge.
std::vector<TDormerFace> GatherDormerRoofFaces(TEntityAddress faceLayer, const TEntityRecord& roof) {
  std::vector<TDormerFace> faces;
  const int n = std::max(1, CountDormerRoofVertices(roof));
  TLayerRecord layer;
  if (!ReadLayer(faceLayer, layer)) return faces;
  TEntityAddress at = layer.first;
  for (int i = 0; i < kDormerLayerWalkLimit && !IsNilAddress(at); ++i) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    at = r.next;
    if (r.type != TEntityType::polygon && r.type != TEntityType::slab3d) continue;
    if (r.user1 != roof.user1 || r.user2 != roof.user2) continue;
    if (r.user0 != kRoofFaceKind && r.user0 != kRoofFaceKindStamped) continue;
    const int edge = ((r.user3 - 1) % n + n) % n + 1;
    if (AddToSelectionSet(kDormerFaceSet, r)) faces.push_back({r, edge});
  }
  return faces;
}

bool DormerFacePlane(const TEntityRecord& face, TPlane& plane) {
  const int fit = FitPolygonPlane(face, plane);
  return fit == kPlaneFitPlanar || fit == kPlaneFitNotPlanar;
}

bool IsDormerVerticalFace(const TEntityRecord& face) { return PolygonNormalElevationBelow(face, 0.0001); }

// The horizontal line through p and q (at height z) against the faces: the first point on a face.
bool DormerSideMeetsRoof(const std::vector<TDormerFace>& faces, TVec3 p, TVec3 q, float z, TVec3& point) {
  p.z = q.z = z;
  for (const TDormerFace& f : faces) {
    TPlane plane;
    if (!DormerFacePlane(f.record, plane)) continue;
    TVec3 hit;
    if (!IntersectSegmentPlane(p, q, plane, hit)) continue;
    if (ClassifyPointInSlab(f.record, hit, false, DominantAxis(plane)) >= 0) {
      point = hit;
      return true;
    }
  }
  return false;
}

bool DormerCrossesItself(const std::vector<TVec3>& p) {
  const int n = static_cast<int>(p.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      TVec3 hit;
      if (IntersectSegments(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n], hit)) return true;
    }
  return false;
}

// (height, angle) of the main roof's faces along the fall line through the ridge point.
bool DormerSlopeProfile(const std::vector<TDormerFace>& faces, const TVec3& ridge, float eave,
                  std::vector<std::pair<float, float>>& profile) {
  const double pi = std::numbers::pi;
  const float tau = DormerTau();
  TPlane section{};
  bool found = false;
  for (const TDormerFace& f : faces) {
    TPlane plane;
    if (!DormerFacePlane(f.record, plane) || IsDormerVerticalFace(f.record)) continue;
    const TVec3 n = PlaneUnitNormal(plane);
    const TVec3 sn = NormaliseVec(MakeVec(-n.y, n.x, 0));
    if (VecLength(sn) == 0) continue;
    section = MakePlane(sn.x, sn.y, 0, -(sn.x * ridge.x + sn.y * ridge.y));
    found = true;
    break;
  }
  if (!found) return false;
  float top = kDormerNoHeight;
  for (const TDormerFace& f : faces) {
    TVec3 highest, lowest;
    if (!PolygonPlaneHitRange(f.record, section, highest, lowest)) continue;
    top = std::max(top, highest.z);
    float inclination = 0;
    if (PolygonSlope(f.record, inclination) && static_cast<int>(profile.size()) < kDormerProfileMax)
      profile.emplace_back(lowest.z, static_cast<float>(pi - inclination));
  }
  int eaveEntry = -1;
  for (int i = 0; i < static_cast<int>(profile.size()); ++i)
    if (profile[i].first < eave + tau && (eaveEntry < 0 || profile[i].first > profile[eaveEntry].first)) eaveEntry = i;
  if (eaveEntry < 0) return false;
  profile[eaveEntry].first = eave;
  std::stable_sort(profile.begin(), profile.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  profile.emplace_back(top, static_cast<float>(std::fabs(pi - profile.back().second)));
  return true;
}

std::string NextDormerGroupName(const TEntityRecord& outline) {
  int highest = 0;
  TEntityAddress at = outline.attrHead;
  for (int i = 0; i < kDormerLayerWalkLimit && !IsNilAddress(at); ++i) {
    TAttributeRecord a;
    if (!ReadAttribute(a, at)) break;
    at = NextAttribute(a);
    const std::string_view name = a.name.View();
    if (name.size() < 4 || !SameAttributeName(name.substr(0, 4), "%#DE")) continue;
    int number = 0;
    for (std::size_t k = 5; k < 9 && k < name.size(); ++k)
      if (name[k] >= '0' && name[k] <= '9') number = number * 10 + (name[k] - '0');
    highest = std::max(highest, number);
  }
  char text[16];
  std::snprintf(text, sizeof text, "#DEF%04d", (highest + 1) % 10000);
  return text;
}

std::string DormerEdgeName(int edge) {
  char name[16];
  std::snprintf(name, sizeof name, "~%05d", edge);
  return name;
}

// The fitted x and y into the path, vertex by vertex; the top edge's segment gets the marker.
bool WriteDormerPath(TEntityAddress head, const std::vector<TVec3>& points, int topEdge) {
  int i = 0;
  bool ok = true;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
    if (i >= static_cast<int>(points.size())) return false;
    TPathCursor w = c;
    w.pnt.x = points[i].x;
    w.pnt.y = points[i].y;
    if (i == topEdge) {
      w.kind = kSegmentStraight;
      w.bulge = kDormerTopEdgeBulge;
    }
    ok = WritePathVertex(w) && ok;
    ++i;
    return true;
  });
  return ok;
}

std::int16_t FitDormer(TEntityAddress faceLayer, const TEntityRecord& roofArg, TEntityRecord& dormer) {
  const float tau = DormerTau();
  TEntityRecord roof;
  if (IsNilAddress(roofArg.addr) || !ReadEntity(roof, roofArg.addr) || roof.type != TEntityType::polyline)
    return kDormerNoRoofOutline;
  if (IsNilAddress(dormer.addr) || !ReadEntity(dormer, dormer.addr) || dormer.type != TEntityType::polyline)
    return kDormerNoOutline;
  if (roof.user1 <= 0 || roof.user2 <= 0) return kDormerNoRoofFace;
  std::vector<TDormerFace> faces = GatherDormerRoofFaces(faceLayer, roof);
  if (faces.empty()) return kDormerNoRoofFace;

  // The dormer's points: its first sub-contour's when it has one.
  TEntityRecord hole;
  const bool hasHole = !IsNilAddress(dormer.firstVoid) && ReadSubContour(hole, dormer.firstVoid, DrawingStore());
  const std::vector<TVec3> source = DormerPathPoints(hasHole ? hole.firstVertex : dormer.firstVertex, kDormerMaxVertices);
  const int n = static_cast<int>(source.size());
  if (n < 3 || n > kDormerMaxVertices) return kDormerVertexCount;
  const bool counterClockwise = DormerSignedArea(source) >= 0;
  float eave = 0;
  if (!ReadDormerEaveHeight(dormer, eave)) return kDormerNoEaveHeight;

  std::vector<TDormerVertex> v(n);
  for (int i = 0; i < n; ++i) v[i].p = source[i];
  auto next = [n](int i) { return (i + 1) % n; };
  auto prev = [n](int i) { return (i + n - 1) % n; };
  int onRoof = 0;
  for (int i = 0; i < n; ++i) {
    TDormerVertex& d = v[i];
    if (ClassifyPointInPolyline(roof, d.p, false) < 0) continue;
    for (const TDormerFace& f : faces) {
      if (ClassifyPointInSlab(f.record, d.p, false, kProjectDropZ) < 0) {
        if (!IsDormerVerticalFace(f.record)) continue;
        TVec3 a = d.p, b = v[prev(i)].p, c = v[next(i)].p, hit;
        a.z = b.z = c.z = eave;
        if (IntersectSegmentWithSlab(f.record, a, b, hit) || IntersectSegmentWithSlab(f.record, a, c, hit)) {
          d.roofHeight = eave;
          d.roofEdge = f.roofEdge;
        }
      } else if (d.roofEdge == 0) {
        float z = 0;
        if (PolygonHeightAt(f.record, d.p, z)) {
          d.roofHeight = z;
          d.roofEdge = f.roofEdge;
        }
      }
    }
    if (d.roofHeight > kDormerNoHeight) ++onRoof;
  }
  if (onRoof < 2) return kDormerTooFewOnRoof;
  int edge = 0;
  for (const TDormerVertex& d : v) {
    if (d.roofEdge == 0) continue;
    if (edge != 0 && d.roofEdge != edge) return kDormerSeveralRoofEdges;
    edge = d.roofEdge;
  }
  std::vector<TDormerFace> kept;
  for (TDormerFace& f : faces) {
    if (f.roofEdge == edge) {
      kept.push_back(f);
    } else {
      RemoveFromSelectionSet(kDormerFaceSet, f.record);
    }
  }
  faces.swap(kept);

  // The top edge: the two highest vertices on the roof, neighbours.
  int c = -1, f = -1;
  for (int i = 0; i < n; ++i) {
    if (v[i].roofEdge == 0) continue;
    if (c < 0 || v[i].roofHeight > v[c].roofHeight) {
      f = c;
      c = i;
    } else if (f < 0 || v[i].roofHeight > v[f].roofHeight) {
      f = i;
    }
  }
  if (c < 0 || f < 0) return kDormerTopNotNeighbours;
  int q = 0, r = 0;
  if (f == next(c)) {
    q = c;
    r = f;
  } else if (f == prev(c)) {
    q = f;
    r = c;
  } else {
    return kDormerTopNotNeighbours;
  }

  TVec3 newQ, newR;
  if (!DormerSideMeetsRoof(faces, v[q].p, v[prev(q)].p, eave, newQ) || !DormerSideMeetsRoof(faces, v[r].p, v[next(r)].p, eave, newR))
    return kDormerSideMissesRoof;
  std::vector<TVec3> fitted = source;
  fitted[q].x = newQ.x;
  fitted[q].y = newQ.y;
  fitted[r].x = newR.x;
  fitted[r].y = newR.y;
  const TVec3 ridge{(newQ.x + newR.x) / 2, (newQ.y + newR.y) / 2, eave};
  if ((DormerSignedArea(fitted) >= 0) != counterClockwise || DormerCrossesItself(fitted)) return kDormerFitRefused;

  std::vector<std::pair<float, float>> profile;
  if (!DormerSlopeProfile(faces, ridge, eave, profile)) return kDormerNoProfile;
  std::vector<std::pair<float, float>> steps;
  for (const auto& [height, angle] : profile)
    if (height > eave - tau) steps.emplace_back(angle, height);

  TAttributeRecord top;
  if (!FindAttribute(dormer.attrHead, DormerEdgeName(q + 1), top)) return kDormerFitRefused;
  TRoofEdgeValue value = ReadRoofEdgeValue(top);
  value.group = NextDormerGroupName(dormer);

  // Everything is known: only now does the outline change.
  JournalEntityBeforeChange(dormer);
  ReadEntity(dormer, dormer.addr);
  if (!WriteDormerPath(dormer.firstVertex, fitted, q)) return kDormerFitRefused;
  if (hasHole && !WriteDormerPath(hole.firstVertex, fitted, -1)) return kDormerFitRefused;
  WriteRoofEdgeAttribute(top, value);
  if (!WriteAttribute(top)) return kDormerFitRefused;
  ReadEntity(dormer, dormer.addr);
  if (!WriteRoofGroupAttributes(dormer, value.group, steps)) return kDormerFitRefused;
  return kDormerFitDone;
}

}  // namespace

bool ReadDormerEaveHeight(const TEntityRecord& outline, float& height) {
  TAttributeRecord a;
  if (!FindAttribute(outline.attrHead, "&HghtEve", a)) return false;
  if (!std::isfinite(a.rl) || std::fabs(a.rl) >= 1e15f) return false;
  height = a.rl;
  return true;
}

std::int16_t DormerFitToRoof(TEntityAddress faceLayer, const TEntityRecord& roofOutline,
                             TEntityRecord& dormerOutline) {
  ClearSelectionSet(kDormerFaceSet);
  std::int16_t code = kDormerNoMemory;
  try {
    code = FitDormer(faceLayer, roofOutline, dormerOutline);
  } catch (const std::bad_alloc&) {
    code = kDormerNoMemory;
  }
  ClearSelectionSet(kDormerFaceSet);
  if (!IsNilAddress(dormerOutline.addr)) ReadEntity(dormerOutline, dormerOutline.addr);
  return code;
}

}  // namespace kv
