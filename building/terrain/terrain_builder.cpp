/*
 * Turns scattered points and drawn lines into a grid of height triangles on the current layer,
 * with an optional skirt down to a base level. Points are gathered into a TNearPoints, whose list
 * may then be thickened with heights interpolated along section lines. Each grid node next takes
 * its height from the nearest points in the directions around it, and finished cells are stored
 * row by row. TNearPoints is the state shared by all these steps: its listAppend, sectionPass,
 * node and radius decide what AddTerrainPoint does with a point, so they must be switched in the
 * order BuildTerrainModelWith uses.
 */
#include "building/terrain/terrain_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "building/terrain/terrain_index.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/store/record_store.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
namespace terrain_build {

constexpr std::int16_t kBuildingPrompt = Msg(6722);
constexpr std::int16_t kPointsBefore = Msg(6716);
constexpr std::int16_t kPointsAfter = Msg(6717);
constexpr std::int16_t kProgressBefore = Msg(6718);
constexpr std::int16_t kProgressAfter = Msg(6719);
constexpr double kNearestKeyDistance = 0.1;
// Offsets smaller than this count as exactly on an axis, so rounding noise cannot tip such a point
// into the neighbouring sector.
constexpr double kZeroComponent = 1e-10;
constexpr float kRadiusMargin = 1.01f;
constexpr float kShortSegment = 0.001f;
// Limits both the knots of one section chain and the divisions given to its curve.
constexpr int kChainMax = 36;
constexpr int kLeastDivisions = 4;
constexpr float kSectionStiffness = 0.25f;
// Two base corners are added to these, so a full skirt piece has 34 + 2 = 36 vertices, which must
// fit in kMaxPolygonVertices.
constexpr int kSkirtBorderPoints = 34;
constexpr std::int16_t kVectoriseMode = -2;
constexpr int kMaxDivisions = 200;
constexpr double kSqrt2 = 1.4142135623730951;

// A bytewise comparison: a matrix equal in value but holding a negative zero fails it and merely
// takes the longer way through TransformPoint.
bool IsIdentity(const TMat4& m) { return std::memcmp(&m, &IdentityMatrix, sizeof(TMat4)) == 0; }

double Distance2D(const TVec3& a, const TVec3& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool StopRequested() { return BreakPort().CheckBreak() != kBreakNone; }

// Where the vectoriser's segments go: the start of the first and every segment's end.
struct TTessellationSink {
  TNearPoints* near = nullptr;
  bool first = true;
};

// Called back by the vectoriser, with ctx.targetData pointing at a TTessellationSink. The first
// start point goes in unchained, which separates this entity from whatever the list held before.
// Later start points are ignored, so the segments are taken as one connected run.
void TakeSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t, const TDrawAttributes&,
                 const TMat4& matrix) {
  auto& sink = *static_cast<TTessellationSink*>(ctx.targetData);
  const bool identity = IsIdentity(matrix);
  if (sink.first) {
    AddTerrainPoint(identity ? from : TransformPoint(from, matrix), false, IdentityMatrix, *sink.near);
    sink.first = false;
  }
  AddTerrainPoint(identity ? to : TransformPoint(to, matrix), true, IdentityMatrix, *sink.near);
}

// Each entity gets a fresh sink and so begins its own chain. The sink lives on this stack frame,
// and ctx must not be used after the return.
void Tessellate(const TEntityRecord& record, TNearPoints& near) {
  TDisplayContext ctx;
  InitExplodeDisplayContext(ctx);
  TTessellationSink sink{&near, true};
  ctx.targetData = &sink;
  VectoriseEntity(ctx, record, kVectoriseMode, nullptr, TakeSegment, IdentityMatrix, false);
}

bool Tessellated(TEntityType type) { return type != TEntityType::pt && TerrainUsesType(type); }

// A drawn contour line lies at one elevation: a 2D line at its end's, the curves at their top.
void LiftToElevation(TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::line: r.pt1.z = r.pt2.z; break;
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::ellipse:
    case TEntityType::polyline: r.base = r.hite; break;
    default: break;
  }
}

void CollectSelection(TNearPoints& near, const TTerrainParams& params) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, params.selectionSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (r.type == TEntityType::pt) {
      AddTerrainPoint(r.mrkpnt, false, IdentityMatrix, near);
    } else if (Tessellated(r.type)) {
      // The lift is done on a copy because r, as read, is still needed to find the next entity.
      TEntityRecord copy = r;
      LiftToElevation(copy);
      Tessellate(copy, near);
    }
  }
}

bool CollectFile(TNearPoints& near, TTerrainParams& params) {
  TFileChannel channel;
  std::int16_t status = 0;
  try {
    status = OpenFileChannel(channel, params.fileName.View(), true, 0);
  } catch (const EFileError&) {
    // The exception is folded into the status, so both kinds of failure take the same path below
    // and set the error in params and in near.
    status = -1;
  }
  if (status != kChannelOk) {
    if (channel.handle != 0) CloseFileChannel(channel);
    params.error = kTerrainFileNotOpened;
    near.error = kTerrainFileNotOpened;
    return false;
  }
  TVec3 p{};
  for (;;) {
    const int read = ReadTerrainPointLine(channel, params.columns, p, params.factor);
    // File points are added unchained, so a model built from a file alone gets no section pass. A
    // line giving neither a point nor an end is skipped.
    if (read == kPointRead) AddTerrainPoint(p, false, IdentityMatrix, near);
    if (read == kPointsEnd || read == kPointsReadError) break;
  }
  CloseFileChannel(channel);
  return true;
}

// Keeps the sector's entries sorted by ascending key, nearest first. With keys 1, 4, 9 in a full
// sector, a new key 2 goes to index 1, 4 moves to the last place and 9 drops out.
void InsertEntry(TNearPoints& near, int sector, const TVec3& p, double key) {
  const int s = sector - 1;
  std::int8_t& count = near.count[s];
  TTerrainEntry* e = near.entries[s];
  if (count == kTerrainSectorEntries && key > e[kTerrainSectorEntries - 1].key) return;
  int at = count;
  // The comparison is strict, so a new point with an equal key goes behind the ones already there.
  for (int i = 0; i < count; ++i) {
    if (e[i].key > key) {
      at = i;
      break;
    }
  }
  if (at >= kTerrainSectorEntries) return;  // equal to a full sector's third: the first-come stays
  // The shift starts at the free slot, or at the last entry when the sector is full, which is then
  // overwritten.
  for (int j = std::min<int>(count, kTerrainSectorEntries - 1); j > at; --j) e[j] = e[j - 1];
  // The flag records the pass in force at insertion, not where the point came from. RunSections
  // leaves sectionPass set, so entries that AddTerrainPoint inserts after it carry the flag too.
  e[at] = TTerrainEntry{p, key, static_cast<std::uint8_t>(near.sectionPass ? 1 : 0)};
  if (count < kTerrainSectorEntries) ++count;
}

// ---- Storing ----

struct TMeshStore {
  TEntityAddress layer;
  // Stays set once an entity is refused; the build then skips the skirt and reports
  // kTerrainNotStored.
  bool refused = false;
};

// The caller must keep n within kMaxPolygonVertices, as nothing is checked here. edges[i] belongs
// to the side from point i to the next one, the last closing the outline.
bool StorePolygon(TMeshStore& store, const TVec3* points, const bool* edges, int n) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polygon);
  r.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    r.poly[i] = points[i];
    r.isln[i] = edges[i];
  }
  r.thick = TVec3{};
  r.slab = false;
  r.convex = false;
  SetNilAddress(r.firstHole);
  SetNilAddress(r.lastHole);
  if (!AddEntity(r, CurrentEntityStyle(), store.layer)) {
    store.refused = true;
    return false;
  }
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  return true;
}

// The side from b to c carries the diagonal flag, so callers must pass the cell's shared diagonal
// as the second and third points.
bool StoreTriangle(TMeshStore& store, const TVec3& a, const TVec3& b, const TVec3& c, bool diagonal) {
  const TVec3 points[3] = {a, b, c};
  const bool edges[3] = {true, diagonal, true};
  return StorePolygon(store, points, edges, 3);
}

// Pieces of at most 36 vertices: down at the first border point, along up to 34 border points,
// down at the last; the next piece starts at the previous one's last point.
bool StoreSkirt(TMeshStore& store, const std::vector<TVec3>& border, float baseLevel, bool diagonal) {
  const int n = static_cast<int>(border.size());
  if (n < 2) return true;
  int start = 0;
  while (start < n - 1) {
    // Neighbouring pieces share a border point. For 41 points the first piece covers indices 0 to
    // 33 and the second 33 to 40, where start reaches n - 1 and the loop ends.
    const int end = std::min(start + kSkirtBorderPoints - 1, n - 1);
    TVec3 points[kMaxPolygonVertices];
    bool edges[kMaxPolygonVertices];
    int k = 0;
    points[k] = TVec3{border[start].x, border[start].y, baseLevel};
    // A vertical side is a real edge only at the ends of the whole border. At a seam between two
    // pieces it takes the diagonal flag, like the inner edges of the mesh.
    edges[k++] = start == 0 ? true : diagonal;
    for (int i = start; i <= end; ++i) {
      points[k] = border[static_cast<std::size_t>(i)];
      edges[k++] = i < end ? true : (end == n - 1 ? true : diagonal);
    }
    points[k] = TVec3{border[end].x, border[end].y, baseLevel};
    edges[k++] = true;
    if (!StorePolygon(store, points, edges, k)) return false;
    start = end;
  }
  return true;
}

void ShowProgress(int percent) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, kProgressBefore);
  AppendInteger(text, kShortStringMax, percent);
  AppendMessageText(text, kShortStringMax, kProgressAfter);
  ShowInfoText(text.View());
}

void ShowPointCount(std::int32_t n) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, kPointsBefore);
  AppendInteger(text, kShortStringMax, n);
  AppendMessageText(text, kShortStringMax, kPointsAfter);
  SetInputLineText(text.View());
}

// The section lines; false when a stop was asked for.
bool RunSections(TNearPoints& near, const TTerrainSettings& settings, double dx, double dy, double g) {
  const TVec3 mn = near.min, mx = near.max;
  const double w = double(mx.x) - mn.x, h = double(mx.y) - mn.y;
  const double length = std::max(w, h) * kSqrt2;
  // From here AddTerrainPoint leaves min, max, collected and chained alone, so interpolated points
  // can neither move the grid nor be cut by later sections.
  near.sectionPass = true;
  // With g at zero the loops below would never advance, hence the second condition.
  if (settings.diagonalSections == 2 && g > 0) {
    const double along = length / kSqrt2;  // the components of a 135° or 225° line of that length
    for (int k = 0;; ++k) {
      // Starts lie g times the square root of 2 apart along the edge, which puts the 45 degree
      // lines g apart. For g = 10 the starts are about 14.14 apart.
      const double x = mn.x + k * g * kSqrt2;
      // A line running up and to the left drifts by h before it reaches the top, so starts must go
      // on to mx.x + h to cover the upper right corner.
      if (x > mx.x + h) break;
      const TVec3 s{static_cast<float>(x), mn.y, 0};
      const TVec3 e{static_cast<float>(x - along), static_cast<float>(mn.y + along), 0};
      TerrainSection(s, e, near, static_cast<float>(2 * g));
      if (StopRequested()) return false;
    }
    for (int k = 0;; ++k) {
      const double y = mn.y + k * g * kSqrt2;
      // The same reasoning for lines falling to the left from the right edge: they drop by w on
      // the way, so starts go on to mx.y + w.
      if (y > mx.y + w) break;
      const TVec3 s{mx.x, static_cast<float>(y), 0};
      const TVec3 e{static_cast<float>(mx.x - along), static_cast<float>(y - along), 0};
      TerrainSection(s, e, near, static_cast<float>(2 * g));
      if (StopRequested()) return false;
    }
  }
  // One line through every grid column and row. With nx = 4 and ny = 3 there are 9: numbers 1 to 5
  // run along y, and 6 to 9 run along x, number 6 lying at mn.y.
  const int lines = settings.nx + settings.ny + 2;
  for (int i = 1; i <= lines; ++i) {
    if (i <= settings.nx + 1) {
      const float x = static_cast<float>(mn.x + (i - 1) * dx);
      TerrainSection(TVec3{x, mn.y, 0}, TVec3{x, mx.y, 0}, near, static_cast<float>(dy));
    } else {
      const float y = static_cast<float>(mn.y + (i - settings.nx - 2) * dy);
      TerrainSection(TVec3{mn.x, y, 0}, TVec3{mx.x, y, 0}, near, static_cast<float>(dx));
    }
    if (StopRequested()) return false;
  }
  return true;
}

void DensifyChain(const std::vector<TVec3>& chain, double gap, float step, TNearPoints& near) {
  const int size = static_cast<int>(chain.size());
  if (size < 2) return;
  // The chain's divisions come from the widest gap on the whole section, at least 2: a gap of 90
  // at step 20 gives 4.5, rounded to 5. Straight pieces use n as it is, while the curve uses e,
  // held between 4 and 36.
  int n = step > 0 ? static_cast<int>(std::lround(gap / step)) : 2;
  n = std::max(n, 2);
  const int e = std::clamp(n, kLeastDivisions, kChainMax);
  // Up to three crossings are joined by straight interpolation; longer chains go through the
  // vectoriser as a contour.
  if (size <= 3) {
    for (int i = 0; i + 1 < size; ++i) {
      const TVec3 a = chain[static_cast<std::size_t>(i)], b = chain[static_cast<std::size_t>(i) + 1];
      for (int t = 0; t <= n; ++t) {
        const float f = static_cast<float>(t) / static_cast<float>(n);
        AddTerrainPoint(TVec3{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f}, false,
                        IdentityMatrix, near);
      }
    }
    return;
  }
  TEntityRecord curve;
  InitEntityRecord(curve, TEntityType::contour);
  curve.cnpnt = static_cast<std::int16_t>(size);
  // The chain must not exceed kChainMax knots; TerrainSection flushes it at that size.
  for (int i = 0; i < size; ++i) curve.cknot[i] = chain[static_cast<std::size_t>(i)];
  curve.cdivs = static_cast<std::int16_t>(e);
  curve.cstiff = kSectionStiffness;
  Tessellate(curve, near);
}

}  // namespace terrain_build
}  // namespace

void TNearPoints::ResetSectors() {
  // Only the counts are cleared. Old entries remain in memory but lie beyond the count and are not
  // read.
  std::fill(std::begin(count), std::end(count), std::int8_t{0});
}

// Tessellated builds on this list, so a type added here is also sent to the vectoriser by
// CollectSelection.
bool TerrainUsesType(TEntityType type) {
  switch (type) {
    case TEntityType::line:
    case TEntityType::circle:
    case TEntityType::bezier:
    case TEntityType::arc:
    case TEntityType::pt:
    case TEntityType::ellipse:
    case TEntityType::line3:
    case TEntityType::bSpline:
    case TEntityType::polygon:
    case TEntityType::contour:
    case TEntityType::polyline: return true;
    default: return false;
  }
}

TTerrainSettings TerrainSettingsOfView() {
  const TViewState& v = ViewState();
  TTerrainSettings s;
  s.nx = v.TerrainDivisionsX();
  s.ny = v.TerrainDivisionsY();
  s.sections = v.TerrainSections();
  s.diagonalEdges = v.TerrainDiagonalEdges();
  s.base = v.TerrainBase();
  s.baseDepth = v.TerrainBaseDepth();
  s.smoothing = v.TerrainSmoothing();
  s.diagonalSections = v.TerrainDiagonalSections();
  return s;
}

float TerrainExponent(int smoothing) {
  // More smoothing gives a lower exponent, so distant points count for more. The two slopes give
  // 3.0 at 1, 2.0 at 5, 1.8 at 6 and 1.0 at 10.
  const int s = std::clamp(smoothing, 1, 10);
  return s > 5 ? 3.0f - 0.2f * static_cast<float>(s) : 3.0f - 0.25f * static_cast<float>(s - 1);
}

// Numbers the eight 45 degree sectors counterclockwise from the positive x axis. Each includes its
// starting ray and excludes its end, so every offset has exactly one sector: (3, 4) gives 2, (-3,
// 2) gives 4, and (5, 5) on the diagonal gives 2. A point on the node itself counts as sector 1.
int TerrainSector(double dx, double dy) {
  using namespace terrain_build;
  if (std::fabs(dx) < kZeroComponent) dx = 0;
  if (std::fabs(dy) < kZeroComponent) dy = 0;
  if (dx == 0 && dy == 0) return 1;
  if (dx == 0) return dy > 0 ? 3 : 7;
  if (dy == 0) return dx > 0 ? 1 : 5;
  if (dx > 0 && dy > 0) return dy < dx ? 1 : 2;
  if (dx < 0 && dy > 0) return dy > -dx ? 3 : 4;
  if (dx < 0) return -dy < -dx ? 5 : 6;
  return -dy > dx ? 7 : 8;
}

double TerrainKey(double d, float exponent) {
  // The key grows with distance, so sorting by key sorts by nearness. Distances below 0.1 all give
  // the same key, which keeps it above zero and lets the first of such points stay ahead.
  return std::pow(std::max(d, terrain_build::kNearestKeyDistance), static_cast<double>(exponent));
}

// Serves both collecting and searching: it records the point in the list and extents as the flags
// allow, then offers it to the sectors of the current node if it lies within the radius.
void AddTerrainPoint(const TVec3& point, bool chained, const TMat4& transform, TNearPoints& near) {
  using namespace terrain_build;
  ++near.processed;
  const TVec3 p = IsIdentity(transform) ? point : TransformPoint(point, transform);
  if (near.listAppend) near.list.Append(p, chained);
  if (!near.sectionPass) {
    // Follows the running count until the section pass starts, and so marks the last original
    // point. It matches list positions only while listAppend is on from an empty list.
    near.collected = near.processed;
    if (chained) near.chained = true;
    near.min = TVec3{std::min(near.min.x, p.x), std::min(near.min.y, p.y), std::min(near.min.z, p.z)};
    near.max = TVec3{std::max(near.max.x, p.x), std::max(near.max.y, p.y), std::max(near.max.z, p.z)};
  }
  const double dx = double(p.x) - near.node.x, dy = double(p.y) - near.node.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d > near.radius) return;
  InsertEntry(near, TerrainSector(dx, dy), p, TerrainKey(d, near.exponent));
}

bool CollectTerrainPoints(TNearPoints& near, TTerrainParams& params) {
  using namespace terrain_build;
  switch (params.source) {
    case kTerrainFromSelection: CollectSelection(near, params); break;
    case kTerrainFromFile:
      if (!CollectFile(near, params)) return false;
      break;
    default: {
      // The count is taken before the loop because AddTerrainPoint may append to this same list.
      const std::int32_t n = near.list.Count();
      for (std::int32_t i = 1; i <= n; ++i) AddTerrainPoint(near.list.Point(i), near.list.Chained(i), IdentityMatrix, near);
      break;
    }
  }
  // Once gathered, the points are in near's list, so a further call with the same near reads them
  // from there. After a file failure the source stays as it was.
  params.source = kTerrainFromList;
  return true;
}

// Averages the entries' heights with weight 1 / w. Two entries with w of 2 and 4 and heights 100
// and 400 give (50 + 100) / 0.75 = 200.
void EstimateNodeHeight(TNearPoints& near) {
  double sum = 0, total = 0;
  bool any = false;
  for (int s = 0; s < kTerrainSectors; ++s) {
    for (int i = 0; i < near.count[s]; ++i) {
      const TTerrainEntry& e = near.entries[s][i];
      any = true;
      const double w = std::pow(std::max(e.key, 1.0), static_cast<double>(near.exponent));
      if (w > 1 || e.section) {
        sum += e.point.z / w;
        total += 1 / w;
      } else {
        // An entry within one unit of the node, unless flagged as section, gives its height
        // outright. The first one found in sector order wins, even if another sector holds a
        // nearer one.
        near.node.z = e.point.z;
        return;
      }
    }
  }
  near.node.z = any && total > 0 ? static_cast<float>(sum / total) : near.min.z;
}

void TerrainSection(const TVec3& start, const TVec3& end, TNearPoints& near, float step) {
  using namespace terrain_build;
  TTerrainPointList crossings(kSectionPointsStep);
  // Points appended by earlier sections lie beyond collected, so a section crosses only the
  // original chains.
  const std::int32_t last = std::min(near.collected, near.list.Count());
  for (std::int32_t k = 2; k <= last; ++k) {
    // A chained point k ends the segment that starts at k - 1; an unchained one begins a new run.
    if (!near.list.Chained(k)) continue;
    const TVec3 a = near.list.Point(k - 1), b = near.list.Point(k);
    TVec3 x{};
    if (!IntersectSegments(a, b, start, end, x)) continue;
    const double length = Distance2D(a, b);
    // Height is interpolated along the crossed segment: from 100 to 200 over a length of 50, a
    // crossing 10 from a gets 120. Very short segments take a's height, which avoids dividing by
    // almost nothing.
    const float z =
        length < kShortSegment ? a.z : static_cast<float>(a.z + (double(b.z) - a.z) * Distance2D(a, x) / length);
    crossings.Append(TVec3{x.x, x.y, z}, false);
  }
  const int n = crossings.Count();
  std::vector<TVec3> sorted;
  sorted.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) sorted.push_back(crossings.Point(i));
  // Each position takes the nearest of the remaining crossings.
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // All crossings lie on the section line, so distance from its start is their order along it.
    std::size_t best = i;
    for (std::size_t j = i + 1; j < sorted.size(); ++j)
      if (Distance2D(start, sorted[j]) < Distance2D(start, sorted[best])) best = j;
    std::swap(sorted[i], sorted[best]);
  }
  if (sorted.size() < 2) return;
  double gap = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) gap = std::max(gap, Distance2D(sorted[i - 1], sorted[i]));
  std::vector<TVec3> chain;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const TVec3& c = sorted[i];
    // Neighbours whose heights differ by at most 1 are not joined. Heights 100, 200, 200.5, 300
    // make the chains 100, 200 and 200.5, 300; a chain left with a single point adds nothing.
    if (!chain.empty() && std::fabs(c.z - chain.back().z) <= 1) {
      DensifyChain(chain, gap, step, near);
      chain.clear();
    }
    chain.push_back(c);
    if (static_cast<int>(chain.size()) == kChainMax || i + 1 == sorted.size()) {
      DensifyChain(chain, gap, step, near);
      chain.clear();
    }
  }
}

void BuildTerrainModel(TTerrainParams& params, bool& cancelled, TTerrainSearch search) {
  BuildTerrainModelWith(params, TerrainSettingsOfView(), cancelled, search);
}

// The outcome is in cancelled and params.error, which stays 0 on a cancel. Triangles stored before
// a stop or a refusal are not removed here.
void BuildTerrainModelWith(TTerrainParams& params, const TTerrainSettings& given, bool& cancelled,
                           TTerrainSearch search) {
  using namespace terrain_build;
  TTerrainSettings settings = given;
  // At least one division also keeps the cell sizes below from dividing by zero.
  settings.nx = static_cast<std::int16_t>(std::clamp<int>(settings.nx, 1, kMaxDivisions));
  settings.ny = static_cast<std::int16_t>(std::clamp<int>(settings.ny, 1, kMaxDivisions));
  ClearKeyMenu();
  RefreshKeyMenu();
  ShowPromptMessage(kBuildingPrompt);
  TMeshStore store{DrawingSettings().CurrentLayer()};
  // The group is closed before the mesh, after the triangles and again after the skirt. The early
  // returns below come after this first call only.
  CloseLayerGroup(store.layer);
  cancelled = false;
  params.error = 0;

  TNearPoints near;
  near.listAppend = true;
  near.exponent = TerrainExponent(settings.smoothing);
  // No node is known yet, so the radius is zero while collecting and the points matter only for
  // the list and extents.
  near.radius = 0;
  near.node = TVec3{};
  if (!CollectTerrainPoints(near, params)) return;
  const TVec3 mn = near.min, mx = near.max;
  if (near.processed <= 3 || mx.x - mn.x < kTerrainLeastExtent || mx.y - mn.y < kTerrainLeastExtent) {
    params.error = kTerrainTooFewPoints;
    return;
  }
  if (mx.z - mn.z < 1) {
    params.error = kTerrainNoHeightDifference;
    return;
  }
  const double dx = (double(mx.x) - mn.x) / settings.nx, dy = (double(mx.y) - mn.y) / settings.ny;
  const double g = std::max(dx, dy);
  // Sections interpolate between crossings of connected segments, so they need at least one
  // chained point.
  if (near.chained && settings.sections && !RunSections(near, settings, dx, dy, g)) {
    cancelled = true;
    return;
  }
  // Must come before the node search, where AddTerrainPoint would go on raising processed.
  ShowPointCount(near.processed);
  // The diagonal of the extents reaches from any node to any original point; the extra 1 percent
  // covers rounding.
  near.radius = kRadiusMargin * static_cast<float>(Distance2D(mn, mx));
  // Otherwise the exhaustive search would append every point again to the list it is walking.
  near.listAppend = false;

  // Built once the section points are in; the list does not grow after this.
  const TTerrainIndex index(near.list, near.list.Count());
  const int columns = settings.nx + 1, rows = settings.ny + 1;
  const std::int64_t nodes = std::int64_t{columns} * rows;
  std::vector<TVec3> previous, current, borders[4];
  previous.reserve(static_cast<std::size_t>(columns));
  current.reserve(static_cast<std::size_t>(columns));
  std::int64_t done = 0;
  int shown = -1;
  bool ended = false;
  for (int i = 1; i <= rows && !ended; ++i) {
    const float y = static_cast<float>(mn.y + (i - 1) * dy);
    current.clear();
    for (int j = 1; j <= columns; ++j) {
      near.node = TVec3{static_cast<float>(mn.x + (j - 1) * dx), y, 0};
      // Set afresh for every node, so nothing a search may leave in the radius carries over to the
      // next.
      near.radius = kRadiusMargin * static_cast<float>(Distance2D(mn, mx));
      if (search == TTerrainSearch::indexed) {
        index.FillSectors(near);
      } else {
        near.ResetSectors();
        const std::int32_t n = near.list.Count();
        for (std::int32_t k = 1; k <= n; ++k)
          AddTerrainPoint(near.list.Point(k), near.list.Chained(k), IdentityMatrix, near);
      }
      if (j % 2 == 0 && StopRequested()) {
        cancelled = true;
        ended = true;
        break;
      }
      EstimateNodeHeight(near);
      current.push_back(near.node);
      // Borders 0 and 2 are the lowest and highest rows, gathered by rising x; 3 and 1 are the
      // left and right columns, by rising y. Corner nodes go into two borders.
      if (i == 1) borders[0].push_back(near.node);
      if (i == rows) borders[2].push_back(near.node);
      if (j == 1) borders[3].push_back(near.node);
      if (j == columns) borders[1].push_back(near.node);
      if (i > 1 && j > 1) {
        // The cell's corners: a and d are left and right in this row, c and b left and right in
        // the previous one.
        const TVec3 a = current[static_cast<std::size_t>(j - 2)], d = current[static_cast<std::size_t>(j - 1)];
        const TVec3 b = previous[static_cast<std::size_t>(j - 1)], c = previous[static_cast<std::size_t>(j - 2)];
        // Both triangles share the diagonal from a to b and run counterclockwise seen from above.
        if (!StoreTriangle(store, c, b, a, settings.diagonalEdges) ||
            !StoreTriangle(store, d, a, b, settings.diagonalEdges)) {
          ended = true;
          break;
        }
      }
      const int percent = static_cast<int>(++done * 100 / nodes);
      // The text is renewed only when the whole percentage changes, not for each node.
      if (percent != shown) {
        shown = percent;
        ShowProgress(percent);
      }
    }
    // Two rows are enough, since a cell needs only its own row and the one before.
    std::swap(previous, current);
  }
  CloseLayerGroup(store.layer);
  if (!cancelled && !store.refused && settings.base) {
    // The base is measured down from the lowest collected point, not from the lowest node.
    const float baseLevel = mn.z - settings.baseDepth;
    // With these two reversed, the borders 0, 3, 2, 1 follow one another clockwise round the grid
    // seen from above, so the skirt polygons are all wound to face outwards.
    std::reverse(borders[0].begin(), borders[0].end());
    std::reverse(borders[1].begin(), borders[1].end());
    for (const std::vector<TVec3>& border : borders)
      if (!StoreSkirt(store, border, baseLevel, settings.diagonalEdges)) break;
  }
  if (store.refused) params.error = kTerrainNotStored;
  ShowProgress(100);
  CloseLayerGroup(store.layer);
}

}  // namespace kv
