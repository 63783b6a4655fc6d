/*
 * Lets the user draw a dimension's leader point by point and then places the dimension text at its
 * end. The points go into the caller's entity record, while the mode's state keeps the count and a
 * temporary polyline that shows the leader so far. Step takes the first point, then AddSegment
 * adds a line for each further one until key 20 or the point limit ends the entry. With
 * kDimAsEntity off, FinishLeaderText then works out the text position from the last two points.
 * Leave serves the normal ends and Cancel alike, and removes the polyline.
 */
#include "annotation/dimensions/dimension_leader.h"

#include <cmath>

#include "annotation/dimensions/dimension_texts.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/text/text_settings.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace dimension_leader {

namespace at = settings_at;

constexpr std::int16_t kSegmentLabel = Msg(3253);
constexpr double kLevelTolerance = 0.261799387;  // 15 degrees
constexpr std::int16_t kTemporaryColour = 1;

enum TLeaderStep : std::int32_t { kStepLeave = 0, kStepFirst = 1, kStepNext = 2 };

struct TLeaderState {
  std::int32_t state;
  std::int32_t count;     // leader points entered
  std::int32_t drawMode;  // of the segments
  // Set until the first segment is added; it tells ExtendTemporary to create the polyline instead
  // of extending it.
  std::uint8_t firstSegment;
  TEntityAddress temporary;  // the polyline that shows the leader while it is drawn
  TPointRequest input;
};

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

// The address ends up nil in any case, so a second call does nothing.
void DeleteTemporary(TEntityAddress& address) {
  TEntityRecord polyline;
  if (!IsNilAddress(address) && ReadEntity(polyline, address)) {
    EditDisplayPort().DrawEntity(polyline, kDrawErase);
    DeleteEntity(polyline);
  }
  address = NilAddress();
}

// The polyline grows by the point; it was never journalled, so it takes no undo step with it. A
// polyline that cannot be made or extended goes, and the leader goes on without it.
void ExtendTemporary(TLeaderState& s, const TVec3& first, const TVec3& point) {
  TEntityRecord polyline;
  if (s.firstSegment) {
    InitEntityRecord(polyline, TEntityType::polyline);
    TEntityStyle style = CurrentEntityStyle();
    style.color = kTemporaryColour;
    // On failure the address stays nil from Enter, and later segments return at the nil test
    // below.
    if (!AddEntity(polyline, style, DrawingSettings().CurrentLayer())) return;
    // Stored before the vertices are added, so that a failure there can still delete the entity.
    s.temporary = polyline.addr;
    TPathCursor cursor;
    InitPathCursor(cursor);
    cursor.pnt = PointAtBaseZ(first);
    if (!AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex) || !UpdateEntity(polyline)) {
      DeleteTemporary(s.temporary);
      return;
    }
  } else {
    if (IsNilAddress(s.temporary)) return;
    if (!ReadEntity(polyline, s.temporary)) {
      s.temporary = NilAddress();
      return;
    }
    // Erased in its old shape, before the new vertex changes it.
    EditDisplayPort().DrawEntity(polyline, kDrawErase);
  }
  // Both branches come here: a new polyline gets its second vertex, an existing one its next.
  TPathCursor cursor;
  InitPathCursor(cursor);
  cursor.pnt = PointAtBaseZ(point);
  if (!AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex) || !UpdateEntity(polyline)) {
    DeleteTemporary(s.temporary);
    return;
  }
  EditDisplayPort().DrawEntity(polyline, kDrawDraw);
}

std::int16_t Leave(TLeaderState& s) {
  DeleteTemporary(s.temporary);
  Sys().lineFromBase = 0;
  s.state = kStepLeave;
  return kModeLeave;
}

std::int16_t Ask(TLeaderState& s, const TEntityRecord& record) {
  std::int16_t result = kModeLeave;
  ClearKeyMenu();
  ShowExitKey();
  if (s.state == kStepFirst) {
    ShowPromptMessage(Msg(862));
  } else {
    ShowPromptMessage(s.count < 2 ? Msg(863) : Msg(864));
    // There is at least one point here, as Step stores the first before it moves to kStepNext.
    SetRubberLineFrom(record.dmldrpt[record.dmlpts - 1]);
  }
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

// The segment to the new point: stored as a part of the dimension in its own undo step, or only
// shown; the temporary polyline follows it.
void AddSegment(TLeaderState& s, TEntityRecord& record, const TVec3& point) {
  const TVec3 previous = record.dmldrpt[record.dmlpts - 1];
  ++s.count;
  // Step ends the entry once dmlpts reaches kMaxLeaderPoints, so the index written below stays
  // under that limit.
  ++record.dmlpts;
  record.dmldrpt[record.dmlpts - 1] = point;
  const bool stored = !DrawingSettings().Flag(at::kDimAsEntity);
  if (stored) BeginUndoStep();
  TEntityRecord line;
  if (AddDimensionLine(previous, point, static_cast<std::int16_t>(s.drawMode), line)) JournalEntityCreated(line);
  if (stored) EndUndoStep(kSegmentLabel);
  ExtendTemporary(s, previous, point);
  s.firstSegment = 0;
}

void FinishText(TEntityRecord& record, const TMode309Request& block) {
  // With kDimAsEntity on, the points stay in the record and no text is made here.
  if (DrawingSettings().Flag(at::kDimAsEntity)) return;
  BeginUndoStep();
  FinishLeaderText(record, block.text.View());
  EndUndoStep(kSegmentLabel);
}

std::int16_t Step(TLeaderState& s, TMode309Request* block) {
  if (block == nullptr || block->record == nullptr) return Leave(s);
  TEntityRecord& record = *static_cast<TEntityRecord*>(block->record);
  const TPointRequest& b = s.input;
  if (s.state == kStepFirst) {
    if (b.kind == kPointKeyEnded) {
      // Key 20 ends the entry; other keys fall through to Ask and the same point is asked for
      // again.
      if (b.functionKey == 20) return Leave(s);
    } else {
      s.count = 1;
      record.dmlpts = 1;
      record.dmldr = true;
      record.dmldrpt[0] = PointOf(b);
      s.state = kStepNext;
    }
  } else if (s.state == kStepNext) {
    if (b.kind == kPointKeyEnded) {
      if (b.functionKey == 20) {
        if (s.count >= 2) FinishText(record, *block);
        return Leave(s);
      }
    } else {
      AddSegment(s, record, PointOf(b));
      if (record.dmlpts >= kMaxLeaderPoints) {
        FinishText(record, *block);
        return Leave(s);
      }
    }
  } else {
    return Leave(s);
  }
  return Ask(s, record);
}

std::int16_t Enter(TLeaderState& s, TMode309Request* block) {
  // Set before the test for a missing block, because Leave passes the address to DeleteTemporary.
  s.temporary = NilAddress();
  s.drawMode = kDrawDraw;
  s.count = 0;
  s.firstSegment = 1;
  s.state = kStepFirst;
  if (block == nullptr || block->record == nullptr) return Leave(s);
  return Ask(s, *static_cast<TEntityRecord*>(block->record));
}

void Cancel(TLeaderState& s, TMode309Request*) { Leave(s); }

float DirectionOf(const TVec3& from, const TVec3& to) {
  return static_cast<float>(std::atan2(double{to.y} - from.y, double{to.x} - from.x));
}

}  // namespace dimension_leader
}  // namespace

void FinishLeaderText(TEntityRecord& r, std::string_view text) {
  using namespace dimension_leader;
  // The direction of the last segment needs two points.
  if (r.dmlpts < 2) return;
  const TDrawingSettings& d = DrawingSettings();
  // The angle of the measured direction: upright for type 1, from dmpt2 to dmpt1 for type 2, dmang
  // for type 3, otherwise 0.
  float v = 0;
  switch (r.dmtype) {
    case 1: v = HalfPi; break;
    case 2: v = DirectionOf(r.dmpt2, r.dmpt1); break;
    case 3: v = r.dmang; break;
    default: break;
  }
  v = NormaliseDimensionTextAngle(v);
  TShortString font = r.dmfont;
  const std::int16_t number = FindVectorFont(font);
  float w = TextWidthOf(TShortString(text), number, r.dmtxtsz, r.dmaspt);
  const float b = TextWidthOf(TShortString(" "), number, r.dmtxtsz, r.dmaspt);
  const float tolPlus = d.Real(at::kDimTolPlus), tolMinus = d.Real(at::kDimTolMinus);
  // The width must take in the tolerance text before it is used below to shift a text on the left.
  if (d.Flag(at::kDimTolerance) && (tolPlus > 0 || tolMinus > 0)) {
    TShortString dimFont = d.String(at::kDimFont, kSettingsFontNameMax);
    WidenForLengthToleranceText(w, dimFont, nullptr, b, tolMinus, tolPlus, d.Real(at::kDimTextAspect),
                                d.Real(at::kDimTextSize));
  }
  const TVec3 e = r.dmldrpt[r.dmlpts - 1], p = r.dmldrpt[r.dmlpts - 2];
  double direction = std::atan2(double{e.y} - p.y, double{e.x} - p.x);
  // Brought into 0 to 360 degrees so that the three tests cover both horizontal senses: 10, 170
  // and 350 degrees count as level, 30 does not.
  if (direction < 0) direction += 2 * Pi;
  const bool level = direction <= kLevelTolerance || std::fabs(direction - Pi) <= kLevelTolerance ||
                     2 * Pi - direction <= kLevelTolerance;
  float side = 0;
  TVec3 t = e;
  if (level && r.dmtoh) {
    side = e.x > p.x ? 0.0f : Pi;
  } else {
    // A vertical last segment has no left or right, so upward counts as right and downward as
    // left.
    const float s = e.x > p.x || (e.x == p.x && e.y >= p.y) ? 1.0f : -1.0f;
    side = s > 0 ? 0.0f : Pi;
    const float n = r.dmarrsz * r.dmtxtsz * r.arratio / 2;
    // The start first moves on by n in the leader's sense: along x for horizontal text, along v
    // for the rest.
    t = r.dmtoh ? MakeVec(e.x + s * n, e.y, e.z) : OffsetPointAtBaseZ(e, v, s * n);
  }
  // A text to the left ends at the leader; one to the right starts a blank after it.
  const float along = r.dmtoh ? 0.0f : v;
  t = OffsetPointAtBaseZ(t, along, side != 0 ? -w : b);
  const float angle = r.dmtoh ? 0.0f : v;
  // Down by half the text size, which centres the text on the leader. For horizontal text on a
  // level leader ending at (50,20), with w 12, b 1 and size 4, the start is (51,18) on the right
  // and (38,18) on the left.
  t = OffsetPointAtBaseZ(t, angle - HalfPi, r.dmtxtsz / 2);
  TDimensionTextStyle style;
  style.entity = CurrentEntityStyle();
  TTextSettings settings;
  ReadTextSettings(1, settings);
  style.styleName = settings.StyleName;
  AddDimensionValueTexts(text, t, style, "", r.dmdis, false, b, r, angle);
  // The caller gets the final angle and start point back in its record.
  r.dmtang = angle;
  r.dmtxtpt = t;
}

void RegisterDimensionLeaderMode() {
  using namespace dimension_leader;
  RegisterMode(kDimensionLeaderMode, DefineMode<TLeaderState, TMode309Request*>(Enter, Step, Cancel));
}

}  // namespace kv
