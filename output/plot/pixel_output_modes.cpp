/*
 * Runs two modes as small state machines: the pixel output menu and, called from it, the colour
 * range. A handler records in the state what it is waiting for, issues one request or names
 * another mode, and returns; the next step reads the answer according to that record. Settings go
 * straight into the raster flags and the view state, and the menus are rebuilt from there. The
 * raster plot flag is up while the plot command runs from this menu and must come down on return,
 * exit and cancel. Switch D decides whether the stored colours count at all.
 */
#include "output/plot/pixel_output_modes.h"

#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "output/plot/plot_command.h"
#include "output/plot/raster_flags.h"

namespace kv {
namespace {
namespace pixel_output {

// The polygon cut of the render folder, reached by its number.
constexpr std::int16_t kPolygonCutMode = 3005;

constexpr int kMenuNumber = 948;
constexpr int kColourMenuNumber = 1081;

// The state says whose answer the next Step receives, so it has to be set before a request or a
// mode number is returned.
enum : std::int16_t {
  kStateMenu = 1,
  kStateCut = 2,
  kStatePlot = 3,
  kStateResolution = 4,
  kStateColours = 5,
};

// The request blocks live here because their answers are read in the next step, after the function
// that issued the request has returned.
struct TPixelOutputState {
  std::int32_t state;
  std::int16_t input;
  TKeyOrPointRequest menu;
  TIntegerRequest integer;
};
// Keeps members that own something, such as a std::string, out of the state.
static_assert(std::is_trivially_destructible_v<TPixelOutputState>);

bool IsFixedResolution(std::int16_t r) { return r == 300 || r == 400 || r == 600; }

std::int16_t ShowMenu(TPixelOutputState& s) {
  s.state = kStateMenu;
  // Loaded on each showing, so that the prompt of key 17 starts from the resolution in force.
  s.input = GetRasterResolution();
  const std::int16_t r = s.input;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  SetKeyLabel(1, Msg(4226), true);
  SetKeyLabel(2, Msg(4227), true);
  // Switch B reads inverted: on while its byte is 0, which is what F7 shows.
  SetToggleKeyLabel(7, Msg(3785), GetRasterSwitchB(), true);
  SetToggleKeyLabel(8, Msg(3786), !GetRasterSwitchB(), true);
  SetToggleKeyLabel(10, Msg(4026), GetRasterSwitchC(), true);
  // Switch A is shown inverted: the key is lit while A is 0.
  SetToggleKeyLabel(11, Msg(4250), !GetRasterSwitchA(), true);
  SetToggleKeyLabel(12, Msg(4328), GetRasterSwitchD(), true);
  SetToggleKeyLabel(13, Msg(4245), r == 600, true);
  SetToggleKeyLabel(14, Msg(4249), r == 400, true);
  SetToggleKeyLabel(15, Msg(4246), r == 300, true);
  // Lit for a typed resolution: at 500 keys 13 to 15 are dark and this one is on, at 400 it is key
  // 14 instead.
  SetToggleKeyLabel(17, Msg(4782), !IsFixedResolution(r), true);
  ShowExitKey();
  // A fresh block, so that no key of the previous round is taken for an answer.
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = 0;
  RequestKeyOrPoint(1, s.menu, result);
  return result;
}

std::int16_t AskResolution(TPixelOutputState& s) {
  s.state = kStateResolution;
  ClearMenuShowExitKey();
  std::int16_t result = 0;
  RequestGetInteger(&s.input, 4, Msg(2636), 0, s.integer, result);
  return result;
}

// Keys that change a setting break out of the switch and the menu is drawn anew with the new
// value; keys that start a mode or a prompt set the state and return at once.
std::int16_t MenuKey(TPixelOutputState& s) {
  switch (FunctionKeyIndex(s.menu.key)) {
    case 1: s.state = kStateCut; return kPolygonCutMode;
    case 2:
      s.state = kStatePlot;
      // Must be set before the plot command starts, which reads the flag to drop its scale key
      // among others. Step takes it back.
      SetRasterPlot();
      return kPlotCommandMode;
    // Keys 7 and 8 set fixed values instead of toggling, so pressing the lit one again changes
    // nothing.
    case 7: SetRasterSwitchB(true); break;
    case 8: SetRasterSwitchB(false); break;
    case 10: SetRasterSwitchC(GetRasterSwitchC() ? 0 : 1); break;
    case 11:
      if (GetRasterSwitchA()) {
        SetRasterSwitchA(0);
        ShowInfoMessage(Msg(2638));
      } else {
        SetRasterSwitchA(1);
        ShowInfoMessage(Msg(2639));
      }
      break;
    case 12: s.state = kStateColours; return kColourRangeMode;
    case 13: SetRasterResolution(600); break;
    case 14: SetRasterResolution(400); break;
    case 15: SetRasterResolution(300); break;
    case 17: return AskResolution(s);
    case 20: ClearRasterPlot(); return kModeLeave;
    default: break;
  }
  return ShowMenu(s);
}

std::int16_t Enter(TPixelOutputState& s) { return ShowMenu(s); }

// The cut and the colour range leave nothing to evaluate and fall to the default, which shows the
// menu again.
std::int16_t Step(TPixelOutputState& s) {
  switch (s.state) {
    case kStateMenu: return MenuKey(s);
    // Cleared as soon as the plot command is back, so that a polygon cut started next does not run
    // with the flag.
    case kStatePlot: ClearRasterPlot(); return ShowMenu(s);
    case kStateResolution:
      // Zero and negative values are refused with a message and the prompt comes again; the stored
      // resolution stays as it was.
      if (s.input < 1) {
        ShowInfoMessage(Msg(2637));
        return AskResolution(s);
      }
      SetRasterResolution(s.input);
      return ShowMenu(s);
    default: return ShowMenu(s);
  }
}

// A flag left behind would turn the next ordinary plot command into a pixel output.
void Cancel(TPixelOutputState&) { ClearRasterPlot(); }

// ---- Mode 3008: the colour range ----

enum : std::int16_t {
  kColourMenu = 1,
  kARed = 2, kAGreen = 21, kABlue = 22, kADone = 23,
  kBRed = 3, kBGreen = 31, kBBlue = 32, kBDone = 33,
  kOutOfRange = 5,
};

// The colours are edited in a and b; input holds the number being typed until it has passed the
// range check, and returnState the component to ask again after a refusal.
struct TColourRangeState {
  std::int16_t state;
  std::int16_t returnState;
  std::int16_t b[3];
  std::int16_t a[3];
  std::int16_t input;
  std::int16_t key;
  TKeyOrPointRequest menu;
  TIntegerRequest integer;
};
static_assert(std::is_trivially_destructible_v<TColourRangeState>);

// The component a state asks for: colour A (0) or B (1), its channel, the prompt and what follows.
struct TComponentStep {
  std::int16_t state;
  int colour;
  int channel;
  std::int16_t prompt;
  std::int16_t next;
};
// Chains the prompts red, green, blue: kARed leads to kAGreen, then kABlue, then kADone. The rows
// also fix which words LeaveColours stores.
constexpr TComponentStep kComponents[] = {
    {kARed, 0, 0, 3146, kAGreen}, {kAGreen, 0, 1, 3147, kABlue}, {kABlue, 0, 2, 3148, kADone},
    {kBRed, 1, 0, 3146, kBGreen}, {kBGreen, 1, 1, 3147, kBBlue}, {kBBlue, 1, 2, 3148, kBDone},
};

// Null for the menu, done and refusal states; callers then fall back to the menu.
const TComponentStep* ComponentOf(std::int16_t state) {
  for (const TComponentStep& c : kComponents)
    if (c.state == state) return &c;
  return nullptr;
}

std::int16_t& Word(TColourRangeState& s, const TComponentStep& c) {
  return c.colour == 0 ? s.a[c.channel] : s.b[c.channel];
}

// Two bytes a word, colour A first: A takes offsets 0, 2, 4 and B 6, 8, 10, so B's green is 2 * (3
// + 1) = 8. CurrentColourRange reads by the same layout.
int WordOffset(const TComponentStep& c) { return view_at::kColourRange + 2 * (3 * c.colour + c.channel); }

std::int16_t ShowColourMenu(TColourRangeState& s) {
  s.state = kColourMenu;
  ClearKeyMenu();
  SetMenuNumber(kColourMenuNumber);
  SetKeyLabel(1, Msg(4229), true);
  SetKeyLabel(2, Msg(4230), true);
  ShowPromptMessage(Msg(2803));
  ShowExitKey();
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = 0;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AskComponent(TColourRangeState& s, std::int16_t state) {
  const TComponentStep* c = ComponentOf(state);
  if (c == nullptr) return ShowColourMenu(s);
  s.state = state;
  // Taken from the working copy, so a refused number is gone when the component is asked again.
  s.input = Word(s, *c);
  ClearMenuShowExitKey();
  std::int16_t result = 0;
  RequestGetInteger(&s.input, 3, Msg(c->prompt), 1, s.integer, result);
  return result;
}

bool IsDefaultRange(const TColourRangeState& s) {
  for (int i = 0; i < 3; ++i)
    if (s.a[i] != 0 || s.b[i] != 255) return false;
  return true;
}

std::int16_t LeaveColours(TColourRangeState& s) {
  const bool inForce = !IsDefaultRange(s);
  // All six words go with the flag: a range set from the defaults must not take a stale word.
  if (inForce)
    for (const TComponentStep& c : kComponents) ViewState().SetShort(WordOffset(c), Word(s, c));
  // Black to white clears the flag but leaves the stored words alone; CurrentColourRange ignores
  // them from then on.
  SetRasterSwitchD(inForce);
  return kModeLeave;
}

std::int16_t ColourEnter(TColourRangeState& s) {
  const TColourRange range = CurrentColourRange();
  for (int i = 0; i < 3; ++i) {
    s.a[i] = range.a[i];
    s.b[i] = range.b[i];
  }
  return ShowColourMenu(s);
}

std::int16_t ColourStep(TColourRangeState& s) {
  if (s.state == kColourMenu) {
    switch (FunctionKeyIndex(s.menu.key)) {
      case 1: return AskComponent(s, kARed);
      case 2: return AskComponent(s, kBRed);
      case 20: return LeaveColours(s);
      default: return ShowColourMenu(s);
    }
  }
  if (s.state == kOutOfRange) return AskComponent(s, s.returnState);
  if (s.state == kADone || s.state == kBDone) return ShowColourMenu(s);
  const TComponentStep* c = ComponentOf(s.state);
  if (c == nullptr) return ShowColourMenu(s);
  // 300 ends here: message, wait for a key whose value is not looked at, then the same component
  // again through returnState.
  if (s.input < 0 || s.input > 255) {
    s.returnState = s.state;
    s.state = kOutOfRange;
    ShowInfoMessage(Msg(3145));
    std::int16_t result = 0;
    RequestGetKey(s.key, result);
    return result;
  }
  Word(s, *c) = s.input;
  // Stored at once, not on leaving: with switch D already on, CurrentColourRange returns the new
  // component from here on.
  ViewState().SetShort(WordOffset(*c), s.input);
  // After blue nothing is requested; the mode stays and the next step, finding a done state, shows
  // the menu.
  if (c->next == kADone || c->next == kBDone) {
    s.state = c->next;
    std::int16_t result = 0;
    SetStayInMode(result);
    return result;
  }
  return AskComponent(s, c->next);
}

}  // namespace pixel_output
}  // namespace

TColourRange CurrentColourRange() {
  TColourRange range;
  // With switch D off the struct's own defaults go back, whatever the view state holds.
  if (!GetRasterSwitchD()) return range;
  for (int i = 0; i < 3; ++i) {
    range.a[i] = ViewState().Short(view_at::kColourRange + 2 * i);
    range.b[i] = ViewState().Short(view_at::kColourRange + 6 + 2 * i);
  }
  return range;
}

void RegisterPixelOutputModes() {
  using namespace pixel_output;
  RegisterMode(kPixelOutputMode, DefineMode<TPixelOutputState, void>(Enter, Step, Cancel));
  // No cancel handler: this mode raises no flag that would have to come down.
  RegisterMode(kColourRangeMode, DefineMode<TColourRangeState, void>(ColourEnter, ColourStep));
}

}  // namespace kv
