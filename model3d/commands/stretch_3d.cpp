/*
 * Moves the parts of model entities that lie inside a fence by one matrix and leaves the rest
 * where it is. RunStretch3D walks the editable entities and hands a working copy of each to
 * Stretch3DEntity, which picks a rule by type: single points, polygon with holes, wall with
 * openings, or the entity as a whole. The fence is in view coordinates, so IsInStretch3DFence
 * projects each model point with the run's display context and view matrix, which
 * InitStretch3DView must have set first. The run object is shared by all steps: it supplies fence
 * and matrix and collects the counts. An entity is erased and journalled before its first change,
 * and Finish draws and counts only those that were marked.
 */
#include "model3d/commands/stretch_3d.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "commands2d/change/stretch_entities.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/ports/engine.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/holes.h"
#include "database/records/wall_items.h"
#include "database/regions/slab_planes.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/styled_segments.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/polygon_fence_request.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"
#include "geometry/tolerance.h"
#include "geometry/wall_axis.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/transform_run.h"

namespace kv {
namespace {
namespace stretch_3d {

// A wall side counts as moved beyond this difference.
constexpr float kWallSideMoved = 1e-6f;
// ReportEntityError's code of one stretched entity (message 5589).
constexpr std::int16_t kOneStretchedCode = 589;

// The test for things that move whole or not at all, used for solids and attribute texts. A
// polygon fence hands over its points together with their bounds low and high; a pick box and a
// window need only the box.
bool WholeInFence(const TStretch3DRun& run, const TEntityRecord& r) {
  if (run.areaKind == kStretchAreaFence)
    return EntityWindowPort().IsEntityInWindow(r, run.fence, run.fenceCount, false, run.low, run.high);
  return EntityWindowPort().IsEntityInsideBox(r, run.low, run.high, false, true);
}

// Once per entity, before its first change: taken off the screen and journalled (an opening
// journals its wall); stored, drawn and counted after.
class TStretch3DEntity {
 public:
  TStretch3DEntity(TStretch3DRun& run, TEntityRecord& r) : run_(run), r_(r) {}

  // Called before every change, as often as needed; only the first call acts. It must run while r_
  // still holds its old geometry, or the erase would miss the old picture and undo would restore a
  // changed record.
  void Mark() {
    if (marked_) return;
    marked_ = true;
    EditDisplayPort().DrawEntity(r_, kDrawErase);
    JournalEntityBeforeChange(r_);
  }
  bool Marked() const { return marked_; }
  // Tests one point and, if it is inside, moves it in place. The fence test has to see the old
  // position, so a point must be passed only once: one still inside after its move would move
  // again.
  bool Check(TVec3& p) {
    if (!IsInStretch3DFence(run_, p)) return false;
    Mark();
    p = TransformPoint(p, run_.move);
    return true;
  }

  // Entities made of independent points: each one is tested alone, so a line with one end in the
  // fence is stretched, not shifted. The record is stored once, after all its points are done.
  void Points() {
    switch (r_.type) {
      case TEntityType::pt: Check(r_.mrkpnt); break;
      case TEntityType::line3:
        Check(r_.pt1);
        Check(r_.pt2);
        break;
      case TEntityType::contour:
        // The stored count is clamped to the array, so a bad count cannot run past cknot. The two
        // tangent points take part only in mode 2.
        for (int i = 0; i < std::clamp<int>(r_.cnpnt, 0, kMaxContourKnots); ++i) Check(r_.cknot[i]);
        if (r_.cmode == 2) {
          Check(r_.ctang1);
          Check(r_.ctang2);
        }
        break;
      case TEntityType::bezsurf:
        for (auto& row : r_.bez)
          for (TVec3& p : row) Check(p);
        break;
      case TEntityType::skewbox:
        for (TVec3* p : {&r_.spnt1, &r_.spnt2, &r_.spnt3, &r_.spnt4}) Check(*p);
        break;
      default: return;
    }
    if (marked_) UpdateEntity(r_);
  }

  // First looks for any point inside, among vertices, slab thickness point and holes, and returns
  // before marking if there is none. A fence around a hole's corner alone is thus enough to change
  // the polygon.
  void Polygon() {
    const int n = std::clamp<int>(r_.npnts, 0, kMaxPolygonVertices);
    const bool slab = r_.type == TEntityType::slab3d;
    bool touched = false;
    for (int i = 0; i < n && !touched; ++i) touched = IsInStretch3DFence(run_, r_.poly[i]);
    if (!touched && slab) touched = IsInStretch3DFence(run_, r_.thick);
    TRecordStore& store = RecordStoreOf(r_);
    if (!touched) {
      ForEachHole(store, r_.firstHole, [&](const TEntityRecord& hole) {
        for (int i = 0; i < std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices) && !touched; ++i)
          touched = IsInStretch3DFence(run_, hole.poly[i]);
        return !touched;
      });
    }
    if (!touched) return;
    Mark();
    for (int i = 0; i < n; ++i) Check(r_.poly[i]);
    // The thickness point is tested like a vertex. A slab keeps its thickness when this point and
    // the vertices move together, and changes it when only one side is caught.
    if (slab) Check(r_.thick);
    // The holes are copied out first, so no hole record is written while the walk over them is
    // still going on.
    std::vector<TEntityRecord> holes;
    ForEachHole(store, r_.firstHole, [&](const TEntityRecord& hole) {
      holes.push_back(hole);
      return true;
    });
    for (TEntityRecord& hole : holes) {
      bool moved = false;
      for (int i = 0; i < std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices); ++i) moved |= Check(hole.poly[i]);
      if (moved) WriteHoleRecord(hole);
    }
    UpdateEntity(r_);
    // Tested after the move: with four corners at height 0, pulling one up to 30 leaves no common
    // plane, and the run counts it.
    if (IsPolygonNonPlanar(r_)) ++run_.warped;
  }

  // The six sides' largest differences: across at -1 and +1, start, end, bottom, top.
  struct TSideMoves {
    float d[6] = {};
    bool inside = false;
    // Several corners share a side, so the largest difference by size wins and keeps its sign: -5
    // replaces 3.
    void Keep(int side, float v) {
      if (std::fabs(v) > std::fabs(d[side])) d[side] = v;
    }
    bool Moved(int side) const { return std::fabs(d[side]) > kWallSideMoved; }
  };

  // Takes the eight corners of the axis box to the world, moves those in the fence and reads them
  // back in the axis's own coordinates. The difference from the old side is what that side moved
  // by. With the top at 300 and only top corners caught by a lift of 50, side 5 gets 50 and side 4
  // stays 0. One caught corner is enough to move its side.
  TSideMoves Corners(const TWallAxis& axis) {
    TSideMoves m;
    for (const float u : {-1.0f, 1.0f}) {
      for (const float v : {-1.0f, 1.0f}) {
        for (const float w : {0.0f, 1.0f}) {
          const TVec3 world = AxisLocalToWorld(axis, AxisNormalisedToLocal(axis, u, v, w));
          if (!IsInStretch3DFence(run_, world)) continue;
          m.inside = true;
          const TVec3 back = AxisWorldToLocal(axis, TransformPoint(world, run_.move));
          const double half = double{axis.width} / 2;
          m.Keep(u < 0 ? 0 : 1, static_cast<float>(back.x - (u < 0 ? axis.dis - half : axis.dis + half)));
          m.Keep(v < 0 ? 2 : 3, back.y - (v < 0 ? axis.back : axis.front));
          m.Keep(w < 1 ? 4 : 5, back.z - (w < 1 ? axis.base : axis.hite));
        }
      }
    }
    return m;
  }

  static void ApplyHeights(TWallAxis& axis, const TSideMoves& m) {
    axis.base += m.d[4];
    axis.hite += m.d[5];
    // A side pushed past its opposite swaps with it, so base never ends above hite: base 0 and top
    // 300 lowered by 350 give base -50 and top 0.
    if (axis.base > axis.hite) std::swap(axis.base, axis.hite);
  }
  static void ApplyAlong(TWallAxis& axis, const TSideMoves& m) {
    axis.back += m.d[2];
    axis.front += m.d[3];
    if (axis.back > axis.front) std::swap(axis.back, axis.front);
  }

  // All moves are measured before anything is changed, the wall's own and one per opening in the
  // same order, since the loop below pairs them by index. An opening's corner in the fence is
  // enough to change the wall's record, even if no corner of the wall is inside.
  void Wall() {
    ClearAxisError();
    const TSideMoves own = Corners(r_.Bound);
    std::vector<TEntityRecord> openings = WallItemsOf(r_, TEntityType::wallOpen);
    std::vector<TSideMoves> moves;
    bool inside = own.inside;
    for (const TEntityRecord& o : openings) {
      moves.push_back(Corners(o.Bound));
      inside |= moves.back().inside;
    }
    TakeAxisError();
    if (!inside) return;
    Mark();
    // Only the wall's heights are applied; what its corners moved along or across is left out.
    ApplyHeights(r_.Bound, own);
    for (std::size_t i = 0; i < openings.size(); ++i) {
      TEntityRecord& o = openings[i];
      ApplyAlong(o.Bound, moves[i]);
      ApplyHeights(o.Bound, moves[i]);
      // The opening takes offset and width from its wall, so both stay in the same plane and
      // equally thick.
      o.Bound.dis = r_.Bound.dis;
      o.Bound.width = r_.Bound.width;
      WriteEntityPieces(o);
    }
    UpdateEntity(r_);
  }

  // An opening met on its own: its heights and its place along its wall.
  void Opening() {
    ClearAxisError();
    const TSideMoves m = Corners(r_.Bound);
    TakeAxisError();
    if (!m.inside) return;
    Mark();
    ApplyAlong(r_.Bound, m);
    ApplyHeights(r_.Bound, m);
    WriteEntityPieces(r_);
  }

  void Whole() {
    if (!WholeInFence(run_, r_)) return;
    Mark();
    // Under a polygon fence the visible attributes and the hatch go with the entity.
    TransformEntity(r_, run_.move, true, run_.areaKind == kStretchAreaFence);
  }

  // Attributes are tested one by one through their text, whatever happened to the entity's
  // geometry. A text inside the fence marks the entity, so it is redrawn and counted even if
  // nothing else moved. An unreadable attribute ends the chain; those already moved stay moved.
  void Attributes() {
    TRecordStore& store = RecordStoreOf(r_);
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityAddress at = r_.attrHead;
    // The limit ends the walk even if the chain of addresses loops.
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      TAttributeRecord attribute;
      if (!ReadAttributeIn(attribute, store, at)) return;
      at = NextAttribute(attribute);
      TEntityRecord text;
      if (!AttributeToText(attribute, text) || !WholeInFence(run_, text)) continue;
      Mark();
      attribute.positn = TransformPoint(attribute.positn, run_.move);
      WriteAttribute(attribute);
    }
  }

  // Reports whether anything was marked; an untouched entity is neither redrawn nor counted.
  bool Finish() {
    if (!marked_) return false;
    EditDisplayPort().DrawEntity(r_, kDrawDraw);
    ++run_.changed;
    run_.lastType = r_.type;
    return true;
  }

 private:
  TStretch3DRun& run_;
  TEntityRecord& r_;
  bool marked_ = false;
};

}  // namespace stretch_3d
}  // namespace

void InitStretch3DView(TStretch3DRun& run) {
  InitScreenDisplayContext(run.ctx);
  run.view = ViewStartMatrix(run.ctx);
}

bool IsInStretch3DFence(const TStretch3DRun& run, const TVec3& p) {
  TVec3 q = p;
  // A point that the view cannot project counts as outside and stays.
  if (!TransformPointForView(run.ctx, q, run.view, false)) return false;
  return IsInStretchArea(run, q, true);
}

bool Stretch3DEntity(TEntityRecord& record, TStretch3DRun& run) {
  using namespace stretch_3d;
  TStretch3DEntity e(run, record);
  switch (record.type) {
    case TEntityType::pt:
    case TEntityType::line3:
    case TEntityType::contour:
    case TEntityType::bezsurf:
    case TEntityType::skewbox: e.Points(); break;
    case TEntityType::polygon:
    case TEntityType::slab3d: e.Polygon(); break;
    case TEntityType::wall: e.Wall(); break;
    case TEntityType::wallOpen: e.Opening(); break;
    default:
      // Other spatial types move as a whole; for the remaining types only the attributes are
      // tested.
      if (IsSpatialType(record.type)) e.Whole();
      break;
  }
  e.Attributes();
  return e.Finish();
}

void RunStretch3D(TStretch3DRun& run) {
  // The count and type start anew with each run, but warped does not: the caller carries it from
  // fence to fence.
  run.changed = 0;
  run.lastType = TEntityType::none;
  SetGaugeHighlight(true);
  InitStretch3DView(run);
  BeginUndoStep();
  // A fence closed on its first point encloses nothing.
  if (run.areaKind != kStretchAreaFence || run.fenceCount >= 3) {
    TEntityFilter filter;
    InitEntityFilterAllLayers(filter);
    SetFilterEditableOnly(filter);
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at); at = NextFilteredEntity(r, filter)) {
      // A failed read ends the walk, yet the undo step is still closed below with what was done so
      // far.
      if (!ReadEntity(r, at)) break;
      // The change is made on a copy, because the walk goes on from r as it was read.
      TEntityRecord work = r;
      Stretch3DEntity(work, run);
      // Asked after the entity is finished, so a break never leaves one half changed.
      if (BreakPort().CheckBreak() != kBreakNone) break;
    }
  }
  EndUndoStep(Msg(kStretch3DLabel));
  // A single entity is reported by its type; no entity at all goes the other way and shows a count
  // of 0.
  if (run.changed == 1) {
    ReportEntityError(stretch_3d::kOneStretchedCode, run.lastType);
  } else {
    ShowCountInfo(run.changed);
  }
  SetGaugeHighlight(false);
  ShowNonPlanarCount(run.warped);
}

}  // namespace kv
