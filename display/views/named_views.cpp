/*
 * Runs four modes over the zoom table and the drawing's view slots: picking a level, zooming by
 * levels, the named view menu and restoring a slot. A mode asks through a request, returns that
 * request's result to the engine and goes on in its step function once the answer is there, so
 * what must outlast a question lives in the mode's state. The menu hands restoring and level
 * zooming to the other modes and shows itself again afterwards. Restoring sets the zoom table
 * first and turns to the layers only when the slot and the drawing's setting allow it.
 */
#include "display/views/named_views.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/ports/shell.h"
#include "display/views/zoom_pan.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {

constexpr int kCaptionText = 1000;  // string table: the caption of the program's boxes
constexpr std::int16_t kEmptySlotLevel = 10;
constexpr std::uint16_t kMoveRefresh = kRefreshRedraw | kRefreshScreenRequest;

// Level n's factor, or 0 when the table has no usable level n.
float ViewsLevelFactor(int n) {
  if (n < 1 || n > ZoomEntryCount()) return 0;
  const float f = ZoomTable().Factor(n);
  // A factor that is zero, negative or not a number fails this comparison and comes back as 0, so
  // callers need only test for a result above 0.
  return f > 0 ? f : 0;
}

// The list position (from 0) of the current layer; -1 when it is not in the list.
std::int16_t ViewsCurrentLayerPosition() {
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  int at = 0;
  int found = -1;
  ForEachListLayer([&](TEntityAddress address, const TLayerRecord&) {
    if (SameAddress(address, current)) {
      // The counter moves only past layers that did not match, so the first layer gives 0 and the
      // third gives 2.
      found = at;
      return false;
    }
    ++at;
    return true;
  });
  return static_cast<std::int16_t>(found);
}

// ---- Mode 534 -----------------------------------------------------------------------------------

struct TScalePickState {
  TKeyOrPointRequest menu;
};
static_assert(std::is_trivially_destructible_v<TScalePickState>);

std::int16_t AskLevel(TScalePickState& s) {
  ClearKeyMenu();
  const int count = ZoomEntryCount();
  for (int n = 1; n <= count; ++n) {
    char label[kZoomLabelLength];
    // Level n's label starts n - 1 fixed lengths into the label block, so level 3 is read two
    // lengths in. The view below gets an explicit length because no terminator is added to the
    // buffer.
    ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
    SetKeyLabelText(n, std::string_view(label, kZoomLabelLength));
  }
  // Its own back label in place of the exit key's, so the menu is shown here.
  SetKeyLabel(20, Msg(3301), true);
  RefreshKeyMenu();
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// Turns the key into the caller's answer. A key within the table's count is written through the
// target, which may be null; key 20 sets the cancelled flag and leaves the target untouched. Any
// other key, such as 13 with 12 levels, asks again.
std::int16_t StepScalePick(TScalePickState& s, TScalePickRequest& request) {
  const std::int16_t n = FunctionKeyIndex(s.menu.key);
  if (n >= 1 && n <= ZoomEntryCount()) {
    if (request.target) *static_cast<std::int16_t*>(request.target) = n;
    return kModeLeave;
  }
  if (n == 20) {
    request.cancelled = 1;
    return kModeLeave;
  }
  return AskLevel(s);
}

// ---- Mode 535 -----------------------------------------------------------------------------------

struct TScaleZoomState {
  std::int16_t level;
  std::int16_t startLevel;
  float startX, startY;
  std::uint8_t applied;
  TScalePickRequest pick;
};
static_assert(std::is_trivially_destructible_v<TScaleZoomState>);

std::int16_t AskZoomLevel(TScaleZoomState& s) {
  SetMenuNumber(128);
  ShowPromptMessage(Msg(295));
  // Cleared before each pick, because the pick writes here only when a level is chosen and an old
  // value must not pass for a new choice.
  s.level = 0;
  std::int16_t result = kModeLeave;
  RequestScalePick(&s.level, s.pick, result);
  return result;
}

std::int16_t EnterScaleZoom(TScaleZoomState& s) {
  const TZoomTable& table = ZoomTable();
  s.startLevel = table.Step();
  s.startX = table.OriginX();
  s.startY = table.OriginY();
  return AskZoomLevel(s);
}

std::int16_t StepScaleZoom(TScaleZoomState& s) {
  if (s.pick.cancelled) {
    // One history entry for the whole walk through the levels: the view the user came from.
    if (s.applied) ZoomTable().PushViewHistory(s.startLevel, s.startX, s.startY);
    return kModeLeave;
  }
  // Picking the level already in use, or one without a usable factor, changes nothing and does not
  // count as a step of the walk.
  if (s.level != ZoomTable().Step() && ViewsLevelFactor(s.level) > 0) {
    ZoomToScaleIndex(s.level);
    s.applied = 1;
  }
  return AskZoomLevel(s);
}

// ---- Mode 537 -----------------------------------------------------------------------------------

struct TRestoreViewState {
  std::int16_t slot;
};
static_assert(std::is_trivially_destructible_v<TRestoreViewState>);

std::int16_t EnterRestoreView(TRestoreViewState& s, TMode537Request& request) {
  const int n = request.word;
  s.slot = request.word;
  // Checked before the history is pushed and before the shift by n - 1 below, so a slot number out
  // of range changes nothing.
  if (n < 1 || n > kViewSlotCount) return kModeLeave;
  ShowDefaultInfoMessage();
  TZoomTable& table = ZoomTable();
  const TViewSlot slot = DrawingSettings().ViewSlot(n);
  const std::int16_t oldLevel = table.Step();
  const float oldX = table.OriginX(), oldY = table.OriginY(), oldFactor = table.CurrentFactor();
  table.PushViewHistory(oldLevel, oldX, oldY);

  // A level beyond the table takes its last one; with no usable level the scale stays.
  const bool empty = slot.scaleIndex < 1;
  const int wanted = std::min<int>(empty ? kEmptySlotLevel : slot.scaleIndex, ZoomEntryCount());
  if (ViewsLevelFactor(wanted) > 0) {
    table.SetStep(static_cast<std::int16_t>(wanted));
    table.SetCurrentFactor(ViewsLevelFactor(wanted));
  }
  if (empty) {
    const double f = table.CurrentFactor();
    if (f > 0) {
      int w = 0, h = 0;
      DrawingWindowPort().DrawingWindowSize(w, h);
      // Puts the world origin in the middle of the window. With a width of 1000 pixels at factor 2
      // the left edge lies at -250, so world 0 falls 500 pixels in.
      table.SetOrigin(static_cast<float>(-w / 2.0 / f), static_cast<float>(-h / 2.0 / f));
    }
    ShowInfoMessage(Msg(2094));
  } else {
    table.SetOrigin(slot.originX, slot.originY);
  }
  UpdateViewWindow();
  DisplayShellPort().UpdateScaleStatus();

  // A position of -1 means the current layer was not found in the list when the view was stored.
  // In that case, or with the setting off, the layers stay as they are and a refresh ends the
  // work.
  if (slot.layerPosition == -1 || !DrawingSettings().ViewsCarryLayers()) {
    RefreshScreen(kMoveRefresh);
    return kModeLeave;
  }
  const std::int16_t bit = static_cast<std::int16_t>(1 << (n - 1));
  int count = 0;
  bool anyInView = false;
  // This pass only counts and looks. The layer set is judged before a record is written, so a
  // refusal below leaves the layers as they were.
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    ++count;
    anyInView = anyInView || (layer.onoff & bit) != 0;
    return true;
  });
  // The stored current layer must still exist: layers deleted since leave the view's set unknown.
  if (!anyInView || slot.layerPosition < 0 || slot.layerPosition >= count) {
    // An empty slot has no view of its own to fall back from: its centred view stays.
    if (!empty) {
      table.SetStep(oldLevel);
      table.SetCurrentFactor(oldFactor);
      table.SetOrigin(oldX, oldY);
      UpdateViewWindow();
      DisplayShellPort().UpdateScaleStatus();
    }
    ShowInfoMessage(Msg(6353));
    return kModeLeave;
  }
  RepaintDrawing(0);
  TEntityAddress last, atPosition;
  SetNilAddress(last);
  SetNilAddress(atPosition);
  int at = 0;
  ForEachListLayer([&](TEntityAddress address, const TLayerRecord& read) {
    // The callback gets a const record, so it changes a copy and writes it back, and only when the
    // visibility differs from the stored bit.
    TLayerRecord layer = read;
    const bool on = (layer.onoff & bit) != 0;
    if (layer.Visible != on) {
      layer.Visible = on;
      WriteLayer(layer);
    }
    if (on) last = address;
    if (on && at == slot.layerPosition) atPosition = address;
    ++at;
    return true;
  });
  // The last layer visible in the view becomes current first, then the stored current layer takes
  // over if its own bit is set. With that bit clear, the last visible layer stays the choice.
  if (!IsNilAddress(last)) MakeLayerCurrent(last, true);
  if (!IsNilAddress(atPosition)) MakeLayerCurrent(atPosition, true);
  RepaintDrawing(1);
  return kModeLeave;
}

// ---- Mode 536 -----------------------------------------------------------------------------------

enum TViewMenuStep : std::int16_t {
  // The step is set before each question, so StepNamedViews knows which one an answer belongs to.
  // With kViewSubMode another mode was called, and its return leads back to the menu.
  kViewMenu = 1,
  kViewStoreKey = 5,
  kViewStoreName = 6,
  kViewRenameKey = 7,
  kViewRenameName = 8,
  kViewSubMode = 9,
};

struct TNamedViewState {
  std::int16_t step;
  std::int16_t slot;
  std::int16_t layerPosition;
  TKeyOrPointRequest menu;
  TShortString name;
  TStringRequest edit;
  TMode537Request restore;
};
static_assert(std::is_trivially_destructible_v<TNamedViewState>);

std::int16_t AskViewMenu(TNamedViewState& s);

std::int16_t AskSlotKey(TNamedViewState& s, std::int16_t prompt) {
  ClearKeyMenu();
  ShowViewSlotLabels();
  ShowExitKey();
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AskSlotName(TNamedViewState& s) {
  ShowPromptMessage(Msg(290));
  // Reset so that the result of an earlier edit cannot be read as the answer to this one. The name
  // itself stays in the state and is the text being edited.
  s.edit = TStringRequest{};
  std::int16_t result = kModeLeave;
  RequestEditString(&s.name, kViewSlotNameMax, s.edit, result);
  return result;
}

std::int16_t Ask(TNamedViewState& s) {
  SetMenuNumber(36);
  switch (s.step) {
    case kViewStoreKey: return AskSlotKey(s, Msg(288));
    case kViewRenameKey: return AskSlotKey(s, Msg(289));
    case kViewStoreName:
    case kViewRenameName: return AskSlotName(s);
    default: s.step = kViewMenu; return AskViewMenu(s);
  }
}

std::int16_t Goto(TNamedViewState& s, TViewMenuStep step) {
  s.step = step;
  return Ask(s);
}

std::int16_t AskViewMenu(TNamedViewState& s) {
  ClearKeyMenu();
  ShowViewSlotLabels();
  SetKeyLabel(12, Msg(3373), true);
  SetKeyLabel(13, Msg(3374), true);
  SetKeyLabel(14, Msg(3375), true);
  SetKeyLabel(15, Msg(3376), true);
  SetToggleKeyLabel(16, Msg(3498), DrawingSettings().ViewsCarryLayers(), true);
  ShowExitKey();
  ShowPromptMessage(Msg(287));
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// Calls another mode by answering its number to the engine. The called mode gets no request block,
// so the parameter pointer is cleared instead of being left aimed at an earlier block.
std::int16_t CallMode(TNamedViewState& s, std::int16_t mode) {
  s.step = kViewSubMode;
  ModeParameterPointer() = nullptr;
  return mode;
}

std::int16_t OnViewMenu(TNamedViewState& s) {
  const std::int16_t n = FunctionKeyIndex(s.menu.key);
  if (n >= 1 && n <= kViewSlotCount) {
    s.step = kViewSubMode;
    std::int16_t result = kModeLeave;
    RequestMode537(n, s.restore, result);
    return result;
  }
  switch (n) {
    case 12: return Goto(s, kViewStoreKey);
    case 13: return Goto(s, kViewRenameKey);
    case 14: return CallMode(s, kScaleZoomMode);
    case 15: return CallMode(s, 512);
    case 16: {
      const bool on = !DrawingSettings().ViewsCarryLayers();
      DrawingSettings().SetViewsCarryLayers(on);
      ShowInfoMessage(on ? Msg(644) : Msg(645));
      return Ask(s);
    }
    case 20: return kModeLeave;
    default: return Ask(s);
  }
}

std::int16_t OnStoreKey(TNamedViewState& s) {
  const std::int16_t n = FunctionKeyIndex(s.menu.key);
  if (n == 20) return Goto(s, kViewMenu);
  // The back key is handled first, so going back does not bring up this message. At step 0 there
  // is no level to store, and a slot key returns to the menu.
  if (ZoomTable().Step() == 0) {
    ShowInfoMessage(Msg(2069));
    return Goto(s, kViewMenu);
  }
  if (n < 1 || n > kViewSlotCount) return Ask(s);
  s.slot = n;
  s.layerPosition = ViewsCurrentLayerPosition();
  s.name = DrawingSettings().ViewSlot(n).name;
  return Goto(s, kViewStoreName);
}

std::int16_t OnRenameKey(TNamedViewState& s) {
  const std::int16_t n = FunctionKeyIndex(s.menu.key);
  if (n == 20) return Goto(s, kViewMenu);
  if (n < 1 || n > kViewSlotCount) return Ask(s);
  s.slot = n;
  s.name = DrawingSettings().ViewSlot(n).name;
  return Goto(s, kViewRenameName);
}

// "Situace %s již existuje !\r\nPřepsat?" with the name in the boxes' code page.
bool ConfirmOverwrite(std::string_view name) {
  std::string text = platform::Utf8ToAnsi("Situace ");
  text += platform::OemToAnsi(name);
  text += platform::Utf8ToAnsi(" již existuje !\r\nPřepsat?");
  return MessageBoxPort().ShowMessageBox(text, LoadResourceText(kCaptionText), platform::kMbYesNo) ==
         platform::kIdYes;
}

void StoreNamed(int n, std::string_view name) {
  StoreViewSlot(n);
  DrawingSettings().SetViewSlotName(n, name);
}

std::int16_t OnSlotName(TNamedViewState& s) {
  if (s.edit.resultKind != kInputDone) return Goto(s, kViewMenu);
  const std::string_view name = s.name.View();
  if (name.empty()) {
    ShowInfoMessage(Msg(6565));
    return Ask(s);
  }
  int other = 0;
  // The slot's own name is no clash, so confirming it unchanged stores or renames without a
  // question.
  const bool clash = FindViewSlotByName(name, other) && other != s.slot;
  if (s.step == kViewRenameName) {
    if (clash) {
      ShowInfoMessage(Msg(6675));
      return Ask(s);
    }
    DrawingSettings().SetViewSlotName(s.slot, name);
    return Goto(s, kViewMenu);
  }
  if (clash) {
    if (!ConfirmOverwrite(name)) {
      ShowInfoMessage(Msg(6675));
      return Ask(s);
    }
    // The view goes into the slot that already has the name. The slot picked with the key stays as
    // it was, so the name is not given to a second slot.
    StoreNamed(other, name);
    return Goto(s, kViewMenu);
  }
  StoreNamed(s.slot, name);
  return Goto(s, kViewMenu);
}

std::int16_t StepNamedViews(TNamedViewState& s) {
  switch (s.step) {
    case kViewStoreKey: return OnStoreKey(s);
    case kViewRenameKey: return OnRenameKey(s);
    case kViewStoreName:
    case kViewRenameName: return OnSlotName(s);
    case kViewSubMode: return Goto(s, kViewMenu);
    default: return OnViewMenu(s);
  }
}

}  // namespace

void StoreViewSlot(int n) {
  if (n < 1 || n > kViewSlotCount) return;
  const TZoomTable& table = ZoomTable();
  // Starts from the stored slot so that its name survives; only the view fields are replaced.
  TViewSlot slot = DrawingSettings().ViewSlot(n);
  slot.originX = table.OriginX();
  slot.originY = table.OriginY();
  slot.scaleIndex = table.Step();
  slot.layerPosition = ViewsCurrentLayerPosition();
  DrawingSettings().SetViewSlot(n, slot);
  const std::int16_t bit = static_cast<std::int16_t>(1 << (n - 1));
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& read) {
    TLayerRecord layer = read;
    // Slot 3 uses bit value 4: a visible layer with word 1 gets 5, and a hidden one with word 5
    // gets 1. The other slots' bits are kept, and the highest value, 512 for slot 10, fits the
    // 16-bit word.
    const std::int16_t word = static_cast<std::int16_t>(layer.Visible ? (layer.onoff | bit) : (layer.onoff & ~bit));
    if (word != layer.onoff) {
      layer.onoff = word;
      WriteLayer(layer);
    }
    return true;
  });
}

bool FindViewSlotByName(std::string_view name, int& n) {
  for (int i = 1; i <= kViewSlotCount; ++i) {
    if (DrawingSettings().ViewSlot(i).name.View() == name) {
      n = i;
      return true;
    }
  }
  return false;
}

void ShowViewSlotLabels() {
  for (int n = 1; n <= kViewSlotCount; ++n) {
    TShortString label = DrawingSettings().ViewSlot(n).name;
    SetKeyLabelText(n, label.View());
  }
}

bool RegisterNamedViewModes() {
  // Each later registration stands to the left of "&& ok", so a number already taken does not keep
  // the remaining modes from being registered.
  bool ok = RegisterMode(kScalePickMode, DefineMode<TScalePickState, TScalePickRequest>(
                                             [](TScalePickState& s, TScalePickRequest&) { return AskLevel(s); },
                                             StepScalePick));
  ok = RegisterMode(kScaleZoomMode, DefineMode<TScaleZoomState, void>(EnterScaleZoom, StepScaleZoom)) && ok;
  ok = RegisterMode(kNamedViewMenuMode, DefineMode<TNamedViewState, void>(
                                            [](TNamedViewState& s) { return Goto(s, kViewMenu); }, StepNamedViews)) &&
       ok;
  // EnterRestoreView answers kModeLeave on every path and calls no other mode, so the step
  // function is left with nothing to do.
  ok = RegisterMode(kRestoreViewMode, DefineMode<TRestoreViewState, TMode537Request>(
                                          EnterRestoreView, [](TRestoreViewState&, TMode537Request&) {
                                            return kModeLeave;
                                          })) &&
       ok;
  return ok;
}

}  // namespace kv
