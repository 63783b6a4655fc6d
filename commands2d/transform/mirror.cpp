/*
 * Mirrors selected entities across an axis, either in place or as copies. An interactive mode asks
 * for two axis points, or takes the last axis again, and then for selections; each call of Step
 * digests the answer to the previous request and asks the next question. BuildAxis turns the two
 * points into the matrix and axis data that the geometry functions share. MirrorSelection then
 * runs over the selection as one undo step: openings are placed in a wall by the opening move,
 * other entities go through the matrix, and dimensions and control-point curves are reflected
 * point by point.
 */
#include "commands2d/transform/mirror.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "database/selection/selection_run.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/settings_repair.h"
#include "database/drawing/view_state.h"
#include "database/ports/annotation.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/symbols/style_info.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "geometry/angles.h"
#include "geometry/distances.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace mirror {

constexpr std::int16_t kMenuNumber = 28;
// The back key as a point request reports it in functionKey. The selection request's resultKey is
// compared with kBackKey instead, so the two are not interchangeable.
constexpr std::int16_t kBackMenuKey = 20;
constexpr float kSameAxisPoint = 1e-6f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr double kPi = 3.14159265358979323846;

// These codes are compared with the selection's resultKey, while Ask labels the same keys by their
// plain numbers 8, 10 and 12.
constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
constexpr std::int16_t kKeyShiftF2 = FunctionKeyCode(12);

enum TMirrorStep : std::int32_t {
  kLeave = 0,
  kFirstPoint = 1,
  kSecondPoint = 2,
  kSelect = 3,
};

// Lives from Enter to the end of the mode. The request blocks, the filter and the polygon are
// handed to requests by reference or address and read in a later Step, so they have to stay here
// and cannot be locals of Ask.
struct TMirrorState {
  std::int32_t step;
  TEntityRecord axisLine;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
  TVec3 first, second;
  std::uint8_t axisShown;
  // Set by Enter, cleared when a second point is accepted. While it is set, back steps towards
  // leaving the command; once it is cleared, back in either point step returns to the selection
  // with the axis already in s.axis.
  std::uint8_t firstPass;
  TMirrorAxis axis;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TMirrorState>);

void Draw(const TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

// Changes x and y only; the height of the point stays.
void Reflect(TVec3& p, const TMirrorAxis& axis) { ReflectPoint2D(p.x, p.y, axis); }

// ---- The axis echo -------------------------------------------------------------------------------

void SetAxisLine(TEntityRecord& line, const TVec3& a, const TVec3& b) {
  InitEntityRecord(line, TEntityType::line);
  const TDrawingSettings& d = DrawingSettings();
  line.pt1 = MakeVec(a.x, a.y, d.Real(settings_at::kDefaultBase));
  line.pt2 = MakeVec(b.x, b.y, d.Real(settings_at::kDefaultHeight));
}

// Dashed grey, its dashes 16 pixels long whatever the zoom; mode -1 shows it and removes it
// again, 0 erases it.
void DrawAxisLine(int mode, const TEntityRecord& line) {
  // The look is put on a copy, so s.axisLine keeps its plain record, and showing and erasing go
  // through the same styling.
  TEntityRecord shown = line;
  shown.color = 8;
  shown.linetype = 3;
  shown.width = 1;
  shown.ovrshut = 0;
  float dash = 0;
  ScreenToWorldLength(dash, 16);
  shown.factor = dash;
  Draw(shown, mode);
}

// May be called again without harm: the line is erased only while axisShown is set.
void AxisOff(TMirrorState& s) {
  if (s.axisShown) DrawAxisLine(kDrawErase, s.axisLine);
  s.axisShown = 0;
}

// Needs s.first and s.second set and apart from each other. Besides the echo it fills s.axis, and
// through BuildMirrorMatrix this axis becomes the one offered on F5.
void BuildAxis(TMirrorState& s) {
  SetAxisLine(s.axisLine, s.first, s.second);
  DrawAxisLine(-1, s.axisLine);
  s.axisShown = 1;
  BuildMirrorMatrix(s.axis, s.first, s.second);
}

// ---- Geometry ------------------------------------------------------------------------------------

void MirrorDimensionText(TEntityRecord& d, const TMirrorAxis& axis) {
  // A text placed automatically follows its dimension when it is next drawn.
  if (ReadableMirroredTexts() && !d.dmman) return;
  // The text is measured to find both ends of its base line. After reflection the text starts at
  // the image of its old end and runs towards the image of its old start, so the letters are not
  // reversed. Example: a text from (0, 0) to (10, 0) mirrored at x = 20 has its ends at 40 and 30,
  // so it starts at 30 and still runs at angle 0.
  TShortString value;
  AppendLength(value, kShortStringMax, d.dmdis);
  TShortString font = d.dmfont;
  const std::int16_t fontNumber = VectorFontPort().FindVectorFont(font);
  const float width = TextWidthOf(value, fontNumber, d.dmtxtsz, d.dmaspt);
  TVec3 s = d.dmtxtpt, e = d.dmtxtpt;
  AddPolar(d.dmtxtpt, width, d.dmtang, e.x, e.y);
  Reflect(s, axis);
  Reflect(e, axis);
  const float z = d.dmtxtpt.z;
  d.dmtxtpt = MakeVec(e.x, e.y, z);
  // Without a width both ends coincide and give no direction, so the old angle is kept.
  if (width > 0) d.dmtang = DirectionAngle(e, s);
  // Marks the position as set by hand; otherwise the text would be placed anew at the next drawing
  // and the position worked out here lost.
  d.dmman = true;
  if (ReadableMirroredTexts() && MakeReadableAngle(d.dmtang)) {
    // An upside-down text is turned by half a turn, so it now starts at the other end, s, and its
    // base line moves by the letter height to fill the same space. Example: a text over (0, 5) to
    // (10, 5) mirrored at y = 0 comes out at angle pi from (10, -5); turned, it starts at (0, -5 -
    // drop).
    const double drop = double{d.dmtxtsz} * std::cos(double{d.dmslnt});
    d.dmtxtpt = MakeVec(static_cast<float>(s.x + drop * std::sin(double{d.dmtang})),
                        static_cast<float>(s.y - drop * std::cos(double{d.dmtang})), z);
  }
}

void MirrorDimension(TEntityRecord& d, const TMirrorAxis& axis) {
  Reflect(d.dmpt1, axis);
  Reflect(d.dmpt2, axis);
  Reflect(d.dmpt3, axis);
  Reflect(d.frstpt, axis);
  if (d.dmldr) {
    // The stored count is limited to the array: a negative one gives no points, one that is too
    // large gives kMaxLeaderPoints.
    const int n = d.dmlpts < 0 ? 0 : d.dmlpts > kMaxLeaderPoints ? kMaxLeaderPoints : d.dmlpts;
    for (int i = 0; i < n; ++i) Reflect(d.dmldrpt[i], axis);
  }
  MirrorDimensionText(d, axis);
}

// Where an opening's reference point lands, as a shift in the plan.
TVec3 MirroredOpeningShift(const TEntityRecord& opening, const TMirrorAxis& axis) {
  // The opening is moved by a displacement, not by the matrix, so only the way of its reference
  // point is needed. A point at x = 2 mirrored at x = 5 lands at 8, which gives a shift of 6; the
  // height does not change.
  const TVec3 p = AxisLocalToWorld(opening.Bound, AxisNormalisedToLocal(opening.Bound, 0, 0, 0));
  TVec3 q = p;
  Reflect(q, axis);
  return MakeVec(q.x - p.x, q.y - p.y, 0);
}

// The swing of the new opening is the mirror image of the old one's.
void MirrorOpeningSides(const TEntityRecord& original, TEntityRecord& placed, const TMirrorAxis& axis) {
  TEntityRecord wall;
  const bool haveWall = ReadEntity(wall, placed.ownerWall);
  if (haveWall) Draw(wall, kDrawErase);
  // Read again by address, so that the hinge is changed on the stored state of the opening and
  // UpdateEntity does not write older values back.
  if (!ReadEntity(placed, placed.addr)) return;
  // The original's flagged origin is reflected in the plan and expressed in the new opening's own
  // coordinates. The half it falls in, in x and in y, gives the hinge bits. With dis 5, back 0 and
  // front 2, a local point (8, 0.5) gives 1 and (8, 2) gives 3.
  TVec3 p = AxisLocalToWorld(original.Bound, AxisFlaggedToLocal(original.Bound, 0, 0, 0));
  Reflect(p, axis);
  const TVec3 local = AxisWorldToLocal(placed.Bound, p);
  std::uint16_t hinge = 0;
  if (local.x > placed.Bound.dis) hinge |= 1u;
  if (local.y > (placed.Bound.back + placed.Bound.front) / 2) hinge |= 2u;
  placed.Bound.hinge = hinge;
  UpdateEntity(placed);
  // The wall is read again before it is drawn, since the record read at the top may be older than
  // the stored one.
  if (haveWall && ReadEntity(wall, wall.addr)) Draw(wall, kDrawDraw);
}

// False stops the run: a refused copy, an opening without a wall at its new place.
TRunStep MirrorOneEntity(TEntityRecord& e, const TMirrorAxis& axis, bool copy, TSelectionRun& run) {
  // An opening depends on its wall, so it takes its own path and never reaches
  // MirrorEntityGeometry.
  if (e.type == TEntityType::wallOpen) {
    TEntityRecord placed;
    // An opening that finds no wall at its new place is not stored either.
    if (!MoveCopyOneOpening(e, MirroredOpeningShift(e, axis), copy, placed)) return TRunStep::kRefused;
    MirrorOpeningSides(e, placed, axis);
    if (copy) {
      AddToSelectionSet(kMirrorCopiesSet, placed);
      run.Copied(placed, true);
    }
    return TRunStep::kDone;
  }
  if (!copy) {
    // Erased while e still holds its old geometry; after the mirroring the old picture could no
    // longer be drawn over.
    Draw(e, kDrawErase);
    run.Changing(e);
    MirrorEntityGeometry(e, axis);
    UpdateEntity(e);
    if (e.type == TEntityType::wall) WallServicesPort().RelinkMirroredWall(e);
    Draw(e, kDrawDraw);
    return TRunStep::kDone;
  }
  TEntityRecord c;
  if (!AddEntityWithChildren(e, c, false, true)) return TRunStep::kRefused;
  // From here on only the copy c is changed, and e stays as it was read. The links to wall
  // dimensions are freed before the copy gets its new geometry.
  FreeWallDimLinks(c);
  MirrorEntityGeometry(c, axis);
  UpdateEntity(c);
  if (c.type == TEntityType::wall) WallServicesPort().RelinkMirroredWall(c);
  // Clearing first makes EnsureEntityNumber give the copy a number of its own instead of leaving
  // one taken over from the original.
  ClearEntityNumber(c);
  EnsureEntityNumber(c);
  if (c.type == TEntityType::wall) WallServicesPort().UpdateWallJunctions(c, 1, 0, 0);
  run.Copied(c);
  AddToSelectionSet(kMirrorCopiesSet, c);
  Draw(c, kDrawDraw);
  return TRunStep::kDone;
}

// ---- The mode ------------------------------------------------------------------------------------

std::int16_t AskPoint(TPointRequest& block) {
  // Starts as leaving, so the mode ends if the request sets no other result. The block is emptied
  // so that no key or point of an earlier answer remains in it.
  std::int16_t result = kModeLeave;
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

std::int16_t Leave(TMirrorState& s) {
  AxisOff(s);
  ClearSelectionSet(kMirrorCopiesSet);
  return kModeLeave;
}

// Shows menu, prompt and request for s.step. The answer handlers only set the step; kLeave ends up
// in the default branch, which cleans up and leaves.
std::int16_t Ask(TMirrorState& s) {
  SetMenuNumber(kMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kFirstPoint: {
      ClearKeyMenu();
      TVec3 a, b;
      if (HasStoredMirrorAxis(a, b)) SetKeyLabel(5, Msg(4290), true);
      ShowExitKey();
      ShowPromptMessage(Msg(324));
      return AskPoint(s.pointBlock);
    }
    case kSecondPoint: {
      ClearMenuShowExitKey();
      ShowPromptMessage(Msg(325));
      TSystemVariables& sys = Sys();
      // The first point becomes the base from which a line is drawn to the cursor; the selection
      // step switches that line off again.
      for (int i = 0; i < 3; ++i) sys.basePoint[i] = i == 0 ? s.first.x : i == 1 ? s.first.y : s.first.z;
      sys.basePointSet = 1;
      sys.lineFromBase = 1;
      return AskPoint(s.pointBlock);
    }
    case kSelect:
      Sys().lineFromBase = 0;
      ClearKeyMenu();
      SetKeyLabel(8, Msg(4862), true);
      SetToggleKeyLabel(10, Msg(3607), ReadableMirroredTexts(), true);
      SetToggleKeyLabel(12, Msg(4855), CopyOnMirror(), true);
      ShowExitKey();
      RequestSelection(Msg(326), &s.filter, &s.polygon, s.selectionBlock, result);
      // Set after RequestSelection has had the block; moving it before the call would rely on the
      // call leaving the field alone.
      s.selectionBlock.openings = 1;
      return result;
    default: return Leave(s);
  }
}

void FirstPointAnswered(TMirrorState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind != kPointKeyEnded) {
    s.first = MakeVec(b.point[0], b.point[1], b.point[2]);
    s.step = kSecondPoint;
    return;
  }
  TVec3 a, c;
  // The stored axis is checked again here, as the key can arrive even when its label was not
  // shown. Keys not handled leave the step alone, so Ask repeats the question.
  if (b.functionKey == 5 && HasStoredMirrorAxis(a, c)) {
    s.first = a;
    s.second = c;
    BuildAxis(s);
    s.step = kSelect;
  } else if (b.functionKey == kBackMenuKey) {
    s.step = s.firstPass ? kLeave : kSelect;
  }
}

void SecondPointAnswered(TMirrorState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (b.functionKey == kBackMenuKey) s.step = s.firstPass ? kFirstPoint : kSelect;
    return;
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  // Two equal points give no direction, and ReflectPoint2D divides by the axis length. The step
  // stays, so the second point is asked for again.
  if (SamePoint2D(p, s.first, kSameAxisPoint)) {
    ShowInfoMessage(Msg(1334));
    return;
  }
  s.second = p;
  s.firstPass = 0;
  BuildAxis(s);
  s.step = kSelect;
}

void SelectAnswered(TMirrorState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    // The step stays at kSelect, so further selections can be mirrored at the same axis until back
    // is pressed.
    MirrorSelection(s.filter, s.axis);
    return;
  }
  switch (b.resultKey) {
    case kKeyF8:
      // Only the echo goes; s.axis remains valid until BuildAxis replaces it, which lets back
      // return to the selection with the old axis.
      AxisOff(s);
      s.step = kFirstPoint;
      return;
    case kKeyF10: {
      bool on = ReadableMirroredTexts();
      ToggleWithMessage(on, Msg(838), Msg(839));
      SetReadableMirroredTexts(on);
      return;
    }
    case kKeyShiftF2: {
      bool on = CopyOnMirror();
      ToggleWithMessage(on, Msg(1459), Msg(1460));
      SetCopyOnMirror(on);
      return;
    }
    case kBackKey:
      AxisOff(s);
      s.step = kLeave;
      return;
    default:
      // A view change repaints the screen: the axis comes back on it.
      if (s.axisShown && IsTransparentKey(b.resultKey)) DrawAxisLine(-1, s.axisLine);
      return;
  }
}

std::int16_t Step(TMirrorState& s) {
  EditDisplayPort().BeginDeviceDraw();
  switch (s.step) {
    case kFirstPoint: FirstPointAnswered(s); break;
    case kSecondPoint: SecondPointAnswered(s); break;
    case kSelect: SelectAnswered(s); break;
    default: s.step = kLeave; break;
  }
  // The result is held until EndDeviceDraw has run. A handler may return early, but Step itself
  // must not, or the pair would be left open.
  const std::int16_t result = Ask(s);
  EditDisplayPort().EndDeviceDraw();
  return result;
}

// s.axis is not set yet. The selection step, which uses it, is reached for the first time only
// through BuildAxis.
std::int16_t Enter(TMirrorState& s) {
  ClearSelectionSet(kMirrorCopiesSet);
  s.step = kFirstPoint;
  s.firstPass = 1;
  s.axisShown = 0;
  InitEntityRecord(s.axisLine, TEntityType::line);
  return Ask(s);
}

void Cancel(TMirrorState& s) {
  Leave(s);
  s.step = kLeave;
}

}  // namespace mirror
}  // namespace

// ---- Settings ------------------------------------------------------------------------------------

bool CopyOnMirror() { return ViewState().Flag(mirror_at::kCopyOnMirror); }
void SetCopyOnMirror(bool on) { ViewState().SetFlag(mirror_at::kCopyOnMirror, on); }
bool ReadableMirroredTexts() { return DrawingSettings().Flag(mirror_at::kReadableTexts); }
void SetReadableMirroredTexts(bool on) { DrawingSettings().SetFlag(mirror_at::kReadableTexts, on); }

// ---- Geometry ------------------------------------------------------------------------------------

namespace {
// The last axis, kept for the program's run: no byte of the drawing is free to hold it.
struct TMirrorLastAxis {
  // In the order a.x, a.y, b.x, b.y. Four zeros mean two equal points, which HasStoredMirrorAxis
  // reports as no axis.
  float values[4];
};
static_assert(std::is_trivially_destructible_v<TMirrorLastAxis>);
}  // namespace

// Also records the axis as the last one. The points must differ, since length is a divisor later.
// The angle runs from b to a, the direction in which ReflectPoint2D measures.
void BuildMirrorMatrix(TMirrorAxis& axis, const TVec3& a, const TVec3& b) {
  float* last = Ctx().State<TMirrorLastAxis>().values;
  last[0] = a.x;
  last[1] = a.y;
  last[2] = b.x;
  last[3] = b.y;
  axis.a = a;
  axis.b = b;
  axis.angle = DirectionAngle(b, a);
  axis.length = static_cast<float>(std::hypot(double{a.x} - b.x, double{a.y} - b.y));
  const float turn = static_cast<float>(std::atan2(double{a.y} - b.y, double{a.x} - b.x));
  SetIdentity(axis.matrix);
  // Applied in this order: a goes to the origin, the axis is turned onto x, y is flipped, and the
  // first two are taken back. With a (0, 5) and b (0, 0), the point (3, 2) becomes (3, -3), (-3,
  // -3), (-3, 3), (-3, -3) and finally (-3, 2).
  TranslateMatrix(axis.matrix, -a.x, -a.y, -a.z);
  RotateMatrix(axis.matrix, 2, -turn);
  ScaleMatrix(axis.matrix, 1, -1, 1);
  RotateMatrix(axis.matrix, 2, turn);
  TranslateMatrix(axis.matrix, a.x, a.y, a.z);
}

// Fills a and b even when it returns false, so the result has to be checked before they are used.
// The values are clamped in a local array, leaving the stored ones alone, and the heights are 0.
bool HasStoredMirrorAxis(TVec3& a, TVec3& b) {
  const float* last = Ctx().State<TMirrorLastAxis>().values;
  float v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = last[i];
    ClampCoordinateValue(v[i]);
  }
  a = MakeVec(v[0], v[1], 0);
  b = MakeVec(v[2], v[3], 0);
  return std::fabs(v[0] - v[2]) + std::fabs(v[1] - v[3]) >= 1e-6f;
}

void ReflectPoint2D(float& x, float& y, const TMirrorAxis& axis) {
  const double ax = axis.a.x, ay = axis.a.y, bx = axis.b.x, by = axis.b.y;
  // The distance from b along the axis to the foot of the perpendicular; the image lies as far
  // beyond the foot as the point lies before it. With a (10, 0), b (0, 0) and the point (3, 4), t
  // is 30 / 10 = 3, the foot is (3, 0) and the image (3, -4).
  const double t = ((ax - bx) * (x - bx) + (ay - by) * (y - by)) / axis.length;
  const double fx = bx + t * std::cos(double{axis.angle}), fy = by + t * std::sin(double{axis.angle});
  const float rx = static_cast<float>(2 * fx - x), ry = static_cast<float>(2 * fy - y);
  // A result that is not finite becomes 0, so that no such number gets into a record.
  x = std::isfinite(rx) ? rx : 0.0f;
  y = std::isfinite(ry) ? ry : 0.0f;
}

bool MakeReadableAngle(float& angle) {
  while (angle >= mirror::kTwoPi) angle -= mirror::kTwoPi;
  // Compared in single precision, as the angles are stored.
  if (angle > static_cast<float>(mirror::kPi / 2) && angle <= static_cast<float>(3 * mirror::kPi / 2)) {
    // Half a turn is added without reducing again: pi becomes 2 pi. Exactly a quarter turn counts
    // as readable, three quarters does not. The return value tells the caller to move the text's
    // starting point as well.
    angle = static_cast<float>(angle + mirror::kPi);
    return true;
  }
  return false;
}

void MirrorEntityGeometry(TEntityRecord& r, const TMirrorAxis& axis) {
  using namespace mirror;
  // The transform carries arcs, ellipses, texts (readable with the same switch), polylines with
  // their bulges, walls and the rest; curves by control points and dimensions it leaves alone, and
  // for them it moves only the shown attributes.
  switch (r.type) {
    case TEntityType::bezier:
    case TEntityType::bSpline: {
      // Limited to the array in the same way as the leader points, whatever count the record
      // holds.
      const int n = r.num < 0 ? 0 : r.num > kMaxControlPoints ? kMaxControlPoints : r.num;
      for (int i = 0; i < n; ++i) Reflect(r.control[i], axis);
      break;
    }
    case TEntityType::disTxt: MirrorDimension(r, axis); break;
    default: break;
  }
  // Runs for curves and dimensions too, after their points are reflected. Only the record in
  // memory changes; the caller has to store it.
  TransformEntity(r, axis.matrix, false, true);
}

std::int32_t MirrorSelection(const TEntityFilter& selection, const TMirrorAxis& axis) {
  using namespace mirror;
  // After a run the set holds the copies of that run only, not those of an earlier selection.
  ClearSelectionSet(kMirrorCopiesSet);
  BeginUndoStep();
  TEntityFilter filter = selection;
  filter.stopAtLayerEnd = true;
  // Read once, so closing the layer groups, the run options and the handling of each entity all go
  // by the same choice.
  const bool copy = CopyOnMirror();
  const TEntityAddress current = DrawingSettings().Address(settings_at::kCurrentLayer);
  if (copy)
    CloseAllLayerGroups();
  else
    CloseLayerGroup(current);

  TSelectionRunOptions options;
  options.copy = copy;
  // A refused entity ends the run, but the code below still closes the groups, shows the count and
  // ends the undo step, so BeginUndoStep is matched on this path too.
  options.stopOnRefused = true;
  options.followStep = true;
  options.copiesLeaveSet = kMirrorCopiesSet;
  TSelectionRun run(options);
  const std::int32_t count =
      run.Run(filter, [&](TEntityRecord& e) { return MirrorOneEntity(e, axis, copy, run); });

  if (copy) CloseAllLayerGroups();
  CloseLayerGroup(current);
  ShowSelectedCountMessage(count);
  EndUndoStep(kMirrorLabel);
  return count;
}

void RegisterMirrorMode() {
  using namespace mirror;
  RegisterMode(kMirrorMode, DefineMode<TMirrorState, void>(Enter, Step, Cancel));
}

}  // namespace kv
