// Mode 1064: point entities placed in space, one undo step each. The height comes from the base or
// the top height of the drawing, or from the typed 3D point itself; only the first two are input of
// the view and so pass the projected view's mapping.
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/entity_init.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace point_marker_mode {

// The point step repeats after every stored point. The view definition is a detour that returns to
// the saved step, and any value other than these two makes Ask leave the mode.
enum TMarkerStep : std::int32_t { kLeave = 0, kPoint = 1, kViewDefinition = 2 };

constexpr std::int16_t kMenuNumber = -254;
constexpr std::int16_t kPrompt = Msg(5576);
constexpr std::int16_t kTypedHeight = 2;
constexpr std::int16_t kHeightLabels[3] = {Msg(4435), Msg(4436), Msg(4499)};
constexpr std::int16_t kPointDisplayMode = 4;

struct TMarkerState {
  std::int32_t step = 0, savedStep = 0;
  TVec3 point{};
  TPointRequest request;
};
static_assert(std::is_trivially_destructible_v<TMarkerState>);

// A stored mode outside 0..2 counts as 0, the base height, so -1 or 3 both give 0 and exactly one
// of the three height keys is shown as switched on.
std::int16_t HeightMode() {
  const std::int16_t mode = ViewState().PointHeightMode();
  return mode >= 0 && mode <= kTypedHeight ? mode : 0;
}

// A typed point brings its own z, so that mode has no drawing height to append and gets a fixed
// message.
void ShowHeightInfo(std::int16_t mode) {
  if (mode == kTypedHeight) {
    ShowInfoMessage(Msg(5202));
    return;
  }
  const TWorkingHeights h = WorkingHeights();
  TShortString text;
  AppendMessageText(text, kShortStringMax, mode == 0 ? Msg(5304) : Msg(5305));
  AppendLength(text, kShortStringMax, mode == 0 ? h.base : h.top);
  ShowInfoText(text.View());
}

void StorePoint(const TVec3& picked) {
  const std::int16_t mode = HeightMode();
  const TWorkingHeights h = WorkingHeights();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = picked;
  if (mode != kTypedHeight) {
    // The height replaces the picked z before the mapping, since the mapping must see the complete
    // view point: in mode 1 with a top height of 3072, a pick at (500, 200, 0) goes in as (500,
    // 200, 3072).
    r.mrkpnt.z = mode == 0 ? h.base : h.top;
    r.mrkpnt = ProjectedPointMapping().Point(r.mrkpnt);
  }
  StoreNew3DEntityUnlinked(r, kPointMarkerLabel);
}

std::int16_t Ask(TMarkerState& s) {
  std::int16_t result = kModeLeave;
  if (s.step == kViewDefinition) {
    CallViewDefinition(result);
    return result;
  }
  if (s.step != kPoint) return kModeLeave;
  const std::int16_t mode = HeightMode();
  SetMenuNumber(kMenuNumber);
  ClearKeyMenu();
  // Key 1 + i stands for height mode i; HandleKey reverses this with key - 1, so key 3 sets mode
  // 2.
  for (int i = 0; i < 3; ++i) SetToggleKeyLabel(1 + i, kHeightLabels[i], mode == i, true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  ShowPromptMessage(kPrompt);
  // Step reads the answer from this request, so it is emptied first and no key or point of the
  // previous round remains in it.
  s.request = TPointRequest{};
  if (mode == kTypedHeight) {
    RequestCoordinateSystemMode(s.request, result);
  } else {
    RequestGetPoint(kPointDisplayMode, s.request, result);
  }
  return result;
}

// Keys not handled here leave the step as it is, so Step simply asks for the point again, with the
// height mode read afresh.
void HandleKey(TMarkerState& s, std::int16_t code) {
  const std::int16_t key = FunctionKeyIndex(code);
  if (key >= 1 && key <= 3) {
    ViewState().SetPointHeightMode(static_cast<std::int16_t>(key - 1));
    ShowHeightInfo(static_cast<std::int16_t>(key - 1));
  } else if (key == kViewDefinitionKey) {
    s.savedStep = s.step;
    s.step = kViewDefinition;
  } else if (key == kFrameBackKey) {
    s.step = kLeave;
  }
}

std::int16_t Step(TMarkerState& s) {
  switch (s.step) {
    case kPoint:
      if (s.request.kind == kPointKeyEnded) {
        HandleKey(s, s.request.key);
      } else {
        // Any answer not ended by a key is taken as a point and stored at once, which leaves
        // Cancel nothing to remove from the drawing.
        StorePoint(MakeVec(s.request.point[0], s.request.point[1], s.request.point[2]));
      }
      break;
    case kViewDefinition: s.step = s.savedStep; break;
    default: return kModeLeave;
  }
  return Ask(s);
}

std::int16_t Enter(TMarkerState& s) {
  s.step = kPoint;
  return Ask(s);
}

void Cancel(TMarkerState& s) { s.step = kLeave; }

}  // namespace point_marker_mode
}  // namespace

void RegisterPointMarkerMode() {
  using namespace point_marker_mode;
  RegisterMode(kPointMarkerMode, DefineMode<TMarkerState, void>(Enter, Step, Cancel));
}

}  // namespace kv
