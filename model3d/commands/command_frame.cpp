/*
 * Carries out the steps that 3D commands have in common between an input and a stored entity. A
 * command can map picked points from a projected view into the model, ask for a segment count,
 * test a curved solid's sizes and then store the record. The public store functions all pass
 * through StoreOnCurrentLayer, which keeps the store, the drawing and the journal note inside one
 * undo step. The segment count input has two halves: AskSegmentCount makes the request, and
 * SegmentCountAnswered must follow it to limit and keep the answer. Results are shared through the
 * view state and the drawing settings.
 */
#include "model3d/commands/command_frame.h"

#include <algorithm>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// The secondary numbers of ToggleWithSecondaryMessage count from this message.
constexpr std::int16_t kSecondaryBase = 5000;

// Both limits must already hold a real z of the element. Starting from 0 would report a height of
// 0 for an element lying wholly above it.
void Widen(float z, float& low, float& high) {
  low = std::min(low, z);
  high = std::max(high, z);
}

}  // namespace

TWorkingHeights WorkingHeights() {
  // The top is the default height as it stands, not a distance added to the base.
  const TDrawingSettings& d = DrawingSettings();
  return {d.DefaultBase(), d.DefaultHeight()};
}

// The inverse is read once, here. A mapping kept across a change of view would go on using the old
// view's matrix, so it should be built anew for each use.
ProjectedPointMapping::ProjectedPointMapping() {
  active_ = IsProjectedView(ViewState().ViewKind());
  if (!active_) return;
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  inverse_ = matrices.inverse;
}

TVec3 ProjectedPointMapping::Point(const TVec3& p) const { return active_ ? TransformPoint(p, inverse_) : p; }

void ProjectedPointMapping::Points(TVec3* points, int count) const {
  for (int i = 0; i < count; ++i) points[i] = Point(points[i]);
}

// The inverse is loaded only for a projected view, so the check on active_ has to stay in front of
// its use.
void ProjectedPointMapping::Matrix(TMat4& modmat) const {
  if (active_) PostMulMatrix(modmat, inverse_);
}

namespace {

void DrawInCurrentView(const TEntityRecord& record) { EditDisplayPort().DrawEntity(record, kDrawDraw); }

// The undo step is opened before the store and closed on both paths, so a refused store cannot
// leave it open. With ownGroup the layer's group is closed before the store, to part the entity
// from earlier ones, and again afterwards, to part it from later ones.
bool StoreOnCurrentLayer(TEntityRecord& record, std::int16_t label, bool showHeights, bool ownGroup,
                         TNewEntityDraw draw = DrawInCurrentView, bool link = true) {
  BeginUndoStep();
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  if (ownGroup) CloseLayerGroup(layer);
  const bool stored = AddEntity(record, CurrentEntityStyle(), layer);
  if (stored) {
    if (showHeights) ShowElementHeights(record);
    // The record is read again after the link is copied, so that the drawing and the journal note
    // work from the entity as it is now stored.
    if (link && ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(record)) ReadEntity(record, record.addr);
    draw(record);
    JournalEntityCreatedNote(record);
  } else {
    ReportEntityNotStored();
  }
  if (ownGroup) CloseLayerGroup(layer);
  EndUndoStep(label);
  return stored;
}

}  // namespace

bool StoreNew3DEntity(TEntityRecord& record, std::int16_t label, bool showHeights) {
  return StoreOnCurrentLayer(record, label, showHeights, true);
}

bool StoreNew3DEntityDrawnBy(TEntityRecord& record, std::int16_t label, TNewEntityDraw draw) {
  return StoreOnCurrentLayer(record, label, false, true, draw);
}

bool StoreNew3DEntityInGroup(TEntityRecord& record, std::int16_t label) {
  return StoreOnCurrentLayer(record, label, false, false);
}

bool StoreNew3DEntityUnlinked(TEntityRecord& record, std::int16_t label) {
  return StoreOnCurrentLayer(record, label, false, true, DrawInCurrentView, false);
}

// The input starts from the view state's present count.
void AskSegmentCount(std::int16_t& count, TIntegerRequest& block, std::int16_t& result) {
  count = ViewState().CurveDivision();
  RequestGetInteger(&count, kSegmentCountDigits, kSegmentCountPrompt, 0, block, result);
}

// The limited value goes both to the caller and to the view state: a typed 40 becomes 36 in both,
// and 36 is what the next request offers.
void SegmentCountAnswered(std::int16_t& count) {
  count = ClampSegmentCount(count);
  ViewState().SetCurveDivision(count);
}

// Angles are compared exactly, so the smallest difference counts as a turn. Four segments are the
// fewest that pass where the count is tested. Cylinders are tested by absolute value, so a
// negative radius or length passes, while cones and arcs need a positive radius.
bool CurvedSolidValid(const TEntityRecord& r) {
  const bool turns = r.eang != r.bang;
  switch (r.type) {
    case TEntityType::cylin3d:
      if (std::fabs(r.rad) > 0 && std::fabs(r.cylLen) > 0 && std::fabs(r.eang - r.bang) > 0 && r.division > 3)
        return true;
      ShowInfoMessage(kCylinderRefused);
      return false;
    case TEntityType::cone3d:
      if (r.rad > 0 && VecLength(r.cent) > 0 && std::fabs(r.eang - r.bang) > 0) return true;
      ShowInfoMessage(kConeRefused);
      return false;
    case TEntityType::trunc3d:
      if (r.rad1 > 0 && r.rad2 > 0 && turns) return true;
      ShowInfoMessage(kConeRefused);
      return false;
    case TEntityType::arc3d:
      if (r.rad > 0 && turns && r.division > 3) return true;
      ShowInfoMessage(kArcRefused);
      return false;
    case TEntityType::torus3d:
      // Equal radii are refused too: 100 and 100 fail, 100 and 99 pass.
      if (r.rad1 > 0 && r.rad2 > 0 && r.rad1 > r.rad2 && std::fabs(r.eang1 - r.bang1) > 0 &&
          std::fabs(r.eang2 - r.bang2) > 0)
        return true;
      ShowInfoMessage(kTorusRefused);
      return false;
    case TEntityType::dome3d:
      if (r.rad > 0 && std::fabs(r.eang1 - r.bang1) > 0 && std::fabs(r.eang2 - r.bang2) > 0) return true;
      ShowInfoMessage(kDomeRefused);
      return false;
    case TEntityType::revsurf:
      if (std::fabs(r.eang - r.bang) > 0 && r.division1 > 3 && r.division2 > 3) return true;
      ShowPromptMessage(kRevolutionRefused);
      return false;
    default: return true;
  }
}

void ShowElementHeights(const TEntityRecord& r) {
  float low = 0, high = 0;
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d: {
      // The stored count is held to the size of the vertex array before it is used as a loop
      // bound, and an element without vertices shows nothing.
      const int n = std::clamp<int>(r.npnts, 0, kMaxPolygonVertices);
      if (n == 0) return;
      low = high = r.poly[0].z;
      // A slab's far face lies where the extrusion carries its first vertex.
      const float lift = r.type == TEntityType::slab3d && r.slab ? r.thick.z - r.poly[0].z : 0;
      for (int i = 0; i < n; ++i) {
        Widen(r.poly[i].z, low, high);
        Widen(r.poly[i].z + lift, low, high);
      }
      break;
    }
    case TEntityType::skewbox: {
      low = high = r.spnt1.z;
      // The lift is the rise from the first corner to the fourth point. With z values of 0 and 50
      // it is 50, so a corner at 20 also counts at 70.
      const float lift = r.spnt4.z - r.spnt1.z;
      for (const TVec3& p : {r.spnt1, r.spnt2, r.spnt3}) {
        Widen(p.z, low, high);
        Widen(p.z + lift, low, high);
      }
      break;
    }
    default: return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, kLowestHeightText);
  AppendLength(text, kShortStringMax, low);
  AppendMessageText(text, kShortStringMax, kHighestHeightText);
  AppendLength(text, kShortStringMax, high);
  ShowInfoText(text.View());
}

void CallViewDefinition(std::int16_t& result) { SetNextMode1001(result); }

void CallGlobalCommand(std::int16_t key, std::int16_t& block, std::int16_t& result) {
  RequestGlobalCommand(key, block, result);
}

void ToggleSwitch(bool& flag, std::int16_t on, std::int16_t off) {
  // Callers pass full message numbers, while the toggle counts from 5000, so a message number of
  // 5123 is handed on as 123.
  ToggleWithSecondaryMessage(flag, static_cast<std::int16_t>(on - kSecondaryBase),
                             static_cast<std::int16_t>(off - kSecondaryBase));
}

}  // namespace kv
