/*
 * Moves a cursor along one face of a wall, marks it with arrows and shows its distance from a
 * reference point. InitOpeningCursor comes first: it picks the face, its usable range and the
 * direction counted as positive. Positions are then local y values on FaceAxis, while typed
 * distances are chords that FaceOffsetOfChord converts. A width stays pending in WidthOffset until
 * CommitCursorWidth adds it to Position. The mark functions keep what they drew in the cursor, so
 * that the same arrows can be erased later.
 */
#include "walls/openings/opening_cursor.h"

#include <algorithm>
#include <cmath>

#include "database/access/screen_world.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "walls/openings/opening_insertion.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/outline_state.h"

namespace kv {
namespace {
namespace opening_cursor {

constexpr int kCursorSet = 12;
constexpr int kMaxSidePiece = 1;  // the box side at acrossMax
constexpr int kMinSidePiece = 4;  // the box side at acrossMin
constexpr float kMarkWidthShare = 30;
constexpr double kBarbAngle = 30.0 * 3.14159265358979323846 / 180.0;

constexpr std::int16_t kPlacementStatus = Msg(6284);
constexpr std::int16_t kStraightDistance = Msg(6319);
constexpr std::int16_t kCurvedDistance = Msg(6320);
constexpr std::int16_t kCurvedWidth = Msg(6321);

TVec3 FaceLocal(const TOpeningCursor& c, const TVec3& world) { return AxisWorldToLocal(c.FaceAxis, world); }

// The two ends of the box side (a line piece's points, an arc piece's points at its angles).
bool SidePieceEnds(const TEntityRecord& wall, int piece, TVec3& a, TVec3& b) {
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  TEntityRecord r;
  // The outline is walked from its first piece because `state` carries the place reached; k is
  // therefore the number of the piece just read.
  for (int k = 1; NextWallBoxSegment(wall, state, r); ++k) {
    if (k != piece) continue;
    if (r.type == TEntityType::arc) {
      a = MakeVec(r.Center.x + r.Radius * std::cos(r.Startang), r.Center.y + r.Radius * std::sin(r.Startang), 0);
      b = MakeVec(r.Center.x + r.Radius * std::cos(r.Endang), r.Center.y + r.Radius * std::sin(r.Endang), 0);
      return true;
    }
    if (r.type != TEntityType::line) return false;
    a = r.pt1;
    b = r.pt2;
    return true;
  }
  return false;
}

// Needs WallAxis and FaceAxis already set. Without a usable side piece, the range falls back to
// the face axis's own back and front.
void SetFaceRange(TOpeningCursor& c, const TEntityRecord& wall, const TVec3& referenceLocal) {
  const int piece = AxisOffsetExceeds(c.WallAxis, referenceLocal, 0) ? kMinSidePiece : kMaxSidePiece;
  TVec3 a{}, b{};
  if (!SidePieceEnds(wall, piece, a, b)) {
    c.faceStart = c.FaceAxis.back;
    c.faceEnd = c.FaceAxis.front;
    return;
  }
  const float ua = FaceLocal(c, a).y, ub = FaceLocal(c, b).y;
  // The piece may run against the face axis: ends at 4000 and 0 still give the range 0 to 4000, in
  // the order std::clamp needs.
  c.faceStart = std::min(ua, ub);
  c.faceEnd = std::max(ua, ub);
}

// One thirtieth of the drawing window's width in drawing units.
float MarkLength() {
  // Both window edges are converted to drawing units, so a window 12000 units wide gives a mark of
  // 400 at any zoom.
  float x0 = 0, y = 0, x1 = 0;
  ScreenToWorld(x0, y, 0, 0);
  ScreenToWorld(x1, y, static_cast<float>(Sys().viewportWidth), 0);
  return std::fabs(x1 - x0) / kMarkWidthShare;
}

void DrawLine(const TVec3& a, const TVec3& b, int mode) {
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = a;
  line.pt2 = b;
  line.color = Dev().hiliteColor;
  EditDisplayPort().DrawEntity(line, mode);
}

// An arrow whose tip is the face point at `along`, its shaft pointing away from the wall's centre
// line on the face's side, its barbs at 30 degrees either side.
void DrawArrow(const TOpeningCursor& c, float along, float length, int mode) {
  const TVec3 faceLocal = FaceLocal(c, c.Point);
  const TVec3 tip = AxisLocalToWorld(c.FaceAxis, MakeVec(faceLocal.x, along, faceLocal.z));
  const TVec3 onWall = AxisWorldToLocal(c.WallAxis, tip);
  // The side is read from the tip's offset against the centre line, so the same code serves both
  // faces.
  const float away = onWall.x >= c.WallAxis.dis ? 1.0f : -1.0f;
  const TVec3 tail = AxisLocalToWorld(c.WallAxis, MakeVec(onWall.x + away * length, onWall.y, onWall.z));
  const double dx = double{tail.x} - tip.x, dy = double{tail.y} - tip.y;
  const double n = std::hypot(dx, dy);
  // A tail lying on its tip in plan has no direction, and the division below needs a length above
  // zero.
  if (n <= 0) return;
  const double ux = dx / n, uy = dy / n;
  DrawLine(tip, MakeVec(tail.x, tail.y, tip.z), mode);
  for (const double turn : {kBarbAngle, -kBarbAngle}) {
    // The unit shaft direction is turned and scaled to half the length: for direction (0, 1),
    // length 120 and +30 degrees, the barb ends at about (-30, 52) from the tip.
    const double bx = ux * std::cos(turn) - uy * std::sin(turn), by = ux * std::sin(turn) + uy * std::cos(turn);
    DrawLine(tip, MakeVec(static_cast<float>(tip.x + bx * length / 2), static_cast<float>(tip.y + by * length / 2), tip.z),
             mode);
  }
}

float ReferenceAlong(const TOpeningCursor& c) { return FaceLocal(c, c.Point).y; }

void AppendDistance(TShortString& text, const TOpeningCursor& c, float d) {
  // The sign is relative to Direction: with Direction -1, a distance of -300 is shown as 300, and
  // 300 as -300.
  if (d * c.Direction < 0) AppendText(text, kShortStringMax, "-");
  AppendLength(text, kShortStringMax, std::fabs(d));
}

}  // namespace opening_cursor
}  // namespace

using namespace opening_cursor;

void InitOpeningCursor(TOpeningCursor& c, const TVec3& reference, const TVec3& wallPoint, float lastOffset,
                       float lastWidth, const TEntityRecord& wall) {
  ClearSelectionSet(kCursorSet);
  // This also wipes the shown flags and mark positions, so marks of an earlier cursor must be
  // erased before the call.
  c = TOpeningCursor{};
  c.WallAxis = wall.Bound;
  const TVec3 referenceLocal = AxisWorldToLocal(c.WallAxis, reference);
  const float half = c.WallAxis.width / 2;
  c.FaceAxis = OffsetAxis(c.WallAxis, referenceLocal.x > c.WallAxis.dis ? half : -half);
  SetFaceRange(c, wall, referenceLocal);
  const TVec3 onFace = FaceLocal(c, ProjectToNearFace(wall, reference));
  // A reference beyond the end of the face is pulled back to it: on a face from 0 to 4000, 4200
  // becomes 4000.
  const float along = std::clamp(onFace.y, c.faceStart, c.faceEnd);
  c.Point = AxisLocalToWorld(c.FaceAxis, MakeVec(onFace.x, along, onFace.z));
  c.Direction = FaceLocal(c, wallPoint).y > along ? 1 : -1;
  c.Position = c.offsetStart = along;
  c.LastOffset = lastOffset;
  c.LastWidth = lastWidth;
}

// On a curved wall the chord becomes an arc length on the wall axis, laid off from the reference
// point; the distance between its ends is then taken on the face and given the sign of x.
float FaceOffsetOfChord(const TOpeningCursor& c, float x) {
  if (c.WallAxis.curved == 0) return x;
  const TVec3 from = AxisWorldToLocal(c.WallAxis, c.Point);
  const TVec3 to = MakeVec(from.x, from.y + ChordToArcLength(c.WallAxis, x), from.z);
  const float a = FaceLocal(c, AxisLocalToWorld(c.WallAxis, from)).y;
  const float b = FaceLocal(c, AxisLocalToWorld(c.WallAxis, to)).y;
  return std::copysign(std::fabs(b - a), x);
}

// A refused step returns `value` unchanged, which callers compare against. The tolerance grows
// with the coordinates: for a face from 0 to 5000 it is 0.5, so 5000.4 is accepted and 5001
// refused.
float StepWithinRange(const TOpeningCursor& c, float step, float value) {
  const double t = (std::fabs(double{c.faceStart}) + std::fabs(double{c.faceEnd})) / 10000.0;
  const double moved = double{value} + step;
  if (moved < c.faceStart - t || moved > c.faceEnd + t) return value;
  return static_cast<float>(moved);
}

void MoveCursor(TOpeningCursor& c, float x) {
  const float sum = c.offsetSum + static_cast<float>(c.Direction) * x;
  // The target is computed from offsetStart with the whole sum, since chords on a curve do not add
  // up like lengths. On a straight wall with start 1000 and Direction -1, entering 300 and then
  // 200 gives 700, then 500.
  const float moved = StepWithinRange(c, c.offsetStart + FaceOffsetOfChord(c, sum) - c.Position, c.Position);
  if (moved != c.Position) {
    c.Position = moved;
    c.offsetSum = sum;
  }
  c.LastOffset = x;
}

// Position stays where it is; the width gathers in WidthOffset as a signed chord, so several
// entries add up before the commit.
void MoveCursorWidth(TOpeningCursor& c, float x) {
  const float w = static_cast<float>(c.Direction) * x + c.WidthOffset;
  const float step = FaceOffsetOfChord(c, w);
  if (StepWithinRange(c, step, c.Position) != c.Position) c.WidthOffset = w;
  c.LastWidth = x;
}

void CommitCursorWidth(TOpeningCursor& c) {
  // Position must take the width before WidthOffset is cleared. The new offsetStart and zero sum
  // make later moves count from here.
  c.Position = StepWithinRange(c, FaceOffsetOfChord(c, c.WidthOffset), c.Position);
  c.WidthOffset = 0;
  c.offsetStart = c.Position;
  c.offsetSum = 0;
}

TVec3 CursorPoint(const TOpeningCursor& c) {
  const TVec3 p = FaceLocal(c, c.Point);
  return AxisLocalToWorld(c.FaceAxis, MakeVec(p.x, c.Position + FaceOffsetOfChord(c, c.WidthOffset), p.z));
}

// Erasing repeats each arrow with its stored place and length. The reference arrow needs no stored
// place, as c.Point stays fixed after InitOpeningCursor.
void EraseCursorMarks(TOpeningCursor& c) {
  if (c.ReferenceShown) DrawArrow(c, ReferenceAlong(c), c.markLength * 2 / 3, kDrawErase);
  if (c.MarkAShown) DrawArrow(c, c.MarkA, c.markLength, kDrawErase);
  if (c.MarkBShown) DrawArrow(c, c.MarkB, c.markLength, kDrawErase);
  c.ReferenceShown = c.MarkAShown = c.MarkBShown = 0;
}

void DrawCursorMarks(TOpeningCursor& c, bool withFirstMark) {
  // The old marks go first, while markLength, MarkA and MarkB still hold the values they were
  // drawn with.
  EraseCursorMarks(c);
  c.markLength = MarkLength();
  DrawArrow(c, ReferenceAlong(c), c.markLength * 2 / 3, kDrawDraw);
  c.ReferenceShown = 1;
  c.MarkA = FaceLocal(c, CursorPoint(c)).y;
  DrawArrow(c, c.MarkA, c.markLength, kDrawDraw);
  c.MarkAShown = 1;
  if (!withFirstMark) return;
  // MarkB stands at the committed Position, and MarkA at the far end of the pending width.
  c.MarkB = c.Position;
  DrawArrow(c, c.MarkB, c.markLength, kDrawDraw);
  c.MarkBShown = 1;
}

void DropCursor(TOpeningCursor& c, bool backToView) {
  // The marks are erased before the view changes, while the view they were drawn in is still
  // current.
  EraseCursorMarks(c);
  if (backToView) ZoomPreviousView();
}

void ShowCursorDistance(const TOpeningCursor& c, bool widthStep) {
  ShowStatusText(kStatusMeasure, FetchMessage(kPlacementStatus, false));
  TShortString text;
  const float reference = ReferenceAlong(c);
  if (c.WallAxis.curved == 0) {
    AssignMessageText(text, kShortStringMax, kStraightDistance);
    // With reference 1000, Position 1500, WidthOffset 900 and Direction 1, a straight wall shows
    // the total of 1400; a curved one shows 500 and, in the width step, 900 separately as a chord.
    AppendDistance(text, c, FaceLocal(c, CursorPoint(c)).y - reference);
  } else {
    AssignMessageText(text, kShortStringMax, kCurvedDistance);
    AppendDistance(text, c, c.Position - reference);
    if (widthStep) {
      AppendMessageText(text, kShortStringMax, kCurvedWidth);
      AppendDistance(text, c, c.WidthOffset);
    }
  }
  ShowInfoText(text.View());
}

}  // namespace kv
