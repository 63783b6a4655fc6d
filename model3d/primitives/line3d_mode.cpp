// Mode 1009: 3D lines whose ends lie on the working heights, or at typed 3D coordinates. With the
// chain switch the next line starts where the last one ended, and all lines of one chain form one
// group of the layer, closed when a new chain begins.
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace line3d_mode {

enum TLineStep : std::int32_t {
  kLeave = 0,
  kFirstEnd = 1,
  kSecondEnd = 2,
  kViewDefinition = 3,
  kWorkHeight1 = 4,
  kWorkHeight2 = 5,
  kGlobalCommand = 6,
};

constexpr std::int16_t kMenuNumber = -39;
constexpr std::int16_t kFirstHeightKey = 1;  // F1..F5: height modes 0..4
constexpr std::int16_t kTypedKey = 6;        // F6: height mode 5, typed 3D coordinates
constexpr std::int16_t kChainKey = 8;
constexpr std::int16_t kWork1Key = 16;  // Shift+F6
constexpr std::int16_t kWork2Key = 17;  // Shift+F7
constexpr std::int16_t kTypedHeights = 5;
// Indexed by height mode, as F1 to F5 are: F4 is key 4, gives mode 4 - 1 = 3 and shows the fourth
// label.
constexpr std::int16_t kHeightLabels[5] = {Msg(4831), Msg(4833), Msg(4834), Msg(4832), Msg(4830)};
constexpr std::int16_t kTypedLabel = Msg(4499);
constexpr std::int16_t kChainLabel = Msg(4522);
constexpr std::int16_t kChainOn = Msg(5385);
constexpr std::int16_t kChainOff = Msg(5386);
constexpr std::int16_t kWork1Label = Msg(4438);
constexpr std::int16_t kWork2Label = Msg(4442);
constexpr std::int16_t kFirstPrompt = Msg(5339);
constexpr std::int16_t kSecondPrompt = Msg(5340);
constexpr std::int16_t kWork1Prompt = Msg(5188);
constexpr std::int16_t kWork2Prompt = Msg(5195);

struct TLineState {
  std::int32_t step = 0, savedStep = 0;
  // Kept as they were picked or typed; heights and the mapping to model coordinates are applied to
  // the record in StoreLine.
  TVec3 p1{}, p2{};
  // The ends are read through the coordinate-system input (height mode 5).
  std::int16_t coordInput = 0;
  std::int16_t globalKey = 0;
  // Holds the height while either working-height request runs. HandleKey fills it with the current
  // value and Step reads the answer back.
  float typed = 0;
  TPointRequest point;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TLineState>);

void CloseGroup() { CloseLayerGroup(DrawingSettings().CurrentLayer()); }

// Mode 4 lists two heights because the ends differ; typed coordinates have no fixed height, so
// mode 5 shows a text without a number.
void ShowHeightInfo() {
  const TViewState& v = ViewState();
  const TWorkingHeights h = WorkingHeights();
  TShortString text;
  const auto add = [&text](std::int16_t message, float z) {
    AppendMessageText(text, kShortStringMax, message);
    AppendLength(text, kShortStringMax, z);
  };
  switch (v.Line3DHeightMode()) {
    case 0: add(Msg(5064), h.base); break;
    case 1: add(Msg(5696), v.WorkHeight1()); break;
    case 2: add(Msg(5697), v.WorkHeight2()); break;
    case 3: add(Msg(5065), h.top); break;
    case 4:
      add(Msg(5201), h.base);
      add(kHighestHeightText, h.top);
      break;
    default: AppendMessageText(text, kShortStringMax, Msg(5202)); break;
  }
  ShowInfoText(text.View());
}

// The z of the first (or second) end by the height mode; mode 5 keeps the typed one.
float EndHeight(float typed, bool second) {
  const TViewState& v = ViewState();
  const TWorkingHeights h = WorkingHeights();
  // With base 0 and top 3, mode 4 makes the line rise from 0 to 3, while the other fixed modes
  // give both ends one height.
  switch (v.Line3DHeightMode()) {
    case 0: return h.base;
    case 1: return v.WorkHeight1();
    case 2: return v.WorkHeight2();
    case 3: return h.top;
    case 4: return second ? h.top : h.base;
    default: return typed;
  }
}

// Builds and stores one line, then chooses the step that follows. It needs both picks in the state
// and reads the height mode now, so changing from one fixed height to another after the first pick
// affects both ends.
void StoreLine(TLineState& s) {
  const bool typed = ViewState().Line3DHeightMode() == kTypedHeights;
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line3);
  r.pt1 = MakeVec(s.p1.x, s.p1.y, EndHeight(s.p1.z, false));
  r.pt2 = MakeVec(s.p2.x, s.p2.y, EndHeight(s.p2.z, true));
  if (!typed) {
    // Typed coordinates are model coordinates already.
    const ProjectedPointMapping mapping;
    r.pt1 = mapping.Point(r.pt1);
    r.pt2 = mapping.Point(r.pt2);
  }
  StoreNew3DEntityInGroup(r, kLine3DLabel);
  if (ViewState().LineChain()) {
    // Copies the raw pick and not r.pt2: the next call maps p1 again, so a point already mapped
    // would go through the mapping twice.
    s.p1 = s.p2;
    s.step = kSecondEnd;
  } else {
    s.step = kFirstEnd;
  }
}

void ShowKeys() {
  const TViewState& v = ViewState();
  const std::int16_t mode = v.Line3DHeightMode();
  ClearKeyMenu();
  for (int i = 0; i < 5; ++i) SetToggleKeyLabel(kFirstHeightKey + i, kHeightLabels[i], mode == i, true);
  SetToggleKeyLabel(kTypedKey, kTypedLabel, mode == kTypedHeights, true);
  SetToggleKeyLabel(kChainKey, kChainLabel, v.LineChain(), true);
  SetKeyLabel(kWork1Key, kWork1Label, true);
  SetKeyLabel(kWork2Key, kWork2Label, true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// Handles a key that ended a point request. Switches and height modes keep the step, so the same
// end is asked for again; detours save it first so that Step can return.
void HandleKey(TLineState& s, const TPointRequest& b) {
  TViewState& v = ViewState();
  const std::int16_t key = FunctionKeyIndex(b.key);
  if (key >= kFirstHeightKey && key < kFirstHeightKey + 5) {
    v.SetLine3DHeightMode(static_cast<std::int16_t>(key - kFirstHeightKey));
    s.coordInput = 0;
    ShowHeightInfo();
    return;
  }
  switch (key) {
    case kTypedKey:
      v.SetLine3DHeightMode(kTypedHeights);
      s.coordInput = 1;
      ShowHeightInfo();
      return;
    case kChainKey: {
      bool on = v.LineChain();
      ToggleSwitch(on, kChainOn, kChainOff);
      v.SetLineChain(on);
      return;
    }
    case kWork1Key:
    case kWork2Key:
      s.savedStep = s.step;
      s.typed = key == kWork1Key ? v.WorkHeight1() : v.WorkHeight2();
      s.step = key == kWork1Key ? kWorkHeight1 : kWorkHeight2;
      return;
    case kViewDefinitionKey:
      s.savedStep = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey:
      ResetCursorEcho();
      // Back from the second end returns to the first, which is also a way to end a chain:
      // AskPoint then closes the group. Back from the first end leaves the mode.
      s.step = s.step == kFirstEnd ? kLeave : kFirstEnd;
      return;
    default:
      // Function keys without a case of their own are ignored. An index below 1 is not one of
      // them, so the raw key code is kept for the global command.
      if (key >= 1) return;
      s.savedStep = s.step;
      s.globalKey = b.key;
      s.step = kGlobalCommand;
      return;
  }
}

// The rubber line from the first end; a typed end is a model point, taken into the view with z 0.
void StartRubberLine(const TLineState& s) {
  TVec3 anchor = s.p1;
  if (ViewState().Line3DHeightMode() == kTypedHeights) {
    TViewMatrices m;
    ViewDisplayPort().GetViewMatrices(m);
    anchor = TransformPoint(anchor, m.effective);
    // Flattened after the transform and not before, since the model z can move the point in a
    // turned view.
    anchor.z = 0;
  }
  SetRubberLineFrom(anchor);
}

// Sets up the screen and starts the request for the end named by step. Without the chain switch
// each stored line leads back to the first end, so its group closes after that one line; in a
// chain the step stays at the second end and the group remains open.
std::int16_t AskPoint(TLineState& s) {
  ResetCursorEcho();
  if (s.step == kFirstEnd) {
    // A new chain begins: the lines before form their group.
    CloseGroup();
  } else {
    StartRubberLine(s);
  }
  ShowKeys();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(s.step == kFirstEnd ? kFirstPrompt : kSecondPrompt);
  std::int16_t result = kModeLeave;
  // Both kinds of request fill this one object, so Step reads a pick and typed coordinates the
  // same way; clearing it drops the last answer.
  s.point = TPointRequest{};
  if (ViewState().Line3DHeightMode() == kTypedHeights) {
    s.coordInput = 1;
    RequestCoordinateSystemMode(s.point, result);
  } else {
    RequestGetPoint(kKeepDisplayMode, s.point, result);
  }
  return result;
}

// Shared by the leave step, an unknown step and Cancel. Closing the group here keeps lines drawn
// later from joining a chain that was broken off.
void Leave(TLineState& s) {
  ResetCursorEcho();
  CloseGroup();
  s.coordInput = 0;
  s.step = kLeave;
}

std::int16_t Ask(TLineState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kFirstEnd:
    case kSecondEnd: return AskPoint(s);
    case kViewDefinition: CallViewDefinition(result); return result;
    case kGlobalCommand: CallGlobalCommand(s.globalKey, s.globalKey, result); return result;
    case kWorkHeight1: RequestGetLength(&s.typed, kWork1Prompt, 0, s.length, result); return result;
    case kWorkHeight2: RequestGetLength(&s.typed, kWork2Prompt, 0, s.length, result); return result;
    default: Leave(s); return kModeLeave;
  }
}

// Consumes the answer for the step that asked, then lets Ask start the next request. The point
// steps fall under default, so a new step needs its own case or it would be read as a point.
std::int16_t Step(TLineState& s) {
  switch (s.step) {
    case kLeave: Leave(s); return kModeLeave;
    case kViewDefinition:
    case kGlobalCommand: s.step = s.savedStep; break;
    case kWorkHeight1:
    case kWorkHeight2:
      if (s.step == kWorkHeight1) {
        ViewState().SetWorkHeight1(s.typed);
      } else {
        ViewState().SetWorkHeight2(s.typed);
      }
      ShowHeightInfo();
      s.step = s.savedStep;
      break;
    default:
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point);
      } else {
        const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
        if (s.step == kFirstEnd) {
          s.p1 = p;
          s.step = kSecondEnd;
        } else {
          s.p2 = p;
          StoreLine(s);
        }
      }
      break;
  }
  return Ask(s);
}

// Height mode, chain switch and working heights are taken from ViewState as they stand; savedStep
// needs no reset, as each detour key writes it first.
std::int16_t Enter(TLineState& s) {
  s.step = kFirstEnd;
  s.coordInput = ViewState().Line3DHeightMode() == kTypedHeights ? 1 : 0;
  ShowHeightInfo();
  return Ask(s);
}

void Cancel(TLineState& s) { Leave(s); }

}  // namespace line3d_mode
}  // namespace

void RegisterLine3DMode() {
  using namespace line3d_mode;
  RegisterMode(kLine3DMode, DefineMode<TLineState, void>(Enter, Step, Cancel));
}

}  // namespace kv
