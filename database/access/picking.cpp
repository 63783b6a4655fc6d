#include "database/access/picking.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/render.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "foundation/text/message_numbers.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Entities drawn with nothing are as far as can be.
constexpr float kNoDistance = FLT_MAX;
constexpr float kPropertyDistance = 1e10f;

TRecordStore& FilterStore(const TEntityFilter& filter) { return filter.store ? *filter.store : DrawingStore(); }

std::int16_t ToDevice16(float v) {
  const double r = std::nearbyint(double{v});
  if (!(r >= -32768.0)) return -32768;
  if (r > 32767.0) return 32767;
  return static_cast<std::int16_t>(r);
}

// The display list's pick window over the square of half size h around the point.
void SetDisplayListPickWindow(const TVec3& point, float h) {
  TDisplayListPort& list = DisplayListPort();
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  list.WorldToDevice(point.x - h, point.y - h, x1, y1);
  list.WorldToDevice(point.x + h, point.y + h, x2, y2);
  list.DisplayListStop();
  list.DisplayListSelectWindow(ToDevice16(x1), ToDevice16(y1), ToDevice16(x2), ToDevice16(y2));
}

float PickHalfSize() {
  return static_cast<float>(static_cast<double>(PickAperture()) * GeometryState().WorldPixelSize);
}

// Calls visit(record) for every candidate of a pick at the point. A display-list hit that cannot
// be read sets error and is reported.
template <class Visit>
void ForEachCandidate(const TVec3& point, const TEntityFilter& original, bool& error, Visit&& visit) {
  TEntityFilter filter = original;
  TEntityRecord record;
  const auto walk = [&] {
    for (bool more = FirstFilteredRecord(filter, record); more; more = NextFilteredRecord(record, filter))
      visit(static_cast<const TEntityRecord&>(record));
  };
  if (!CanPickThroughDisplayList(filter)) return walk();
  SetDisplayListPickWindow(point, PickHalfSize());
  // The list names every recorded entity at most a few times; the bound only keeps a damaged list
  // from holding the pick for ever.
  const std::int32_t limit = 4 * StoreWalkLimit(DrawingStore());
  bool named = false;
  for (std::int32_t i = 0; i < limit; ++i) {
    TEntityAddress a;
    SetNilAddress(a);
    DisplayListPort().DisplayListPick(a);
    if (a.block < 0) break;
    named = true;
    if (!IsValidAddress(a)) continue;
    if (!ReadEntity(record, a)) {
      error = true;
      EnginePort().ShowInfoMessage(Msg(6567));
      continue;
    }
    if (EntityPassesFilter(record, filter)) visit(static_cast<const TEntityRecord&>(record));
  }
  DrawingWindowPort().UpdateViewWindow();
  // A list that names nothing there may not have kept the point's surroundings (a point typed off
  // the view, an entity drawn since in other coordinates): the drawing itself is asked.
  if (!named) walk();
}

// The segments the pick context draws the entity with, where the pick compares them.
template <class Segment>
void ForEachPickSegment(const TDisplayContext& context, const TEntityRecord& record, Segment&& segment) {
  // The point was picked where a parallel view shows the drawing: the segments are compared there.
  const bool parallel = context.projKind != kProjectionPlan && context.projKind != kProjectionPerspective;
  VectoriserPort().VectoriseEntity(context, record, [&](const TVec3& from, const TVec3& to, const TMat4& m) {
    TVec3 a = TransformPoint(from, m), b = TransformPoint(to, m);
    if (parallel) {
      a = TransformPoint(a, context.viewMatrix);
      b = TransformPoint(b, context.viewMatrix);
    }
    segment(a, b);
  });
}

float SegmentsDistanceSq(const TDisplayContext& context, const TEntityRecord& record, const TVec3& point) {
  float best = kNoDistance;
  ForEachPickSegment(context, record, [&](const TVec3& a, const TVec3& b) {
    best = std::min(best, DistSqPointSegment(a, b, point));
  });
  return best;
}

float NearestOf(const TVec3* points, int n, const TVec3& point) {
  float best = kNoDistance;
  for (int i = 0; i < n; ++i) best = std::min(best, DistSq2D(points[i], point));
  return best;
}

}  // namespace

std::int16_t PickAperture() { return DrawingSettings().Short(kPickApertureAt); }

float EntityDistanceSq(const TDisplayContext& context, const TEntityRecord& record, const TVec3& point) {
  const bool plan = context.projKind == 0 && !context.secondProjection;
  if (plan) {
    switch (record.type) {
      case TEntityType::line:
      case TEntityType::line3: return DistSqPointSegment(record.pt1, record.pt2, point);
      case TEntityType::bezier:
      case TEntityType::bSpline:
        return NearestOf(record.control, std::clamp<int>(record.num, 0, kMaxControlPoints), point);
      case TEntityType::pt: return DistSq2D(record.mrkpnt, point);
      case TEntityType::chars: {
        TEntityRecord text = record;
        TVec3 c[6];
        TextFrame(text, c[0], c[1], c[2], c[3]);
        c[4] = MidPoint(c[0], c[1]);
        c[5] = MidPoint(c[3], c[2]);
        return NearestOf(c, 6, point);
      }
      case TEntityType::disTxt: {
        TCornerList frame;
        DimensionFrame(record, frame, true, false);
        return NearestOf(frame, 6, point);
      }
      case TEntityType::property: return kPropertyDistance;
      default: break;
    }
  }
  return SegmentsDistanceSq(context, record, point);
}

bool CanPickThroughDisplayList(const TEntityFilter& filter) {
  if (DisplayListPort().DisplayListState() != kDisplayListActive) return false;
  const int scope = FilterScope(filter);
  return scope != kFilterScopeAllLayers && scope != kFilterScopeChain && scope != kFilterScopeSelectionSet;
}

// ---- The wall pick grid -------------------------------------------------------------------------

namespace {

// A box of the drawn segments in the pick's plane; `some` false when nothing is drawn.
struct TPickBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool some = false;
  bool finite = true;
};

// The cells a wall was put in, or loose (checked by every pick).
struct TPlacement {
  std::int64_t ix0 = 0, iy0 = 0, ix1 = -1, iy1 = -1;
  bool loose = false;
  // Loose because the pick context draws it with no segment at all: as far from every point as
  // can be.
  bool blank = false;
};

constexpr std::int64_t kMaxCellsPerWall = 64;
constexpr std::int64_t kMaxCellsPerPick = 1024;
constexpr double kCellLimit = 1e9;

std::uint64_t CellKey(std::int64_t ix, std::int64_t iy) {
  return (static_cast<std::uint64_t>(ix) << 32) ^ static_cast<std::uint32_t>(iy);
}

struct TWallPickIndex {
  // What the walk of the picks walks, and how the pick context drew it.
  TRecordStore* store = nullptr;
  std::int16_t scope = 0;
  TEntityAddress layer;
  bool editableOnly = false;
  TDisplayContext context;
  // The walls in the walk's order.
  std::vector<TEntityAddress> walls;
  std::unordered_map<std::uint32_t, int> position;
  std::vector<TPlacement> placed;
  double cell = 1;
  std::unordered_map<std::uint64_t, std::vector<int>> cells;
  std::vector<int> loose;
  std::size_t blanks = 0;
  // The cells any wall was ever put in lie within these.
  bool anyPlaced = false;
  std::int64_t minIx = 0, minIy = 0, maxIx = 0, maxIy = 0;
};

struct TWallPickState {
  int depth = 0;
  bool disabled = false;
  std::int64_t answers = 0;
  TEntityWriteWatch watch;
  TEntityWriteWatch* watchBefore = nullptr;
  std::vector<std::unique_ptr<TWallPickIndex>> indexes;
};

TWallPickState& WallPickState() { return Ctx().State<TWallPickState>(); }

// The context fields the drawn segments depend on.
bool SameDrawing(const TDisplayContext& a, const TDisplayContext& b) {
  return a.projKind == b.projKind && a.secondProjection == b.secondProjection && a.xformDepth == b.xformDepth &&
         a.thinLines == b.thinLines && a.curveSegs == b.curveSegs && a.solidSegs == b.solidSegs &&
         a.minSegs == b.minSegs && a.maxSegs == b.maxSegs && a.wallFlags == b.wallFlags &&
         a.widthCopies == b.widthCopies && a.curveDensity == b.curveDensity && a.tolerance == b.tolerance &&
         a.pixelSize == b.pixelSize && a.widthStep == b.widthStep &&
         std::equal(std::begin(a.viewMatrix.m), std::end(a.viewMatrix.m), std::begin(b.viewMatrix.m));
}

TPickBox MeasureWall(const TDisplayContext& context, const TEntityRecord& wall) {
  TPickBox box;
  ForEachPickSegment(context, wall, [&](const TVec3& a, const TVec3& b) {
    for (const TVec3* p : {&a, &b}) {
      if (!std::isfinite(p->x) || !std::isfinite(p->y)) {
        box.finite = false;
        continue;
      }
      if (!box.some) {
        box.x0 = box.x1 = p->x;
        box.y0 = box.y1 = p->y;
        box.some = true;
      }
      box.x0 = std::min<double>(box.x0, p->x);
      box.y0 = std::min<double>(box.y0, p->y);
      box.x1 = std::max<double>(box.x1, p->x);
      box.y1 = std::max<double>(box.y1, p->y);
    }
  });
  return box;
}

std::int64_t CellOf(double v, double cell) {
  return static_cast<std::int64_t>(std::floor(std::clamp(v / cell, -kCellLimit, kCellLimit)));
}

void Unplace(TWallPickIndex& index, int id) {
  TPlacement& p = index.placed[id];
  const auto drop = [id](std::vector<int>& list) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); };
  if (p.loose) drop(index.loose);
  if (p.blank) --index.blanks;
  for (std::int64_t ix = p.ix0; ix <= p.ix1; ++ix) {
    for (std::int64_t iy = p.iy0; iy <= p.iy1; ++iy) {
      const auto found = index.cells.find(CellKey(ix, iy));
      if (found != index.cells.end()) drop(found->second);
    }
  }
  p = TPlacement{};
}

void Place(TWallPickIndex& index, int id, const TPickBox& box) {
  TPlacement& p = index.placed[id];
  // A wall drawn with nothing lies at no place, but may still be the only one a pick without an
  // aperture has.
  if (!box.some || !box.finite) {
    p.loose = true;
    p.blank = !box.some && box.finite;
    index.blanks += p.blank;
    index.loose.push_back(id);
    return;
  }
  p.ix0 = CellOf(box.x0, index.cell);
  p.iy0 = CellOf(box.y0, index.cell);
  p.ix1 = CellOf(box.x1, index.cell);
  p.iy1 = CellOf(box.y1, index.cell);
  if ((p.ix1 - p.ix0 + 1) * (p.iy1 - p.iy0 + 1) > kMaxCellsPerWall) {
    p = TPlacement{};
    p.loose = true;
    index.loose.push_back(id);
    return;
  }
  if (!index.anyPlaced) {
    index.minIx = p.ix0;
    index.minIy = p.iy0;
    index.maxIx = p.ix1;
    index.maxIy = p.iy1;
    index.anyPlaced = true;
  }
  index.minIx = std::min(index.minIx, p.ix0);
  index.minIy = std::min(index.minIy, p.iy0);
  index.maxIx = std::max(index.maxIx, p.ix1);
  index.maxIy = std::max(index.maxIy, p.iy1);
  for (std::int64_t ix = p.ix0; ix <= p.ix1; ++ix) {
    for (std::int64_t iy = p.iy0; iy <= p.iy1; ++iy) index.cells[CellKey(ix, iy)].push_back(id);
  }
}

void Remeasure(TWallPickIndex& index, int id) {
  Unplace(index, id);
  TEntityRecord wall;
  // A wall that cannot be read stays loose: the pick reads it and walks.
  if (!ReadEntityFrom(wall, index.walls[id], *index.store)) {
    index.placed[id].loose = true;
    index.loose.push_back(id);
    return;
  }
  Place(index, id, MeasureWall(index.context, wall));
}

// Walks as the picks' filter walks, walls only, and measures each.
std::unique_ptr<TWallPickIndex> BuildIndex(const TEntityFilter& filter, const TDisplayContext& context,
                                           double reach) {
  auto index = std::make_unique<TWallPickIndex>();
  index->store = &FilterStore(filter);
  index->scope = filter.scope;
  index->layer = filter.layer;
  index->editableOnly = filter.editableOnly;
  index->context = context;
  TEntityFilter walk;
  InitEntityFilter(walk);
  walk.store = index->store;
  walk.scope = filter.scope;
  walk.layer = filter.layer;
  walk.editableOnly = filter.editableOnly;
  FilterAllowType(walk, static_cast<int>(TEntityType::wall));
  std::vector<TPickBox> boxes;
  std::vector<double> sizes;
  TEntityRecord wall;
  for (bool more = FirstFilteredRecord(walk, wall); more; more = NextFilteredRecord(wall, walk)) {
    index->position[AddressKey(wall.addr)] = static_cast<int>(index->walls.size());
    index->walls.push_back(wall.addr);
    boxes.push_back(MeasureWall(context, wall));
    const TPickBox& box = boxes.back();
    if (box.some && box.finite) sizes.push_back(std::max(box.x1 - box.x0, box.y1 - box.y0));
  }
  // Cells about a wall long, and never smaller than a pick's reach.
  double cell = 0;
  if (!sizes.empty()) {
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    cell = sizes[sizes.size() / 2];
  }
  cell = std::max(cell, 2 * reach);
  index->cell = std::isfinite(cell) && cell > 0 ? cell : 1.0;
  index->placed.resize(index->walls.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) Place(*index, static_cast<int>(i), boxes[i]);
  return index;
}

// The edits heard since the last pick: a relinked wall drops the grids, a written wall or item has
// its wall measured again.
void CatchUp(TWallPickState& state) {
  TEntityWriteWatch& watch = state.watch;
  if (watch.wallsRelinked) state.indexes.clear();
  if (watch.written.empty() || state.indexes.empty()) {
    watch.written.clear();
    watch.wallsRelinked = false;
    return;
  }
  std::vector<std::uint32_t> keys;
  for (TEntityAddress a : watch.written) keys.push_back(AddressKey(a));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  watch.written.clear();
  watch.wallsRelinked = false;
  for (auto& index : state.indexes) {
    std::vector<int> ids;
    for (std::uint32_t key : keys) {
      const auto found = index->position.find(key);
      if (found != index->position.end()) {
        ids.push_back(found->second);
        continue;
      }
      const TEntityAddress a{static_cast<std::int16_t>(key >> 16), static_cast<std::int16_t>(key & 0xFFFFu)};
      TEntityRecord item;
      if (!IsValidAddress(a) || !ReadEntityFrom(item, a, *index->store)) continue;
      if (item.type != TEntityType::wallOpen && item.type != TEntityType::walljunc) continue;
      const auto owner = index->position.find(AddressKey(item.ownerWall));
      if (owner != index->position.end()) ids.push_back(owner->second);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int id : ids) Remeasure(*index, id);
  }
}

// The filter walks walls of one layer or of the visible layers itself and tests only what a
// record tells.
bool IndexServes(const TEntityFilter& filter) {
  const int scope = FilterScope(filter);
  if (scope != kFilterScopeLayer && scope != kFilterScopeVisibleLayers) return false;
  if (&FilterStore(filter) != &DrawingStore() || CanPickThroughDisplayList(filter)) return false;
  if (filter.windowFlag || filter.polygonFlag || filter.groupFlag || filter.singleFlag || filter.stopAtLayerEnd ||
      !filter.typeFlag) {
    return false;
  }
  for (int t = 0; t < kFilterTypeCount; ++t) {
    if ((filter.allowedTypes[t] != 0) != (t == static_cast<int>(TEntityType::wall))) return false;
  }
  return true;
}

// Widens a squared distance by the tie tolerance of the pick's cycling, with room for rounding.
double ReachOf(double distanceSq) {
  return std::sqrt(distanceSq + std::fabs(double{GeometryState().WorldPixelSize})) * 1.01 + 1e-3;
}

// How far from the point a candidate can lie and still be taken or tie with the one taken, as the
// pick's last test has it: infinite when the pick has no aperture, negative when the grid cannot
// tell.
double PickReach() {
  const int aperture = PickAperture();
  if (aperture == 0) return HUGE_VAL;
  const double factor = ZoomTable().CurrentFactor();
  if (aperture < 0 || !(factor > 0) || !std::isfinite(factor)) return -1;
  double scale = 1;
  if (RasterImagePort().PixelImagePickSwitch() && Dev().pofPixelWorldSize != 0) {
    scale = std::fabs(double{Dev().pofPixelWorldSize});
  }
  const double reach = ReachOf((aperture / factor) * (aperture / factor) * scale);
  return std::isfinite(reach) && reach < 1e30 ? reach : -1;
}

// The candidates of the pick that passed the filter, in the walk's order, from the grid; false
// when the walk must answer. With none near, othersPass tells whether any wall passes at all.
bool AskWallPickIndex(const TVec3& at, const TEntityFilter& original, const TDisplayContext& context,
                      TEntityAddress previous, std::vector<TEntityAddress>& near, bool& othersPass) {
  TWallPickState& state = WallPickState();
  if (state.depth == 0 || state.disabled || !IndexServes(original)) return false;
  double reach = PickReach();
  if (reach < 0) return false;
  CatchUp(state);
  TWallPickIndex* index = nullptr;
  for (auto& i : state.indexes) {
    if (i->store == &FilterStore(original) && i->scope == original.scope && i->editableOnly == original.editableOnly &&
        (FilterScope(original) != kFilterScopeLayer || SameAddress(i->layer, original.layer)) &&
        SameDrawing(i->context, context)) {
      index = i.get();
      break;
    }
  }
  if (index == nullptr) {
    state.indexes.push_back(BuildIndex(original, context, std::isfinite(reach) ? reach : 0));
    index = state.indexes.back().get();
  }
  // Each wall met is read and tested once: whether it passes the filter, and its distance.
  struct TMet {
    bool passes = false;
    float distance = 0;
  };
  std::unordered_map<int, TMet> met;
  TEntityFilter filter = original;
  TEntityRecord record;
  bool unreadable = false;
  const auto meet = [&](int id) -> TMet {
    const auto found = met.find(id);
    if (found != met.end()) return found->second;
    TMet m;
    if (!ReadEntityFrom(record, index->walls[id], *index->store)) {
      unreadable = true;
      return m;
    }
    m.passes = PassesFilterReadTests(record, filter);
    if (m.passes) m.distance = EntityDistanceSq(context, record, at);
    met.emplace(id, m);
    return m;
  };

  if (!index->walls.empty() && index->blanks == index->walls.size()) {
    // Every wall is drawn with nothing, so all lie equally far: the walk takes the first that
    // passes, and its cycling the next that passes after the previous pick (the first again when
    // none follows). Those are handed over, read in the walk's order only as far as they lie.
    const auto firstPassingFrom = [&](std::size_t from) {
      for (std::size_t id = from; id < index->walls.size() && !unreadable; ++id) {
        if (meet(static_cast<int>(id)).passes) return static_cast<int>(id);
      }
      return -1;
    };
    near.clear();
    othersPass = false;
    const int first = firstPassingFrom(0);
    if (first >= 0) near.push_back(index->walls[first]);
    const auto was = IsNilAddress(previous) ? index->position.end() : index->position.find(AddressKey(previous));
    // A previous pick that does not pass is not handed over, and the walk answers.
    if (first >= 0 && was != index->position.end() && was->second >= first && meet(was->second).passes) {
      if (was->second != first) near.push_back(previous);
      const int next = firstPassingFrom(static_cast<std::size_t>(was->second) + 1);
      if (next >= 0) near.push_back(index->walls[next]);
    }
    if (unreadable) return false;
    ++state.answers;
    return true;
  }
  // Walls the pick context draws with nothing lie nowhere: every pick would read them all, as the
  // walk does, only slower.
  if (index->loose.size() * 4 > index->walls.size() + 8) return false;

  const auto cellIds = [&](std::int64_t ix, std::int64_t iy) -> const std::vector<int>* {
    const auto found = index->cells.find(CellKey(ix, iy));
    return found == index->cells.end() ? nullptr : &found->second;
  };

  if (!std::isfinite(reach) && index->anyPlaced) {
    // Without an aperture the nearest passing wall anywhere is taken: rings of cells outward, until
    // one holds a passing wall, give a reach that every candidate that counts lies within.
    double nearestSq = HUGE_VAL;
    const auto take = [&](int id) {
      const TMet m = meet(id);
      if (m.passes && m.distance < kNoDistance) nearestSq = std::min(nearestSq, double{m.distance});
    };
    for (int id : index->loose) take(id);
    const std::int64_t cx = CellOf(at.x, index->cell), cy = CellOf(at.y, index->cell);
    for (std::int64_t k = 0; (2 * k + 1) * (2 * k + 1) <= kMaxCellsPerPick && !unreadable; ++k) {
      for (std::int64_t ix = cx - k; ix <= cx + k; ++ix) {
        for (std::int64_t iy = cy - k; iy <= cy + k; ++iy) {
          if (std::max(std::abs(ix - cx), std::abs(iy - cy)) != k) continue;
          if (const std::vector<int>* ids = cellIds(ix, iy)) {
            for (int id : *ids) take(id);
          }
        }
      }
      if (nearestSq < HUGE_VAL) break;
      if (cx - k <= index->minIx && cx + k >= index->maxIx && cy - k <= index->minIy && cy + k >= index->maxIy) break;
    }
    if (unreadable) return false;
    if (nearestSq < HUGE_VAL) reach = ReachOf(nearestSq);
  }

  std::vector<int> ids = index->loose;
  const std::int64_t ix0 = CellOf(at.x - reach, index->cell), ix1 = CellOf(at.x + reach, index->cell);
  const std::int64_t iy0 = CellOf(at.y - reach, index->cell), iy1 = CellOf(at.y + reach, index->cell);
  if (!std::isfinite(reach) || (ix1 - ix0 + 1) * (iy1 - iy0 + 1) > kMaxCellsPerPick) {
    ids.resize(index->walls.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
  } else {
    for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
      for (std::int64_t iy = iy0; iy <= iy1; ++iy) {
        if (const std::vector<int>* inCell = cellIds(ix, iy)) ids.insert(ids.end(), inCell->begin(), inCell->end());
      }
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  near.clear();
  for (int id : ids) {
    const TMet m = meet(id);
    if (unreadable) return false;
    if (m.passes) near.push_back(index->walls[id]);
  }
  othersPass = false;
  for (std::size_t id = 0; near.empty() && !othersPass && id < index->walls.size(); ++id) {
    othersPass = meet(static_cast<int>(id)).passes;
    if (unreadable) return false;
  }
  ++state.answers;
  return true;
}

}  // namespace

TWallPickIndexScope::TWallPickIndexScope() {
  TWallPickState& state = WallPickState();
  if (state.depth++ == 0) {
    state.watch = TEntityWriteWatch{};
    state.watchBefore = SetEntityWriteWatch(&state.watch);
  }
}

TWallPickIndexScope::~TWallPickIndexScope() {
  TWallPickState& state = WallPickState();
  if (--state.depth == 0) {
    SetEntityWriteWatch(state.watchBefore);
    state.watchBefore = nullptr;
    state.indexes.clear();
    state.watch = TEntityWriteWatch{};
  }
}

std::int64_t WallPickIndexAnswers() { return WallPickState().answers; }
void SetWallPickIndexDisabled(bool disabled) { WallPickState().disabled = disabled; }

bool PickNearestEntityIn(TEntityRecord& record, const TVec3& point, const TEntityFilter& filter, bool report,
                         TEntityAddress previous) {
  const TVec3 at{point.x, point.y, 0};
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::pick);
  bool error = false;
  bool found = false;
  float best = 0;
  TEntityAddress chosen;
  SetNilAddress(chosen);
  std::vector<TEntityAddress> near;
  bool othersPass = false;
  // The cycling re-arms at the previous pick wherever the walk meets it: one the grid does not
  // hand over leaves the answer to the walk.
  const bool indexed = AskWallPickIndex(at, filter, context, previous, near, othersPass) &&
                       (IsNilAddress(previous) || std::any_of(near.begin(), near.end(), [&](TEntityAddress a) {
                          return SameAddress(a, previous);
                        }));
  if (!indexed) othersPass = false;
  const auto forEach = [&](auto&& visit) {
    if (!indexed) return ForEachCandidate(at, filter, error, visit);
    TEntityRecord candidate;
    for (TEntityAddress a : near) {
      if (ReadEntityFrom(candidate, a, FilterStore(filter))) visit(static_cast<const TEntityRecord&>(candidate));
    }
  };
  forEach([&](const TEntityRecord& candidate) {
    const float d = EntityDistanceSq(context, candidate, at);
    if (!found || d < best) {
      found = true;
      best = d;
      chosen = candidate.addr;
    }
  });
  if (found && !IsNilAddress(previous)) {
    // The first equally near candidate after the previous pick, or the first of the walk.
    const double tolerance = GeometryState().WorldPixelSize;
    bool armed = true;
    forEach([&](const TEntityRecord& candidate) {
      const float d = EntityDistanceSq(context, candidate, at);
      if (armed && std::fabs(double{d} - best) < tolerance) {
        chosen = candidate.addr;
        armed = false;
      }
      if (SameAddress(candidate.addr, previous)) armed = true;
    });
  }
  if (!found && othersPass) {
    // Every wall that passes lies beyond the grid's reach, so beyond the aperture.
    if (report) EnginePort().ShowInfoMessage(Msg(101));
    return false;
  }
  if (!found) {
    if (error) {
      EnginePort().ShowInfoMessage(Msg(6567));
    } else if (report) {
      EnginePort().ShowInfoMessage(Msg(1057));
    }
    return false;
  }
  if (!ReadEntityInOrFail(FilterStore(filter), record, chosen)) return false;
  double distance = best;
  if (RasterImagePort().PixelImagePickSwitch() && Dev().pofPixelWorldSize != 0) {
    distance /= Dev().pofPixelWorldSize;
  }
  const int aperture = PickAperture();
  if (aperture == 0 || aperture >= std::sqrt(std::fabs(distance)) * ZoomTable().CurrentFactor()) return true;
  if (report) EnginePort().ShowInfoMessage(Msg(101));
  return false;
}

bool PickNearestEntity(TEntityRecord& record, const TVec3& point, const TEntityFilter& filter, bool report) {
  TEntityAddress none;
  SetNilAddress(none);
  return PickNearestEntityIn(record, point, filter, report, none);
}

bool PickWallLineCrossing(TEntityRecord& nearest, TEntityRecord& nearestInside, bool& foundInside,
                          const TEntityFilter& filter, const TVec3& firstPoint, const TVec3& pickPoint) {
  foundInside = false;
  const float h = PickHalfSize();
  const TVec3 lo{pickPoint.x - h, pickPoint.y - h, 0}, hi{pickPoint.x + h, pickPoint.y + h, 0};
  bool found = false;
  float best = 0, bestInside = 0;
  TEntityAddress chosen, chosenInside;
  const auto isWallLine = [](const TEntityRecord& r) {
    return (r.type == TEntityType::line || r.type == TEntityType::line3) && r.user0 == 100;
  };
  const auto tryLine = [&](const TEntityRecord& line) {
    if (!isWallLine(line)) return;
    TVec3 x;
    if (!IntersectLines(line.pt1, line.pt2, firstPoint, pickPoint, x)) return;
    if (LocateOnSegment(line.pt1, line.pt2, x) < 0) return;
    const float d = DistSq2D(x, firstPoint);
    if (!found || d < best) {
      found = true;
      best = d;
      chosen = line.addr;
    }
    const bool inside = x.x >= lo.x && x.x <= hi.x && x.y >= lo.y && x.y <= hi.y;
    if (inside && (!foundInside || d < bestInside)) {
      foundInside = true;
      bestInside = d;
      chosenInside = line.addr;
    }
  };
  bool error = false;
  if (CanPickThroughDisplayList(filter)) {
    ForEachCandidate(pickPoint, filter, error, [&](const TEntityRecord& candidate) {
      if (!isWallLine(candidate)) return;
      TEntityRecord member = candidate;
      ReadGroupStart(member);
      TRecordStore& store = member.store ? *member.store : DrawingStore();
      const std::int32_t limit = StoreWalkLimit(store);
      for (std::int32_t i = 0; i < limit; ++i) {
        tryLine(member);
        if (member.last || IsNilAddress(member.next) || !ReadEntityFrom(member, member.next, store)) break;
      }
    });
  } else {
    ForEachCandidate(pickPoint, filter, error, [&](const TEntityRecord& candidate) {
      if (!isWallLine(candidate)) return;
      TVec3 x;
      const TVec3 corner1{lo.x, hi.y, 0}, corner2{hi.x, lo.y, 0};
      if (IntersectSegments(candidate.pt1, candidate.pt2, lo, hi, x) ||
          IntersectSegments(candidate.pt1, candidate.pt2, corner1, corner2, x)) {
        tryLine(candidate);
      }
    });
  }
  if (!found) return false;
  TRecordStore& store = FilterStore(filter);
  if (!ReadEntityInOrFail(store, nearest, chosen)) return false;
  if (foundInside && !ReadEntityInOrFail(store, nearestInside, chosenInside)) foundInside = false;
  return true;
}

}  // namespace kv
