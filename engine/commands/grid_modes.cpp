// The grid command (mode 507) and the object-snap settings command (mode 515).
#include "engine/commands/grid_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <type_traits>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_record.h"
#include "engine/prompts/input_modes.h"
#include "engine/feedback/object_snap.h"
#include "engine/ports/display.h"
#include "engine/ports/global_commands.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Angles here are radians; the quarter turn is the step by which a grid rotation is brought into
// range.
constexpr double kGridTurn = 2 * std::numbers::pi;
constexpr double kGridQuarter = std::numbers::pi / 2;

constexpr std::int16_t kGridMenuNumber = 23;
constexpr std::int16_t kGridKindMenuNumber = 561;
constexpr std::int16_t kGridColourMenuNumber = 335;
constexpr std::int16_t kGridOriginMenuNumber = 108;
constexpr std::int16_t kSnapMenuNumber = 433;
constexpr std::int16_t kNextRelativeKindCommand = 402;
constexpr std::int16_t kGridEnterKey = 13;
// The length steps take keys 1 to 18 at most, so that key 19 stays free for typing a spacing.
constexpr int kGridMaxStepKeys = 18;
constexpr int kGridTypedKey = 19;
constexpr int kGridCrossNumberKey = 18;
constexpr int kGridColourKeys = 15;
constexpr int kGridMaxAngleSteps = 72;
// Stands in both for a layer that has no angle steps yet and for an answer of zero or less.
constexpr std::int16_t kGridDefaultAngleSteps = 4;
constexpr std::int16_t kGridAngleUnitGrads = 1;

// Menu number, input-line head and prompt of each grid's spacing step (snap grid, dots, crosses).
constexpr std::int16_t kGridSpacingMenus[3] = {116, 115, 334};
constexpr std::int16_t kGridSpacingHeads[3] = {Msg(256), Msg(257), Msg(787)};
constexpr std::int16_t kGridSpacingPrompts[3] = {Msg(575), Msg(576), Msg(786)};

// These values live in the context and not in the state of mode 515, so they are still there when
// the command is run again.
TSnapSettingsValues& SnapValues() { return Ctx().State<TSnapSettingsValues>(); }

// Grid 0 is the snap grid, 1 the dots, and any other number the crosses. The reference points into
// the caller's own record, so a change made through it reaches the drawing only with WriteLayer.
TVec3& GridSpacing(TLayerRecord& layer, int grid) {
  return grid == 0 ? layer.snapdivs : grid == 1 ? layer.showdivs : layer.shw1divs;
}

// One displayed grid (1 the dots, 2 the crosses) through the display; the pass draws only a grid
// that is switched on, so an erase comes before a change and a draw after it.
void GridPass(std::int16_t mode, int grid) {
  // The snap grid has no picture, so grid 0 is dropped here and callers may pass any grid number.
  // The display counts its passes from 0: the dots are pass 0, the crosses pass 1.
  if (grid == 1 || grid == 2) GlobalViewPort().DrawGridPass(mode, static_cast<std::int16_t>(grid - 1));
}
void BothGridPasses(std::int16_t mode) {
  GridPass(mode, 1);
  GridPass(mode, 2);
}

float ZeroDirection() { return DrawingSettings().Real(angle_settings_at::kZeroDirection); }
void SetZeroDirection(float a) { DrawingSettings().SetReal(angle_settings_at::kZeroDirection, a); }
// GridRotationOffered and GridRotationStored must both be given this value; if only one of them
// mirrored, accepting the offered angle unchanged would alter the layer.
bool GridRotationMirrored() {
  return DrawingSettings().Flag(angle_settings_at::kClockwise) &&
         DrawingSettings().Short(angle_settings_at::kAngleUnit) != kGridAngleUnitGrads;
}

// ---- Mode 507 -------------------------------------------------------------------------------------

enum TGridStep : std::int32_t {
  // Reached by the back key in the main menu. It also marks that the saved settings have been put
  // back, so that the third handler of mode 507 does not do it again.
  kGridLeave = 0,
  kGridMain = 1,
  kGridChooseSpacing = 2,
  kGridSpacingList = 3,
  kGridTypedX = 4,
  kGridTypedY = 5,
  kGridChooseColour = 6,
  kGridColour = 7,
  kGridCrossNumber = 8,
  kGridAngleSteps = 9,
  kGridRotation = 10,
  kGridOrigin = 11,
  kGridGlobal = 12,
};

// What mode 507 keeps between a question and its answer. Asking a step hands pointers and
// references to these members to a request, and the answer handler of the same step reads them
// afterwards, so values that must last over a question belong here and not in local variables.
struct TGridSettingsState {
  std::int32_t step;
  // The value at the start of the command. The main menu sets the live one to 0 while it waits, so
  // this is put back before each main answer is handled and again on leaving.
  std::uint8_t savedGlobalCommands;
  // The rotation question sets the drawing's zero direction to 0; this copy restores it.
  float savedZeroDirection;
  float angle;
  float spacing[3];
  std::int16_t angleSteps;
  // 0 the snap grid, 1 the dots, 2 the crosses; the spacing and colour steps work on the grid
  // chosen here.
  std::int16_t grid;
  float oldOrigin[3];
  std::int16_t crossNumber;
  std::int16_t globalCommand;
  TShortString note;  // shown in the input line after the next prompt
  // Shared by the main menu and the origin question, as `menu` is by the key menus; each answer
  // has to be used up before the next question overwrites it.
  TPointRequest point;
  TKeyOrPointRequest menu;
  TIntegerRequest integer;
  TLengthRequest length;
  TAngleRequest angleBlock;
};
// Refuses at compile time a member that needs a destructor, such as a std::string; text goes into
// a TShortString instead.
static_assert(std::is_trivially_destructible_v<TGridSettingsState>);

void GridToggleKey(int n, std::int16_t label, bool on) { SetToggleKeyLabel(n, Msg(label), on, true); }

// A prompt resets the input line, so what an answer has to say there waits for the next prompt.
void ShowGridNote(TShortString& note) {
  // Emptying the note after showing it makes it appear once and not again at the next main menu.
  if (note.len == 0) return;
  ShowInputLine(note.View());
  note.len = 0;
}

std::int16_t AskGridMain(TGridSettingsState& s) {
  TLayerRecord layer;
  ReadCurrentLayer(layer);
  ClearKeyMenu();
  GridToggleKey(1, 3359, layer.snapgrid);
  GridToggleKey(2, 3357, layer.showdivsOn);
  GridToggleKey(3, 3579, layer.shw1divsOn);
  SetKeyLabel(5, Msg(3808), true);
  SetKeyLabel(7, Msg(3582), true);
  SetKeyLabel(10, Msg(3450), true);
  SetKeyLabel(11, Msg(3353), true);
  SetKeyLabel(12, Msg(3355), true);
  GridToggleKey(14, 4192, DrawingSettings().GridSettingsSwitch());
  SetKeyLabel(16, Msg(6784), true);
  ShowExitKey();
  ShowPromptMessage(Msg(577));
  ShowGridNote(s.note);
  // Keys the menu does not name come back to this command, which runs them as global commands
  // itself: so it gets to read the layer again after them.
  Sys().globalCommands = 0;
  // Starts as leaving, so that is what goes back unless the request puts something else in it.
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskSpacingList(TGridSettingsState& s) {
  TLayerRecord layer;
  ReadCurrentLayer(layer);
  // Keeps the number inside the three-entry tables of menus, heads and prompts.
  const int grid = std::clamp<int>(s.grid, 0, 2);
  SetMenuNumber(kGridSpacingMenus[grid]);
  ClearKeyMenu();
  const auto& steps = Sys().lengthSteps;
  const int count = std::clamp<int>(steps.count, 0, kGridMaxStepKeys);
  for (int n = 1; n <= count; ++n) {
    TShortString text;
    // The length is padded with blanks up to the width of a key label.
    FormatCurrentLength(text, steps.steps[n - 1]);
    while (text.len < kMenuKeyLabelLength) AppendText(text, kShortStringMax, " ");
    SetKeyLabelText(n, text.View());
  }
  SetKeyLabel(kGridTypedKey, Msg(4271), true);
  ShowExitKey();
  // Both x and y are shown because they can differ: a step key sets them alike, but typed values
  // are taken one by one.
  const TVec3& spacing = GridSpacing(layer, grid);
  TShortString line;
  AssignMessageText(line, kShortStringMax, kGridSpacingHeads[grid]);
  AppendMessageText(line, kShortStringMax, Msg(258));
  AppendLength(line, kShortStringMax, spacing.x);
  AppendMessageText(line, kShortStringMax, Msg(259));
  AppendLength(line, kShortStringMax, spacing.y);
  AppendText(line, kShortStringMax, ".");
  ShowPromptMessage(kGridSpacingPrompts[grid]);
  ShowInputLine(line.View());
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AskGridColour(TGridSettingsState& s) {
  SetMenuNumber(kGridColourMenuNumber);
  ShowPromptMessage(Msg(788));
  const std::int16_t colour = DrawingSettings().Short(s.grid == 2 ? grid_at::kCrossColour : grid_at::kDotColour);
  TShortString line, name;
  AssignMessageText(line, kShortStringMax, Msg(618));
  StyleInfoPort().GetColourNameText(colour, true, name);
  AppendText(line, kShortStringMax, name.View());
  AppendText(line, kShortStringMax, ".");
  ShowInputLine(line.View());
  ClearKeyMenu();
  // The names are read as slices of exactly kKeyLabelLength characters. Key n shows entry n - 1
  // and stands for colour number n.
  for (int n = 1; n <= kGridColourKeys; ++n) SetKeyLabelText(n, {Sys().colourNames[n - 1], kKeyLabelLength});
  if (s.grid == 2) SetKeyLabel(kGridCrossNumberKey, Msg(3583), true);
  ShowExitKey();
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// What step `s.step` asks; every request shows the command's menu number first.
std::int16_t AskGridSettings(TGridSettingsState& s) {
  SetMenuNumber(kGridMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kGridMain: return AskGridMain(s);
    case kGridChooseSpacing:
      SetMenuNumber(kGridKindMenuNumber);
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3363), true);
      SetKeyLabel(2, Msg(3362), true);
      SetKeyLabel(3, Msg(3581), true);
      ShowExitKey();
      ShowPromptMessage(Msg(1391));
      ShowGridSpacings();
      RequestKeyOrPoint(0, s.menu, result);
      return result;
    case kGridSpacingList: return AskSpacingList(s);
    case kGridTypedX:
      // The request works directly on spacing[0], which AnswerSpacingList has filled with the
      // layer's present x.
      RequestGetLength(&s.spacing[0], Msg(270), 1, s.length, result);
      return result;
    case kGridTypedY:
      RequestGetLength(&s.spacing[1], Msg(574), 1, s.length, result);
      return result;
    case kGridChooseColour:
      SetMenuNumber(kGridColourMenuNumber);
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3362), true);
      SetKeyLabel(2, Msg(3581), true);
      ShowExitKey();
      ShowPromptMessage(Msg(1392));
      RequestKeyOrPoint(0, s.menu, result);
      return result;
    case kGridColour: return AskGridColour(s);
    case kGridCrossNumber:
      // Read from the settings at each asking, so the question starts from the value in force.
      s.crossNumber = DrawingSettings().Short(grid_at::kCrossHalfSize);
      RequestGetInteger(&s.crossNumber, 3, Msg(789), 1, s.integer, result);
      return result;
    case kGridAngleSteps: {
      TLayerRecord layer;
      // A layer without angle steps gets 4 written at once, before the question, so it keeps them
      // however the question ends.
      if (ReadCurrentLayer(layer) && layer.angleSteps == 0) {
        layer.angleSteps = kGridDefaultAngleSteps;
        WriteLayer(layer);
      }
      s.angleSteps = layer.angleSteps;
      RequestGetInteger(&s.angleSteps, 3, Msg(271), 1, s.integer, result);
      return result;
    }
    case kGridRotation: {
      TLayerRecord layer;
      ReadCurrentLayer(layer);
      // The angle is asked against a zero direction of 0. This changes a setting of the drawing
      // itself, so it has to be undone on each way out: AnswerRotation does it after an answer,
      // LeaveGridSettings when the command ends first.
      SetZeroDirection(0);
      s.angle = static_cast<float>(GridRotationOffered(layer.gridRotation, GridRotationMirrored()));
      RequestGetAngle(&s.angle, Msg(260), 0, s.angleBlock, result);
      return result;
    }
    case kGridOrigin:
      SetMenuNumber(kGridOriginMenuNumber);
      ClearKeyMenu();
      GridToggleKey(1, 4272, DrawingSettings().GridAllLayers());
      ShowExitKey();
      ShowPromptMessage(Msg(253));
      RequestCoordinateSystemMode(s.point, result);
      return result;
    case kGridGlobal:
      RequestGlobalCommand(s.globalCommand, s.globalCommand, result);
      return result;
    default: return kModeLeave;
  }
}

// Puts back the two settings the command borrows while asking. Setting the step first to
// kGridLeave keeps the third handler of mode 507 from restoring them a second time.
std::int16_t LeaveGridSettings(TGridSettingsState& s) {
  s.step = kGridLeave;
  SetZeroDirection(s.savedZeroDirection);
  Sys().globalCommands = s.savedGlobalCommands;
  return kModeLeave;
}

// The pass is not given this record, so the layer is written before the draw for the new switch to
// count. A layer that can't be read is left alone.
void FlipGridDisplay(int grid) {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  bool& shown = grid == 1 ? layer.showdivsOn : layer.shw1divsOn;
  if (shown) {
    GridPass(kDrawErase, grid);
    shown = false;
    WriteLayer(layer);
  } else {
    shown = true;
    WriteLayer(layer);
    GridPass(kDrawDraw, grid);
  }
}

void AnswerGridMain(TGridSettingsState& s) {
  // The menu's 0 was meant for its own prompt only; the spacing, colour and other questions run
  // with the value from before the command.
  Sys().globalCommands = s.savedGlobalCommands;
  // The step stays kGridMain, so a picked point just brings the menu up again.
  if (s.point.kind != kPointKeyEnded) return;  // points mean nothing here
  TLayerRecord layer;
  const bool read = ReadCurrentLayer(layer);
  // Keys 1 to 10 count from kKeyF1 and keys 11 to 20 from kKeyShiftF1, both from zero: key 5 is
  // kKeyF1 + 4, key 12 is kKeyShiftF1 + 1 and key 16 is kKeyShiftF1 + 5.
  switch (s.point.key) {
    case kKeyF1:
      if (!read) return;
      layer.snapgrid = !layer.snapgrid;
      WriteLayer(layer);
      ReportLayerSwitch();
      return;
    case kKeyF1 + 1: FlipGridDisplay(1); return;
    case kKeyF1 + 2: FlipGridDisplay(2); return;
    case kKeyF1 + 4: s.step = kGridChooseSpacing; return;
    case kKeyF1 + 6: s.step = kGridChooseColour; return;
    case kKeyF1 + 9: s.step = kGridAngleSteps; return;
    case kKeyShiftF1: s.step = kGridRotation; return;
    case kKeyShiftF1 + 1:
      s.oldOrigin[0] = layer.gridorg.x;
      s.oldOrigin[1] = layer.gridorg.y;
      s.oldOrigin[2] = layer.gridorg.z;
      s.step = kGridOrigin;
      return;
    case kKeyShiftF1 + 3: {
      bool on = DrawingSettings().GridSettingsSwitch();
      ToggleWithMessage(on, Msg(2033), Msg(2034));
      DrawingSettings().SetGridSettingsSwitch(on);
      return;
    }
    case kKeyShiftF1 + 5:
      s.globalCommand = kNextRelativeKindCommand;
      s.step = kGridGlobal;
      return;
    case kBackKey: s.step = kGridLeave; return;
    default:
      // The code of an unnamed key is itself the number of the global command. It runs as a step
      // of its own, after which the main menu is asked again.
      s.globalCommand = s.point.key;
      s.step = kGridGlobal;
      return;
  }
}

// The chosen grid's x and y, the displayed grid taken off first and drawn again after.
void SetGridSpacing(int grid, float x, float y) {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  GridPass(kDrawErase, grid);
  // Only x and y change; z goes back to the layer as it was read.
  TVec3& spacing = GridSpacing(layer, grid);
  spacing.x = x;
  spacing.y = y;
  WriteLayer(layer);
  GridPass(kDrawDraw, grid);
}

// A key that is not a function key counts as 0 and matches no spacing. Where no branch changes the
// step, the same list is asked again, which after a step key also shows the new spacing.
void AnswerSpacingList(TGridSettingsState& s) {
  const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
  const auto& steps = Sys().lengthSteps;
  // The same limits as in AskSpacingList, so that a key without a label sets nothing.
  const int count = std::clamp<int>(steps.count, 0, kGridMaxStepKeys);
  if (n >= 1 && n <= count) {
    // One step serves for both directions: key 3 sets x and y to steps[2].
    SetGridSpacing(s.grid, steps.steps[n - 1], steps.steps[n - 1]);
  } else if (n == kGridTypedKey) {
    TLayerRecord layer;
    ReadCurrentLayer(layer);
    const TVec3& spacing = GridSpacing(layer, s.grid);
    // The typed questions start from the present spacing. Nothing reaches the layer until y has
    // been answered too.
    s.spacing[0] = spacing.x;
    s.spacing[1] = spacing.y;
    s.spacing[2] = spacing.z;
    s.step = kGridTypedX;
  } else if (s.menu.key == kBackKey) {
    s.step = kGridChooseSpacing;
  }
}

// A colour key: the grid's colour in the settings, the grid drawn again in it when shown.
void SetGridColour(int grid, std::int16_t colour) {
  GridPass(kDrawErase, grid);
  // The colour belongs to the drawing settings, not to the layer as the spacing does, so it holds
  // whichever layer is current.
  DrawingSettings().SetShort(grid == 2 ? grid_at::kCrossColour : grid_at::kDotColour, colour);
  GridPass(kDrawDraw, grid);
}

void AnswerGridColour(TGridSettingsState& s) {
  const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
  if (n >= 1 && n <= kGridColourKeys) {
    SetGridColour(s.grid, static_cast<std::int16_t>(n));
    s.step = kGridChooseColour;
  } else if (n == kGridCrossNumberKey && s.grid == 2) {
    s.step = kGridCrossNumber;
  } else if (s.menu.key == kBackKey) {
    s.step = kGridChooseColour;
  }
}

// Takes the number of steps in a full turn, brought into 1 to 72, and stores it in the layer. An
// answer of 8 leaves a note of an eighth of a turn, 45 degrees; an answer of 100 is cut to 72 and
// gives a message instead of the note. The note waits in the state because the main prompt would
// wipe it.
void AnswerAngleSteps(TGridSettingsState& s) {
  std::int16_t count = s.angleSteps;
  if (count <= 0) count = kGridDefaultAngleSteps;
  if (count > kGridMaxAngleSteps) {
    ShowInfoMessage(Msg(272));
    count = kGridMaxAngleSteps;
  } else {
    AssignMessageText(s.note, kShortStringMax, Msg(273));
    AppendAngle(s.note, kShortStringMax, true, kGridTurn / count);
    AppendText(s.note, kShortStringMax, ".");
  }
  TLayerRecord layer;
  if (ReadCurrentLayer(layer)) {
    layer.angleSteps = count;
    WriteLayer(layer);
  }
  s.step = kGridMain;
}

void AnswerRotation(TGridSettingsState& s) {
  // Done before the tests below, since they return early and the borrowed zero direction must not
  // outlast the question.
  SetZeroDirection(s.savedZeroDirection);
  s.step = kGridMain;
  // Any other end key leaves the layer's rotation as it is.
  if (s.angleBlock.endKey != kGridEnterKey) return;
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  const float stored = static_cast<float>(GridRotationStored(s.angle, GridRotationMirrored()));
  // The answer is compared after the same folding and rounding to float as the stored value, so an
  // unchanged angle causes neither a write nor a redraw.
  if (stored == layer.gridRotation) return;
  BothGridPasses(kDrawErase);
  layer.gridRotation = stored;
  WriteLayer(layer);
  BothGridPasses(kDrawDraw);
}

void AnswerOrigin(TGridSettingsState& s) {
  if (s.point.kind == kPointGiven) {
    const TVec3 origin{s.point.point[0], s.point.point[1], s.point.point[2]};
    // Both grids come off once, before the first layer is written, while the old origin still
    // holds; they are drawn again after the last write.
    BothGridPasses(kDrawErase);
    if (DrawingSettings().GridAllLayers()) {
      ForEachListLayer([&](TEntityAddress, TLayerRecord& layer) {
        layer.gridorg = origin;
        WriteLayer(layer);
        return true;
      });
    } else {
      TLayerRecord layer;
      if (ReadCurrentLayer(layer)) {
        layer.gridorg = origin;
        WriteLayer(layer);
      }
    }
    BothGridPasses(kDrawDraw);
    s.step = kGridMain;
    return;
  }
  // The switch leaves the step alone, so the origin is asked again with the key showing its new
  // state and the next point obeys it.
  if (s.point.key == kKeyF1) {
    bool on = DrawingSettings().GridAllLayers();
    ToggleWithMessage(on, Msg(797), Msg(798));
    DrawingSettings().SetGridAllLayers(on);
  } else if (s.point.key == kBackKey) {
    s.step = kGridMain;
  }
}

// Each branch works off the answer to the present step and sets the next one; the question itself
// is put in one place, at the end. A key that no branch knows leaves the step unchanged, so the
// same question returns.
std::int16_t AnswerGridSettings(TGridSettingsState& s) {
  switch (s.step) {
    case kGridMain: AnswerGridMain(s); break;
    case kGridChooseSpacing:
      if (s.menu.key >= kKeyF1 && s.menu.key <= kKeyF1 + 2) {
        s.grid = static_cast<std::int16_t>(s.menu.key - kKeyF1);
        s.step = kGridSpacingList;
      } else if (s.menu.key == kBackKey) {
        s.step = kGridMain;
      }
      break;
    case kGridSpacingList: AnswerSpacingList(s); break;
    case kGridTypedX:
      if (s.length.endKey == kBackKey) {
        s.step = kGridSpacingList;
        break;
      }
      // The typed x becomes the starting value of y: after 250 for x, the y question starts at
      // 250, which makes equal spacing quick to give.
      s.spacing[1] = s.spacing[0];
      s.step = kGridTypedY;
      break;
    case kGridTypedY:
      // The back key at y drops the typed x as well, because both are stored together here.
      if (s.length.endKey != kBackKey) SetGridSpacing(s.grid, s.spacing[0], s.spacing[1]);
      s.step = kGridChooseSpacing;
      break;
    case kGridChooseColour:
      if (s.menu.key == kKeyF1 || s.menu.key == kKeyF1 + 1) {
        // Only the two displayed grids have a colour, so this menu starts at the dots: its first
        // key gives grid 1, its second grid 2. The spacing menu, which includes the snap grid,
        // starts at 0.
        s.grid = static_cast<std::int16_t>(s.menu.key - kKeyF1 + 1);
        s.step = kGridColour;
      } else if (s.menu.key == kBackKey) {
        s.step = kGridMain;
      }
      break;
    case kGridColour: AnswerGridColour(s); break;
    case kGridCrossNumber:
      // The crosses are erased while the settings still hold the old size; erasing after the
      // change would work with the new size and miss the old marks.
      GridPass(kDrawErase, 2);
      DrawingSettings().SetShort(grid_at::kCrossHalfSize, s.crossNumber);
      GridPass(kDrawDraw, 2);
      s.step = kGridColour;
      break;
    case kGridAngleSteps: AnswerAngleSteps(s); break;
    case kGridRotation: AnswerRotation(s); break;
    case kGridOrigin: AnswerOrigin(s); break;
    case kGridGlobal: s.step = kGridMain; break;
    default: break;
  }
  if (s.step == kGridLeave) return LeaveGridSettings(s);
  return AskGridSettings(s);
}

// ---- Mode 515 -------------------------------------------------------------------------------------

enum TSnapStep : std::int32_t { kSnapMenuStep = 1, kSnapDivisionsStep = 2, kSnapApertureStep = 3 };

// What mode 515 keeps between a question and its answer. Choices go straight into the settings, so
// nothing here needs storing at the end.
struct TSnapSettingsState {
  std::int32_t step;
  // Used by both number questions, divisions and aperture; the step tells which setting the answer
  // belongs to.
  std::int16_t value;
  std::int16_t shownBit, shownName;  // a kind whose state the next menu shows; name 0 none
  TKeyOrPointRequest menu;
  TIntegerRequest integer;
};
static_assert(std::is_trivially_destructible_v<TSnapSettingsState>);

// The kind keys: function key, bit of the kind set, name message; the label is message 3247 + name.
struct TSnapKindKey {
  int key;
  int bit;
  std::int16_t name;
};
// Keys and bits do not run in step: key 4 is bit 11 and key 5 is bit 3. Every bit has to stay
// within 0 to 15, because the set is a 16-bit word, and no key may be one of those that
// AnswerSnapSettings handles in its switch.
constexpr TSnapKindKey kSnapKindKeys[] = {
    {1, 0, 421}, {2, 1, 422}, {3, 2, 423},  {4, 11, 432}, {5, 3, 424},   {6, 5, 425},
    {7, 6, 426}, {8, 8, 427}, {9, 9, 428}, {10, 12, 1008}, {17, 10, 429}, {18, 15, 622},
};
// Name 421 of the first key, for example, has its label in message 3668.
constexpr std::int16_t kSnapLabelBase = 3247;
constexpr int kSnapDivisionsBit = 11;
constexpr std::int16_t kSnapDivisionsName = 432;

std::uint16_t SnapKinds() { return DrawingSettings().Word(snap_at::kKinds); }
bool SnapBit(int bit) { return (SnapKinds() >> bit) & 1u; }

std::int16_t AskSnapSettings(TSnapSettingsState& s) {
  std::int16_t result = kModeLeave;
  SetMenuNumber(kSnapMenuNumber);
  if (s.step == kSnapDivisionsStep) {
    // Reloaded at each asking, so the question starts from the stored number.
    s.value = DrawingSettings().Short(snap_at::kDivisions);
    RequestGetInteger(&s.value, 3, Msg(1001), 0, s.integer, result);
    return result;
  }
  if (s.step == kSnapApertureStep) {
    s.value = DrawingSettings().Short(snap_at::kAperture);
    RequestGetInteger(&s.value, 3, Msg(188), 1, s.integer, result);
    return result;
  }
  ClearKeyMenu();
  for (const TSnapKindKey& k : kSnapKindKeys)
    SetToggleKeyLabel(k.key, static_cast<std::int16_t>(kSnapLabelBase + k.name), SnapBit(k.bit), true);
  SetKeyLabel(11, Msg(3677), true);
  // The switches of this menu live in three places: this one in the view state, those of keys 13
  // and 19 in the context's snap values, the others in the drawing settings. All are read anew at
  // each asking, so a flip shows at once.
  SetToggleKeyLabel(12, Msg(3877), ViewState().Flag(snap_at::kInsertionPoint), true);
  SetToggleKeyLabel(13, Msg(3878), SnapValues().viewSwitch, true);
  SetKeyLabel(14, Msg(3319), true);
  SetToggleKeyLabel(15, Msg(4550), DrawingSettings().Flag(snap_at::kAllLayers), true);
  SetToggleKeyLabel(16, Msg(3324), DrawingSettings().Flag(snap_at::kAttributeSwitch), true);
  SetToggleKeyLabel(19, Msg(3848), SnapValues().settingsSwitch, true);
  ShowExitKey();
  ShowPromptMessage(Msg(1002));
  // After the prompt, which resets the input line.
  if (s.shownName != 0) ShowSnapKindState(s.shownBit, s.shownName);
  // Cleared so that the state of a kind is shown for one menu only.
  s.shownName = 0;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// The entities of attribute word 1 are left out of the repaint until snapping admits them: the
// first time it does in a drawing they are drawn, on every layer, until a break key.
void DrawAttributeEntities() {
  TDisplayContext ctx;
  VectoriserPort().InitDisplayContext(ctx, TDisplayContextKind::screen);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  TEntityRecord record;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(record, a); a = NextFilteredEntity(record, filter)) {
    // Tested before each entity, so a long drawing can be stopped; what has been drawn until then
    // stays.
    if (BreakPort().CheckBreak() != kBreakNone) break;
    if (record.attr == 1) EchoDrawPort().DrawEntityInMode(ctx, record, kDrawDraw, true);
  }
}

// Returns the state after the flip, which the attribute switch needs in order to act on switching
// on only.
bool FlipSettingsByte(int at, std::int16_t on, std::int16_t off) {
  bool flag = DrawingSettings().Flag(at);
  ToggleWithMessage(flag, on, off);
  DrawingSettings().SetFlag(at, flag);
  return flag;
}

std::int16_t AnswerSnapSettings(TSnapSettingsState& s) {
  if (s.step == kSnapDivisionsStep) {
    DrawingSettings().SetShort(snap_at::kDivisions, s.value);
    // The note about this kind was held back when it was switched on, because the number was asked
    // first; the next menu shows it now.
    s.shownBit = kSnapDivisionsBit;
    s.shownName = kSnapDivisionsName;
    s.step = kSnapMenuStep;
    return AskSnapSettings(s);
  }
  if (s.step == kSnapApertureStep) {
    // The aperture is kept at 1 or more: an answer of 0 or -3 is stored as 1.
    DrawingSettings().SetShort(snap_at::kAperture, s.value <= 0 ? std::int16_t{1} : s.value);
    s.step = kSnapMenuStep;
    return AskSnapSettings(s);
  }
  const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
  for (const TSnapKindKey& k : kSnapKindKeys) {
    if (k.key != n) continue;
    // The exclusive or flips one kind and leaves the others: with kinds 3, key 3 (bit 2) gives 7,
    // and the same key again gives 3.
    const std::uint16_t kinds = SnapKinds() ^ static_cast<std::uint16_t>(1u << k.bit);
    DrawingSettings().SetWord(snap_at::kKinds, kinds);
    // The word has been stored by now, so SnapBit gives the new state: the number of divisions is
    // asked when this kind goes on, not when it goes off.
    if (k.bit == kSnapDivisionsBit && SnapBit(k.bit)) {
      s.step = kSnapDivisionsStep;
    } else {
      s.shownBit = static_cast<std::int16_t>(k.bit);
      s.shownName = k.name;
    }
    return AskSnapSettings(s);
  }
  // Only keys outside the kind table get here; one without a case, or a key that is not a function
  // key, just brings the menu up again.
  switch (n) {
    case 11: DrawingSettings().SetWord(snap_at::kKinds, 0); break;
    case 12: {
      bool on = ViewState().Flag(snap_at::kInsertionPoint);
      ToggleWithMessage(on, Msg(1536), Msg(1537));
      ViewState().SetFlag(snap_at::kInsertionPoint, on);
      break;
    }
    case 13: ToggleWithMessage(SnapValues().viewSwitch, Msg(484), Msg(485)); break;
    case 14: s.step = kSnapApertureStep; break;
    case 15: FlipSettingsByte(snap_at::kAllLayers, Msg(1511), Msg(1512)); break;
    case 16:
      // The flip has to stand first: the second test is skipped when the switch went off, but the
      // flip must happen in either case.
      if (FlipSettingsByte(snap_at::kAttributeSwitch, Msg(204), Msg(205)) && !SnapValues().attributeEntitiesDrawn) {
        // Set before the drawing, so a break during it does not make the next switching on start
        // over.
        SnapValues().attributeEntitiesDrawn = true;
        DrawAttributeEntities();
      }
      break;
    case 19: SnapValues().settingsSwitch = !SnapValues().settingsSwitch; break;
    // The only way out through an answer; there is nothing to restore first.
    case 20: return kModeLeave;
    default: break;
  }
  return AskSnapSettings(s);
}

}  // namespace

TSnapSettingsValues& SnapSettingsValues() { return SnapValues(); }

void ShowGridSpacings() {
  TLayerRecord layer;
  ReadCurrentLayer(layer);
  TShortString line;
  const std::int16_t heads[3] = {Msg(1393), Msg(1394), Msg(1395)};
  // The three grids go one after the other into a single line, each as its head, x and y, because
  // a second ShowInputLine would take the place of the first.
  for (int grid = 0; grid < 3; ++grid) {
    const TVec3& spacing = GridSpacing(layer, grid);
    AppendMessageText(line, kShortStringMax, heads[grid]);
    AppendLength(line, kShortStringMax, spacing.x);
    AppendText(line, kShortStringMax, " x ");
    AppendLength(line, kShortStringMax, spacing.y);
  }
  ShowInputLine(line.View());
}

void ShowSnapKindState(int bit, std::int16_t nameMessage) {
  TShortString name, line;
  AssignMessageText(name, kShortStringMax, nameMessage);
  // Drops the first 6 characters of the message and keeps at most 8 of the rest, without trailing
  // blanks. The minimum matters for a short message: substr throws when its start lies beyond the
  // end.
  std::string_view part = name.View().substr(std::min<std::size_t>(6, name.len));
  part = part.substr(0, 8);
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  AppendText(line, kShortStringMax, "\"");
  AppendText(line, kShortStringMax, part);
  AppendText(line, kShortStringMax, "\"");
  // The range is tested before the shift, which is undefined for a negative count; a bit outside 0
  // to 15 is reported as off.
  const bool on = bit >= 0 && bit < 16 && ((DrawingSettings().Word(snap_at::kKinds) >> bit) & 1u);
  AppendMessageText(line, kShortStringMax, on ? Msg(1311) : Msg(1312));
  ShowInputLine(line.View());
}

// Turns the layer's rotation into the angle to offer, from 0 up to but not including a full turn.
// Mirrored, a stored 30 degrees is offered as 330. A value that is not finite counts as 0.
double GridRotationOffered(double stored, bool mirror) {
  double a = std::isfinite(stored) ? stored : 0.0;
  if (mirror) a = kGridTurn - a;
  // Raised by quarter turns: the remainder does in one step what the steps would, whatever the size.
  if (a < 0) {
    // fmod keeps the sign of its first argument, so one more quarter may be needed: -100 degrees
    // leaves -10, which becomes 80.
    a = std::fmod(a, kGridQuarter);
    if (a < 0) a += kGridQuarter;
  }
  // Mirroring a rotation of 0 gives a whole turn, which comes back to 0 here.
  if (a >= kGridTurn) a = std::fmod(a, kGridTurn);
  return a;
}

// The way back from GridRotationOffered: the mirrored answer of 330 degrees is stored as 30. The
// result lies between 0 and a quarter turn, both included, so 90 degrees stays 90 while 100
// becomes 10.
double GridRotationStored(double answer, bool mirror) {
  double a = std::isfinite(answer) ? answer : 0.0;
  if (mirror) a = kGridTurn - a;
  a = std::fmod(a, kGridTurn);
  if (a < 0) a += kGridTurn;
  // A tiny negative remainder plus a full turn can round to the full turn itself, which has to
  // count as 0. Below a full turn the loop that follows takes off at most three quarters, as from
  // 359 degrees to 89.
  if (a >= kGridTurn) a = 0;
  while (a > kGridQuarter) a -= kGridQuarter;
  return a;
}

void RegisterGridModes() {
  RegisterMode(507, DefineMode<TGridSettingsState, void>(
                        [](TGridSettingsState& s) {
                          // Both values have to be saved before the first question, because asking
                          // the main menu already sets globalCommands to 0.
                          s.savedGlobalCommands = Sys().globalCommands;
                          s.savedZeroDirection = ZeroDirection();
                          s.step = kGridMain;
                          return AskGridSettings(s);
                        },
                        [](TGridSettingsState& s) { return AnswerGridSettings(s); },
                        [](TGridSettingsState& s) {
                          // Covers an end of the command in the middle of a question; after the
                          // back key the step is kGridLeave and the settings are already restored.
                          if (s.step != kGridLeave) LeaveGridSettings(s);
                        }));
  // Mode 515 has no third handler, since it borrows no setting that it would have to put back.
  RegisterMode(515, DefineMode<TSnapSettingsState, void>(
                        [](TSnapSettingsState& s) {
                          s.step = kSnapMenuStep;
                          return AskSnapSettings(s);
                        },
                        [](TSnapSettingsState& s) { return AnswerSnapSettings(s); }));
}

}  // namespace kv
