/*
 * Runs the two commands that draw 2D windows and doors, as one state machine over one record.
 * Entering keeps the levels of new lines and asks for the first point; from then on Step handles
 * each answer by the current step and Ask makes the next request. The picks go through a cut of
 * the wall lines or an assumed wall, and both ways fill the same four jamb points for the drawing
 * code. A window is drawn at once, a door after one more point. One key table serves both menus.
 */
#include "walls/lines2d/openings_2d.h"

#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>

#include "database/access/entity_access.h"
#include "database/access/screen_world.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/view_state.h"
#include "database/layers/layer_select_modes.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/tolerance.h"
#include "geometry/vectors.h"
#include "walls/lines2d/cut_wall_lines.h"
#include "walls/lines2d/opening_2d_settings.h"
#include "walls/lines2d/walls2d_menu.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace openings_2d {

constexpr std::int16_t kCloseGapMode = 584;
constexpr std::int16_t kWindowLabel = Msg(3458);
constexpr std::int16_t kDoorLabel = Msg(3313);
constexpr std::int16_t kNotCutMessage = Msg(1448);
constexpr int kKeyBack = 20;
// A side point this near the wall's middle line (the orientation's square) has no side.
constexpr float kNoSide = 0.001f;
// The swing door's lines carry this attribute.
constexpr std::int16_t kSwingAttribute = 4;

// ---- The two menus as one table --------------------------------------------------------------------

enum TOpeningKind : int { kWindow = 0, kDoor = 1 };

// Decides how ShowMenu shows a key; what pressing it does hangs on the action alone.
enum TKeyKind : std::uint8_t { kNoKey, kToggleKey, kValueKey, kAngleKey, kRadioKey, kPlainKey };

// The value actions also serve as the name of the value being asked for: they are kept in the
// record until the input returns and then tell where it goes.
enum TKeyAction : std::uint8_t {
  kNoAction,
  kFrameLines,
  kTwoEndPoints,
  kCentrePoint,
  kBreakLines,
  kCutWall,
  kWallLayer,
  kFrameWidth,
  kOuterSill,
  kInnerSill,
  kGlassGap,
  kSillHeight,
  kWindowHead,
  kDoorAngle,
  kLeafThickness,
  kDoorHead,
  kDoorType,
  kCloseGap,
};

// One key of both menus: per kind of opening its label, kind, action, and the prompt of a value
// (with whether the value is made non-negative) or the info messages of a toggle turned on and off
// (a radio key's message in on).
struct TOpeningKey {
  int key;
  // Index 0 is the window's and index 1 the door's, as in TOpeningKind, here and in the arrays
  // below. A label of 0 belongs to a key that this kind of opening does not have.
  std::int16_t label[2];
  TKeyKind kind[2];
  TKeyAction action[2];
  std::int16_t prompt[2];
  std::uint8_t absolute[2];
  std::int16_t on[2];
  std::int16_t off[2];
};

// Key 9, for example, asks a window's outer sill depth with prompt 498 and makes it non-negative,
// but asks a door's angle with prompt 490. Within one kind of opening each value action stands in
// one row only, because Ask finds the prompt by the action.
constexpr TOpeningKey kOpeningKeys[] = {
    {1, {3453, 3453}, {kToggleKey, kToggleKey}, {kFrameLines, kFrameLines}, {}, {}, {485, 485}, {486, 486}},
    {2, {4261, 3470}, {kToggleKey, kToggleKey}, {kTwoEndPoints, kTwoEndPoints}, {}, {}, {501, 492}, {502, 493}},
    {3, {4262, 4260}, {kToggleKey, kToggleKey}, {kCentrePoint, kCentrePoint}, {}, {}, {807, 807}, {808, 808}},
    {4, {3454, 3454}, {kToggleKey, kToggleKey}, {kBreakLines, kBreakLines}, {}, {}, {488, 488}, {489, 489}},
    {5, {3792, 3792}, {kToggleKey, kToggleKey}, {kCutWall, kCutWall}, {}, {}, {1147, 1145}, {1148, 1146}},
    {6, {3720, 3720}, {kToggleKey, kToggleKey}, {kWallLayer, kWallLayer}, {}, {}, {}, {}},
    {8, {3452, 3452}, {kValueKey, kValueKey}, {kFrameWidth, kFrameWidth}, {487, 487}, {1, 1}, {}, {}},
    {9, {3455, 3307}, {kValueKey, kAngleKey}, {kOuterSill, kDoorAngle}, {498, 490}, {1, 0}, {}, {}},
    {10, {3456, 3308}, {kValueKey, kValueKey}, {kInnerSill, kLeafThickness}, {499, 491}, {1, 1}, {}, {}},
    {11, {3457, 3603}, {kValueKey, kValueKey}, {kGlassGap, kDoorHead}, {500, 664}, {1, 0}, {}, {}},
    {12, {3604, 0}, {kValueKey, kNoKey}, {kSillHeight, kNoAction}, {665, 0}, {0, 0}, {}, {}},
    {13, {3605, 3634}, {kValueKey, kRadioKey}, {kWindowHead, kDoorType}, {666, 0}, {0, 0}, {0, 916}, {}},
    {14, {0, 3635}, {kNoKey, kRadioKey}, {kNoAction, kDoorType}, {}, {}, {0, 917}, {}},
    {15, {0, 3636}, {kNoKey, kRadioKey}, {kNoAction, kDoorType}, {}, {}, {0, 918}, {}},
    {16, {0, 3637}, {kNoKey, kRadioKey}, {kNoAction, kDoorType}, {}, {}, {0, 919}, {}},
    {18, {3752, 3752}, {kPlainKey, kPlainKey}, {kCloseGap, kCloseGap}, {}, {}, {}, {}},
};

// The door type a radio key sets: Shift+F3 the swing door, up to Shift+F6 the sliding door.
constexpr int kFirstDoorTypeKey = 13;

// Null for a key without a row. A row may still have no action for the current kind of opening, so
// the caller has to handle both.
const TOpeningKey* FindKey(int key) {
  for (const TOpeningKey& k : kOpeningKeys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

// ---- The mode's record -----------------------------------------------------------------------------

enum TOpeningStep : std::int32_t {
  kStepLeave = 0,
  kStepFirstPoint,
  kStepSecondPoint,
  kStepSidePoint,
  kStepCut,
  kStepFourthPoint,  // doors: the point that places the centre point
  kStepChooseLayer,
  kStepSwitchOnLayer,
  kStepValue,
  kStepCloseGap,
};

// The frame of modes 393 and 394: plain data, dropped without a destructor.
struct TOpeningState {
  std::int32_t step;
  std::int32_t returnStep;  // after a value input or the layer choice
  std::uint8_t kind;        // TOpeningKind
  std::uint8_t done;
  std::uint8_t pending;
  std::uint8_t twoEndPoints;  // as it was when the first point was given
  std::uint8_t sliding;       // the door's symbol is the sliding door whatever the type key says now
  std::uint8_t frameDue;      // the door's frame lines go with its symbol
  std::uint8_t typeKeys[4];   // the shown state of the door type keys
  float keptTop;
  float keptBase;
  // P1 and P2 hold the picks until the cut or the assumed wall has been settled, then the jamb
  // points on one face of the wall; the far points are their partners on the other face. P3 is the
  // side point.
  float p1[3];
  float p2[3];
  float p3[3];
  float far1[3];  // window: across from P1; door: U
  float far2[3];  // window: across from P2; door: S
  TEntityAddress made[6];
  TKeyAction valueAction;
  // The length and angle inputs write here through a pointer after Ask has returned, so it has to
  // be in the record and not in a local variable. The same holds for the request blocks below.
  float value;
  TBuildingModeHold gapHold;
  TShortString layerName;
  TPointRequest pointBlock;
  TLengthRequest lengthBlock;
  TAngleRequest angleBlock;
  TLayerRequest layerBlock;
  TYesNoRequest yesNo;
  TMode391Request cutBlock;
  TMode584Request gapBlock;
};
// Stops the build when a member is added that needs its destructor run.
static_assert(std::is_trivially_destructible_v<TOpeningState>);

bool IsDoor(const TOpeningState& s) { return s.kind == kDoor; }

// ---- Plan geometry -------------------------------------------------------------------------------

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

void SetPoint(float (&target)[3], const TVec3& p) {
  target[0] = p.x;
  target[1] = p.y;
  target[2] = p.z;
}

// Sums are made in double and rounded to float once, here. The z of 0 has no effect on lines,
// which take their levels from the drawing settings.
TVec3 Plan(double x, double y) { return MakeVec(static_cast<float>(x), static_cast<float>(y), 0); }

TVec3 Mid(const TVec3& a, const TVec3& b) { return Plan((double(a.x) + b.x) / 2, (double(a.y) + b.y) / 2); }

// a + length along the direction angle.
TVec3 Polar(const TVec3& a, double angle, double length) {
  // A negative length goes the opposite way; the frame offsets use that to step back from P1 along
  // the direction P1 to P2.
  return Plan(a.x + length * std::cos(angle), a.y + length * std::sin(angle));
}

double PlanDistance(const TVec3& a, const TVec3& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

double Direction(const TVec3& from, const TVec3& to) { return AngleOfVector(to.x - from.x, to.y - from.y); }

// Two picks closer than the point tolerance are one point: an opening of no width.
bool SamePick(const float (&a)[3], const float (&b)[3]) {
  // The tolerance is kept squared, hence the root. The jamb geometry divides by the distance
  // between the two picks, so equal picks have to be stopped here.
  const double tolerance = std::sqrt(double(PointToleranceSq()));
  return std::abs(double(a[0]) - b[0]) <= tolerance && std::abs(double(a[1]) - b[1]) <= tolerance;
}

TVec3 MidPointAtBase(const TVec3& a, const TVec3& b) {
  TVec3 m = Mid(a, b);
  m.z = DrawingSettings().DefaultBase();
  return m;
}

// ---- Adding the symbol's entities ----------------------------------------------------------------

// The entities of one opening; those the drawing refuses are left out and told once.
struct TOpeningDraw {
  int refused = 0;
};

// The order matters: storing gives the record its address, which the later calls work with, and
// the journal entry comes last so that it holds the entity with its number and database link. The
// record is read again after a link was copied, as that changed the stored entity. A refusal is
// only counted; the caller reports once for the whole opening.
bool AddOpeningEntity(TOpeningDraw& out, TEntityRecord& r, const TEntityStyle& style) {
  if (!AddEntity(r, style, DrawingSettings().CurrentLayer())) {
    ++out.refused;
    return false;
  }
  EnsureEntityNumber(r);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(r)) ReadEntity(r, r.addr);
  JournalEntityCreated(r);
  return true;
}

// A line from the base to the height of new 2D lines, in the given style.
bool AddLineXY(TOpeningDraw& out, const TEntityStyle& style, float x1, float y1, float x2, float y2) {
  const TDrawingSettings& d = DrawingSettings();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line);
  // The first end's z carries the base and the second end's z the top; the line does not slope.
  r.pt1 = MakeVec(x1, y1, d.DefaultBase());
  r.pt2 = MakeVec(x2, y2, d.DefaultHeight());
  return AddOpeningEntity(out, r, style);
}

bool AddLine2D(TOpeningDraw& out, const TVec3& a, const TVec3& b) {
  return AddLineXY(out, CurrentEntityStyle(), a.x, a.y, b.x, b.y);
}

// A line at the given levels: the base and height of new 2D lines are set to them first.
bool AddLineAt(TOpeningDraw& out, const TVec3& a, const TVec3& b, float base, float top) {
  TDrawingSettings& d = DrawingSettings();
  // The settings stay changed after the call. They return to what the command found when the first
  // point is asked for again, or when the command ends.
  d.SetDefaultBase(base);
  d.SetDefaultHeight(top);
  return AddLine2D(out, a, b);
}

void AddCentrePoint(TOpeningDraw& out, const TVec3& at, float z) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = MakeVec(at.x, at.y, z);
  AddOpeningEntity(out, r, CurrentEntityStyle());
}

// ---- Windows ---------------------------------------------------------------------------------------

// The picked points lie on the wall's middle line: the jambs reach half the wall width to either
// side, the near ends towards the side point. A side point on the line takes the left of P1 -> P2.
void OffsetWindowJambs(TOpeningState& s) {
  // Copies are taken first because P1 and P2 are overwritten at the end, after the far points have
  // been worked out from them.
  const TVec3 p1 = PointOf(s.p1), p2 = PointOf(s.p2), p3 = PointOf(s.p3);
  const double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
  const double length = std::hypot(dx, dy);
  // The foot of the side point on the line P1 to P2, as a fraction of its length; SecondPoint has
  // refused picks of zero distance. With P1 (0, 0), P2 (1000, 0), P3 (300, 50) and a wall 200
  // wide, t is 0.3 and the normal (0, 50) is scaled to (0, 100). P1 then moves to (0, 100) and its
  // far point to (0, -100).
  const double t = ((double(p3.x) - p1.x) * dx + (double(p3.y) - p1.y) * dy) / (length * length);
  double nx = p3.x - (p1.x + t * dx), ny = p3.y - (p1.y + t * dy);
  double n = std::hypot(nx, ny);
  if (n <= std::sqrt(double(PointToleranceSq()))) {
    nx = -dy;
    ny = dx;
    // The replacement normal is P1 to P2 turned by a quarter, so it has the same length.
    n = length;
  }
  const double half = DrawingSettings().DoubleLineSpacing() / 2.0;
  nx = nx / n * half;
  ny = ny / n * half;
  const auto set = [](float (&target)[3], const TVec3& from, double ox, double oy) {
    target[0] = static_cast<float>(from.x + ox);
    target[1] = static_cast<float>(from.y + oy);
    target[2] = from.z;
  };
  set(s.far1, p1, -nx, -ny);
  set(s.far2, p2, -nx, -ny);
  set(s.p1, p1, nx, ny);
  set(s.p2, p2, nx, ny);
}

void DrawWindowSymbol(TOpeningDraw& out, const TOpeningState& s, float base) {
  const TDrawingSettings& d = DrawingSettings();
  const TOpening2DSettings o = Opening2DSettings();
  // Measured from the base the command found, which the caller passes in: the default base has
  // already been raised to the sill by now, and the drawing below changes it further.
  const float sill = base + d.WindowSillHeight(), head = base + d.WindowHeadHeight();
  TVec3 p1 = PointOf(s.p1), p2 = PointOf(s.p2), p3 = PointOf(s.p3);
  TVec3 far1 = PointOf(s.far1), far2 = PointOf(s.far2);
  if (o.centrePoint) AddCentrePoint(out, Mid(p1, p2), base);

  // The two ends of the wall's middle line in the opening, from which the side is judged.
  const TVec3 c1 = MidPointAtBase(p1, far1), c2 = MidPointAtBase(p2, far2);
  float side = Orientation2D(c1, c2, p3);
  // A side point on the middle line tells nothing, so P1, which lies on the near face, decides
  // instead.
  if (std::abs(side) < kNoSide) {
    p3 = p1;
    side = Orientation2D(c1, c2, p3);
  }
  // Afterwards the side point is to the left of P1 to P2, which the outward direction below relies
  // on. The far points are swapped along with them, or the window's ends would cross over.
  if (side < 0) {
    std::swap(p1, p2);
    std::swap(far1, far2);
  }

  // Outward leads away from the near face, inward away from the far one. Say the near face is y =
  // 0 from 400 to 600, the far face y = 200 and the side point below. After the swap P1 is (600,
  // 0) and t points to -x. A frame of 32 puts a1 at (632, 0), an outer sill of 64 puts e1 at (632,
  // -64) and an inner sill of 32 puts f1 at (632, 232).
  const double t = Direction(p1, p2);
  const double outward = t + std::numbers::pi / 2, inward = t - std::numbers::pi / 2;
  const double w = o.frameWidth;
  const TVec3 a1 = Polar(p1, t, -w), a2 = Polar(p2, t, w);
  const TVec3 b1 = Polar(far1, t, -w), b2 = Polar(far2, t, w);
  const TVec3 e1 = Polar(a1, outward, o.outerSillDepth), e2 = Polar(a2, outward, o.outerSillDepth);
  const TVec3 f1 = Polar(b1, inward, o.innerSillDepth), f2 = Polar(b2, inward, o.innerSillDepth);
  const TVec3 m1 = Mid(p1, far1), m2 = Mid(p2, far2);
  const double gap = o.glassGap / 2.0;

  AddLineAt(out, Polar(m1, outward, gap), Polar(m2, outward, gap), sill, head);
  if (o.glassGap != 0) AddLineAt(out, Polar(m1, inward, gap), Polar(m2, inward, gap), sill, head);
  // The front edges of the two sills, from kSillDrop under the sill height up to it.
  AddLineAt(out, e1, e2, sill - kSillDrop, sill);
  AddLineAt(out, f1, f2, sill - kSillDrop, sill);
  // The frame lines run the whole depth from one sill edge to the other, as high as the window.
  // Without them only the short sill ends are drawn, each pair left out at depth 0, where the
  // lines would have no length.
  if (o.frameLines) {
    AddLineAt(out, e1, f1, sill, head);
    AddLineAt(out, e2, f2, sill, head);
  } else {
    if (o.outerSillDepth != 0) {
      AddLineAt(out, a1, e1, sill - kSillDrop, sill);
      AddLineAt(out, a2, e2, sill - kSillDrop, sill);
    }
    if (o.innerSillDepth != 0) {
      AddLineAt(out, b1, f1, sill - kSillDrop, sill);
      AddLineAt(out, b2, f2, sill - kSillDrop, sill);
    }
  }
  // The wall lines run through the opening: the window closes them over its head.
  if (!d.BreakWallLines()) {
    AddLineAt(out, a1, a2, head, head);
    AddLineAt(out, b1, b2, head, head);
  }
  // Ends the group here, so that what is drawn next on the layer does not join the window.
  CloseLayerGroup(d.CurrentLayer());
}

// The jambs and the window, one undo step; the levels of new lines are the sill and the head.
void DrawWindow(TOpeningState& s) {
  TOpeningDraw out;
  BeginUndoStep();
  // The jambs go first: they use the default levels, still sill and head at this point, which the
  // symbol's lines then overwrite.
  AddLine2D(out, PointOf(s.p1), PointOf(s.far1));
  AddLine2D(out, PointOf(s.p2), PointOf(s.far2));
  DrawWindowSymbol(out, s, s.keptBase);
  EndUndoStep(kWindowLabel);
  // Told after the undo step is closed, and once however many entities were refused.
  if (out.refused != 0) ReportEntityNotStored();
}

void ShowWindowHeights() {
  const TDrawingSettings& d = DrawingSettings();
  TShortString text;
  AppendMessageText(text, kShortStringMax, Msg(1308));
  AppendLength(text, kShortStringMax, d.WindowSillHeight());
  AppendMessageText(text, kShortStringMax, Msg(1309));
  AppendLength(text, kShortStringMax, d.WindowHeadHeight());
  ShowInfoText(text.View());
}

// ---- Doors -----------------------------------------------------------------------------------------

void ShowDoorHeight() {
  TShortString text;
  AppendMessageText(text, kShortStringMax, Msg(1310));
  AppendLength(text, kShortStringMax, DrawingSettings().DoorHeadHeight());
  ShowInfoText(text.View());
}

// Without a cut the picked points lie on one face of the wall; the other lies a wall width to the
// left, seen from P1 towards P2.
void AssumeDoorWall(TOpeningState& s) {
  const TVec3 p1 = PointOf(s.p1), p2 = PointOf(s.p2);
  const double length = PlanDistance(p1, p2);
  const double w = DrawingSettings().DoubleLineSpacing();
  // The direction P1 to P2 turned left and scaled to the wall width. P1 (0, 0), P2 (900, 0) and a
  // width of 200 put the far points at (0, 200) and (900, 200). The picks must differ, as the
  // length divides.
  const double mx = -(double(p2.y) - p1.y) / length * w, my = (double(p2.x) - p1.x) / length * w;
  SetPoint(s.far1, MakeVec(static_cast<float>(p1.x + mx), static_cast<float>(p1.y + my), p1.z));
  SetPoint(s.far2, MakeVec(static_cast<float>(p2.x + mx), static_cast<float>(p2.y + my), p2.z));
}

// The frame past the jambs, or with the wall lines running through, the lines over the opening.
void DrawDoorFrame(TOpeningDraw& out, const TOpeningState& s) {
  const TOpening2DSettings o = Opening2DSettings();
  const bool keepLines = !DrawingSettings().BreakWallLines();
  const TVec3 p1 = PointOf(s.p1), p2 = PointOf(s.p2), u = PointOf(s.far1), v = PointOf(s.far2);
  // The frame stands outside the opening: from 400 to 600 with a width of 32 its lines are at 368
  // and 632, and the lines over the opening are lengthened to meet them. Without a frame those
  // lines span just the opening.
  if (o.frameWidth != 0 && o.frameLines) {
    const double t = Direction(p1, p2), f = o.frameWidth;
    AddLine2D(out, Polar(p1, t, -f), Polar(u, t, -f));
    AddLine2D(out, Polar(p2, t, f), Polar(v, t, f));
    if (keepLines) {
      AddLine2D(out, Polar(p1, t, -f), Polar(p2, t, f));
      AddLine2D(out, Polar(u, t, -f), Polar(v, t, f));
    }
  } else if (keepLines) {
    AddLine2D(out, p1, p2);
    AddLine2D(out, u, v);
  }
}

void DrawDoorCentrePoint(TOpeningDraw& out, const TOpeningState& s, const TVec3& r) {
  if (!Opening2DSettings().centrePoint) return;
  const TVec3 p1 = PointOf(s.p1), p2 = PointOf(s.p2), u = PointOf(s.far1), v = PointOf(s.far2);
  // The centre point goes to the middle of the opening on the face whose P1-side jamb end is
  // nearer to the fourth point. At equal distance the far face takes it.
  const TVec3 at = PlanDistance(r, u) <= PlanDistance(r, p1) ? Mid(u, v) : Mid(p1, p2);
  AddCentrePoint(out, at, DrawingSettings().DefaultBase());
}

struct TSwing {
  double closed;  // the direction from the hinge to the closed end
  double open;
  int sense;  // +1: the leaf opens counter-clockwise
};

// The half turn counter-clockwise from the closed direction covers the left side. With the hinge
// at (0, 0), the closed end at (900, 0) and the side point at (300, 200), the side lies at about
// 34 degrees, so a door angle of 90 opens the leaf to +90 degrees. A side point below the line
// gives -90.
TSwing SwingSide(const TVec3& hinge, const TVec3& closedEnd, const TVec3& side, double angle) {
  const double a0 = Direction(hinge, closedEnd);
  const float towardsSide = static_cast<float>(Direction(hinge, side));
  if (AngleInSweep(towardsSide, static_cast<float>(a0), static_cast<float>(a0 + std::numbers::pi))) {
    return {a0, a0 + angle, 1};
  }
  return {a0, a0 - angle, -1};
}

// A leaf from the hinge along the direction, with its thickness on the side away from the swing.
bool DrawLeaf(TOpeningDraw& out, const TEntityStyle& style, const TVec3& hinge, double direction, double length,
              int sense, double thickness) {
  const TVec3 end = Polar(hinge, direction, length);
  if (!AddLineXY(out, style, hinge.x, hinge.y, end.x, end.y)) return false;
  // No thickness: the leaf is the single line just drawn.
  if (thickness <= 0) return true;
  // A quarter turn from the leaf, its side chosen by the sense. A leaf of 48 pointing along +y
  // with sense +1 is thickened towards +x. The remaining three lines close the outline, and the
  // first one refused stops the rest.
  const double vx = sense * thickness * std::sin(direction), vy = -sense * thickness * std::cos(direction);
  const TVec3 endOff = Plan(end.x + vx, end.y + vy), hingeOff = Plan(hinge.x + vx, hinge.y + vy);
  return AddLineXY(out, style, end.x, end.y, endOff.x, endOff.y) &&
         AddLineXY(out, style, endOff.x, endOff.y, hingeOff.x, hingeOff.y) &&
         AddLineXY(out, style, hingeOff.x, hingeOff.y, hinge.x, hinge.y);
}

// A refused entity ends the door.
bool DrawSwingDoor(TOpeningDraw& out, const TVec3& p1, const TVec3& p2, const TVec3& p3) {
  const TDrawingSettings& d = DrawingSettings();
  const TOpening2DSettings o = Opening2DSettings();
  TEntityStyle style = CurrentEntityStyle();
  style.attr = kSwingAttribute;
  // The leaf is as long as the opening is wide and turns about P1.
  const double r = PlanDistance(p1, p2);
  const TSwing swing = SwingSide(p1, p2, p3, o.doorAngle);
  // At angle 0 there is no sweep to draw, and the open leaf falls on the closed position.
  if (o.doorAngle > 0) {
    // Arcs are stored counter-clockwise, so a clockwise swing has its ends exchanged. Closed at 0
    // and open at -90 degrees: the open end is first raised to 270, then becomes the start, and
    // the arc runs from 270 round to 0.
    double start = swing.closed, end = swing.open;
    while (end < start) end += 2 * std::numbers::pi;
    if (swing.sense < 0) std::swap(start, end);
    TEntityRecord arc;
    InitEntityRecord(arc, TEntityType::arc);
    arc.Center = MakeVec(p1.x, p1.y, d.DefaultBase());
    arc.Radius = static_cast<float>(r);
    arc.Startang = static_cast<float>(start);
    arc.Endang = static_cast<float>(end);
    NormaliseArcAngles(arc.Startang, arc.Endang);
    arc.CCW = true;
    // Base and top are the same level, so the arc lies flat on the floor.
    arc.base = d.DefaultBase();
    arc.hite = d.DefaultBase();
    if (!AddOpeningEntity(out, arc, style)) return false;
  }
  if (!DrawLeaf(out, style, p1, swing.open, r, swing.sense, o.leafThickness)) return false;
  // Where the wall lines run through the opening, the leaf is drawn in its closed position as
  // well.
  if (!d.BreakWallLines()) return DrawLeaf(out, style, p1, swing.closed, r, swing.sense, o.leafThickness);
  return true;
}

void DrawDoubleSwingDoor(TOpeningDraw& out, const TVec3& p1, const TVec3& p2, const TVec3& p3) {
  // Each leaf is hinged at its own jamb and reaches the middle. Both are given the same side
  // point, so they open to the same side although their senses are opposite. A refusal in the
  // first does not keep the second from being tried.
  const TVec3 m = Mid(p1, p2);
  DrawSwingDoor(out, p1, m, p3);
  DrawSwingDoor(out, p2, m, p3);
}

// Two pairs of panels, a quarter of the opening each, folded towards the side point so that the
// panels of a pair meet at the door angle.
void DrawBifoldDoor(TOpeningDraw& out, const TVec3& p1, const TVec3& p2, const TVec3& p3) {
  const TOpening2DSettings o = Opening2DSettings();
  // Each panel stands at x to the wall, and a pair takes up u along it. In an opening of 800 with
  // a door angle of 90 degrees, h is 200, x is 45 degrees and u about 283. At 180 degrees x is 0
  // and u is 400: the pairs lie flat and meet in the middle.
  const double h = PlanDistance(p1, p2) / 4;
  const double x = std::numbers::pi / 2 - o.doorAngle / 2.0;
  const TSwing swing = SwingSide(p1, p2, p3, x);
  const double a0 = swing.closed;
  const double u = 2 * h * std::sin(o.doorAngle / 2.0);
  const TVec3 q1 = Polar(p1, swing.open, h), q2 = Polar(p1, a0, u);
  AddLine2D(out, p1, q1);
  AddLine2D(out, q1, q2);
  // The mirror image of the first pair: measured back from P2, with the angle taken the other way
  // so that it folds to the same side.
  const double c = a0 + std::numbers::pi - swing.sense * x;
  const TVec3 r1 = Polar(p2, c, h), r2 = Polar(p2, a0, -u);
  AddLine2D(out, p2, r1);
  AddLine2D(out, r1, r2);
}

// Two leaves along the middle of the wall, overlapping by the leaf thickness at the middle.
void DrawSlidingDoor(TOpeningDraw& out, const TOpeningState& s) {
  const double k = Opening2DSettings().leafThickness;
  const TVec3 j1 = Mid(PointOf(s.p1), PointOf(s.far1)), j2 = Mid(PointOf(s.p2), PointOf(s.far2));
  const double t = Direction(j1, j2);
  const TVec3 m = Mid(j1, j2);
  // Each leaf runs its thickness past the middle. With the middle line at y = 100 from x 0 to 800
  // and a thickness of 48, the first leaf goes from 0 to 448 and the second from 800 back to 352.
  const TVec3 x1 = Polar(m, t, k), y1 = Polar(m, t, -k);
  AddLine2D(out, j1, x1);
  if (k != 0) {
    // The leaves lie on opposite sides of the middle line, in that example the first from y 100
    // down to 52 and the second up to 148. Their ends at the jambs are left open.
    const double nx = k * std::sin(t), ny = -k * std::cos(t);
    AddLine2D(out, x1, Plan(x1.x + nx, x1.y + ny));
    AddLine2D(out, Plan(x1.x + nx, x1.y + ny), Plan(j1.x + nx, j1.y + ny));
  }
  AddLine2D(out, j2, y1);
  if (k != 0) {
    const double nx = -k * std::sin(t), ny = k * std::cos(t);
    AddLine2D(out, y1, Plan(y1.x + nx, y1.y + ny));
    AddLine2D(out, Plan(y1.x + nx, y1.y + ny), Plan(j2.x + nx, j2.y + ny));
  }
}

// The fourth point places the centre point; the frame (after a cut) and the symbol are one undo
// step and one group.
void DrawDoor(TOpeningState& s, const TVec3& r) {
  TOpeningDraw out;
  BeginUndoStep();
  // Set only by a cut that succeeded, so a door in an assumed wall gets no frame lines.
  if (s.frameDue) DrawDoorFrame(out, s);
  s.frameDue = 0;
  DrawDoorCentrePoint(out, s, r);
  const TVec3 p1 = PointOf(s.p1), p2 = PointOf(s.p2), p3 = PointOf(s.p3);
  // The type is read only now, so a type key pressed while the fourth point was awaited still
  // counts. The exception is a door begun as a sliding one: it was never given a side point to
  // swing towards.
  switch (s.sliding ? kSlidingDoor : Opening2DSettings().doorType) {
    case kSwingDoor: DrawSwingDoor(out, p1, p2, p3); break;
    case kDoubleSwingDoor: DrawDoubleSwingDoor(out, p1, p2, p3); break;
    case kBifoldDoor: DrawBifoldDoor(out, p1, p2, p3); break;
    default: DrawSlidingDoor(out, s); break;
  }
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  EndUndoStep(kDoorLabel);
  if (out.refused != 0) ReportEntityNotStored();
}

// ---- Keys ------------------------------------------------------------------------------------------

bool ToggleShown(const TOpeningState& s, TKeyAction action) {
  const TOpening2DSettings o = Opening2DSettings();
  const TDrawingSettings& d = DrawingSettings();
  (void)s;
  switch (action) {
    case kFrameLines: return o.frameLines != 0;
    case kTwoEndPoints: return o.twoEndPoints != 0;
    case kCentrePoint: return o.centrePoint != 0;
    case kBreakLines: return d.BreakWallLines();
    case kCutWall: return o.cutWall != 0;
    case kWallLayer: return d.OutputLayerOn();
    default: return false;
  }
}

void ShowMenu(const TOpeningState& s) {
  const int kind = s.kind;
  // The menu is built afresh before each point, so a key that changed a setting needs no redrawing
  // of its own.
  SetMenuNumber(IsDoor(s) ? kDoors2DMenuNumber : kWindows2DMenuNumber);
  ClearKeyMenu();
  const bool cutting = Opening2DSettings().cutWall != 0;
  for (const TOpeningKey& k : kOpeningKeys) {
    const std::int16_t label = Msg(k.label[kind]);
    switch (k.kind[kind]) {
      case kToggleKey:
        // The wall layer matters only to a cut.
        if (k.action[kind] == kWallLayer && !cutting) break;
        SetToggleKeyLabel(k.key, label, ToggleShown(s, k.action[kind]), true);
        break;
      case kRadioKey: SetToggleKeyLabel(k.key, label, s.typeKeys[k.key - kFirstDoorTypeKey] != 0, true); break;
      case kValueKey:
      case kAngleKey: SetKeyLabel(k.key, label, true); break;
      case kPlainKey:
        SetKeyLabel(k.key, label, true);
        if (k.action[kind] == kCloseGap) SetKeyMode(k.key, kCloseGapMode);
        break;
      default: break;
    }
  }
  ShowExitKey();
}

void Flip(std::uint8_t& flag, const TOpeningKey& k, int kind) {
  // Changes only the caller's copy; nothing is kept until MenuKey writes the settings at its end.
  flag = flag ? 0 : 1;
  ShowInfoMessage(Msg(flag ? k.on[kind] : k.off[kind]));
}

// The frame width is the default case, so actions whose value lives in the drawing settings must
// be sorted out by the caller first, or they would land on it. The reference points into the
// caller's record and lasts no longer than that.
float& ValueOf(TOpening2DSettings& o, TKeyAction action) {
  switch (action) {
    case kOuterSill: return o.outerSillDepth;
    case kInnerSill: return o.innerSillDepth;
    case kGlassGap: return o.glassGap;
    case kDoorAngle: return o.doorAngle;
    case kLeafThickness: return o.leafThickness;
    default: return o.frameWidth;
  }
}

float CurrentValue(TKeyAction action) {
  const TDrawingSettings& d = DrawingSettings();
  switch (action) {
    case kSillHeight: return d.WindowSillHeight();
    case kWindowHead: return d.WindowHeadHeight();
    case kDoorHead: return d.DoorHeadHeight();
    default: {
      TOpening2DSettings o = Opening2DSettings();
      return ValueOf(o, action);
    }
  }
}

void TakeValue(TOpeningState& s) {
  TDrawingSettings& d = DrawingSettings();
  switch (s.valueAction) {
    // Window heights do not touch the levels of new lines here; those are worked out once the side
    // point is given.
    case kSillHeight:
      d.SetWindowSillHeight(s.value);
      ShowWindowHeights();
      return;
    case kWindowHead:
      d.SetWindowHeadHeight(s.value);
      ShowWindowHeights();
      return;
    case kDoorHead:
      d.SetDoorHeadHeight(s.value);
      ShowDoorHeight();
      // Stands until the first point is asked for again, which gives the old level back. The cut
      // step works it out anew.
      d.SetDefaultHeight(d.DefaultBase() + d.DoorHeadHeight());
      return;
    default: {
      TOpening2DSettings o = Opening2DSettings();
      ValueOf(o, s.valueAction) = s.value;
      SetOpening2DSettings(o);
      return;
    }
  }
}

// One key of the menu in any state that reads a point.
void MenuKey(TOpeningState& s) {
  const int key = s.pointBlock.functionKey;
  if (key == kKeyBack) {
    // Goes back to the first point from any later one, and from the first point out of the
    // command.
    s.step = s.step == kStepFirstPoint ? kStepLeave : kStepFirstPoint;
    return;
  }
  const TOpeningKey* k = FindKey(key);
  if (k == nullptr) return;
  const int kind = s.kind;
  // A copy to work on: the cases that break reach the write at the end, while those that return
  // have changed nothing in it.
  TOpening2DSettings o = Opening2DSettings();
  TDrawingSettings& d = DrawingSettings();
  switch (k->action[kind]) {
    case kFrameLines: Flip(o.frameLines, *k, kind); break;
    case kTwoEndPoints: Flip(o.twoEndPoints, *k, kind); break;
    case kCentrePoint: Flip(o.centrePoint, *k, kind); break;
    case kBreakLines: {
      std::uint8_t on = d.BreakWallLines() ? 1 : 0;
      Flip(on, *k, kind);
      d.SetBreakWallLines(on != 0);
      // Broken wall lines need a cut to break them.
      if (on) o.cutWall = 1;
      break;
    }
    case kCutWall:
      // Breaking the wall lines depends on the cut, so the cut cannot be turned off while breaking
      // is on; the user gets message 1231 instead.
      if (d.BreakWallLines()) {
        o.cutWall = 1;
        ShowInfoMessage(Msg(1231));
      } else {
        Flip(o.cutWall, *k, kind);
      }
      break;
    case kWallLayer:
      // Without a cut the key is not in the menu, and a press is ignored.
      if (!o.cutWall) return;
      if (FlipWallLayer()) {
        // The layer choice interrupts the point being asked for and comes back to it.
        s.returnStep = s.step;
        s.step = kStepChooseLayer;
      }
      return;
    case kDoorType:
      // The type follows from the key: 13 gives 0, the swing door, and 15 gives 2, the bifold
      // door. The shown state is kept apart from the stored type, so both are set.
      for (int i = 0; i < 4; ++i) s.typeKeys[i] = i == key - kFirstDoorTypeKey ? 1 : 0;
      o.doorType = static_cast<std::int16_t>(key - kFirstDoorTypeKey);
      ShowInfoMessage(Msg(k->on[kind]));
      break;
    case kCloseGap:
      if (!IsModeAvailable(kCloseGapMode)) {
        ReportUnknownMode(kCloseGapMode);
        return;
      }
      // Taken before mode 584 is requested and given back when it returns, or by Cancel.
      HoldBuildingMode(s.gapHold);
      s.step = kStepCloseGap;
      return;
    case kNoAction: return;
    default:
      // The remaining actions each ask for a value. The input starts from the present one, and the
      // interrupted point is asked for again afterwards.
      s.valueAction = k->action[kind];
      s.value = CurrentValue(s.valueAction);
      s.returnStep = s.step;
      s.step = kStepValue;
      return;
  }
  SetOpening2DSettings(o);
}

// ---- Points ----------------------------------------------------------------------------------------

void FirstPoint(TOpeningState& s) {
  // Fixed for this opening: turning the key before the second point must not change the meaning of
  // a point already given.
  s.twoEndPoints = Opening2DSettings().twoEndPoints;
  s.sliding = 0;
  s.frameDue = 0;
  SetPoint(s.p1, PointOf(s.pointBlock.point));
  // A wall layer that is switched off has to be settled first; after the answer the second point
  // follows either way.
  s.step = WallLayerUsable(s.layerName) ? kStepSecondPoint : kStepSwitchOnLayer;
}

// The side point decided: the opening is cut, or drawn into an assumed wall.
void SidePointGiven(TOpeningState& s) {
  TDrawingSettings& d = DrawingSettings();
  const bool cut = Opening2DSettings().cutWall != 0;
  if (!IsDoor(s)) {
    CloseLayerGroup(d.CurrentLayer());
    // Added to the kept base, not to the current one, so the sill cannot be counted twice. A base
    // of 0, a sill of 900 and a head of 2100 give lines from 900 to 2100.
    d.SetDefaultBase(s.keptBase + d.WindowSillHeight());
    d.SetDefaultHeight(s.keptBase + d.WindowHeadHeight());
    s.pending = 1;
    if (cut) {
      s.step = kStepCut;
      return;
    }
    // The picks are on the middle line here and have to be moved out to the faces before anything
    // is drawn.
    OffsetWindowJambs(s);
    DrawWindow(s);
    s.step = kStepFirstPoint;
    return;
  }
  if (cut) {
    s.step = kStepCut;
    return;
  }
  // The far points are known now, but the fourth point is still needed to place the centre point.
  AssumeDoorWall(s);
  s.step = kStepFourthPoint;
}

void SecondPoint(TOpeningState& s) {
  const float(&p)[3] = s.pointBlock.point;
  if (SamePick(p, s.p1)) {
    ShowInfoMessage(Msg(442));
    // The step stays as it is, so the second point is asked for again.
    return;
  }
  SetPoint(s.p2, PointOf(p));
  // With the centre at (500, 0) and the second point at (600, 0), P1 becomes (400, 0).
  if (!s.twoEndPoints) {
    // The first point was the centre: the opening runs from the second point's mirror image.
    for (int i = 0; i < 2; ++i) s.p1[i] = 2 * s.p1[i] - s.p2[i];
  }
  // A sliding door has no side to open to, so that question is skipped. P2 stands in as the side
  // point, which the cut still takes, and the choice is remembered in case the type key is turned
  // before the door is drawn.
  if (IsDoor(s) && Opening2DSettings().doorType == kSlidingDoor) {
    s.sliding = 1;
    SetPoint(s.p3, PointOf(s.p2));
    SidePointGiven(s);
    return;
  }
  s.step = kStepSidePoint;
}

void SidePoint(TOpeningState& s) {
  SetPoint(s.p3, PointOf(s.pointBlock.point));
  if (IsDoor(s)) CloseLayerGroup(DrawingSettings().CurrentLayer());
  SidePointGiven(s);
}

void CutReturned(TOpeningState& s) {
  // Covers no wall found, a no to the question and lines the drawing refused. Nothing was cut, so
  // the command starts over with the first point.
  if (!s.done) {
    ShowInfoMessage(kNotCutMessage);
    s.step = kStepFirstPoint;
    return;
  }
  if (IsDoor(s)) {
    s.frameDue = 1;
    s.step = kStepFourthPoint;
    return;
  }
  DrawWindow(s);
  s.step = kStepFirstPoint;
}

// ---- Asking ----------------------------------------------------------------------------------------

// The levels of new lines as the command found them.
void GiveBackLevels(const TOpeningState& s) {
  TDrawingSettings& d = DrawingSettings();
  // The door code does not change the base, so only a window has one to give back.
  if (!IsDoor(s)) d.SetDefaultBase(s.keptBase);
  d.SetDefaultHeight(s.keptTop);
}

std::int16_t FirstPointPrompt(const TOpeningState& s) {
  const TOpening2DSettings o = Opening2DSettings();
  if (!IsDoor(s)) return Msg(o.twoEndPoints ? 503 : 504);
  if (!o.twoEndPoints) return Msg(495);
  return Msg(o.doorType == kSwingDoor ? 494 : 920);
}

std::int16_t AskPoint(TOpeningState& s, std::int16_t prompt) {
  ShowMenu(s);
  ShowPromptMessage(prompt);
  // Cleared so that the answer of an earlier point cannot be taken for this one.
  s.pointBlock = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t Ask(TOpeningState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepFirstPoint:
      // Each opening begins and ends here, so the levels changed for the last one are given back
      // before the next.
      GiveBackLevels(s);
      ResetCursorEcho();
      return AskPoint(s, FirstPointPrompt(s));
    case kStepSecondPoint:
      SetRubberLineFrom(PointOf(s.p1));
      return AskPoint(s, Msg(!IsDoor(s) ? 505 : Opening2DSettings().doorType != kSwingDoor ? 921 : 496));
    case kStepSidePoint:
      ResetCursorEcho();
      return AskPoint(s, Msg(IsDoor(s) ? 497 : 506));
    case kStepFourthPoint:
      ResetCursorEcho();
      return AskPoint(s, Msg(506));
    case kStepCut: {
      ResetCursorEcho();
      TDrawingSettings& d = DrawingSettings();
      // The cut's cross lines should reach up to the door's head.
      if (IsDoor(s)) d.SetDefaultHeight(d.DefaultBase() + d.DoorHeadHeight());
      RequestCutWallLines(s.p1, s.p2, s.p3, s.far1, s.far2, s.pending, 1, s.done, s.made, s.cutBlock, result);
      return result;
    }
    case kStepChooseLayer:
      RequestMode521(Msg(1233), nullptr, s.layerBlock, result);
      return result;
    case kStepSwitchOnLayer:
      AskSwitchOnWallLayer(s.layerName.View(), s.yesNo, result);
      return result;
    case kStepValue:
      if (s.valueAction == kDoorAngle) {
        RequestGetAngle(&s.value, Msg(490), 0, s.angleBlock, result);
        return result;
      }
      for (const TOpeningKey& k : kOpeningKeys) {
        // The row is found by the action in the column of the current kind, since one key may
        // stand for different values in the two menus.
        if (k.action[s.kind] != s.valueAction) continue;
        RequestGetLength(&s.value, Msg(k.prompt[s.kind]), k.absolute[s.kind], s.lengthBlock, result);
        return result;
      }
      break;
    case kStepCloseGap:
      RequestMode584(1, s.gapBlock, result);
      return result;
    default: break;
  }
  // Reached by the leaving step, and by a value action that no row matches.
  ResetCursorEcho();
  GiveBackLevels(s);
  s.step = kStepLeave;
  return kModeLeave;
}

std::int16_t Step(TOpeningState& s) {
  // Has meaning only in the steps that asked for a point; the others do not look at it.
  const bool keyEnded = s.pointBlock.kind == kPointKeyEnded;
  switch (s.step) {
    case kStepFirstPoint:
      if (keyEnded) {
        MenuKey(s);
      } else {
        FirstPoint(s);
      }
      break;
    case kStepSecondPoint:
      if (keyEnded) {
        MenuKey(s);
      } else {
        SecondPoint(s);
      }
      break;
    case kStepSidePoint:
      if (keyEnded) {
        MenuKey(s);
      } else {
        SidePoint(s);
      }
      break;
    case kStepFourthPoint:
      if (keyEnded) {
        MenuKey(s);
      } else {
        DrawDoor(s, PointOf(s.pointBlock.point));
        s.step = kStepFirstPoint;
      }
      break;
    case kStepCut: CutReturned(s); break;
    case kStepChooseLayer:
      // While the layer is to be asked again the step stays, and Ask repeats the request.
      if (!TakeChosenWallLayer(s.layerBlock)) s.step = s.returnStep;
      break;
    case kStepSwitchOnLayer:
      SwitchOnWallLayer(s.yesNo.answer == 1);
      s.step = kStepSecondPoint;
      break;
    case kStepValue: {
      const std::int16_t endKey = s.valueAction == kDoorAngle ? s.angleBlock.endKey : s.lengthBlock.endKey;
      // Any other end key drops the input and leaves the setting as it was.
      if (endKey == 13) TakeValue(s);
      s.step = s.returnStep;
      break;
    }
    case kStepCloseGap:
      GiveBackBuildingMode(s.gapHold);
      s.step = kStepFirstPoint;
      break;
    default: s.step = kStepLeave; break;
  }
  // A key pressed while a point was asked must not be read again as one.
  s.pointBlock = TPointRequest{};
  return Ask(s);
}

void Keep(TOpeningState& s, TOpeningKind kind) {
  // Has to run before the first request, while the levels are still those the user had set.
  const TDrawingSettings& d = DrawingSettings();
  s.kind = kind;
  s.keptBase = d.DefaultBase();
  s.keptTop = d.DefaultHeight();
  s.step = kStepFirstPoint;
}

std::int16_t EnterWindows(TOpeningState& s) {
  Keep(s, kWindow);
  return Ask(s);
}

std::int16_t EnterDoors(TOpeningState& s) {
  Keep(s, kDoor);
  const std::int16_t type = Opening2DSettings().doorType;
  // A stored type outside 0 to 3 shows none of the four keys as set.
  for (int i = 0; i < 4; ++i) s.typeKeys[i] = i == type ? 1 : 0;
  ShowDoorHeight();
  return Ask(s);
}

void Cancel(TOpeningState& s) {
  // Cancelling can happen at any step, also while mode 584 is running, so the building mode is
  // given back here as well as in Step.
  GiveBackBuildingMode(s.gapHold);
  ResetCursorEcho();
  if (!IsDoor(s)) ShowWindowHeights();
  GiveBackLevels(s);
  s.step = kStepLeave;
}

}  // namespace openings_2d
}  // namespace

void RegisterOpenings2DModes() {
  using namespace openings_2d;
  // Both modes share Step and Cancel; the kind written on entering is what tells them apart.
  RegisterMode(kWindows2DMode, DefineMode<TOpeningState, void>(EnterWindows, Step, Cancel));
  RegisterMode(kDoors2DMode, DefineMode<TOpeningState, void>(EnterDoors, Step, Cancel));
}

}  // namespace kv
