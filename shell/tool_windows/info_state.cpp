/*
 * Holds the info line's icon kind and full text and drives the view from them. Each text change or
 * grip movement ends in Fit, which cuts a copy for the label, so the whole text can return when
 * the panel widens.
 */
#include "shell/tool_windows/info_state.h"

#include "engine/ports/files.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/text/string_table.h"
#include "shell/tool_windows/input_state.h"

namespace kv {

TInfoState::TInfoState(TInfoLineView& view) : view_(view) {}

void TInfoState::Bind() { view_.ShowInfoIcon(iconKind_); }

void TInfoState::SetIcon(int kind) {
  if (kind < kInfoIconInfo || kind > kInfoIconBusy) return;
  // The busy kind is put in before the comparison, so repeated requests during a save load its
  // icon once. The kind asked for is not remembered: busy stays until a later SetIcon call.
  if (DrawingFilesPort().SaveRunning()) kind = kInfoIconBusy;
  if (kind == iconKind_) return;
  iconKind_ = kind;
  view_.ShowInfoIcon(kind);
}

void TInfoState::SetText(std::string_view oem) {
  text_.assign(oem);
  // The full width is measured once here and reused by Fit on every grip movement.
  textWidth_ = view_.TextWidth(text_);
  Fit();
}

void TInfoState::AppendText(std::string_view oem) {
  std::string joined = text_;
  joined += ' ';
  joined += oem;
  SetText(joined);
}

void TInfoState::ShowMessage(int kind, int n) {
  SetIcon(kind);
  // The text without the message file's own icon choice: the caller chose the kind.
  SetText(MessageText(n));
}

void TInfoState::ShowInfo(int n) { ShowMessage(kInfoIconInfo, n); }
void TInfoState::ShowWarning(int n) { ShowMessage(kInfoIconWarning, n); }
void TInfoState::ShowError(int n) { ShowMessage(kInfoIconError, n); }

void TInfoState::ShowResourceText(int id) {
  SetIcon(kInfoIconInfo);
  SetText(platform::AnsiToOem(platform::ResourceString(id)));
}

int TInfoState::MinimumPanelWidth() { return MinimumLinePanelWidth(view_.TextWidth(kCutTextEnd)); }

void TInfoState::GripDown(int x) {
  resizing_ = true;
  gripStart_ = x;
}

void TInfoState::GripMove(int x) {
  if (!resizing_) return;
  view_.SetPanelWidth(GripPanelWidth(view_.PanelWidth(), x, gripStart_, MinimumPanelWidth()));
  Fit();
}

void TInfoState::GripUp() {
  resizing_ = false;
  Fit();
}

void TInfoState::Fit() {
  view_.ShowInfoText(
      FittedLabelText(text_, textWidth_, view_.PanelWidth(), [this](std::string_view t) { return view_.TextWidth(t); }));
}

}  // namespace kv
