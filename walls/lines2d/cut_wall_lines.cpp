#include "walls/lines2d/cut_wall_lines.h"

#include <cmath>
#include <numbers>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/ports/shell.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_record.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/feedback/echo_strokes.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {

bool WallLayerUsable(TShortString& name) { return GetOutputLayerSetting(name); }

void SwitchOnWallLayer(bool yes) { SwitchOnOutputLayer(yes); }

namespace {
void ShowLayerInfo(std::int16_t before, std::string_view name, std::int16_t after) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, before);
  AppendText(text, kShortStringMax, name);
  if (after != 0) AppendMessageText(text, kShortStringMax, after);
  ShowInfoText(text.View());
}
}  // namespace

bool FlipWallLayer() {
  TDrawingSettings& d = DrawingSettings();
  d.SetOutputLayerOn(!d.OutputLayerOn());
  if (!d.OutputLayerOn()) {
    ShowInfoMessage(Msg(1234));
    return false;
  }
  TLayerRecord layer;
  if (ReadLayer(d.OutputLayer(), layer)) {
    TLayerRecord shown = layer;
    if (!layer.Visible) ReadLayer(d.CurrentLayer(), shown);
    TShortString name;
    GetLayerDisplayName(shown, name);
    ShowLayerInfo(Msg(1349), name.View(), 0);
  } else {
    d.SetOutputLayer(d.CurrentLayer());
  }
  return true;
}

bool TakeChosenWallLayer(const TLayerRequest& block) {
  TDrawingSettings& d = DrawingSettings();
  if (block.resultKind != kLayerChosen) return false;
  TLayerRecord layer;
  if (!ReadLayer(block.layer, layer)) {
    d.SetOutputLayer(d.CurrentLayer());
    return false;
  }
  d.SetOutputLayer(block.layer);
  if (layer.Visible) return false;
  d.SetOutputLayer(d.CurrentLayer());
  ShowInfoMessage(Msg(1252));
  return true;
}

void AskSwitchOnWallLayer(std::string_view name, TYesNoRequest& block, std::int16_t& result) {
  ShowLayerInfo(Msg(1647), name, Msg(1648));
  ShowPromptMessage(Msg(1649));
  RequestYesNo(0, block, result);
}

void HoldBuildingMode(TBuildingModeHold& hold) {
  hold.trv = GroupedDoubleLines() ? 1 : 0;
  hold.lock = BuildingModeSwitchable();
  hold.held = 1;
  SetGroupedDoubleLines(false);
  SetBuildingModeSwitchable(0);
  LayerStatusPort().UpdateSwitchesBar();
}

void GiveBackBuildingMode(TBuildingModeHold& hold) {
  if (!hold.held) return;
  hold.held = 0;
  SetGroupedDoubleLines(hold.trv != 0);
  SetBuildingModeSwitchable(hold.lock);
  LayerStatusPort().UpdateSwitchesBar();
}

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace cut_wall_lines {

constexpr std::int16_t kCutLabel = Msg(3454);
constexpr std::int16_t kFarApartQuestion = Msg(7030);

// ---- Plan geometry -------------------------------------------------------------------------------

double PlanDistanceSq(const TVec3& a, const TVec3& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy;
}

// The foot of p on the carrier of a-b in plan; p's own z. The caller makes sure a and b differ.
TVec3 ProjectOnCarrier(const TVec3& a, const TVec3& b, const TVec3& p) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / (dx * dx + dy * dy);
  return MakeVec(static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy), p.z);
}

// A projection lies within the line when it is no farther from either end than the line is long.
bool WithinLine(const TVec3& a, const TVec3& b, const TVec3& foot) {
  const double length = PlanDistanceSq(a, b);
  return PlanDistanceSq(foot, a) <= length && PlanDistanceSq(foot, b) <= length;
}

// Directions compared as undirected lines: the difference folded into 0..pi/2.
bool NearlyParallel(double a, double b) {
  double d = std::abs(a - b);
  if (d > std::numbers::pi) d -= std::numbers::pi;
  if (d > std::numbers::pi / 2) d = std::numbers::pi - d;
  return d <= std::numbers::pi * kWallLineAngle / 180;
}

TVec3 PointOf(const float* p) { return MakeVec(p[0], p[1], p[2]); }

void SetPoint(float* target, const TVec3& p) {
  target[0] = p.x;
  target[1] = p.y;
  target[2] = p.z;
}

// The lines a cut looks at: the wall layer while one is used, else the current layer.
TEntityAddress SearchedLayer() {
  const TDrawingSettings& settings = DrawingSettings();
  return settings.OutputLayerOn() ? settings.OutputLayer() : settings.CurrentLayer();
}

// ---- The mode's record ---------------------------------------------------------------------------

// A piece of a wall line, with the look of the line it comes from.
struct TLinePiece {
  TVec3 a;
  TVec3 b;
  TEntityStyle style;
};

enum TCutStep : std::int32_t {
  kStepLeave = 0,
  kStepQuestion = 1,
};

// The frame of mode 391: plain data, dropped without a destructor.
struct TCutState {
  std::int32_t step;
  TVec3 picked[2];
  TLinePiece pieces[6];
  TEntityStyle crossStyle;
  std::uint8_t hasCrossStyle;
  std::uint8_t breakLines;  // the setting when the cut was prepared
  std::uint8_t farApart;
  std::uint8_t line2Near;     // the second line found lies nearer the side point
  std::uint8_t secondFirst1;  // on line 1 the second point's gap is nearer its start
  std::uint8_t secondFirst2;  // the same on line 2
  std::uint8_t echoed;
  TEntityAddress lines[2];
  TYesNoRequest yesNo;
};
static_assert(std::is_trivially_destructible_v<TCutState>);

TEntityStyle StyleOf(const TEntityRecord& r) {
  TEntityStyle style;
  SaveEntityStyle(style, r);
  return style;
}

// ---- Echo ------------------------------------------------------------------------------------------

// The pieces that show: the shortened lines only when the cut breaks them, the cross lines always.
// Drawn exclusively, so a second call takes them off again.
void DrawEchoes(TCutState& s) {
  for (int i = s.breakLines ? 0 : 4; i < 6; ++i) DrawXorLine(s.pieces[i].a, s.pieces[i].b);
  s.echoed = s.echoed ? 0 : 1;
}

void EraseEchoes(TCutState& s) {
  if (s.echoed) DrawEchoes(s);
}

void RedrawLines(const TCutState& s) {
  for (TEntityAddress a : s.lines) {
    TEntityRecord r;
    if (ReadEntity(r, a)) EditDisplayPort().DrawEntity(r, kDrawDraw);
  }
}

// ---- Preparing -------------------------------------------------------------------------------------

// Pieces from a line's start to the nearer gap and from the other gap to its end. True when the
// second point's gap is the nearer one.
bool SplitLine(const TEntityRecord& line, const TVec3& gapFirst, const TVec3& gapSecond, TLinePiece& toStart,
               TLinePiece& toEnd) {
  const bool swapped = PlanDistanceSq(line.pt1, gapSecond) + PlanDistanceSq(gapFirst, line.pt2) <
                       PlanDistanceSq(line.pt1, gapFirst) + PlanDistanceSq(gapSecond, line.pt2);
  const TVec3& nearGap = swapped ? gapSecond : gapFirst;
  const TVec3& farGap = swapped ? gapFirst : gapSecond;
  toStart = {line.pt1, MakeVec(nearGap.x, nearGap.y, line.pt2.z), StyleOf(line)};
  toEnd = {MakeVec(farGap.x, farGap.y, line.pt1.z), line.pt2, StyleOf(line)};
  return swapped;
}

// Finds the two lines and lays out the cut; false when there are not two lines to cut.
bool Prepare(TCutState& s, const TMode391Request& io) {
  const TVec3 first = s.picked[0], second = s.picked[1], side = PointOf(io.side);
  s.lines[0] = FindParallelWallLine(first, second, NilAddress());
  if (IsNilAddress(s.lines[0])) return false;
  s.lines[1] = FindParallelWallLine(first, second, s.lines[0]);
  if (IsNilAddress(s.lines[1])) return false;
  TEntityRecord line1, line2;
  if (!ReadEntity(line1, s.lines[0]) || !ReadEntity(line2, s.lines[1])) return false;

  for (const TEntityRecord* r : {&line1, &line2}) {
    if (r->attr != kWallStyleAttribute) continue;
    s.crossStyle = StyleOf(*r);
    s.hasCrossStyle = 1;
  }
  s.breakLines = DrawingSettings().BreakWallLines() ? 1 : 0;
  if (s.breakLines) {
    EditDisplayPort().DrawEntity(line1, kDrawErase);
    EditDisplayPort().DrawEntity(line2, kDrawErase);
  }

  const TVec3 side1 = ProjectOnCarrier(line1.pt1, line1.pt2, side);
  const TVec3 first1 = ProjectOnCarrier(line1.pt1, line1.pt2, first);
  const TVec3 second1 = ProjectOnCarrier(line1.pt1, line1.pt2, second);
  const TVec3 side2 = ProjectOnCarrier(line2.pt1, line2.pt2, side);
  const TVec3 first2 = ProjectOnCarrier(line2.pt1, line2.pt2, first);
  const TVec3 second2 = ProjectOnCarrier(line2.pt1, line2.pt2, second);
  s.line2Near = PlanDistanceSq(side, side1) >= PlanDistanceSq(side, side2) ? 1 : 0;
  SetPoint(io.first, s.line2Near ? first2 : first1);
  SetPoint(io.second, s.line2Near ? second2 : second1);
  if (io.farFirst) SetPoint(io.farFirst, s.line2Near ? first1 : first2);
  if (io.farSecond) SetPoint(io.farSecond, s.line2Near ? second1 : second2);

  const double limit = kFarApartWidths * DrawingSettings().DoubleLineSpacing();
  s.farApart = PlanDistanceSq(first, first1) > limit * limit || PlanDistanceSq(first, first2) > limit * limit;

  s.secondFirst1 = SplitLine(line1, first1, second1, s.pieces[0], s.pieces[1]) ? 1 : 0;
  s.secondFirst2 = SplitLine(line2, first2, second2, s.pieces[2], s.pieces[3]) ? 1 : 0;
  const TDrawingSettings& settings = DrawingSettings();
  for (int i = 0; i < 2; ++i) {
    TLinePiece& cross = s.pieces[4 + i];
    const TVec3& on1 = i == 0 ? first1 : second1;
    const TVec3& on2 = i == 0 ? first2 : second2;
    cross = {on1, on2, s.hasCrossStyle ? s.crossStyle : StyleOf(line1)};
    if (!s.breakLines) {
      cross.a.z = settings.DefaultBase();
      cross.b.z = settings.DefaultHeight();
    }
  }
  DrawEchoes(s);
  return true;
}

// ---- Carrying out ----------------------------------------------------------------------------------

void SetPlan(TEntityRecord& r, const TLinePiece& piece) {
  r.pt1.x = piece.a.x;
  r.pt1.y = piece.a.y;
  r.pt2.x = piece.b.x;
  r.pt2.y = piece.b.y;
}

void SetOutput(const TMode391Request& io, int n, TEntityAddress a) {
  if (io.outputs[n] != nullptr) *static_cast<TEntityAddress*>(io.outputs[n]) = a;
}

// Takes back the new lines made so far: none of them was journalled or shown yet.
void DeleteMade(const TEntityAddress* made, int count) {
  for (int i = count - 1; i >= 0; --i) {
    TEntityRecord r;
    if (ReadEntity(r, made[i])) DeleteEntity(r);
  }
}

// The group's next sub-index for a copy of the line; the group's first entity, which counts them,
// is journalled before it is counted up.
std::int16_t CountedSubIndex(TEntityAddress lineAddress) {
  TEntityRecord line;
  if (!ReadEntity(line, lineAddress) || line.user0 != 100) return 0;
  TEntityRecord start = line;
  ReadGroupStart(start);
  if (start.user0 != 100) return 0;
  JournalEntityBeforeChange(start);
  const std::int16_t sub = NextGroupSubIndex(line);
  return line.WallIndex < 0 ? static_cast<std::int16_t>(-sub) : sub;
}

// Records are read again at every step: each addition and reordering changes the stored links of
// the lines around it.
void PlaceBehind(TEntityAddress anchorAddress, TEntityAddress placed) {
  TEntityRecord anchor, copy;
  if (!ReadEntity(anchor, anchorAddress) || !ReadEntity(copy, placed)) return;
  std::int32_t lastNumber = 0;
  RenumberCopiedEntity(anchor, copy, lastNumber);
  if (ReadEntity(anchor, anchorAddress) && ReadEntity(copy, placed)) ReorderEntity(anchor, copy);
  if (!ReadEntity(copy, placed)) return;
  JournalEntityCreated(copy);
  EditDisplayPort().DrawEntity(copy, kDrawDraw);
}

// The wall line shortened to its piece from the start, written and drawn; its copy, the other
// piece, placed right behind it.
void ShortenAndPlace(TEntityAddress lineAddress, const TLinePiece& piece, TEntityAddress copy) {
  TEntityRecord line;
  if (!ReadEntity(line, lineAddress)) return;
  JournalEntityBeforeChange(line);
  SetPlan(line, piece);
  UpdateEntity(line);
  EditDisplayPort().DrawEntity(line, kDrawDraw);
  PlaceBehind(lineAddress, copy);
}

// Every new line is made before a wall line changes: a line the drawing refuses takes back those
// made, and the wall stays whole.
bool CutBreakingLines(TCutState& s, const TMode391Request& io) {
  TEntityAddress made[4];
  int count = 0;
  const auto add = [&](TEntityAddress sourceAddress, const TLinePiece& piece, bool cross) {
    TEntityRecord source, copy;
    if (!ReadEntity(source, sourceAddress) || !AddEntityWithChildren(source, copy, false, true)) return false;
    made[count++] = copy.addr;
    SetPlan(copy, piece);
    if (cross) {
      if (s.hasCrossStyle) ApplyEntityStyle(s.crossStyle, copy);
      if (copy.user0 == 100) copy.WallIndex = 0;
    }
    return UpdateEntity(copy);
  };
  if (!add(s.lines[0], s.pieces[1], false) || !add(s.lines[1], s.pieces[3], false) ||
      !add(made[0], s.pieces[4], true) || !add(made[1], s.pieces[5], true)) {
    DeleteMade(made, count);
    ReportEntityNotStored();
    return false;
  }

  for (int i = 0; i < 2; ++i) {
    TEntityRecord copy;
    if (!ReadEntity(copy, made[i]) || copy.user0 != 100) continue;
    copy.WallIndex = CountedSubIndex(s.lines[i]);
    UpdateEntity(copy);
  }
  ShortenAndPlace(s.lines[0], s.pieces[0], made[0]);
  ShortenAndPlace(s.lines[1], s.pieces[2], made[1]);
  PlaceBehind(made[0], made[2]);
  PlaceBehind(made[1], made[3]);

  const int near = s.line2Near ? 1 : 0, far = 1 - near;
  SetOutput(io, kCutNearLine, s.lines[near]);
  SetOutput(io, kCutFarLine, s.lines[far]);
  SetOutput(io, kCutNearPiece, made[near]);
  SetOutput(io, kCutFarPiece, made[far]);
  SetOutput(io, kCutFirstCross, made[2]);
  SetOutput(io, kCutSecondCross, made[3]);
  return true;
}

// The wall lines stay whole; only the two cross lines are added, to the current layer.
bool CutKeepingLines(TCutState& s, const TMode391Request& io) {
  const TEntityStyle style = s.hasCrossStyle ? s.crossStyle : CurrentEntityStyle();
  TEntityRecord made[2];
  for (int i = 0; i < 2; ++i) {
    TEntityRecord& r = made[i];
    r.type = TEntityType::line;
    r.pt1 = s.pieces[4 + i].a;
    r.pt2 = s.pieces[4 + i].b;
    if (!AddEntity(r, style, DrawingSettings().CurrentLayer())) {
      const TEntityAddress first = made[0].addr;
      DeleteMade(&first, i);
      ReportEntityNotStored();
      return false;
    }
  }
  for (TEntityRecord& r : made) {
    if (!ReadEntity(r, r.addr)) continue;
    JournalEntityCreated(r);
    EditDisplayPort().DrawEntity(r, kDrawDraw);
  }
  const int near = s.line2Near ? 1 : 0;
  SetOutput(io, kCutNearLine, s.lines[near]);
  SetOutput(io, kCutFarLine, s.lines[1 - near]);
  SetOutput(io, kCutFirstCross, made[0].addr);
  SetOutput(io, kCutSecondCross, made[1].addr);
  return true;
}

// The picked points back to the caller, the wall lines shown as they are.
void Withdraw(TCutState& s, const TMode391Request& io) {
  *io.pending = 0;
  *io.done = 0;
  EraseEchoes(s);
  RedrawLines(s);
  if (s.breakLines) {
    SetPoint(io.first, s.picked[0]);
    SetPoint(io.second, s.picked[1]);
  }
}

void ApplyWallCut(TCutState& s, const TMode391Request& io, bool withdraw) {
  BeginUndoStep();
  if (withdraw) {
    Withdraw(s, io);
  } else {
    EraseEchoes(s);
    *io.done = 1;
    if (!(s.breakLines ? CutBreakingLines(s, io) : CutKeepingLines(s, io))) Withdraw(s, io);
  }
  EndUndoStep(kCutLabel);
}

// ---- The mode ------------------------------------------------------------------------------------

std::int16_t Enter(TCutState& s, TMode391Request& io) {
  *io.pending = 1;
  *io.done = 0;
  s.picked[0] = PointOf(io.first);
  s.picked[1] = PointOf(io.second);
  if (!Prepare(s, io)) return kModeLeave;
  if (s.farApart && io.confirm) {
    s.step = kStepQuestion;
    ShowPromptMessage(kFarApartQuestion);
    std::int16_t result = kModeLeave;
    RequestYesNo(0, s.yesNo, result);
    return result;
  }
  ApplyWallCut(s, io, false);
  return kModeLeave;
}

std::int16_t Step(TCutState& s, TMode391Request& io) {
  if (s.step == kStepQuestion) ApplyWallCut(s, io, s.yesNo.answer != 1);
  s.step = kStepLeave;
  return kModeLeave;
}

void Cancel(TCutState& s, TMode391Request& io) {
  if (s.step == kStepQuestion) ApplyWallCut(s, io, true);
  s.step = kStepLeave;
}

}  // namespace cut_wall_lines
}  // namespace

TEntityAddress FindParallelWallLine(const TVec3& first, const TVec3& second, TEntityAddress excluded) {
  using namespace cut_wall_lines;
  const double direction = AngleOfVector(first.x - second.x, first.y - second.y);
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterScope(filter, 0);
  SetFilterLayer(filter, SearchedLayer());
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  TEntityAddress best = NilAddress();
  double bestDistance = 1e30;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (SameAddress(a, excluded) || r.type != TEntityType::line) continue;
    if (PlanDistanceSq(r.pt1, r.pt2) <= 0) continue;  // no direction and no inside
    if (!NearlyParallel(AngleOfVector(r.pt2.x - r.pt1.x, r.pt2.y - r.pt1.y), direction)) continue;
    const TVec3 foot1 = ProjectOnCarrier(r.pt1, r.pt2, first);
    const TVec3 foot2 = ProjectOnCarrier(r.pt1, r.pt2, second);
    if (!WithinLine(r.pt1, r.pt2, foot1) || !WithinLine(r.pt1, r.pt2, foot2)) continue;
    const double distance = PlanDistanceSq(first, foot1);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = a;
    }
  }
  return best;
}

void RequestCutWallLines(float (&first)[3], float (&second)[3], float (&side)[3], float (&farFirst)[3],
                         float (&farSecond)[3], std::uint8_t& pending, std::uint8_t confirm, std::uint8_t& done,
                         TEntityAddress (&outputs)[6], TMode391Request& block, std::int16_t& result) {
  void* const out[6] = {&outputs[0], &outputs[1], &outputs[2], &outputs[3], &outputs[4], &outputs[5]};
  RequestMode391(first, second, side, farFirst, farSecond, &pending, confirm, &done, out, block, result);
}

void RegisterCutWallLinesMode() {
  using namespace cut_wall_lines;
  RegisterMode(kCutWallLinesMode, DefineMode<TCutState, TMode391Request>(Enter, Step, Cancel));
}

}  // namespace kv
