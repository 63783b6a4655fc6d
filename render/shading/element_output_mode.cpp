// Mode 1097: the 3D element output's menu. F1 hands the model of the perspective view to the
// level-3 record sink, places the output window and closes it again; the scope keys choose what
// goes; a sink that refuses a record shows 5804 and the menu comes back.
#include "render/shading/element_output_mode.h"

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "display/pipeline/redraw.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/facing.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/shading/element_output.h"

namespace kv {
namespace {
namespace element_output_menu {

enum : std::int16_t {
  kF1 = kKeyF1, kF2, kF3, kF4,
  kShiftF4 = kKeyShiftF1 + 3, kShiftF5, kShiftF6,
  kShiftF9 = kKeyShiftF1 + 8, kShiftF10,
};

constexpr std::int16_t kElementOutputMenu = -308;
constexpr std::int16_t kStepMenu = 1;
constexpr std::int16_t kStepView = 2;
constexpr std::int16_t kOutputUnavailable = Msg(5804);
constexpr std::int16_t kNeedsEyeView = Msg(5824);

// The output window lives from its first use to the program's end.
struct TElementOutputState {
  TLev3OutputState window;
};
TElementOutputState& OutputState() { return Ctx().State<TElementOutputState>(); }

struct TElementOutputModeState {
  std::int16_t step;
  TPointRequest point;
};

std::int16_t ShowMenu(TElementOutputModeState& s) {
  const bool open = OutputState().window.open;
  const std::int16_t scope = ViewState().Short(hidden_at::kScope);
  s.step = kStepMenu;
  ClearKeyMenu();
  SetMenuNumber(kElementOutputMenu);
  SetKeyLabel(1, Msg(4643), !open);
  SetKeyLabel(2, Msg(4644), open);
  SetKeyLabel(4, Msg(4645), open);
  SetToggleKeyLabel(14, Msg(4701), scope == 0, !open);
  SetToggleKeyLabel(15, Msg(4394), scope == 1, !open);
  SetToggleKeyLabel(16, Msg(4702), scope == 2, !open);
  SetKeyLabel(19, Msg(4377), true);
  SetKeyLabel(20, Msg(3480), true);
  ShowPromptMessage(Msg(5827));
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The entities of the view state's scope: the shown layers, the current layer or selection set 0.
void ScopeFilter(TEntityFilter& filter) {
  InitEntityFilter(filter);
  switch (ViewState().Short(hidden_at::kScope)) {
    case 1: SetFilterScope(filter, kFilterScopeLayer); break;
    case 2:
      SetFilterScope(filter, kFilterScopeSelectionSet);
      SetFilterSelectionSet(filter, 0);
      break;
    default: SetFilterScope(filter, kFilterScopeVisibleLayers); break;
  }
}

// F1: the whole output, the window placed, then closed. A refused record ends the sequence with
// message 5804 instead of an exception: the menu stays usable.
void RunOutput() {
  if (ViewState().ViewKind() != kPerspectiveViewKind) {
    ShowInfoMessage(kNeedsEyeView);
    return;
  }
  TEntityFilter filter;
  ScopeFilter(filter);
  TLayerRecord layer;
  if (!CreateLayerRecord(layer)) {
    ReportEntityNotStored();
    return;
  }
  TLev3OutputState& window = OutputState().window;
  bool done = RunLev3Output(filter) == 0;
  if (done) {
    window.open = true;
    done = Lev3PlaceWindow(window) == 0 && Lev3CloseWindow(window);
  }
  if (!done) ShowInfoMessage(kOutputUnavailable);
  if (ReadLayerOrFail(layer.addr, layer)) FreeLayerRecord(layer);
}

std::int16_t Key(TElementOutputModeState& s) {
  TLev3OutputState& window = OutputState().window;
  const std::int16_t key = s.point.key;
  switch (key) {
    case kF1:
      if (!window.open) RunOutput();
      break;
    case kF2:
      if (window.open && !Lev3CloseWindow(window)) ShowInfoMessage(kOutputUnavailable);
      break;
    case kF4:
      if (window.open && Lev3PlaceWindow(window) != 0) ShowInfoMessage(kOutputUnavailable);
      break;
    case kShiftF4:
    case kShiftF5:
    case kShiftF6:
      if (!window.open) {
        const auto scope = static_cast<std::int16_t>(key - kShiftF4);
        ViewState().SetShort(hidden_at::kScope, scope);
        ShowInfoMessage(static_cast<std::int16_t>(Msg(5772) + scope));
      }
      break;
    case kShiftF9: {
      s.step = kStepView;
      std::int16_t result = 0;
      SetNextMode1001(result);
      return result;
    }
    case kShiftF10:
      RedrawDrawingWindow();
      return kModeLeave;
    default: break;
  }
  return ShowMenu(s);
}

std::int16_t Enter(TElementOutputModeState& s) {
  s = TElementOutputModeState{};
  return ShowMenu(s);
}

std::int16_t Step(TElementOutputModeState& s) {
  if (s.step == kStepMenu && s.point.kind == kPointKeyEnded) return Key(s);
  return ShowMenu(s);
}

}  // namespace element_output_menu
}  // namespace

void RegisterElementOutputMode() {
  namespace m = element_output_menu;
  RegisterMode(kElementOutputMode, DefineMode<m::TElementOutputModeState, void>(m::Enter, m::Step));
}

void CloseElementOutputWindow() {
  TLev3OutputState& window = element_output_menu::OutputState().window;
  if (window.open) Lev3CloseWindow(window);
}

}  // namespace kv
