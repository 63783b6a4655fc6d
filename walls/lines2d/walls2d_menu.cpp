/*
 * Shows the 2D wall menu and turns its keys into drawing settings or into the start of another
 * command. Step handles the answer for the current step and then calls Ask, which shows the next
 * menu or returns the mode to run. Toggles write to the drawing settings at once, while width,
 * colour and line width are edited as copies in TWalls2DMenuState and checked by Step before they
 * are stored. Inputs and called commands lead back to the menu they were started from.
 */
#include "walls/lines2d/walls2d_menu.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/ports/shell.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace walls2d_menu {

constexpr std::int16_t kMenuPrompt = Msg(579);
constexpr std::int16_t kEmphasisPrompt = Msg(1290);
constexpr std::int16_t kWidthPrompt = Msg(521);
// The emphasised line's width is stored as 0..100, as the drawing's check keeps it.
constexpr std::int16_t kEmphasisWidthMax = 100;

enum TMenuStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepWidth = 2,
  kStepEmphasis = 3,
  kStepEmphasisColour = 4,
  kStepEmphasisWidth = 5,
  kStepCalled = 6,  // a command of the menu runs
};

// The frame of mode 390: plain data, dropped without a destructor.
struct TWalls2DMenuState {
  std::int32_t step;
  std::int16_t called;  // the mode of kStepCalled
  // This and the next two fields are working copies: a key handler loads the current setting, Ask
  // passes the field's address to the input request, and Step reads the result from it.
  float width;
  std::int16_t colour;
  std::int16_t lineWidth;
  TKeyOrPointRequest request;
  TLengthRequest lengthBlock;
  TColourRequest colourBlock;
  TIntegerRequest integerBlock;
};
static_assert(std::is_trivially_destructible_v<TWalls2DMenuState>);

// Decides both whether the emphasis menu labels keys 1 and 2 and whether EmphasisKey obeys them.
bool OneSided() { return !DrawingSettings().DoubleLineCentred(); }

// Call this after the key labels are set. It is shared by both menus, and the answer arrives in
// s.request for MenuKey or EmphasisKey.
std::int16_t WaitForKey(TWalls2DMenuState& s, std::int16_t prompt) {
  ShowExitKey();
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.request, result);
  return result;
}

std::int16_t ShowMenu(TWalls2DMenuState& s) {
  const TDrawingSettings& d = DrawingSettings();
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(3485), d.DoubleLineMode() == 1, true);
  // Keys 2 and 3 show one flag from both sides, so exactly one of them is lit. Keys 4 and 5
  // compare one join mode with two kinds, so at most one is lit, and neither with kJoinNone.
  SetToggleKeyLabel(2, Msg(3310), !d.DoubleLineCentred(), true);
  SetToggleKeyLabel(3, Msg(3311), d.DoubleLineCentred(), true);
  SetToggleKeyLabel(4, Msg(3651), d.WallJoinMode2D() == kJoinToLines, true);
  SetToggleKeyLabel(5, Msg(3653), d.WallJoinMode2D() == kJoinCap, true);
  SetToggleKeyLabel(6, Msg(3849), d.DoubleLineEmphasis(), true);
  SetKeyLabel(7, Msg(3312), true);
  SetKeyLabel(9, Msg(3313), true);
  SetKeyMode(9, kDoors2DMode);
  SetKeyLabel(10, Msg(3458), true);
  SetKeyMode(10, kWindows2DMode);
  SetKeyLabel(11, Msg(3459), true);
  SetKeyMode(11, kWallCutMode);
  return WaitForKey(s, kMenuPrompt);
}

std::int16_t ShowEmphasisMenu(TWalls2DMenuState& s) {
  ClearKeyMenu();
  if (OneSided()) {
    const bool constructed = DrawingSettings().EmphasisOnConstructed();
    SetToggleKeyLabel(1, Msg(3850), !constructed, true);
    SetToggleKeyLabel(2, Msg(3851), constructed, true);
    ShowInfoMessage(Msg(1285));
  }
  SetKeyLabel(4, Msg(3344), true);
  SetKeyLabel(5, Msg(3430), true);
  return WaitForKey(s, kEmphasisPrompt);
}

// ---- Keys ------------------------------------------------------------------------------------------

void FlipDoubleLines() {
  TDrawingSettings& d = DrawingSettings();
  // Any mode other than 1 counts as off: 0 or 2 becomes 1, and 1 becomes 0.
  const bool on = d.DoubleLineMode() != 1;
  d.SetDoubleLineMode(on ? 1 : 0);
  ShowInfoMessage(on ? Msg(151) : Msg(152));
  LayerStatusPort().UpdateSwitchesBar();
}

// F4 and F5 each switch their own join kind on, or back to none.
void SwitchJoin(std::int16_t kind, std::int16_t onMessage, std::int16_t offMessage) {
  TDrawingSettings& d = DrawingSettings();
  // The two kinds exclude each other because they share one setting. With kJoinToLines active, F4
  // goes to kJoinNone, while F5 replaces it with kJoinCap directly.
  const bool off = d.WallJoinMode2D() == kind;
  d.SetWallJoinMode2D(off ? kJoinNone : kind);
  ShowInfoMessage(off ? offMessage : onMessage);
}

void Call(TWalls2DMenuState& s, std::int16_t mode) {
  // A command that is not there yet is reported and the menu stays.
  if (!IsModeAvailable(mode)) {
    ReportUnknownMode(mode);
    return;
  }
  // Nothing starts yet; Ask returns this number as the next mode once MenuKey is done.
  s.called = mode;
  s.step = kStepCalled;
}

void MenuKey(TWalls2DMenuState& s) {
  TDrawingSettings& d = DrawingSettings();
  switch (FunctionKeyIndex(s.request.key)) {
    case 1: FlipDoubleLines(); return;
    case 2:
      d.SetDoubleLineCentred(false);
      ShowInfoMessage(Msg(523));
      return;
    case 3:
      d.SetDoubleLineCentred(true);
      ShowInfoMessage(Msg(522));
      return;
    case 4: SwitchJoin(kJoinToLines, Msg(943), Msg(944)); return;
    case 5: SwitchJoin(kJoinCap, Msg(951), Msg(950)); return;
    case 6:
      d.SetDoubleLineEmphasis(!d.DoubleLineEmphasis());
      // Read after the flip, so the emphasis menu opens only on switching on. If emphasis is
      // already on, the key must be pressed twice to reach its colour and width.
      if (d.DoubleLineEmphasis()) s.step = kStepEmphasis;
      return;
    case 7:
      s.width = d.DoubleLineSpacing();
      s.step = kStepWidth;
      return;
    case 9: Call(s, kDoors2DMode); return;
    case 10: Call(s, kWindows2DMode); return;
    case 11: Call(s, kWallCutMode); return;
    case 20: s.step = kStepLeave; return;
    default: return;
  }
}

void EmphasisKey(TWalls2DMenuState& s) {
  TDrawingSettings& d = DrawingSettings();
  switch (FunctionKeyIndex(s.request.key)) {
    case 1:
    case 2:
      // Key 2 gives true and key 1 false. With a centred double line both keys do nothing,
      // matching the menu, which then leaves them unlabelled.
      if (OneSided()) d.SetEmphasisOnConstructed(FunctionKeyIndex(s.request.key) == 2);
      return;
    case 4:
      s.colour = d.EmphasisColour();
      s.step = kStepEmphasisColour;
      return;
    case 5:
      s.lineWidth = d.EmphasisWidth();
      s.step = kStepEmphasisWidth;
      return;
    case 20: s.step = kStepMenu; return;
    default: return;
  }
}

// ---- The mode ------------------------------------------------------------------------------------

std::int16_t Ask(TWalls2DMenuState& s) {
  SetMenuNumber(kWalls2DMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepMenu: return ShowMenu(s);
    case kStepEmphasis: return ShowEmphasisMenu(s);
    case kStepWidth:
      RequestGetLength(&s.width, kWidthPrompt, 1, s.lengthBlock, result);
      return result;
    case kStepEmphasisColour:
      RequestGetColour(&s.colour, Msg(1286), s.colourBlock, result);
      return result;
    case kStepEmphasisWidth:
      RequestGetInteger(&s.lineWidth, 3, Msg(1287), 1, s.integerBlock, result);
      return result;
    case kStepCalled:
      // Cleared so that the called command does not pick up a parameter pointer left from an
      // earlier mode.
      ModeParameterPointer() = nullptr;
      return s.called;
    default: return kModeLeave;
  }
}

std::int16_t Step(TWalls2DMenuState& s) {
  TDrawingSettings& d = DrawingSettings();
  switch (s.step) {
    case kStepMenu: MenuKey(s); break;
    case kStepEmphasis: EmphasisKey(s); break;
    case kStepWidth:
      // The spacing is stored only when the input ended with key 13; any other end keeps the old
      // one. The sign is dropped, so -24 is stored as 24.
      if (s.lengthBlock.endKey == 13) d.SetDoubleLineSpacing(std::abs(s.width));
      s.step = kStepMenu;
      break;
    case kStepEmphasisColour:
      // A colour outside 1 to 255, such as 0 or 256, is ignored and the old one stays.
      if (s.colour >= 1 && s.colour <= 255) d.SetEmphasisColour(s.colour);
      s.step = kStepEmphasis;
      break;
    case kStepEmphasisWidth:
      // Out-of-range widths are pulled to the nearest limit, not refused: -5 becomes 0 and 140
      // becomes 100. The end key is not looked at; an untouched entry writes the current width
      // back.
      d.SetEmphasisWidth(std::clamp<std::int16_t>(s.lineWidth, 0, kEmphasisWidthMax));
      s.step = kStepEmphasis;
      break;
    // A finished command (kStepCalled) arrives here, and the main menu is rebuilt with labels read
    // afresh from the settings.
    default: s.step = kStepMenu; break;
  }
  return Ask(s);
}

std::int16_t Enter(TWalls2DMenuState& s) {
  s.step = kStepMenu;
  return Ask(s);
}

// Settings already changed by the keys stay changed; this mode holds nothing that has to be put
// back.
void Cancel(TWalls2DMenuState& s) { s.step = kStepLeave; }

}  // namespace walls2d_menu
}  // namespace

void RegisterWalls2DMenuMode() {
  using namespace walls2d_menu;
  RegisterMode(kWalls2DMenuMode, DefineMode<TWalls2DMenuState, void>(Enter, Step, Cancel));
}

}  // namespace kv
