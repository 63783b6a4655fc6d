/*
 * Runs the export as a small state machine: Enter takes over the key menu and gauge colour and
 * builds the layer list, and ScanLayerNames then picks the next state. While a name is refused,
 * Step stores the answer in the shared export layer list and scans on; once none is left, the next
 * Step exports. Result turns the state into the mode's return code, and the screen is restored
 * once, by Step or by Cancel.
 */
#include "dxf/export/export_mode.h"

#include "dxf/export/export_layers.h"
#include "dxf/export/export_run.h"
#include "files/file_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
namespace export_mode {

constexpr std::uint8_t kGaugeCyan[3] = {224, 255, 255};

// From the node on: the first layer whose name DXF does not take becomes the question.
void ScanLayerNames(TDxfExportModeState& s, std::size_t from) {
  const std::vector<TExportLayer>& list = ExportLayerList();
  for (std::size_t i = from; i < list.size(); ++i) {
    if (!IsValidDxfLayerName(list[i].name)) {
      s.node = static_cast<std::int32_t>(i);
      s.name = TShortString(list[i].name);
      s.state = 2;
      return;
    }
  }
  s.state = 1;
}

void Restore(TDxfExportModeState& s) {
  StatusPort().SetGaugeBackground(255, 255, 255);
  RestoreKeyMenu(s.savedMenu, true);
}

std::int16_t Result(TDxfExportModeState& s) {
  switch (s.state) {
    case 1:
      return kModeStay;
    case 2: {
      ShowInfoMessage(Msg(kLayerNameQuestionInfo));
      ShowPromptMessage(Msg(kLayerNamePrompt));
      std::int16_t result = 0;
      RequestEditString(&s.name, kLayerNameBufferMax, s.editor, result);
      return result;
    }
    default:
      SetInputLineText(s.menuTitle.Str());
      return kModeLeave;
  }
}

std::int16_t Enter(TDxfExportModeState& s, TDxfExportRequest* request) {
  // Leaves before anything on the screen is changed, so there is nothing to restore.
  if (!request || request->fileName.len == 0) return kModeLeave;
  s.target = request->fileName;
  StatusPort().SetGaugeBackground(kGaugeCyan[0], kGaugeCyan[1], kGaugeCyan[2]);
  GetMenuTitle(s.menuTitle);
  // Must come before ClearKeyMenu, or Restore would bring back an emptied menu.
  SaveKeyMenu(s.savedMenu);
  ClearKeyMenu();
  ShowExitKey();
  BuildExportLayerList(kExportAllLayers);
  ScanLayerNames(s, 0);
  return Result(s);
}

std::int16_t Step(TDxfExportModeState& s, TDxfExportRequest*) {
  if (s.state == 2) {
    std::vector<TExportLayer>& list = ExportLayerList();
    const std::string text = s.name.Str();
    // The index is checked again because the list is shared and may have changed since the
    // question was asked.
    if (IsValidDxfLayerName(text) && static_cast<std::size_t>(s.node) < list.size()) {
      const std::size_t a = text.find_first_not_of(' ');
      const std::size_t b = text.find_last_not_of(' ');
      // An answer of blanks only is valid and stores an empty name.
      list[static_cast<std::size_t>(s.node)].name = a == std::string::npos ? "" : text.substr(a, b - a + 1).substr(0, 79);
      // Starts at the corrected node, as the ones before it have already passed.
      ScanLayerNames(s, static_cast<std::size_t>(s.node));
    }
    // A name DXF does not take is asked for again; Esc leaves through Cancel.
    return Result(s);
  }
  if (s.state == 1) {
    RunDxfExport(s.target.Str());
    Restore(s);
    // State 0 makes Result put the menu title back and leave, and keeps a later Cancel from
    // restoring twice.
    s.state = 0;
  }
  return Result(s);
}

void Cancel(TDxfExportModeState& s, TDxfExportRequest*) {
  if (s.state != 0) Restore(s);
  s.state = 0;
}

}  // namespace export_mode
}  // namespace

bool RegisterDxfExportMode() {
  using namespace export_mode;
  return RegisterMode(kDxfExportModeNumber, DefineMode<TDxfExportModeState, TDxfExportRequest*>(Enter, Step, Cancel));
}

}  // namespace kv
