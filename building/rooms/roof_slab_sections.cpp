/*
 * Cuts the polygons and slabs of a roof layer with horizontal planes and stores the cuts as 3D
 * lines. SectionRoofSlabs works out the heights and layers, collects the slab addresses once, and
 * passes each slab to SectionSlabAtHeight, first for the low plane and then for the high one.
 * There the crossings of the outline and of its holes land in one TCut, are sorted along the cut
 * and joined in pairs, so that a hole leaves a gap. The points are complete before the first line
 * is added.
 */
#include "building/rooms/roof_slab_sections.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
namespace roof_slab_sections {

// Holds the crossings of the outline and of its holes together, since the pairing works only on
// the whole cut. Once overflow is set the points are no longer used.
struct TCut {
  std::vector<TVec3> points;
  bool overflow = false;
};

// The crossing points of one closed outline; an outline whose classes are all known.
void AddCrossings(const TVec3* v, int n, float h, float t, TCut& cut) {
  // Heights within t of the plane count as on it: with h = 2.5 and t = 0.01 a vertex at 2.505
  // gives 0, one at 2.52 gives 1.
  const auto kind = [h, t](float z) { return z > h + t ? 1 : z < h - t ? -1 : 0; };
  for (int i = 0; i < n; ++i) {
    const TVec3& a = v[i];
    const TVec3& b = v[(i + 1) % n];
    const int ka = kind(a.z), kb = kind(b.z);
    // An edge counts when exactly one end is above the plane, so a closed outline yields an even
    // number of points. A path going above, on, below gives one point at the middle vertex, not
    // two, and an edge lying in the plane gives none.
    const bool crosses = (ka == 1 && kb == -1) || (ka == -1 && kb == 1) || (ka == 0 && kb == 1) || (ka == 1 && kb == 0);
    if (!crosses) continue;
    const float dz = b.z - a.z;
    // The share of the way from a to b: from z = 2 to z = 4 with h = 2.5, s is 0.25.
    const float s = dz == 0 ? 0.0f : (h - a.z) / dz;
    const TVec3 p{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), 0};
    if (static_cast<int>(cut.points.size()) < kSectionPointMax) {
      cut.points.push_back(p);
    } else {
      cut.points.back() = p;
      cut.overflow = true;
    }
  }
}

void Lowered(TEntityRecord& r, float drop) {
  const int n = std::clamp<int>(r.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) r.poly[i].z -= drop;
}

// The layer's entities erased and deleted, each journalled first so that Undo brings them back.
void ClearLayer(TLayerRecord& layer) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  // Addresses are gathered before the first deletion, because the walk steps on from the record it
  // last read.
  std::vector<TEntityAddress> members;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    members.push_back(at);
  }
  for (const TEntityAddress at : members) {
    if (!ReadEntity(r, at)) continue;
    JournalEntityDeletion(r);
    EditDisplayPort().DrawEntity(r, kDrawErase);
    DeleteEntity(r);
  }
}

}  // namespace roof_slab_sections
}  // namespace

int SectionSlabAtHeight(const TEntityRecord& slab, float h, TEntityAddress layer, int set) {
  using namespace roof_slab_sections;
  if (slab.type != TEntityType::polygon && slab.type != TEntityType::slab3d) return kSectionNotSlab;
  const float t = std::sqrt(PointToleranceSq());
  TEntityRecord work = slab;
  const int n = std::clamp<int>(work.npnts, 0, kMaxPolygonVertices);
  const bool slabBody = work.type == TEntityType::slab3d;
  // thick.z is compared as a height, not as a thickness: with poly[0].z = 5 and thick.z = 4.8 the
  // copy drops by 0.2. A second face above the outline changes nothing.
  if (slabBody && n > 0 && work.thick.z < work.poly[0].z) Lowered(work, work.poly[0].z - work.thick.z);

  int above = 0, below = 0;
  for (int i = 0; i < n; ++i) {
    if (work.poly[i].z > h + t) ++above;
    if (work.poly[i].z < h - t) ++below;
  }
  // Must come first, since an outline wholly on the plane would also pass the two tests below.
  if (above == 0 && below == 0) return kSectionAllOnPlane;
  if (below == 0) return kSectionNoneBelow;
  if (above == 0) return kSectionNoneAbove;

  TCut cut;
  AddCrossings(work.poly, n, h, t, cut);
  if (cut.overflow) return kSectionTooManyPoints;
  TRecordStore& store = DrawingStore();
  TEntityAddress at = work.firstHole;
  // The guard ends the walk after 10000 holes, so a chain that loops cannot hang the command.
  for (int guard = 0; !IsNilAddress(at) && guard < 10000; ++guard) {
    TEntityRecord hole;
    if (!ReadHoleRecord(hole, at, store)) break;
    const int m = std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices);
    if (slabBody && m > 0 && hole.thick.z < hole.poly[0].z) Lowered(hole, hole.poly[0].z - hole.thick.z);
    AddCrossings(hole.poly, m, h, t, cut);
    if (cut.overflow) return kSectionTooManyPoints;
    at = hole.next;
  }
  std::vector<TVec3>& p = cut.points;
  if (p.empty() || p.size() % 2 != 0) return kSectionNoPairs;

  // The reference point must be an end of the cut, or points on both sides of it would mix when
  // sorted by distance. If the first two points share their x within t, the cut runs along y and
  // the lowest y is taken.
  std::size_t ref = 0;
  const bool byY = p.size() >= 2 && std::fabs(p[0].x - p[1].x) <= t;
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (byY ? p[i].y < p[ref].y : p[i].x < p[ref].x) ref = i;
  }
  const TVec3 origin = p[ref];
  const auto distance = [&origin](const TVec3& q) {
    return (q.x - origin.x) * (q.x - origin.x) + (q.y - origin.y) * (q.y - origin.y);
  };
  std::stable_sort(p.begin(), p.end(), [&](const TVec3& a, const TVec3& b) { return distance(a) < distance(b); });

  for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line3);
    line.pt1 = TVec3{p[i].x, p[i].y, h};
    line.pt2 = TVec3{p[i + 1].x, p[i + 1].y, h};
    if (!AddEntity(line, CurrentEntityStyle(), layer)) return kSectionNoPairs;
    JournalEntityCreated(line);
    if (set > 0) AddToSelectionSet(set, line);
    EditDisplayPort().DrawEntity(line, kDrawDraw);
  }
  return kSectionMade;
}

bool SectionRoofSlabs(bool clearFirst, TEntityFilter& lowFilter, TEntityFilter& highFilter, std::int16_t which,
                      float highOffset, float lowOffset) {
  using namespace roof_slab_sections;
  // The negated tests refuse a NaN too. Both offsets must be positive even when only one cut is
  // asked for.
  if (!(highOffset > 0) || !(lowOffset > 0)) return false;
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  float base = 0, top = 0;
  TLayerRecord rooms;
  if (FindZoneLayer(rooms, zone.View(), LayerKindROM(), true)) GetLayerWorkspace(rooms, base, top);
  const float lowHeight = base + lowOffset;
  const float highHeight = base + highOffset;

  TLayerRecord roof;
  if (!FindZoneLayer(roof, zone.View(), LayerKindROF(), true)) return false;
  SwitchLayer(roof, true, true, true);
  TLayerRecord target;
  if (!FindZoneLayer(target, zone.View(), LayerKind12M(), true)) return false;
  SwitchLayer(target, true, true, true);
  // Comes after both layer lookups, so a failed lookup leaves the old section lines in place.
  if (clearFirst) ClearLayer(target);

  TEntityFilter slabs;
  InitEntityFilter(slabs);
  SetFilterLayer(slabs, roof.addr);
  FilterAllowType(slabs, static_cast<int>(TEntityType::polygon));
  FilterAllowType(slabs, static_cast<int>(TEntityType::slab3d));
  std::vector<TEntityAddress> members;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(slabs); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, slabs)) {
    members.push_back(at);
  }
  // The message does not end the call: the sets are still cleared and the filters set up for the
  // cuts asked for.
  if (ReadLayer(roof.addr, roof) && roof.cnt == 0) ShowInfoMessage(kNoRoofSlabsMessage);

  bool cut = false;
  // Empties the set first, so the filter handed back finds only lines of this run. The filter of a
  // cut not asked for is left untouched.
  const auto run = [&](int set, TEntityFilter& filter, float h) {
    ClearSelectionSet(set);
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, static_cast<std::int16_t>(set));
    FilterAllowType(filter, static_cast<int>(TEntityType::line3));
    FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
    for (const TEntityAddress at : members) {
      if (ReadEntity(r, at) && SectionSlabAtHeight(r, h, target.addr, set) == kSectionMade) cut = true;
    }
  };
  if (which & kCutLow) run(kLowCutSet, lowFilter, lowHeight);
  if (which & kCutHigh) run(kHighCutSet, highFilter, highHeight);
  return cut;
}

}  // namespace kv
