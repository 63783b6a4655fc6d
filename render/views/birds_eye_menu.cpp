/*
 * Runs a loop in which Enter opens and shows the window, and each later event makes Answer pick
 * the next state and Request act on it. AskWindow hands the click or key to BirdNextEvent through
 * the shared event record, and the flags that come back are read in kAnswer. A zoom goes through
 * kHide, kZoomWindow and kShowAgain in turn. The other requests lead back to kNextEvent, until a
 * close, a failed show or an answer without a flag ends the mode.
 */
#include "render/views/birds_eye_menu.h"

#include "engine/input/screen_elements.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "shell/birds_eye/birds_eye_placement.h"

namespace kv {
namespace {
namespace birds_eye_menu {

constexpr int kBirdsEyeMenuNumber = 790;
constexpr std::int16_t kRelayMessage = Msg(2052);
constexpr std::int16_t kCannotOpen = Msg(2055);
constexpr std::int16_t kCannotShow = Msg(2056);
constexpr std::int16_t kCannotHide = Msg(2058);
constexpr std::int16_t kKeyLabelBase = 3247;

// The relay's states: a request is made on entering a state, its answer read on the next event.
enum : std::int32_t {
  kNextEvent = 1, kAnswer = 10, kWaitKey = 15, kAskWindow = 20, kZoomWindow = 30, kClose = 40,
  kClearMenu = 50, kLabelKey = 60, kRepaintMenu = 70, kIdle = 80, kHide = 90, kShowAgain = 100,
};
// Indices into the event's flags. kAnswer tests them in this order, so a zoom goes first when
// several are set.
enum : int { kZoomRequest, kCloseRequest, kKeyWanted, kClearKeys, kLabelAKey, kRepaintKeys };

// Whether this mode has the window shown at the moment.
struct TBirdsEyeRelay {
  std::uint8_t shown = 0;
};
TBirdsEyeRelay& Relay() { return Ctx().State<TBirdsEyeRelay>(); }

struct TBirdsEyeMenuState {
  std::int32_t state;
  // Set once in Enter. It decides whether closing leaves the window open, and which flag the
  // record gets back.
  std::uint8_t shownBefore;
  // The click in the window that started the mode, handed to the window once.
  std::uint8_t clickPending;
  std::int16_t clickX, clickY;
  TBirdEventExchange event;
  TPointRequest input;
  TMode511Request zoom;
};

void SetShownFlag(bool shown) {
  if (TBirdEye* b = BirdEyeRecord()) b->shown = shown;
}

// The click goes out with the first call only; later calls carry click false. If BirdNextEvent
// fails, the flags are zeroed, so kAnswer finds no request and the mode ends instead of acting on
// old flags.
void AskWindow(TBirdsEyeMenuState& s) {
  TBirdEventExchange& e = s.event;
  e.click = s.clickPending != 0;
  if (e.click) {
    e.x = s.clickX;
    e.y = s.clickY;
    s.clickPending = 0;
  }
  if (!BirdNextEvent(e)) {
    for (std::uint8_t& f : e.flags) f = 0;
  }
}

// The label triple holds key, message offset and kind: {3, 5, 1} puts message 3252 on key 3 as a
// toggle with false. A kind outside 0 to 2 sets nothing.
void LabelKey(const TBirdEventExchange& e) {
  const int key = e.label[0];
  const auto message = static_cast<std::int16_t>(e.label[1] + kKeyLabelBase);
  switch (e.label[2]) {
    case 0: SetKeyLabel(key, message, true); break;
    case 1: SetToggleKeyLabel(key, message, false, true); break;
    case 2: SetToggleKeyLabel(key, message, true, true); break;
    default: break;
  }
}

void CloseRelay(TBirdsEyeMenuState& s) {
  TBirdsEyeRelay& relay = Relay();
  if (relay.shown) {
    // BirdHide writes to its argument, so it gets a copy; shownBefore is still needed below.
    std::uint8_t shown = s.shownBefore;
    if (!BirdHide(shown)) {
      SetShownFlag(false);
      ShowInfoMessage(kCannotHide);
    }
  }
  relay.shown = 0;
  // Only a window that was not shown when the mode began is closed here.
  if (s.shownBefore == 0) BirdClose();
  SetShownFlag(s.shownBefore != 0);
}

// The request of the state entered.
std::int16_t Request(TBirdsEyeMenuState& s) {
  TBirdEventExchange& e = s.event;
  switch (s.state) {
    case kNextEvent:
      // The last key and point are cleared so that they are not delivered twice. This must come
      // before AskWindow, which fills in a pending click. kAskWindow skips the clearing because
      // kWaitKey has just stored its answer there.
      e.keyCode = 0;
      e.keyIndex = 0;
      e.x = e.y = 0;
      e.extra = 0;
      AskWindow(s);
      break;
    case kAskWindow: AskWindow(s); break;
    case kWaitKey: {
      std::int16_t result = kModeStay;
      RequestGetPoint(kKeepDisplayMode, s.input, result);
      return result;
    }
    case kZoomWindow: {
      s.zoom = TMode511Request{};
      const float low[3] = {static_cast<float>(e.point1[0]), static_cast<float>(e.point1[1]), 0};
      const float high[3] = {static_cast<float>(e.point2[0]), static_cast<float>(e.point2[1]), 0};
      std::int16_t result = kModeStay;
      RequestMode511(low, high, s.zoom, result);
      return result;
    }
    case kClearMenu: ClearKeyMenu(); break;
    case kLabelKey: LabelKey(e); break;
    case kRepaintMenu: RefreshKeyMenu(); break;
    case kHide: {
      TBirdsEyeRelay& relay = Relay();
      if (relay.shown) {
        std::uint8_t shown = s.shownBefore;
        if (!BirdHide(shown)) ShowInfoMessage(kCannotHide);
      }
      SetShownFlag(s.shownBefore != 0);
      relay.shown = 0;
      break;
    }
    case kShowAgain:
      // On failure the flag keeps the value kHide gave it, and the relay stays marked as not
      // shown.
      if (!BirdShow()) {
        ShowInfoMessage(kCannotShow);
        return kModeLeave;
      }
      SetShownFlag(true);
      Relay().shown = 1;
      break;
    default: break;
  }
  return kModeStay;
}

// The answer to the state's request: the next state, or leaving.
std::int16_t Answer(TBirdsEyeMenuState& s) {
  const TBirdEventExchange& e = s.event;
  switch (s.state) {
    case kNextEvent:
    case kAskWindow: s.state = kAnswer; break;
    case kWaitKey:
      s.event.keyCode = s.input.key;
      s.event.x = ScreenElementState().pointerX;
      s.event.y = ScreenElementState().pointerY;
      // Only a key that ended the request gets an index; a picked point gives 0.
      s.event.keyIndex = s.input.kind == kPointKeyEnded ? KeyIndexOfCode(s.input.key) : 0;
      s.state = kAskWindow;
      break;
    case kAnswer:
      if (e.flags[kZoomRequest]) s.state = kHide;
      else if (e.flags[kCloseRequest]) s.state = kClose;
      else if (e.flags[kKeyWanted]) s.state = kWaitKey;
      else if (e.flags[kClearKeys]) s.state = kClearMenu;
      else if (e.flags[kLabelAKey]) s.state = kLabelKey;
      else if (e.flags[kRepaintKeys]) s.state = kRepaintMenu;
      else return kModeLeave;
      break;
    case kHide: s.state = kZoomWindow; break;
    case kZoomWindow: s.state = kShowAgain; break;
    case kClose:
      CloseRelay(s);
      return kModeLeave;
    default: s.state = kNextEvent; break;
  }
  // Closing makes no request of its own: the mode stays, and the next event runs CloseRelay.
  if (s.state == kClose) return kModeStay;
  return Request(s);
}

std::int16_t Enter(TBirdsEyeMenuState& s) {
  const TBirdEye* b = BirdEyeRecord();
  s.shownBefore = b != nullptr && b->shown ? 1 : 0;
  // The pointer position is taken now, before opening and showing the window, and goes out with
  // the first request below.
  s.clickPending = 1;
  s.clickX = ScreenElementState().pointerX;
  s.clickY = ScreenElementState().pointerY;
  if (s.shownBefore == 0 && !BirdOpen()) {
    ShowInfoMessage(kCannotOpen);
    return kModeLeave;
  }
  ClearKeyMenu();
  RefreshKeyMenu();
  if (!BirdShow()) {
    ShowInfoMessage(kCannotShow);
    return kModeLeave;
  }
  Relay().shown = 1;
  SetMenuNumber(kBirdsEyeMenuNumber);
  ShowInfoMessage(kRelayMessage);
  SetShownFlag(true);
  s.state = kNextEvent;
  return Request(s);
}

}  // namespace birds_eye_menu
}  // namespace

// Index 10 is never given: kKeyF1 + 8 gives 9, kKeyF1 + 9 gives 0, and kKeyShiftF1 starts at 11.
std::int32_t KeyIndexOfCode(std::int16_t code) {
  if (code >= kKeyF1 && code <= kKeyF1 + 8) return code - kKeyF1 + 1;
  if (code >= kKeyShiftF1 && code <= kKeyShiftF1 + 9) return code - kKeyShiftF1 + 11;
  return 0;
}

void RegisterBirdsEyeMenuMode() {
  namespace m = birds_eye_menu;
  RegisterMode(kBirdsEyeMenuMode, DefineMode<m::TBirdsEyeMenuState, void>(m::Enter, m::Answer));
}

}  // namespace kv
