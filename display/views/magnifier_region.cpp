/*
 * Turns two picked corners of the drawing window into a square rectangle for the pixel zoom.
 * Entering resets the state and asks for the first corner; each answer arrives in the step
 * function, which keeps the corner, changes the state and asks again. AskCorner reads that state
 * for the prompt and the base point, so the state must be set before it is called. The base point
 * belongs to the shared system variables, so leaving clears it again.
 */
#include "display/views/magnifier_region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "database/access/screen_world.h"
#include "display/pipeline/screen_areas.h"
#include "display/views/pixel_zoom.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {

namespace {

constexpr int kRegionMenu = 805;
constexpr std::int16_t kMagnifierFirstPrompt = Msg(2095);
constexpr std::int16_t kMagnifierSecondPrompt = Msg(2096);

enum : std::uint8_t { kFirstCorner = 10, kSecondCorner = 20 };

struct TMagnifierRegionState {
  std::uint8_t state = kFirstCorner;
  float corners[2][2] = {};  // screen coordinates of the drawing window
  float firstPoint[3] = {};  // the first corner in the drawing, where the rubber rectangle starts
  TPointRequest point;
};

std::int16_t AskCorner(TMagnifierRegionState& s) {
  ClearKeyMenu();
  SetMenuNumber(kRegionMenu);
  ShowExitKey();
  TSystemVariables& sys = Sys();
  if (s.state == kSecondCorner) {
    std::copy(s.firstPoint, s.firstPoint + 3, sys.basePoint);
    sys.basePointSet = 1;
    sys.echoKind = 0;  // the rubber rectangle from the first corner
  } else {
    sys.basePointSet = 0;
  }
  ShowPromptMessage(s.state == kFirstCorner ? kMagnifierFirstPrompt : kMagnifierSecondPrompt);
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The square on the region's shorter side at its corner of the smaller x and y, in device pixels.
void PlaceRegion(const TMagnifierRegionState& s) {
  const auto whole = [](float v) { return static_cast<int>(std::trunc(v)); };
  int left = whole(std::min(s.corners[0][0], s.corners[1][0]));
  int right = whole(std::max(s.corners[0][0], s.corners[1][0]));
  int top = whole(std::min(s.corners[0][1], s.corners[1][1]));
  int bottom = whole(std::max(s.corners[0][1], s.corners[1][1]));
  // Corners (10.7, 50.2) and (110.9, 90.8) give left 10, right 110, top 50 and bottom 90. The
  // width of 100 exceeds the height of 40, so right moves to 50 and a 40 by 40 square remains.
  if (right - left < bottom - top) {
    bottom = top + (right - left);
  } else {
    right = left + (bottom - top);
  }
  // The corners count from the drawing window's own corner, so its position is added to reach
  // device pixels.
  const TRect16& window = Sys().screenAreas[kAreaDrawingWindow];
  left += window.left;
  right += window.left;
  top += window.top;
  bottom += window.top;
  SetPixelZoomRect(left, top, right, bottom);
}

std::int16_t EnterMagnifierRegion(TMagnifierRegionState& s) {
  s = {};
  return AskCorner(s);
}

std::int16_t StepMagnifierRegion(TMagnifierRegionState& s) {
  // No point came, so a key did. The back key at the second corner returns to the first, and at
  // the first it leaves the mode; another key repeats the question with the state unchanged.
  if (s.point.kind != kPointGiven) {
    if (s.point.key == kBackKey) {
      if (s.state == kFirstCorner) {
        Sys().basePointSet = 0;
        return kModeLeave;
      }
      s.state = kFirstCorner;
    }
    return AskCorner(s);
  }
  const int corner = s.state == kFirstCorner ? 0 : 1;
  WorldToScreen(s.corners[corner][0], s.corners[corner][1], s.point.point[0], s.point.point[1]);
  if (s.state == kFirstCorner) {
    std::copy(s.point.point, s.point.point + 3, s.firstPoint);
    s.state = kSecondCorner;
    return AskCorner(s);
  }
  PlaceRegion(s);
  // Another region may follow.
  s.state = kFirstCorner;
  return AskCorner(s);
}

}  // namespace

void RegisterMagnifierRegionMode() {
  RegisterMode(kMagnifierRegionMode,
               DefineMode<TMagnifierRegionState, void>(EnterMagnifierRegion, StepMagnifierRegion,
                                                       [](TMagnifierRegionState&) { Sys().basePointSet = 0; }));
}

}  // namespace kv
