/*
 * Formats the drawing's current layer, scale, line type and selection set as short OEM texts and
 * keeps them, with the store gauge and the component item, for a view to show. The status routines
 * find the one registered TState through a slot in the context, return at once if there is none,
 * and otherwise call its setters, which forward to the view when one is attached. Constructing a
 * TState fills the slot and destroying it empties it, which also decides whether the status bar
 * port serves the state or the port below. In the other direction, a value button only pushes a
 * key code into the gate, while the item key flips the view state's switch itself.
 */
#include "shell/tool_windows/status_window_state.h"
#include "shell/tool_windows/switches_window_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/shell.h"
#include "database/store/record_store.h"
#include "display/pipeline/palette.h"
#include "engine/input/event_gate.h"
#include "engine/ports/global_commands.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "shell/digitizer/digitizer_setup.h"
#include "shell/help/help_viewer.h"

namespace kv {

namespace {

constexpr std::int16_t kStatusAttribNameMessage = Msg(2273);
// Serves twice: as a message of the flip in ClickAttrib and as the item button's hint after
// Refresh.
constexpr std::int16_t kStatusAttribOnMessage = Msg(2215);
constexpr std::int16_t kStatusAttribOffMessage = Msg(2216);
// The scale texts: the prefix of a factor out of range (2555, 2556 in the divisor form), the
// divisor's prefix, the factor's suffix, and the unit of no, one, two and three thousands.
constexpr std::int16_t kStatusScaleBeyond = Msg(2555);
constexpr std::int16_t kStatusScaleBeyondDivisor = Msg(2556);
constexpr std::int16_t kStatusScaleDivisor = Msg(2557);
constexpr std::int16_t kStatusScaleFactor = Msg(2558);
// Indexed by how often FormatScaleText divided by 1000, so the order matters and the index must
// stay within 0 to 3.
constexpr std::int16_t kStatusScaleUnits[] = {Msg(2562), Msg(2561), Msg(2560), Msg(2559)};

constexpr std::size_t kStatusLabelLength = 8;
constexpr std::int16_t kStatusLayerKey = 9002;
constexpr std::int16_t kStatusSetKey = 9003;
constexpr std::int16_t kStatusScaleKey = 9004;
constexpr std::int16_t kStatusLineKey = 9005;

std::string StatusOem(std::string_view utf8) { return platform::Utf8ToOem(utf8); }

std::string StatusNoSetText() { return StatusOem("Žádný set"); }

// Lives in the context, so each context has its own registered state. The pointer does not own it.
struct TStatusWindowSlot {
  TState* state = nullptr;
};

TStatusWindowSlot& StatusSlot() { return Ctx().State<TStatusWindowSlot>(); }

// Red is in the lowest byte: 0x0000FF gives {255, 0, 0}.
TStatusColour StatusColourOf(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
          static_cast<std::uint8_t>((rgb >> 16) & 0xFF)};
}

std::string StatusPadded(std::string text) {
  if (text.size() < kStatusLabelLength) text.resize(kStatusLabelLength, ' ');
  return text;
}

// The scale a free zoom shows. The zoom factor times the device's correction is 32 / N at 1:N,
// by the same value the zoom table's factors are made with, so a free zoom at a step's factor
// reads that step's 1:N; the pixel aspect plays no part, the factor being taken along x.
double StatusCurrentViewScale() { return ZoomTable().CurrentFactor() * ZoomScaleCorrection() / 32.0; }

// The status-window side of the layer and the global commands' ports.
class TStatusLayerPort final : public TLayerStatusPort {
 public:
  // The kv:: is needed: the bare name would find this member first and call itself without end.
  void ShowLayerStatus(const TLayerRecord& layer) override { kv::ShowLayerStatus(layer); }
  void UpdateSwitchesBar() override { kv::UpdateSwitchesBar(); }
};

class TStatusGlobalShellPort final : public TGlobalShellPort {
 public:
  void ShowSelectionSetStatus() override { kv::ShowSelectionSetStatus(); }
  // The help command opens the program's own help in the text console.
  void ShowTextHelpViewer() override { ShowContextHelp(); }
  void ShowDigitizerSetup() override { RunDigitizerSetup(); }
  // Goes straight to the default port, not to whatever port was installed before this one.
  void ShowToolMenuSwitch(std::int16_t menu, int key, bool on) override { Below().ShowToolMenuSwitch(menu, key, on); }

 private:
  static TGlobalShellPort& Below() { return DefaultPort<TGlobalShellPort>(); }
};

struct TStatusPorts {
  TStatusLayerPort layer;
  TStatusGlobalShellPort global;
};

}  // namespace

// The bands are tested from the top down: 94 is purple, 95 already red.
TStatusColour StatusGaugeColour(int percent) {
  if (percent >= 95) return {255, 0, 0};
  if (percent >= 90) return {128, 0, 128};
  return {0, 0, 128};
}

std::int16_t StatusClickCode(TStatusButton button) {
  switch (button) {
    case TStatusButton::layer:
      return kStatusLayerKey;
    case TStatusButton::scale:
      return kStatusScaleKey;
    case TStatusButton::lineType:
      return kStatusLineKey;
    case TStatusButton::set:
      return kStatusSetKey;
  }
  // Reached only by a value outside the four enumerators.
  return 0;
}

// With r = 22 and w = 120 the bevel is 26 high, the item key spans 27 to 49, and the first value
// button is at (24, 49), 96 wide. The fourth starts at 115 and ends at 137, which is the client
// height 6 * r + 5.
TLayoutTable BuildStatusVerticalLayout(const TStatusMetrics& m) {
  const int r = m.rowHeight;
  const int w = m.columnWidth;
  TLayoutTable t;
  t.client = {0, 0, w, 6 * r + 5};
  t.controls.resize(kStatusChildCount);
  t.controls[kStatusBevGauge] = {0, 0, w, r + 4};
  t.controls[kStatusGaugeUsed] = {3, 3, w - 6, r - 2};
  t.controls[kStatusKVBAttrib] = {0, r + 5, w, r};
  // Pictures and buttons alternate in TStatusChild from kStatusImgLayer on, so pair k is found 2 *
  // k further. Reordering the enum would break this here and in the horizontal table.
  for (int k = 0; k < 4; ++k) {
    t.controls[kStatusImgLayer + 2 * k] = {0, (k + 2) * r + 6, r, r - 2};
    t.controls[kStatusSBLayer + 2 * k] = {r + 2, (k + 2) * r + 5, w - r - 2, r};
  }
  return t;
}

TLayoutTable BuildStatusHorizontalLayout(const TStatusMetrics& m) {
  const int s = m.stripHeight;
  TLayoutTable t;
  t.controls.resize(kStatusChildCount);
  t.controls[kStatusBevGauge] = {0, 0, m.width6, s};
  t.controls[kStatusGaugeUsed] = {3, 3, m.width6 - 6, s - 6};
  t.controls[kStatusKVBAttrib] = {m.width6, 0, m.width16, s};
  int x = m.width6 + m.width16;
  for (int k = 0; k < 4; ++k) {
    t.controls[kStatusImgLayer + 2 * k] = {x, 1, s, s};
    x += s;
    t.controls[kStatusSBLayer + 2 * k] = {x, 0, m.width8, s};
    x += m.width8;
  }
  // The width is known only after the loop. With s = 24 and widths of 60, 80 and 160 for 6, 8 and
  // 16 letters, it is 60 + 160 + 4 * (24 + 80) = 636.
  t.client = {0, 0, x, s};
  return t;
}

// ---- TState ------------------------------------------------------------------------------------

TState::TState(const TStatusMetrics& metrics)
    : metrics_(metrics),
      vertical_(BuildStatusVerticalLayout(metrics)),
      horizontal_(BuildStatusHorizontalLayout(metrics)),
      layerText_("DEFAULT"),
      scaleText_("1:1"),
      lineTypeText_("--------"),
      setText_(StatusNoSetText()) {
  StatusSlot().state = this;
}

TState::~TState() {
  // A state made later may have taken the slot over; clearing it then would cut the routines off
  // from a living state.
  if (StatusSlot().state == this) StatusSlot().state = nullptr;
}

TState* StatusWindowState() { return StatusSlot().state; }

void TState::SetText(TStatusButton button, std::string& stored, bool& shown, std::string_view oem) {
  // Equality alone is not enough to skip, since a button may still have its caption while the
  // stored text already matches.
  if (shown && stored == oem) return;
  stored.assign(oem);
  // A text that reached no window has not been shown: the next one must still land.
  if (!view_) return;
  shown = true;
  view_->ShowButtonText(button, stored);
}

void TState::SetLayerText(std::string_view oem) { SetText(TStatusButton::layer, layerText_, layerShown_, oem); }

void TState::SetScaleText(std::string_view oem) { SetText(TStatusButton::scale, scaleText_, scaleShown_, oem); }

void TState::SetLineTypeText(std::string_view oem) {
  SetText(TStatusButton::lineType, lineTypeText_, lineTypeShown_, oem);
}

void TState::SetSetText(std::string_view oem) {
  // The temporary string behind the view lives until the end of this full expression, and SetText
  // copies it before that.
  SetText(TStatusButton::set, setText_, setShown_, oem.empty() ? std::string_view(StatusNoSetText()) : oem);
}

void TState::SetLayerColour(TStatusColour colour) {
  if (colour == layerColour_) return;
  layerColour_ = colour;
  if (view_) view_->FillLayerSwatch(colour);
}

void TState::SetGaugePercent(int percent) {
  // Clamped before the comparison, so 120 after 100 counts as no change and repaints nothing.
  percent = std::clamp(percent, 0, 100);
  if (percent == gaugePercent_) return;
  gaugePercent_ = percent;
  if (view_) view_->ShowGauge(percent, StatusGaugeColour(percent));
}

void TState::SetGaugeBackground(TStatusColour colour) {
  // The state keeps no copy of the background, so without a view the colour is dropped.
  if (view_) view_->ShowGaugeBackground(colour);
}

void TState::SetAttribName(std::string_view oem) {
  // Until Refresh has run the default name is itself empty.
  attribName_ = oem.empty() ? defaultAttribName_ : std::string(oem);
  if (view_) {
    view_->ShowAttribCaption(attribName_);
    view_->ShowAttribHint(AttribHint());
  }
}

std::string TState::AttribHint() const {
  // The hint tells what the switch does now: down, the new entities get the item.
  const std::string form = StatusOem(attribSwitch_ ? "Atribut \"%s\" přiřazen" : "Atribut \"%s\" není přiřazen");
  // The name is spliced in rather than used in a format call, so a per cent sign in it stays as it
  // is. Both forms contain "%s", so the search succeeds.
  const std::size_t at = form.find("%s");
  return form.substr(0, at) + attribName_ + form.substr(at + 2);
}

// Only shows the switch; the view state itself is written in ClickAttrib.
void TState::SetAttribState(bool on) {
  attribSwitch_ = on;
  if (view_) {
    view_->ShowAttribDown(on);
    view_->ShowAttribHint(AttribHint());
  }
}

void TState::Refresh() {
  // Drops a name given earlier by SetAttribName and returns to the default.
  defaultAttribName_ = MessageText(kStatusAttribNameMessage);
  attribName_ = defaultAttribName_;
  if (view_) {
    view_->ShowAttribCaption(attribName_);
    view_->ShowAttribHint(MessageText(kStatusAttribOnMessage));
  }
  ArrangeControls();
}

void TState::Click(TStatusButton button, TEventGate& gate) { gate.PushKeyCode(StatusClickCode(button)); }

void TState::ClickAttrib() {
  // Works on a local copy: the flip changes it, then it is written back and shown, so that the
  // view state and the button end with the same value.
  bool on = ViewState().LinkNewEntities();
  ToggleWithMessage(on, kStatusAttribOnMessage, kStatusAttribOffMessage);
  ViewState().SetLinkNewEntities(on);
  SetAttribState(on);
}

// ---- Status routines ---------------------------------------------------------------------------

std::string TrimLabel8(std::string_view text) {
  // The cut comes before the trimming, so leading blanks count towards the 8: two blanks and
  // "ABCDEFGH" give "ABCDEF".
  text = text.substr(0, kStatusLabelLength);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Brings the factor to a number from 1 up, divides out the thousands, then fills the room left
// with decimals. For 0.0004 the divisor is 2500, which becomes 2.5 with one thousand; with the
// prefix "1:" and a one-letter unit the text is "1:2", the letter, then "5000".
std::string FormatScaleText(double factor) {
  double f = std::fabs(factor);
  if (std::isnan(f)) f = 0;
  std::string prefix, suffix;
  bool divisor = true;
  if (f >= 1) {
    suffix = MessageText(kStatusScaleFactor);
    divisor = false;
  } else if (f > 0) {
    f = 1 / f;
    prefix = MessageText(kStatusScaleDivisor);
  } else {
    // Zero has no reciprocal, and NaN was turned into zero above; both show a 1 behind the
    // out-of-range prefix.
    f = 1;
    prefix = MessageText(kStatusScaleBeyondDivisor);
  }
  // 1/0.001 must not come out as 999.999...
  f *= 1 + 1.0 / 1000000;
  int unit = 0;
  // An exact 1000 has just been raised to 1000.001, so it already counts as one thousand. The
  // limit on unit keeps the index inside kStatusScaleUnits.
  while (f > 1000 && unit < 3) {
    f /= 1000;
    ++unit;
  }
  // Still too large after three divisions, which also catches an infinite value. Setting f to 0
  // keeps the conversion to int below within range.
  if (f > 1000) {
    prefix = MessageText(divisor ? kStatusScaleBeyondDivisor : kStatusScaleBeyond);
    f = 0;
  }
  std::string text = prefix;
  const double whole = std::floor(f);
  // At most 1000 arrives here, so four digits and the terminator fit.
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(whole));
  text += digits;
  f = (f - whole) * 10;
  text += MessageText(kStatusScaleUnits[unit]);
  // The suffix is counted beforehand so that the finished text comes to 8 characters; a text
  // already that long gets no decimals.
  while (text.size() + suffix.size() < kStatusLabelLength) {
    // Decimals are cut off, not rounded. The multiplication below can round up to 10, and the
    // clamp keeps that a single digit.
    const int d = std::clamp(static_cast<int>(std::floor(f)), 0, 9);
    text += static_cast<char>('0' + d);
    f = (f - d) * 10;
  }
  return text + suffix;
}

void ShowLayerStatus(const TLayerRecord& layer) {
  // The length is given explicitly because a full name has no terminator.
  ShowLayerStatus(std::string_view(layer.name, kLayerNameSize), layer.color);
}

void ShowLayerStatus(std::string_view name, int colour) {
  TState* state = StatusWindowState();
  if (!state) return;
  state->SetLayerText(TrimLabel8(name));
  state->SetLayerColour(StatusColourOf(PaletteColourToRGB(colour)));
}

void UpdateLayerStatus() {
  if (!StatusWindowState()) return;
  // Once the drawing has ended its store is closed while the settings still name its current
  // layer: reading it then would fail inside the store and be reported as an internal error.
  if (!HasRecordStores() || !DrawingStore().FileOpen) return;
  TLayerRecord layer;
  // If the read fails, the button keeps its former text and colour.
  if (ReadCurrentLayer(layer)) ShowLayerStatus(layer);
}

void ShowLineTypeStatus() {
  TState* state = StatusWindowState();
  if (!state) return;
  TShortString name;
  GetLineTypeName(name, CurrentEntityStyle().linetype);
  const std::string padded = StatusPadded(std::string(name.View()));
  ShowStatusText(kStatusLine, padded);
  // Set last, so the trimmed text is the one the button ends with, whatever the padded one above
  // did.
  state->SetLineTypeText(TrimLabel8(padded));
}

void ShowSelectionSetStatus() {
  TState* state = StatusWindowState();
  if (!state) return;
  const unsigned mask = DrawingSettings().AutoSelection() & 0xFFu;
  std::string text;
  // Exactly one set chosen names it; none or several show no set.
  if (mask != 0 && (mask & (mask - 1)) == 0) {
    // The mask has exactly one bit here, so the search must end: 0x04 gives n = 2.
    int n = 0;
    while (!(mask & (1u << n))) ++n;
    char name[kSelectionSetNameLength];
    DrawingSettings().SelectionSetName(n, name);
    text = TrimLabel8(std::string_view(name, kSelectionSetNameLength));
  }
  // Empty, whether no single set is chosen or its name is blank, and SetSetText then puts the
  // no-set text.
  state->SetSetText(text);
}

void ShowScaleStatus(int index) {
  TState* state = StatusWindowState();
  if (!state) return;
  std::string text;
  if (TZoomTable::IsStep(index)) {
    char label[kZoomLabelLength];
    // The labels lie back to back and steps count from 1, so step 3 starts two label lengths in.
    // They are read without a terminator, hence the explicit length below.
    ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (index - 1), label, kZoomLabelLength);
    text.assign(label, kZoomLabelLength);
  } else {
    text = StatusPadded(FormatScaleText(StatusCurrentViewScale()));
  }
  state->SetScaleText(TrimLabel8(text));
}

void UpdateScaleStatus() { ShowScaleStatus(ZoomTable().Step()); }

// ---- The status port's status bar --------------------------------------------------------------

bool TStatusBarPort::HasStatusBar() { return StatusWindowState() != nullptr || Next().HasStatusBar(); }

void TStatusBarPort::SetStatusBarField(TStatusBarField field, std::string_view text) {
  TState* state = StatusWindowState();
  // Exactly one side gets the text: the port below is asked only when there is no state.
  if (!state) return Next().SetStatusBarField(field, text);
  switch (field) {
    case TStatusBarField::SBLayer:
      return state->SetLayerText(text);
    case TStatusBarField::SBMeasure:
      return state->SetScaleText(text);
    case TStatusBarField::SBLine:
      return state->SetLineTypeText(text);
  }
}

void TStatusBarPort::SetGaugePercent(int percent) {
  if (TState* state = StatusWindowState()) return state->SetGaugePercent(percent);
  Next().SetGaugePercent(percent);
}

void TStatusBarPort::SetGaugeBackground(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (TState* state = StatusWindowState()) return state->SetGaugeBackground({red, green, blue});
  Next().SetGaugeBackground(red, green, blue);
}

void InstallStatusWindowPorts() {
  // The ports are kept in the context, so the installed pointers stay valid after this returns.
  // They need no TState: the status routines behind them check for one at each call.
  TStatusPorts& ports = Ctx().State<TStatusPorts>();
  InstallLayerStatusPort(&ports.layer);
  InstallPort<TGlobalShellPort>(&ports.global);
}

}  // namespace kv
