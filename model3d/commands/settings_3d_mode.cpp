// Mode 1024: the 3D settings menu. Ten switches on F1 to F10, each flipped where its readers find
// it (the drawing settings or the view state) with its pair of messages on the info line; six
// values on Shift+F3 to Shift+F8. The display switches of the surfaces' nets and points and of
// the slabs redraw what they change at once, without a repaint of the drawing.
#include <type_traits>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectorise.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/settings_3d_modes.h"

namespace kv {
namespace {
namespace settings_3d_mode {

// The steps from kBaseInput to kWork2Input must stay consecutive and in this order, because Ask
// uses their distance from kBaseInput as an index into its prompts and values.
enum TSettingsStep : std::int32_t {
  kLeave = 0,
  kMenu = 1,
  kViewDefinition = 2,
  kCurveDivisionInput = 3,
  kBaseInput = 4,
  kTopInput = 5,
  kWork1Input = 6,
  kWork2Input = 7,
  kCurveDivision2Input = 8,
};

constexpr int kMenuNumber = 2;
constexpr std::int16_t kMenuPrompt = Msg(5716);
constexpr std::int16_t kDivisionDigits = 4;

// Where a switch lies: in the drawing settings or in the view state.
enum class TSwitchHome : std::uint8_t { settings, view };
// What a switch redraws when flipped.
enum class TSwitchRedraw : std::uint8_t { none, nets, points, slabs };

// One row ties a function key to its label, its flag and its two messages. AskMenu, HandleKey and
// FlipSwitch all work from the rows, so a further plain switch needs only a row here.
struct TSwitchKey {
  int key;
  std::int16_t label;
  TSwitchHome home;
  // An offset that means something only together with home, since the settings and the view state
  // are numbered separately.
  int at;
  std::int16_t on, off;  // info texts
  TSwitchRedraw redraw = TSwitchRedraw::none;
};

// Message 5225 is the line-type width's prompt; the pick switch's "on" text has a number of its own.
constexpr TSwitchKey kSwitchKeys[] = {
    {1, Msg(4464), TSwitchHome::settings, settings_at::kCommandsOnAllLayers, Msg(5251), Msg(5252)},
    {2, Msg(4452), TSwitchHome::view, view_at::kWholeSymbolsSwitch, Msg(5493), Msg(5226)},
    {3, Msg(4550), TSwitchHome::settings, settings_at::kSnapAllLayers, Msg(5468), Msg(5469)},
    {4, Msg(4549), TSwitchHome::view, view_at::kSnapCurveByte, Msg(5484), Msg(5485)},
    {5, Msg(4453), TSwitchHome::view, view_at::kReferencePointsShown, Msg(5223), Msg(5224)},
    {6, Msg(4439), TSwitchHome::view, view_at::kSurfaceNetShown, Msg(5184), Msg(5185), TSwitchRedraw::nets},
    {7, Msg(4440), TSwitchHome::view, view_at::kSurfacePointsShown, Msg(5182), Msg(5183), TSwitchRedraw::points},
    {8, Msg(4465), TSwitchHome::view, view_at::kDrawWithCurveDivision, Msg(5253), Msg(5254)},
    {9, Msg(4816), TSwitchHome::settings, settings_at::kEchoFigures, Msg(5571), Msg(5572)},
    {10, Msg(4590), TSwitchHome::view, view_at::kWallSlabOption, Msg(5600), Msg(5601), TSwitchRedraw::slabs},
};

// A row sends its key to an input step; Ask then loads the present value and Step stores the typed
// one.
struct TValueKey {
  int key;
  std::int16_t label;
  TSettingsStep step;
};
constexpr TValueKey kValueKeys[] = {
    {13, Msg(4470), kCurveDivisionInput}, {14, Msg(4471), kCurveDivision2Input}, {15, Msg(4817), kBaseInput},
    {16, Msg(4818), kTopInput},           {17, Msg(4437), kWork1Input},          {18, Msg(4441), kWork2Input},
};

// The input requests receive the addresses of count and length, so both must outlive the Ask call
// that posts them; Step reads them when the answer has come.
struct TSettingsState {
  std::int32_t step = 0, savedStep = 0;
  // The value being typed and the input's block.
  std::int16_t count = 0;
  // Shared by the four length inputs; the step tells which setting it belongs to.
  float length = 0;
  TKeyOrPointRequest key;
  TIntegerRequest integer;
  TLengthRequest lengthBlock;
};
// Stops the build if a member that needs a destructor is added.
static_assert(std::is_trivially_destructible_v<TSettingsState>);

bool SwitchOn(const TSwitchKey& k) {
  return k.home == TSwitchHome::settings ? DrawingSettings().Flag(k.at) : ViewState().Flag(k.at);
}

void SetSwitch(const TSwitchKey& k, bool on) {
  if (k.home == TSwitchHome::settings) {
    DrawingSettings().SetFlag(k.at, on);
  } else {
    ViewState().SetFlag(k.at, on);
  }
}

// Flips one switch, shows the matching message and brings the display up to date. The old value is
// kept because the slabs must be redrawn from their former look to the new one.
void FlipSwitch(const TSwitchKey& k) {
  const bool was = SwitchOn(k);
  bool on = was;
  ToggleSwitch(on, k.on, k.off);
  // Stored before any redraw or bar update, so whatever reads the flag from here on finds the new
  // value.
  SetSwitch(k, on);
  switch (k.redraw) {
    case TSwitchRedraw::nets: RedrawSurfaceMarks(true, on); break;
    case TSwitchRedraw::points: RedrawSurfaceMarks(false, on); break;
    case TSwitchRedraw::slabs: RedrawSlabs(was, on); break;
    case TSwitchRedraw::none: break;
  }
  // The offset alone would not do: a view state flag could have the same number, so the home is
  // checked as well.
  if (k.at == settings_at::kCommandsOnAllLayers && k.home == TSwitchHome::settings) {
    LayerStatusPort().UpdateSwitchesBar();
  }
}

// Rebuilds the whole key menu at each return, which is how a flipped switch or a finished input
// shows up in the labels.
std::int16_t AskMenu(TSettingsState& s) {
  ClearKeyMenu();
  for (const TSwitchKey& k : kSwitchKeys) SetToggleKeyLabel(k.key, k.label, SwitchOn(k), true);
  for (const TValueKey& k : kValueKeys) SetKeyLabel(k.key, k.label, true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  SetKeyLabel(kFrameBackKey, kExitKeyMessage, true);
  RefreshKeyMenu();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(kMenuPrompt);
  std::int16_t result = kModeLeave;
  s.key = TKeyOrPointRequest{};
  RequestKeyOrPoint(0, s.key, result);
  return result;
}

// Posts the request of the current step. The inputs are loaded from the settings each time, so a
// value typed earlier for another setting never shows up as the starting value.
std::int16_t Ask(TSettingsState& s) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  const TDrawingSettings& d = DrawingSettings();
  switch (s.step) {
    case kMenu: return AskMenu(s);
    case kViewDefinition: CallViewDefinition(result); return result;
    case kCurveDivisionInput:
    case kCurveDivision2Input:
      s.count = s.step == kCurveDivisionInput ? v.CurveDivision() : v.CurveDivision2();
      RequestGetInteger(&s.count, kDivisionDigits, s.step == kCurveDivisionInput ? Msg(5264) : Msg(5265), 0,
                        s.integer, result);
      return result;
    case kBaseInput:
    case kTopInput:
    case kWork1Input:
    case kWork2Input: {
      static constexpr std::int16_t kPrompts[] = {Msg(154), Msg(155), Msg(5188), Msg(5195)};
      // Same order as the steps: kTopInput is 5, 5 - 4 gives index 1, and so the default height
      // goes with the second prompt.
      const float values[] = {d.DefaultBase(), d.DefaultHeight(), v.WorkHeight1(), v.WorkHeight2()};
      s.length = values[s.step - kBaseInput];
      RequestGetLength(&s.length, kPrompts[s.step - kBaseInput], 0, s.lengthBlock, result);
      return result;
    }
    default: s.step = kLeave; return kModeLeave;
  }
}

// A switch key leaves the step at kMenu, so Ask shows the menu again. A value key only moves the
// step. A key found in neither table and not handled below changes nothing.
void HandleKey(TSettingsState& s) {
  const std::int16_t key = FunctionKeyIndex(s.key.key);
  for (const TSwitchKey& k : kSwitchKeys) {
    if (k.key == key) return FlipSwitch(k);
  }
  for (const TValueKey& k : kValueKeys) {
    if (k.key == key) {
      s.step = k.step;
      return;
    }
  }
  if (key == kViewDefinitionKey) {
    // Keys are read only in the menu, so that is the one place to come back to.
    s.savedStep = kMenu;
    s.step = kViewDefinition;
  } else if (key == kFrameBackKey) {
    s.step = kLeave;
  }
}

// Stores the answer of the finished step and returns to the menu; only the back key, Cancel or an
// unknown step leads out.
std::int16_t Step(TSettingsState& s) {
  TViewState& v = ViewState();
  TDrawingSettings& d = DrawingSettings();
  switch (s.step) {
    case kMenu: HandleKey(s); break;
    case kViewDefinition: s.step = s.savedStep; break;
    // Typed counts are clamped before they are stored. With a least division of 6, a typed 2 is
    // stored as 6.
    case kCurveDivisionInput: v.SetCurveDivision(ClampSegmentCount(s.count)); s.step = kMenu; break;
    case kCurveDivision2Input: v.SetCurveDivision2(ClampSegmentCount(s.count)); s.step = kMenu; break;
    case kBaseInput: d.SetDefaultBase(s.length); s.step = kMenu; break;
    case kTopInput: d.SetDefaultHeight(s.length); s.step = kMenu; break;
    case kWork1Input: v.SetWorkHeight1(s.length); s.step = kMenu; break;
    case kWork2Input: v.SetWorkHeight2(s.length); s.step = kMenu; break;
    default: s.step = kLeave; break;
  }
  if (s.step == kLeave) return kModeLeave;
  return Ask(s);
}

std::int16_t Enter(TSettingsState& s) {
  s = TSettingsState{};
  s.step = kMenu;
  return Ask(s);
}

// Sets the step only; a Step after this would take the default case and return kModeLeave.
void Cancel(TSettingsState& s) { s.step = kLeave; }

// The walk of the layers the commands work on, over entities of one type.
template <typename Visit>
void ForEachOfType(TEntityType type, Visit visit) {
  // The filter starts from the layers the commands work on and is then narrowed to one type. The
  // walk ends at a nil address or at the first record that cannot be read.
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(type));
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a) && ReadEntity(r, a);
       a = NextFilteredEntity(r, filter)) {
    // The next entity is looked up from r, so a visitor must leave it unchanged; both callers take
    // it by const reference.
    visit(r);
  }
}

}  // namespace settings_3d_mode
}  // namespace

void RedrawSurfaceMarks(bool net, bool on) {
  using namespace settings_3d_mode;
  // One context serves the whole walk, since only the record differs from one surface to the next.
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  // The surface itself stays as it is drawn; only the marks come or go.
  ctx.drawContents = 0;
  // Exactly one of the two flags is set, so a change of the nets leaves the points alone and the
  // other way round.
  ctx.markFlagA = net ? 1 : 0;
  ctx.markFlagB = net ? 0 : 1;
  ForEachOfType(TEntityType::bezsurf, [&](const TEntityRecord& r) {
    kv::DrawEntityInContext(ctx, r, static_cast<std::int16_t>(on ? kDrawDraw : kDrawErase), false);
  });
}

void RedrawSlabs(bool oldOption, bool newOption) {
  using namespace settings_3d_mode;
  // Two contexts are needed because a slab is handled twice, once as it looked before the flip and
  // once as it looks now.
  TDisplayContext before, after;
  InitScreenDisplayContext(before);
  // Copied before the option is set, so the two differ in viewFlagC alone.
  after = before;
  before.viewFlagC = oldOption ? 1 : 0;
  after.viewFlagC = newOption ? 1 : 0;
  ForEachOfType(TEntityType::slab3d, [&](const TEntityRecord& r) {
    // Switching off erases the slab with its marks, and that takes the edges too; the second call
    // puts them back. Switching on draws both looks, as there is nothing to remove. Each slab is
    // finished before the next is visited.
    kv::DrawEntityInContext(before, r, static_cast<std::int16_t>(newOption ? kDrawDraw : kDrawErase), false);
    kv::DrawEntityInContext(after, r, static_cast<std::int16_t>(kDrawDraw), false);
  });
}

void RegisterSettings3DMode() {
  using namespace settings_3d_mode;
  // The void argument fits Enter, which takes nothing but the state.
  RegisterMode(kSettings3DMode, DefineMode<TSettingsState, void>(Enter, Step, Cancel));
}

}  // namespace kv
