#include "shell/tool_windows/switches_window_state.h"

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "engine/commands/line_drawing.h"
#include "engine/commands/toggle_commands.h"
#include "engine/core/mode_engine.h"
#include "engine/input/event_gate.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/text/message_numbers.h"
#include "shell/ports/links.h"

namespace kv {

namespace {

constexpr std::int16_t kSwitchIdents[kSwitchChildCount] = {
    Msg(6634), Msg(6636), Msg(151), Msg(6640), Msg(6670), Msg(6642), Msg(6644), Msg(6646), Msg(6746),
};

// The key codes of the global commands the buttons stand for.
constexpr std::int16_t kSnapKey = 531;
constexpr std::int16_t kWallKey = 528;
constexpr std::int16_t kObjectModeKey = 515;
constexpr std::int16_t kGeoParaKey = 8060;
constexpr std::int16_t kLineSearchKey = 571;
constexpr std::int16_t kHatchKey = 9000;
constexpr std::int16_t kFillKey = 9001;
constexpr std::int16_t kSwitchEscKey = 27;
constexpr std::int16_t kSwitchEnterKey = 13;

constexpr std::int16_t kSwitchTrvRefused = Msg(2177);
constexpr std::int16_t kSwitchTrvOn = Msg(2171);
constexpr std::int16_t kSwitchTrvOff = Msg(2170);
constexpr std::int16_t kSwitchArchitectureLabel = Msg(6275);
constexpr std::int16_t kSwitchWallsLabel = Msg(3281);

// The display switches' menu, whose keys 3 and 11 show hatching and filling.
constexpr std::int16_t kDisplaySwitchesMenu = 440;

// Key n of the display switches' menu, while it is shown, turns to the other state.
void FlipDisplayMenuKey(int n) {
  const TBtnState* key = GetKey(n);
  if (GetMenuNumber() != kDisplaySwitchesMenu || !key || !key->set) return;
  SetToggleKeyLabelText(n, key->label.View(), !key->on);
  RefreshKeyMenu();
}

struct TSwitchesSlot {
  TSwitchesState* state = nullptr;
};
TSwitchesSlot& SwitchesSlot() { return Ctx().State<TSwitchesSlot>(); }

}  // namespace

std::int16_t SwitchIdent(int child) {
  return child >= 0 && child < kSwitchChildCount ? kSwitchIdents[child] : std::int16_t{0};
}

TLayoutTable BuildSwitchesVerticalLayout(const TSwitchesMetrics& m) {
  const int r = m.rowHeight;
  const int w = m.columnWidth;
  const int h = w / 2;
  TLayoutTable t;
  t.client = {0, 0, w, 5 * r};
  t.controls.resize(kSwitchChildCount);
  t.controls[kSwitchTrv] = {0, 0, w, r};
  for (int k = 1; k <= 4; ++k) {
    t.controls[static_cast<std::size_t>(2 * k - 1)] = {0, k * r, h, r};
    t.controls[static_cast<std::size_t>(2 * k)] = {h, k * r, h, r};
  }
  return t;
}

TLayoutTable BuildSwitchesHorizontalLayout(const TSwitchesMetrics& m, bool recognitionVisible) {
  const int s = m.stripHeight;
  TLayoutTable t;
  t.controls.resize(kSwitchChildCount);
  t.controls[kSwitchTrv] = {0, 0, m.width4, s};
  for (int i = 1; i < kSwitchChildCount; ++i)
    t.controls[static_cast<std::size_t>(i)] = {m.width4 + (i - 1) * m.width3, 0, m.width3, s};
  t.client = {0, 0, m.width4 + (recognitionVisible ? 8 : 7) * m.width3, s};
  return t;
}

// ---- TSwitchesState ----------------------------------------------------------------------------

TSwitchesState::TSwitchesState(const TSwitchesMetrics& metrics, TEventGate& gate, TSwitchesHost& host)
    : metrics_(metrics),
      vertical_(BuildSwitchesVerticalLayout(metrics)),
      horizontal_(BuildSwitchesHorizontalLayout(metrics, false)),
      gate_(gate),
      host_(host) {
  SwitchesSlot().state = this;
}

TSwitchesState::~TSwitchesState() {
  if (SwitchesSlot().state == this) SwitchesSlot().state = nullptr;
}

TSwitchesState* SwitchesWindowState() { return SwitchesSlot().state; }

void TSwitchesState::ShowSwitch(int child) {
  if (!view_) return;
  const bool on = State(child);
  view_->ShowDown(child, on);
  view_->ShowHint(child, MessageText(SwitchIdent(child) + (on ? 1 : 0)));
}

void TSwitchesState::SetSwitch(int child, bool on) {
  if (states_[static_cast<std::size_t>(child)] == on) return;
  states_[static_cast<std::size_t>(child)] = on;
  ShowSwitch(child);
}

void TSwitchesState::SetWallState(bool on) {
  SetSwitch(kSwitchWall, on);
  // Key 1 of the wall menu is the same switch.
  const TBtnState* key = GetKey(1);
  if (GetMenuNumber() == kWallKeyMenu && key && key->set && key->on != on) {
    SetToggleKeyLabelText(1, key->label.View(), on);
    RefreshKeyMenu();
  }
}

void TSwitchesState::SetRecognitionVisible(bool visible) {
  if (recognitionVisible_ == visible) return;
  recognitionVisible_ = visible;
  horizontal_ = BuildSwitchesHorizontalLayout(metrics_, visible);
  if (view_) view_->ShowVisible(kSwitchRecognition, visible);
  ArrangeControls();
}

void TSwitchesState::Refresh() {
  if (view_) {
    // Every button starts with the hint of its switch turned off, as it is shown up.
    for (int i = 0; i < kSwitchChildCount; ++i) {
      view_->ShowHint(i, MessageText(SwitchIdent(i) + (State(i) ? 1 : 0)));
      view_->ShowDown(i, State(i));
    }
    view_->ShowVisible(kSwitchRecognition, recognitionVisible_);
  }
  ArrangeControls();
}

void TSwitchesState::ToggleTrv() {
  // Refused without a drawing (no view state to change), while a line chain is drawn (its lines
  // would end up in two styles) and while a command holds the switch's lock.
  if (!ModeEngine().drawingOpen || !TrvSwitchable()) {
    host_.ShowError(kSwitchTrvRefused);
    ShowSwitch(kSwitchTrv);
    return;
  }
  const bool on = !GroupedDoubleLines();
  SetGroupedDoubleLines(on);
  SetTrvState(on);
  ShowSwitch(kSwitchTrv);
  if (GetMenuNumber() == kTrvKeyMenu) {
    SetKeyLabel(kTrvMenuKey, on ? kSwitchArchitectureLabel : kSwitchWallsLabel, true);
    SetToggleKeyLabelText(kTrvMenuKey, GetKey(kTrvMenuKey)->label.View(), on);
    RefreshKeyMenu();
  }
  host_.ShowWarning(on ? kSwitchTrvOn : kSwitchTrvOff);
}

void TSwitchesState::Click(int child) {
  switch (child) {
    case kSwitchTrv: return ToggleTrv();
    case kSwitchSnap:
      ShowSwitch(child);  // the command's UpdateSwitchesBar turns it
      return gate_.PushKeyCode(kSnapKey);
    case kSwitchWall:
      ShowSwitch(child);
      // A text being typed is taken first, so that the wall switch does not land in it.
      if (host_.InputEditShown()) {
        gate_.PushKeyCode(kSwitchEscKey);
        gate_.PushKeyCode(kSwitchEnterKey);
      }
      return gate_.PushKeyCode(kWallKey);
    case kSwitchObjectMode:
      ShowSwitch(child);
      return gate_.PushKeyCode(kObjectModeKey);
    case kSwitchGeoPara: {
      // The aid itself is not built: the button keeps its state and asks the core for it.
      const bool on = !State(child);
      SetGeoParaState(on);
      if (on) gate_.PushKeyCode(kGeoParaKey);
      return;
    }
    case kSwitchLineSearch: {
      gate_.PushKeyCode(kLineSearchKey);
      const bool on = DrawingSettings().CommandsOnAllLayers();
      SetLineSearchState(on);
      ShowSwitch(child);
      return host_.ShowInfo(on ? Msg(542) : Msg(543));
    }
    case kSwitchHatch: {
      gate_.PushKeyCode(kHatchKey);
      FlipDisplayMenuKey(3);
      const bool on = DrawingSettings().Byte(settings_at::kHatchingSwitch) != 0;
      SetHatchState(on);
      ShowSwitch(child);
      return host_.ShowInfo(on ? Msg(1346) : Msg(1347));
    }
    case kSwitchFill: {
      gate_.PushKeyCode(kFillKey);
      gate_.PushKeyCode(kSwitchEscKey);
      FlipDisplayMenuKey(11);
      const bool on = FillDisplayOn();
      SetFillState(on);
      ShowSwitch(child);
      return host_.ShowInfo(on ? Msg(6591) : Msg(6592));
    }
    case kSwitchRecognition:
      // The process is asked to show; the button follows its "shown" answer.
      ShowSwitch(child);
      return RecognizerPort().HideRecognition(false);
    default: return;
  }
}

void TSwitchesState::Update() {
  // The snap switch is the current layer's; before the drawing's stores exist there is none.
  TLayerRecord layer;
  if (HasRecordStores() && ReadCurrentLayer(layer)) SetSnapState(layer.snapgrid);
  const TDrawingSettings& d = DrawingSettings();
  SetWallState(d.DoubleLineMode() == 1);
  SetObjectModeState(d.ObjectModeFlag());
  SetLineSearchState(d.CommandsOnAllLayers());
  SetHatchState(d.Byte(settings_at::kHatchingSwitch) != 0);
  SetFillState(FillDisplayOn());
  SetTrvState(GroupedDoubleLines());
}

void UpdateSwitchesBar() {
  if (TSwitchesState* state = SwitchesWindowState()) state->Update();
}

}  // namespace kv
