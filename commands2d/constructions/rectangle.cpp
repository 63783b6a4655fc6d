/*
 * Runs an interactive mode that turns two picked corners into an axis-parallel rectangle of lines,
 * a pair of rectangles or four joined walls. Control alternates between RectAsk, which puts up the
 * prompt for the current step and requests a point, and RectStep, which erases the echo, takes the
 * answer and moves the step on. Both work on one TRectangleState, whose corners are put in order
 * before anything is stored or a side is judged. A side step stores nothing until its point
 * arrives, so going back from it needs no undo. Every way out passes through RectLeave, which
 * restores what RectEnter saved.
 */
#include "commands2d/constructions/rectangle.h"

#include <algorithm>
#include <type_traits>

#include "commands2d/constructions/circle_store.h"
#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/world_primitives.h"
#include "engine/feedback/cursor.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace rectangle_mode {

// Numbers compared with the functionKey of a point answer in RectKey, not key codes; 4 and 10 also
// place the toggle labels in the key menu.
constexpr std::int16_t kRectCentreKey = 4;
constexpr std::int16_t kRectHandBackKey = 10;
constexpr std::int16_t kRectBackKey = 20;

constexpr std::int16_t kRectFirstPrompt = Msg(444);
constexpr std::int16_t kRectSecondPrompt = Msg(445);
constexpr std::int16_t kRectEmphasisSidePrompt = Msg(506);
constexpr std::int16_t kRectSecondSidePrompt = Msg(520);
constexpr std::int16_t kRectSamePointsMessage = Msg(442);

// The usual path is first corner, second corner, then the first corner of the next rectangle; a
// side step comes between only for pairs that need a side point. RectAsk takes kRectLeave as the
// order to clean up and end.
enum TRectStep : std::int32_t {
  kRectLeave = 0,
  kRectFirstCorner = 1,
  kRectSecondCorner = 2,
  kRectEmphasisSide = 3,
  kRectSecondSide = 4,
};

enum TRectEcho : std::uint8_t { kRectNoEcho = 0, kRectPlainEcho = 1, kRectOutlineEcho = 2 };

// The frame of mode 574: plain data, dropped without a destructor.
struct TRectangleState {
  TEntityStyle outlineStyle;
  // Signed: a positive offset moves a rectangle inward, a negative one outward.
  float offset;
  std::int32_t step;
  TVec3 first, second;  // ordered (low x and y first) once both are given, walls included
  TCurveWallState wall;
  TPointRequest pointBlock;
  std::uint8_t echo;  // what of the pair's echo is on the screen (TRectEcho)
};
static_assert(std::is_trivially_destructible_v<TRectangleState>);

TEntityAddress RectLayer() { return DrawingSettings().CurrentLayer(); }
float RectSpacing() { return DrawingSettings().DoubleLineSpacing(); }
bool RectDoubleLines() { return DrawingSettings().DoubleLineMode() == 1; }

// The emphasis colour and width on the current style; the attribute flags stay the user's.
TEntityStyle RectOutlineStyle() {
  // A copy, so that the user's current style stays as it was.
  TEntityStyle style = CurrentEntityStyle();
  style.color = DrawingSettings().EmphasisColour();
  style.width = DrawingSettings().EmphasisWidth();
  return style;
}

// The one-sided pair is emphasised only when both the side question and the emphasis are on.
bool RectOneSidedEmphasis() {
  const TDrawingSettings& d = DrawingSettings();
  return d.DoubleLineEmphasis() && d.EmphasisOnConstructed();
}

// Takes back the anchor that RectAsk sets for the second corner, so that the rubber rectangle no
// longer stretches from an old first corner.
void RectAnchorOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = kEchoRubberRectangle;
  sys.basePointSet = 0;
  sys.lineFromBase = 0;
}

void RectLink(TEntityRecord& r) {
  if (!ViewState().LinkNewEntities()) return;
  bool linked = CopyDefaultDbLinkToEntity(r);
  // The call stands before the ||, so the second link is tried even when the first succeeded; the
  // other way round a true result would skip it.
  linked = CopyQuantityDbLinkToEntity(r) || linked;
  // Brings the caller's record back in line with the stored entity once a link was added.
  if (linked) ReadEntity(r, r.addr);
}

void RectLinkAndJournal(TEntityRecord& r) {
  RectLink(r);
  JournalEntityCreatedNote(r);
}

TVec3 RectInset(const TVec3& p, float d) { return MakeVec(p.x + d, p.y + d, p.z); }

// Both corners low x and y first, so that any order of picking gives the same rectangle.
void RectOrderCorners(TRectangleState& s) {
  // Both are copied before either is written, since each new corner needs the x and y of both.
  // Corners (300, 50) and (100, 200) become (100, 50) and (300, 200); each z stays with its own
  // pick.
  const TVec3 a = s.first, b = s.second;
  s.first = MakeVec(std::min(a.x, b.x), std::min(a.y, b.y), a.z);
  s.second = MakeVec(std::max(a.x, b.x), std::max(a.y, b.y), b.z);
}

// The rectangle of the corners with each side moved inward by d (outward for a negative d).
bool RectLinesInset(const TRectangleState& s, float d, const TEntityStyle& style) {
  // The corners move in opposite directions, which is inward only when they are ordered. For (100,
  // 50)-(300, 200), d = 5 gives (105, 55)-(295, 195) and d = -5 gives (95, 45)-(305, 205).
  return AddRectangleLines(RectInset(s.first, d), RectInset(s.second, -d), style, true);
}

// The midpoint serves a pair as well, because insetting moves opposite sides equally. Corners
// (100, 50)-(300, 201) give x 200 and y 125.5. A refused point is reported here on its own, and
// the lines already stored stay.
void RectAddCentrePoint(const TRectangleState& s) {
  if (!DrawingSettings().PolygonCentrePoint()) return;
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  point.mrkpnt = MakeVec((s.first.x + s.second.x) / 2, (s.first.y + s.second.y) / 2, DrawingSettings().DefaultBase());
  if (!AddEntity(point, CurrentEntityStyle(), RectLayer())) {
    ReportEntityNotStored();
    return;
  }
  EnsureEntityNumber(point);
  EditDisplayPort().DrawEntity(point, kDrawDraw);
  RectLinkAndJournal(point);
}

// One call per rectangle: a refused piece ends it and is told once.
bool RectStored(bool ok) {
  if (!ok) ReportEntityNotStored();
  return ok;
}

// Drawing and erasing have to use the same style for the exclusive-or to cancel, so both derive it
// from the same echo kind.
TEntityStyle RectEchoStyle(std::uint8_t echo) {
  return echo == kRectOutlineEcho ? RectOutlineStyle() : CurrentEntityStyle();
}

void RectShowEcho(TRectangleState& s, TRectEcho kind) {
  AddRectangleLines(s.first, s.second, RectEchoStyle(kind), false);
  s.echo = kind;
}

// Exclusive-or twice gives the screen back.
void RectEraseEcho(TRectangleState& s) {
  // Without this test, erasing when nothing is shown would draw the rectangle instead.
  if (s.echo == kRectNoEcho) return;
  AddRectangleLines(s.first, s.second, RectEchoStyle(s.echo), false);
  s.echo = kRectNoEcho;
}

void RectToggleCentre() {
  TDrawingSettings& d = DrawingSettings();
  // The toggle works on a local copy, which must be written back through the setter.
  bool on = d.PolygonCentrePoint();
  ToggleWithMessage(on, Msg(807), Msg(808));
  d.SetPolygonCentrePoint(on);
}

// ---- Storing -----------------------------------------------------------------------------------

void RectPlainLines(const TRectangleState& s) {
  // Closing the group before and after keeps the lines and their centre point in a group of their
  // own on the layer.
  CloseLayerGroup(RectLayer());
  if (RectStored(AddRectangleLines(s.first, s.second, CurrentEntityStyle(), true))) RectAddCentrePoint(s);
  CloseLayerGroup(RectLayer());
}

// The second corner is given: the rectangle goes to the drawing, or a side is asked for.
void RectSecondCornerGiven(TRectangleState& s, const TVec3& p) {
  // Compared exactly and in plan only, so corners that differ in just x or y pass. The step stays
  // at the second corner: the mode keeps the first and asks again.
  if (p.x == s.first.x && p.y == s.first.y) {
    ShowInfoMessage(kRectSamePointsMessage);
    return;
  }
  RectAnchorOff();
  s.second = p;
  RectOrderCorners(s);
  // The step after storing, ready for the next rectangle; the two side branches below replace it.
  s.step = kRectFirstCorner;
  BeginUndoStep();
  // Walls need building mode and double lines together; building mode alone still gives plain
  // lines.
  if (ViewState().BuildingMode()) {
    if (RectDoubleLines()) {
      RectStored(AddRectangleWalls(s.first, s.second));
    } else {
      RectPlainLines(s);
    }
  } else if (!RectDoubleLines()) {
    RectPlainLines(s);
  } else if (!DrawingSettings().DoubleLineCentred()) {
    // Nothing is stored yet: the side's answer opens an undo step of its own.
    s.step = kRectSecondSide;
  } else if (DrawingSettings().DoubleLineEmphasis()) {
    s.step = kRectEmphasisSide;
  } else {
    CloseLayerGroup(RectLayer());
    s.offset = RectSpacing();
    const TEntityStyle style = CurrentEntityStyle();
    // Half the spacing each way puts the rectangles one spacing apart: 10 gives insets of 5 and
    // -5. The && skips the outer one when the inner is refused.
    if (RectStored(RectLinesInset(s, s.offset / 2, style) && RectLinesInset(s, -s.offset / 2, style))) {
      RectAddCentrePoint(s);
    }
    CloseLayerGroup(RectLayer());
  }
  EndUndoStep(kRectangleLabel);
}

float RectSideOffset(const TRectangleState& s, const float (&p)[3]) {
  // The comparisons are strict, so a point on an edge counts as outside.
  const bool inside = p[0] > s.first.x && p[0] < s.second.x && p[1] > s.first.y && p[1] < s.second.y;
  return inside ? RectSpacing() : -RectSpacing();
}

// The centred pair: the side point's one is emphasised.
void RectEmphasisSideGiven(TRectangleState& s, const float (&p)[3]) {
  BeginUndoStep();
  s.offset = RectSideOffset(s, p);
  s.outlineStyle = RectOutlineStyle();
  CloseLayerGroup(RectLayer());
  // The sign of the offset decides which rectangle comes first and takes the emphasis. With
  // spacing 10, a point inside gives 5 for the emphasised one and -5 for the plain one; a point
  // outside swaps them.
  if (RectStored(RectLinesInset(s, s.offset / 2, s.outlineStyle) &&
                 RectLinesInset(s, -s.offset / 2, CurrentEntityStyle()))) {
    RectAddCentrePoint(s);
  }
  CloseLayerGroup(RectLayer());
  s.step = kRectFirstCorner;
  EndUndoStep(kRectangleLabel);
}

// The one-sided pair: the given rectangle and one a whole spacing towards the side point.
void RectSecondSideGiven(TRectangleState& s, const float (&p)[3]) {
  BeginUndoStep();
  s.outlineStyle = RectOutlineStyle();
  // Both rectangles share one style here, unlike the centred pair.
  const TEntityStyle style = RectOneSidedEmphasis() ? s.outlineStyle : CurrentEntityStyle();
  bool ok = ViewState().BuildingMode() || AddRectangleLines(s.first, s.second, style, true);
  s.offset = RectSideOffset(s, p);
  ok = ok && RectLinesInset(s, s.offset, style);
  if (RectStored(ok)) RectAddCentrePoint(s);
  CloseLayerGroup(RectLayer());
  s.step = kRectFirstCorner;
  EndUndoStep(kRectangleLabel);
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t RectAskPoint(TRectangleState& s) {
  std::int16_t result = kModeLeave;
  // The block lives in the state because RectStep reads the answer after this call has returned.
  // It is cleared so that no earlier key or point carries over.
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

// Shared by the normal end and by a cancel. The echo goes first, while the corners and its kind
// are still in the state.
std::int16_t RectLeave(TRectangleState& s) {
  RectEraseEcho(s);
  RectAnchorOff();
  RestoreCurveWallState(s.wall);
  s.step = kRectLeave;
  return kModeLeave;
}

std::int16_t RectAsk(TRectangleState& s) {
  switch (s.step) {
    case kRectFirstCorner: {
      const TDrawingSettings& d = DrawingSettings();
      ClearKeyMenu();
      SetToggleKeyLabel(kRectCentreKey, Msg(3602), d.PolygonCentrePoint(), true);
      SetToggleKeyLabel(kRectHandBackKey, kRectangleLabel, d.RectangleInsteadOfPolygon(), true);
      ShowExitKey();
      RectAnchorOff();
      SetMenuNumber(kRectangleMenuNumber);
      ShowPromptMessage(kRectFirstPrompt);
      return RectAskPoint(s);
    }
    case kRectSecondCorner: {
      ShowPromptMessage(kRectSecondPrompt);
      TSystemVariables& sys = Sys();
      // The first corner becomes the anchor from which the rubber rectangle stretches.
      sys.basePoint[0] = s.first.x;
      sys.basePoint[1] = s.first.y;
      sys.basePoint[2] = s.first.z;
      sys.echoKind = kEchoRubberRectangle;
      sys.basePointSet = 1;
      return RectAskPoint(s);
    }
    case kRectEmphasisSide:
      // The anchor is off by now, so the ordered rectangle itself is drawn as the echo. Its
      // corners must not change until RectEraseEcho has drawn it a second time.
      RectShowEcho(s, kRectPlainEcho);
      ClearMenuShowExitKey();
      ShowPromptMessage(kRectEmphasisSidePrompt);
      return RectAskPoint(s);
    case kRectSecondSide:
      // Gives the pair a group of its own, since RectSecondSideGiven closes the group only after
      // storing.
      CloseLayerGroup(RectLayer());
      RectShowEcho(s, RectOneSidedEmphasis() ? kRectOutlineEcho : kRectPlainEcho);
      ClearMenuShowExitKey();
      ShowPromptMessage(kRectSecondSidePrompt);
      return RectAskPoint(s);
    default: return RectLeave(s);
  }
}

// ---- Answers -----------------------------------------------------------------------------------

void RectKey(TRectangleState& s, std::int16_t key) {
  if (key == kRectBackKey) {
    // From the first corner the back key leaves the mode; from a later step it starts over,
    // dropping the corners given.
    s.step = s.step == kRectFirstCorner ? kRectLeave : kRectFirstCorner;
  } else if (key == kRectCentreKey && s.step != kRectSecondSide) {
    RectToggleCentre();
  } else if (key == kRectHandBackKey && s.step == kRectFirstCorner) {
    TDrawingSettings& d = DrawingSettings();
    d.SetRectangleInsteadOfPolygon(!d.RectangleInsteadOfPolygon());
    s.step = kRectLeave;
  }
}

std::int16_t RectStep(TRectangleState& s) {
  // The echo is drawn anew by every ask: whatever the answer, it goes first.
  RectEraseEcho(s);
  // A reference into the state: RectAsk clears the block, so the key or point must be read before
  // that call.
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    RectKey(s, b.functionKey);
    return RectAsk(s);
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  switch (s.step) {
    case kRectFirstCorner:
      s.first = p;
      s.step = kRectSecondCorner;
      break;
    case kRectSecondCorner: RectSecondCornerGiven(s, p); break;
    case kRectEmphasisSide: RectEmphasisSideGiven(s, b.point); break;
    case kRectSecondSide: RectSecondSideGiven(s, b.point); break;
    default: s.step = kRectLeave; break;
  }
  return RectAsk(s);
}

std::int16_t RectEnter(TRectangleState& s) {
  // Must come before the first ask, since RectLeave restores from it however the mode ends.
  SaveCurveWallState(s.wall);
  s.echo = kRectNoEcho;
  s.step = kRectFirstCorner;
  return RectAsk(s);
}

void RectCancel(TRectangleState& s) { RectLeave(s); }

}  // namespace rectangle_mode
}  // namespace

using namespace rectangle_mode;

bool AddRectangleLines(const TVec3& a, const TVec3& b, const TEntityStyle& style, bool add) {
  const float x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  // Each edge starts where the one before it ended, and the last returns to (x2, y1). Corners with
  // equal x or y give two edges of zero length, which are handled like the others.
  const float ends[4][4] = {{x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}, {x1, y1, x2, y1}};
  const float base = DrawingSettings().DefaultBase(), height = DrawingSettings().DefaultHeight();
  for (const auto& e : ends) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.pt1 = MakeVec(e[0], e[1], base);
    line.pt2 = MakeVec(e[2], e[3], height);
    if (!add) {
      // The echo does not go through AddEntity, which is given the style for stored lines, so the
      // style is put on the record here.
      ApplyEntityStyle(style, line);
      DrawEntity(line, kModeExclusiveOr, false);
      continue;
    }
    if (!AddEntity(line, style, RectLayer())) return false;
    EnsureEntityNumber(line);
    EditDisplayPort().DrawEntity(line, kDrawDraw);
    RectLinkAndJournal(line);
  }
  return true;
}

// Expects the corners as RectOrderCorners leaves them: with just one axis reversed the walls would
// run the other way round and the axis shift would go to the opposite side.
bool AddRectangleWalls(const TVec3& a, const TVec3& b) {
  const TDrawingSettings& d = DrawingSettings();
  const TEntityAddress layer = RectLayer();
  CloseLayerGroup(layer);
  const TVec3 corners[4] = {MakeVec(a.x, a.y, 0), MakeVec(a.x, b.y, 0), MakeVec(b.x, b.y, 0), MakeVec(b.x, a.y, 0)};
  // Wall k runs from corner 3 - k to the next one down, so walls k and k + 1 meet at corner 2 - k.
  TEntityRecord walls[4];
  int added = 0;
  for (; added < 4; ++added) {
    TEntityRecord& w = walls[added];
    InitEntityRecord(w, TEntityType::wall);
    w.Bound = InitAxis();
    // For k = 3 the second index wraps, (6 - 3) % 4 = 3, so the last wall ends where the first
    // began.
    MakeLineAxis(w.Bound, corners[3 - added], corners[(6 - added) % 4]);
    SetAxisWidth(w.Bound, d.DoubleLineSpacing());
    SetAxisBottom(w.Bound, d.DefaultBase());
    SetAxisTop(w.Bound, d.DefaultHeight());
    // Spacing 10 and factor 0.5 shift the axis by 5: the wall from (300, 50) to (300, 200) gets
    // its axis at x = 305.
    w.Bound.dis += d.DoubleLineSpacing() * ViewState().WallAxisFactor();
    if (!AddEntity(w, CurrentEntityStyle(), layer)) break;
    RectLink(w);
    WallServicesPort().NumberNewWall(w);
    // Writes the record back after the numbering, before the created note is taken from it.
    UpdateEntity(w);
    JournalEntityCreatedNote(w);
  }
  for (int k = 0; k < added; ++k) {
    // After a refusal the last stored wall has no successor: with two stored, walls 0 and 1 are
    // joined and the loop stops. With all four, k = 3 joins back to wall 0.
    if (k + 1 == added && added < 4) break;
    TEntityRecord& next = walls[(k + 1) % 4];
    // A failed join leaves two ends overlapping; the walls are still shown, not left for a redraw.
    WallServicesPort().JoinWallsAtCorner(walls[k], next, corners[(6 - k) % 4], 1, 0);
  }
  for (int k = 0; k < added; ++k) {
    // Read again after the joins, so that each wall is drawn as it stands in the store by then.
    // After a refusal the walls already stored are still drawn.
    ReadEntity(walls[k], walls[k].addr);
    EditDisplayPort().DrawEntity(walls[k], kDrawDraw);
  }
  CloseLayerGroup(layer);
  return added == 4;
}

void RegisterRectangleMode() {
  RegisterMode(kRectangleCommandMode, DefineMode<TRectangleState, void>(RectEnter, RectStep, RectCancel));
}

}  // namespace kv
