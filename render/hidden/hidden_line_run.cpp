#include "render/hidden/hidden_line_run.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/records/child_records.h"
#include "database/records/entity_record.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/facing.h"
#include "geometry/matrices.h"
#include "render/faces/face_sink.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/hidden/hidden_lines.h"
#include "render/hidden/line_merge.h"

namespace kv {

namespace {

constexpr double kHlLeastTolerance = 0.12;
constexpr double kHlMostTolerance = 0.35;
constexpr float kHlDefaultFlatness = 0.02f;

// Publishes the sink for the scope and takes it back whatever happens.
class THlPublishedSink {
 public:
  explicit THlPublishedSink(TFaceSink& sink) { PublishFaceSink(&sink); }
  ~THlPublishedSink() { PublishFaceSink(nullptr); }
  THlPublishedSink(const THlPublishedSink&) = delete;
  THlPublishedSink& operator=(const THlPublishedSink&) = delete;
};

void HlTileWindow(int column, int row, int columns, int rows, TVec3& min, TVec3& max) {
  const TViewWindow& w = ViewWindow();
  const double dx = double{w.xmax} - w.xmin, dy = double{w.ymax} - w.ymin;
  min = TVec3{static_cast<float>(w.xmin + dx * column / columns), static_cast<float>(w.ymin + dy * row / rows), 0};
  max = TVec3{static_cast<float>(w.xmin + dx * (column + 1) / columns),
              static_cast<float>(w.ymin + dy * (row + 1) / rows), 0};
}

// The entity's extents box through the view misses the tile (unless it lies partly behind the eye).
bool HlEntityMissesTile(const TEntityRecord& entity, const TMat4& matrix, const TVec3& min, const TVec3& max) {
  TVec3 lo{}, hi{};
  EntityExtents(entity, lo, hi);
  bool first = true, front = false, behind = false;
  TVec3 bmin{}, bmax{};
  for (int k = 0; k < 8; ++k) {
    const TVec3 corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    const TVec4 h = TransformVec4(corner, 1.0f, matrix);
    TVec3 p{h.x, h.y, h.z};
    if (h.w > 0) {
      p = TVec3{h.x / h.w, h.y / h.w, h.z / h.w};
      front = true;
    } else {
      behind = true;
    }
    if (first) {
      bmin = bmax = p;
      first = false;
    }
    bmin = TVec3{std::min(bmin.x, p.x), std::min(bmin.y, p.y), 0};
    bmax = TVec3{std::max(bmax.x, p.x), std::max(bmax.y, p.y), 0};
  }
  if (front && behind) return false;
  return bmin.x >= max.x || bmin.y >= max.y || bmax.x <= min.x || bmax.y <= min.y;
}

TMat4 HlFaceMatrix(const TDisplayContext& ctx) {
  TMat4 matrix = ViewStartMatrix(ctx);
  if (ViewState().ViewKind() == kPerspectiveViewKind) PostMulMatrix(matrix, ctx.viewMatrix);
  return matrix;
}

void DriveFaceGeneration(TFaceStore& store, TEntityFilter& filter, const TFaceSinkSettings& settings) {
  TDisplayContext ctx;
  InitFaceDisplayContext(ctx);
  TFaceSink sink(store, settings);
  THlPublishedSink published(sink);
  const TMat4 matrix = HlFaceMatrix(ctx);
  if (settings.sectionBox) {
    TFaceSinkSettings& own = sink.Settings();
    own.viewMatrix = matrix;
    if (!InvertMatrix(matrix, own.viewInverse)) own.sectionBox = false;
  }
  store.run.records = 0;
  store.run.done = 0;
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); !store.run.stop && ReadEntity(entity, a);
       a = NextFilteredEntity(entity, filter)) {
    if (!IsEdgeGeneratingType(static_cast<int>(entity.type))) continue;
    ++store.run.done;
    if (settings.clip && HlEntityMissesTile(entity, matrix, settings.tileMin, settings.tileMax)) continue;
    // The generators that do not announce their entities are bracketed here; an announcement
    // inside starts the same headers afresh.
    sink.BeginFaceEntity(entity, false);
    VectoriseEntityFaces(ctx, entity, matrix, false, FaceSinkCallback);
    sink.FinishFaceEntity();
  }
}

bool HlPrepareFaceStore(TEntityFilter& filter, double& tolerance, std::int32_t& count) {
  count = 0;
  bool first = true;
  TVec3 min{}, max{};
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(entity, a); a = NextFilteredEntity(entity, filter)) {
    if (!IsEdgeGeneratingType(static_cast<int>(entity.type))) continue;
    ++count;
    TVec3 lo{}, hi{};
    EntityExtents(entity, lo, hi);
    if (first) {
      min = lo;
      max = hi;
      first = false;
    }
    min = TVec3{std::min(min.x, lo.x), std::min(min.y, lo.y), 0};
    max = TVec3{std::max(max.x, hi.x), std::max(max.y, hi.y), 0};
  }
  const THiddenLineSettingsView view(ViewState());
  tolerance = HiddenLineTolerance(first ? 0 : double{max.x} - min.x, first ? 0 : double{max.y} - min.y, view.Scale());
  return true;
}

// The tile borders a found line's ends lie on exactly: 1 right, 2 left, 4 top, 8 bottom.
std::int16_t HlBorderFlags(const TVec3& s, const TVec3& e, const TVec3& min, const TVec3& max) {
  std::int16_t flags = 0;
  for (const TVec3* p : {&s, &e}) {
    if (p->x == max.x) flags |= 1;
    if (p->x == min.x) flags |= 2;
    if (p->y == max.y) flags |= 4;
    if (p->y == min.y) flags |= 8;
  }
  return flags;
}

// Join numbers of the lines that touch the right and the top border of their tile; past 32767
// the count starts again at 1 and the carry word grows. The join number is kept in user0, where
// 100 marks a line of a double-line group: that number is never given, or the found line would be
// taken for a wall line and its other user words for the group's links.
class THlJoinCounter {
 public:
  void Number(TMergeLine& line) {
    if ((line.borders & 5) != 5) return;
    if (join_ >= 32767) {
      join_ = 0;
      ++carry_;
    }
    if (++join_ == kHlGroupMarker) ++join_;
    line.join = join_;
    line.carry = carry_;
  }

  static constexpr std::int16_t kHlGroupMarker = 100;

 private:
  std::int16_t join_ = 0;
  std::int16_t carry_ = 0;
};

void HlSectionBox(TVec3& min, TVec3& max) {
  const TViewState& v = ViewState();
  min = TVec3{v.Real(hidden_at::kSectionBox), v.Real(hidden_at::kSectionBox + 4), v.Real(hidden_at::kSectionBox + 8)};
  max = TVec3{v.Real(hidden_at::kSectionBox + 12), v.Real(hidden_at::kSectionBox + 16),
              v.Real(hidden_at::kSectionBox + 20)};
}

TEntityStyle HlStyleOf(const TEntityAddress& source) {
  TEntityStyle style = DrawingState().style;
  TEntityRecord record;
  if (!IsNilFaceAddress(source) && ReadEntity(record, source)) {
    style.color = record.color;
    style.linetype = record.linetype;
    style.width = record.width;
    style.attr = record.attr;
    style.factor = record.factor;
    style.ovrshut = record.ovrshut;
  }
  return style;
}

}  // namespace

bool IsEdgeGeneratingType(int type) {
  if (type < 1 || type > 34) return false;
  return type != 5 && type != 7 && type != 10 && type != 15 && type != 27 && type != 31;
}

double HiddenLineTolerance(double extentX, double extentY, double scale) {
  const double extent = std::max(extentX, extentY);
  double tolerance = 1.0 / 100;
  if (extent > 0 && scale > 0 && std::isfinite(extent / scale)) tolerance = extent / scale;
  return std::clamp(tolerance, kHlLeastTolerance, kHlMostTolerance);
}

void InitFaceDisplayContext(TDisplayContext& ctx) {
  InitDisplayContext(ctx);
  ctx.faceStore = 1;
}

THiddenLineRunResult RunHiddenLines(TEntityFilter& filter, const THiddenLineRunOptions& options) {
  THiddenLineRunResult result;
  THiddenLineSettingsView view(ViewState());
  TFaceStore store;
  store.SetPieceLimit(options.pieceLimit);
  if (!store.Create(options.folder.empty() ? GetPath(kPathSlotTemp) : options.folder)) {
    ReportEntityNotStored();
    return result;
  }
  std::int32_t count = 0;
  HlPrepareFaceStore(filter, result.tolerance, count);
  result.entities = count;
  if (count == 0) {
    result.message = Msg(5255);
    ShowInfoMessage(result.message);
    return result;
  }
  result.ran = true;
  // The window shows the hidden-line picture alone: the model's edges, hidden ones too, go, and
  // the found lines come as they are found. They are drawn at once, as a command draws, so through
  // the view's screen mapping: the display list's recording window may not cover the view.
  RepaintDrawing(0);
  SelectScreenArea(kAreaDrawingWindow);
  const bool tiling = view.Tiling();
  const int columns = tiling ? std::clamp<int>(view.Columns(), 1, kMaxTiles) : 1;
  const int rows = tiling ? std::clamp<int>(view.Rows(), 1, kMaxTiles) : 1;
  const std::int16_t options558 = view.LineOptions();
  const bool merge = (options558 & kLineMerge) != 0;
  const bool joinTiles = tiling && (options558 & kLineJoinTiles) != 0;
  const bool anyColour = (options558 & kLineAnyColour) != 0;
  float flatness = view.Flatness();
  if (!(flatness > 0)) flatness = kHlDefaultFlatness;
  const bool perspective = ViewState().ViewKind() == kPerspectiveViewKind;

  std::vector<TMergeLine> found;
  THlJoinCounter joins;
  result.message = Msg(5005);
  for (int column = 0; column < columns && !store.run.stop; ++column) {
    for (int row = 0; row < rows && !store.run.stop; ++row) {
      // Each tile starts from an empty store: the lines found stay the same, the store's size is
      // bounded by the tile.
      if (!store.Clear()) {
        store.run.stop = store.run.full = true;
        break;
      }
      TFaceSinkSettings settings;
      settings.perspective = perspective;
      settings.flatness = flatness;
      settings.clip = view.Clip() || tiling;
      HlTileWindow(column, row, columns, rows, settings.tileMin, settings.tileMax);
      // The section box does not apply to a perspective, whose menu takes it away.
      settings.sectionBox = view.SectionBox() && !perspective;
      if (settings.sectionBox) HlSectionBox(settings.boxMin, settings.boxMax);
      DriveFaceGeneration(store, filter, settings);
      if (!store.run.stop && options.checkBreak && options.checkBreak(column, row)) store.run.stop = true;
      if (!store.run.stop) {
        THiddenLineSettings hidden;
        hidden.tolerance = result.tolerance;
        hidden.hiddenToo = options.hiddenToo;
        hidden.planeTest = view.PlaneTest();
        hidden.clip = settings.clip;
        hidden.tileMin = settings.tileMin;
        hidden.tileMax = settings.tileMax;
        hidden.workBudget = options.workBudget;
        if (options.checkBreak) hidden.checkBreak = [&]() { return options.checkBreak(column, row); };
        const std::int16_t tile = static_cast<std::int16_t>(rows * column + row);
        const THiddenLineResult tested = RemoveHiddenLines(
            store, hidden, [&](const TVec3& s, const TVec3& e, bool isHidden, const TEntityAddress& entity) {
              TEntityStyle style = HlStyleOf(entity);
              if (isHidden) {
                style.color = view.HiddenColour();
                style.linetype = view.HiddenLinetype();
                style.factor = view.HiddenFactor();
              }
              // Seen at once, as it is found.
              DrawWorldLine(style.color, 1, s.x, s.y, e.x, e.y);
              TMergeLine line;
              line.start = s;
              line.end = e;
              line.colour = style.color;
              line.linetype = style.linetype;
              line.factor = style.factor;
              line.width = style.width;
              line.attr = style.attr;
              line.overshoot = style.ovrshut;
              line.tile = tile;
              if (settings.clip) line.borders = HlBorderFlags(s, e, settings.tileMin, settings.tileMax);
              joins.Number(line);
              found.push_back(line);
              return true;
            });
        if (tested.tooManyCuts) ShowInfoMessage(Msg(5322));
      }
      if (store.run.stop) result.message = store.run.full ? Msg(5712) : Msg(5711);
      ShowInfoMessage(result.message);
    }
  }
  store.Close();
  // Lines are merged over the whole run: with merging any two that continue each other, with
  // joining across tiles alone those that meet at a tile border.
  const std::vector<TMergeLine> merged =
      merge ? MergeLines(found, anyColour, nullptr)
            : joinTiles ? MergeLines(found, anyColour, MergeAcrossBordersOnly) : std::move(found);
  result.found = static_cast<std::int32_t>(merged.size());
  result.producedLines = !merged.empty();
  if (options.intoLayer && !IsNilFaceAddress(options.layer)) {
    for (std::size_t i = 0; i < merged.size(); ++i) {
      TEntityStyle style;
      style.color = merged[i].colour;
      style.linetype = merged[i].linetype;
      style.factor = merged[i].factor;
      style.width = merged[i].width;
      style.attr = merged[i].attr;
      style.ovrshut = merged[i].overshoot;
      TEntityRecord line;
      line.type = TEntityType::line;
      line.pt1 = merged[i].start;
      line.pt2 = merged[i].end;
      bool stored = AddEntity(line, style, options.layer);
      if (stored) {
        // The words a later run of the command reads to join lines across tiles.
        line.user0 = merged[i].join;
        line.user1 = merged[i].carry;
        line.user2 = merged[i].borders;
        line.user3 = merged[i].tile;
        stored = UpdateEntity(line);
      }
      if (!stored) {
        result.message = Msg(5712);
        ShowInfoMessage(result.message);
        break;
      }
      ++result.lines;
    }
  }
  return result;
}

}  // namespace kv
