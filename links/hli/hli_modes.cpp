// Modes 3011 (HLI import) and 3012 (HLI export): a small function-key menu each, the file dialog
// behind Shift+F2 or Shift+F3, and after an import a zoom to the drawing's extents.
#include <type_traits>

#include "database/access/extents.h"
#include "files/file_menu.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_file.h"
#include "foundation/text/text_builders.h"
#include "links/hli/hli_link.h"
#include "shell/dialogs/file_name_modes.h"
#include "platform/files/files.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace hli_modes {

constexpr std::int16_t kImportTitle = Msg(6604);
constexpr std::int16_t kExportTitle = Msg(6616);
constexpr std::int16_t kImportDialogTitle = Msg(6605);
constexpr std::int16_t kImportingMessage = Msg(6606);
constexpr std::int16_t kJoinLabel = Msg(6608);
constexpr std::int16_t kJoinOnMessage = Msg(6609);
constexpr std::int16_t kJoinOffMessage = Msg(6610);
constexpr std::int16_t kPrompt = Msg(6617);
constexpr std::int16_t kExportDialogTitle = Msg(6620);
constexpr std::int16_t kExportingMessage = Msg(6621);
constexpr std::int16_t kExportedMessage = Msg(6623);
constexpr std::int16_t kImportKeyLabel = Msg(6630);
constexpr std::int16_t kExportKeyLabel = Msg(6631);
constexpr std::int16_t kExtentsMessage = Msg(74);
// Numbers as they arrive in s.input.functionKey; the menus label the same numbers, so a label and
// its case in the step function must change together.
constexpr std::int16_t kJoinKey = 1;
constexpr std::int16_t kImportKey = 12;  // Shift+F2
constexpr std::int16_t kExportKey = 13;  // Shift+F3
constexpr std::int16_t kBackKeyNumber = 20;
constexpr std::int32_t kMaxFileName = 255;

// StepImport acts on kMenu and kZoomed, StepExport on kMenu alone; with another step value either
// function leaves the mode.
enum : std::int32_t { kLeave = 0, kMenu = 1, kZoomed = 5 };

struct THliModeState {
  std::int32_t step;
  bool join;
  TPointRequest input;
  TMode511Request zoom;
};
// A member with a destructor, such as std::string, would stop the build here, so file names have
// to stay in locals of the step functions.
static_assert(std::is_trivially_destructible_v<THliModeState>);

// The program's file-name input: a dialog, or the name macro keys typed ahead.
std::string AskFile(bool open, std::int16_t title) {
  TFileNameQuery query;
  query.titleMessage = title;
  query.filter = FetchMessage(kHliFilterMessage, false);
  query.keepExtension = true;
  // Only the save dialog starts with a name, that of the current drawing.
  if (!open) query.name = std::string(Sys().drawingName.View());
  // The kind is shared state outside the query, so it has to be set before FileNameInput runs.
  FileDialogKind() = open ? kFileDialogKindOpen : kFileDialogKindSave;
  FileNameInput(query);
  // A status other than 0 comes back as an empty string, which both callers take as "nothing
  // chosen". A chosen name is turned from the OEM code page into UTF-8 for the platform and link
  // calls.
  return query.status == 0 ? platform::OemToUtf8(query.fullName) : std::string();
}

// Ends both menus. The result starts as kModeLeave and is handed to RequestGetPoint by reference,
// so the mode ends if the request leaves it unchanged.
std::int16_t WaitForKey(THliModeState& s) {
  ShowPromptMessage(kPrompt);
  std::int16_t result = kModeLeave;
  // Clears the previous answer, so that an old key cannot be taken for a new one in the next step.
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

std::int16_t ShowImportMenu(THliModeState& s) {
  s.step = kMenu;
  ShowMenuTitle(kImportTitle);
  ClearKeyMenu();
  SetToggleKeyLabel(kJoinKey, kJoinLabel, s.join, true);
  SetKeyLabel(kImportKey, kImportKeyLabel, true);
  ShowExitKey();
  return WaitForKey(s);
}

std::int16_t Import(THliModeState& s) {
  const std::string file = AskFile(true, kImportDialogTitle);
  // A cancelled dialog and a file that does not exist both lead back to the menu, with nothing
  // imported.
  if (file.empty() || !platform::FileExists(file)) return ShowImportMenu(s);
  ShowInfoMessage(kImportingMessage);
  ImportHli(file, kMaxFileName, s.join);
  ShowPromptMessage(kExtentsMessage);
  TVec3 min, max, centre;
  // Measured after the import, so that the zoom box takes in the new entities.
  GetDrawingExtents(min, max, centre, true);
  // s.input still holds Shift+F2 from the menu. If the step stayed kMenu, the next StepImport
  // would read that key again and reopen the file dialog.
  s.step = kZoomed;
  std::int16_t result = kModeLeave;
  const float a[3] = {min.x, min.y, min.z}, b[3] = {max.x, max.y, max.z};
  RequestMode511(a, b, s.zoom, result);
  // Written after the call, so this value stands whatever RequestMode511 put into the record.
  s.zoom.project = 1;
  return result;
}

std::int16_t EnterImport(THliModeState& s) {
  s.join = true;
  return ShowImportMenu(s);
}

std::int16_t StepImport(THliModeState& s) {
  if (s.step == kZoomed) return ShowImportMenu(s);
  // An answer that is not a function key, such as a picked point, just redraws the menu.
  if (s.step != kMenu || s.input.kind != kPointKeyEnded) return s.step == kMenu ? ShowImportMenu(s) : kModeLeave;
  switch (s.input.functionKey) {
    case kBackKeyNumber: return kModeLeave;
    case kJoinKey:
      // EnterImport sets join to true, so the first press of key 1 makes it false, shows
      // kJoinOffMessage and redraws the toggle label to match.
      s.join = !s.join;
      ShowInfoMessage(s.join ? kJoinOnMessage : kJoinOffMessage);
      return ShowImportMenu(s);
    case kImportKey: return Import(s);
    default: return ShowImportMenu(s);
  }
}

std::int16_t ShowExportMenu(THliModeState& s) {
  s.step = kMenu;
  ShowMenuTitle(kExportTitle);
  ClearKeyMenu();
  SetKeyLabel(kExportKey, kExportKeyLabel, true);
  ShowExitKey();
  return WaitForKey(s);
}

std::int16_t EnterExport(THliModeState& s) {
  // Gives the shared state a defined value; the export does not read join.
  s.join = false;
  return ShowExportMenu(s);
}

std::int16_t StepExport(THliModeState& s) {
  if (s.step != kMenu) return kModeLeave;
  if (s.input.kind == kPointKeyEnded && s.input.functionKey == kBackKeyNumber) return kModeLeave;
  if (s.input.kind == kPointKeyEnded && s.input.functionKey == kExportKey) {
    const std::string file = AskFile(false, kExportDialogTitle);
    if (!file.empty()) {
      ShowInfoMessage(kExportingMessage);
      ExportHli(file);
      // AskFile returned UTF-8, while the message text is in the OEM code page, so the name is
      // converted back before the two are joined.
      ShowInfoText(platform::Utf8ToOem(file) + FetchMessage(kExportedMessage, false));
    }
  }
  return ShowExportMenu(s);
}

}  // namespace hli_modes
}  // namespace

void RegisterHliModes() {
  using namespace hli_modes;
  RegisterMode(kHliImportMode, DefineMode<THliModeState, void>(EnterImport, StepImport));
  RegisterMode(kHliExportMode, DefineMode<THliModeState, void>(EnterExport, StepExport));
}

}  // namespace kv
