/*
 * Runs the insert command as a state machine over one TSymbolInsertCommandState. A function that
 * needs an answer sets s.step, fills a request in the state and returns; InsertCommandStep later
 * picks the handler for that step. The path goes from ChooseLibrary to LibraryChosen, through
 * Loaded when the drawing lacks the definition, and on to Place and Placed, from where scale and
 * angle questions lead back to Place. Scales, angle and switches are not held in the state:
 * handlers read them from the drawing's settings and write them back.
 */
#include "symbols/commands/symbol_insert_command.h"

#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/files/dropped_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/commands/symbol_menu_modes.h"
#include "symbols/library/symbol_files.h"
#include "symbols/library/symbol_paths.h"

namespace kv {
namespace {
namespace symbol_insert_command {

constexpr std::int16_t kDialogTitle = Msg(1527);
constexpr std::int16_t kLoadFailed = Msg(1152);
constexpr std::int16_t kLoadFailedEnd = Msg(278);
constexpr std::int16_t kCheckFailed = Msg(1890);
constexpr std::int16_t kNotRecognised = Msg(1843);
constexpr std::int16_t kScaleTooSmall = Msg(1620);
constexpr std::int16_t kAnglePrompt = Msg(414);
constexpr std::int16_t kByPointingOn = Msg(1584);
constexpr std::int16_t kFixedAngle = Msg(1585);
constexpr std::int16_t kExplodeOn = Msg(94);
constexpr std::int16_t kExplodeOff = Msg(95);
constexpr std::int16_t kPointingLabel = Msg(3889);
constexpr std::int16_t kExplodeLabel = Msg(4811);
constexpr std::int16_t kScaleLength = 6;
// The same bound as in StoredSymbolScale: a smaller scale accepted here would be read back as 1.
constexpr float kSmallestScale = 1e-6f;

constexpr int kPointingKey = 5;
constexpr int kExplodeKey = 7;
constexpr int kBackKeyIndex = 20;

// The scale keys: label and prompt of the x, y and z scale.
struct TScaleKeyText {
  std::int16_t label;
  std::int16_t prompt;
};
constexpr TScaleKeyText kScaleKeyTexts[3] = {{Msg(4424), Msg(415)}, {Msg(4425), Msg(416)}, {Msg(4426), Msg(1260)}};

enum TInsertCommandStep : std::int16_t {
  kStepChosen = 1,  // the dialog answered (or a dropped library was taken)
  kStepLoaded = 2,  // mode 411 ran
  kStepPlaced = 3,  // mode 416 returned with a key
  kStepScale = 4,
  kStepAngle = 5,
};

// The names, the value, the definition and the request blocks are handed to other modes by
// address, so they have to live here and not as locals of a step.
struct TSymbolInsertCommandState {
  std::int16_t step;
  bool dropped;
  int scaleKey;
  float value;
  TShortString name;      // the library name, default of the dialog
  TShortString folder;    // the dialog's folder
  TShortString fullName;  // the dialog's answer
  TShortString path;      // the library without its extension
  TShortString defName;
  TSymbolDefRecord def;
  TSaveFileRequest dialog;
  TReadSymbolFileRequest load;
  TInsertSymbolRequest insert;
  TRealRequest real;
  TAngleRequest angle;
};
// Rules out members that own memory, such as std::string; texts are kept as TShortString.
static_assert(std::is_trivially_destructible_v<TSymbolInsertCommandState>);

char InsertCommandUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool InsertCommandSeparator(char c) { return c == '/' || c == '\\'; }

bool InsertCommandSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (InsertCommandUpper(a[i]) != InsertCommandUpper(b[i])) return false;
  }
  return true;
}

std::string InsertCommandFolder() {
  std::string folder = GetPath(kPathSlotSymbols);
  if (!folder.empty() && !InsertCommandSeparator(folder.back())) folder += '/';
  return folder;
}

// A dropped library, when the buffer holds one that still exists: its path without extension.
bool TakeDroppedLibrary(TShortString& path) {
  TDroppedFile& dropped = DroppedFile();
  if (dropped.name.empty()) return false;
  const std::string name = dropped.name;
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = name.find_last_of("/\\");
  // The extension is compared without regard to case, so "/lib/doors.sm6" passes and the path
  // becomes "/lib/doors".
  const bool library = dot != std::string::npos && (cut == std::string::npos || dot > cut) &&
                       InsertCommandSameText(std::string_view(name).substr(dot), ".SM6");
  if (!library || !FileExistsByName(name)) return false;
  // The buffer is emptied when its file is taken; a name that was refused above stays in it. name
  // is a copy and outlives this reset.
  dropped = {};
  AssignShortString(path, kShortStringMax, name.substr(0, dot));
  return true;
}

std::int16_t ChooseLibrary(TSymbolInsertCommandState& s) {
  s.step = kStepChosen;
  ClearKeyMenu();
  FileDialogKind() = kFileDialogKindOpen;
  s.name = SymbolLibraryName();
  const std::string folder = InsertCommandFolder();
  DrawingSettings().SetString(settings_at::kSymbolFolder, kSymbolFolderMax, folder);
  AssignShortString(s.folder, kShortStringMax, folder);
  // Looked at on each choice, not just on entry: a library dropped while the command runs is taken
  // when the choice comes round again. dropped then stays set, so the command ends after that
  // library.
  if (TakeDroppedLibrary(s.path)) {
    s.dropped = true;
    s.dialog = TSaveFileRequest{};
    // No other mode is requested; the next step is kStepChosen, which goes on in LibraryChosen.
    return kModeStay;
  }
  s.fullName = TShortString();
  s.dialog = TSaveFileRequest{};
  TShortString extension;
  AssignMessageText(extension, kShortStringMax, kSymbolFileExtension);
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, extension.View(), kDialogTitle, 0, 0, &s.fullName, 1, s.dialog, result);
  return result;
}

// After a failed load: the dialog again, or the end for a dropped library.
std::int16_t ChooseAgain(TSymbolInsertCommandState& s) { return s.dropped ? kModeLeave : ChooseLibrary(s); }

// Entered again after a scale, angle or switch was changed. Settings are read anew, so the two
// toggle labels show the present state, and the request is reset so that no earlier key is left in
// it.
std::int16_t Place(TSymbolInsertCommandState& s) {
  s.step = kStepPlaced;
  const TSymbolInsertSettings settings = SymbolInsertSettings();
  ClearKeyMenu();
  for (int k = 0; k < 3; ++k) SetKeyLabel(k + 1, kScaleKeyTexts[k].label, true);
  SetToggleKeyLabel(kPointingKey, kPointingLabel, settings.angleByPointing, true);
  SetToggleKeyLabel(kExplodeKey, kExplodeLabel, settings.explode, true);
  ShowExitKey();
  s.insert = TInsertSymbolRequest{};
  s.insert.def = &s.def;
  ModeParameterPointer() = &s.insert;
  return kInsertSymbolMode;
}

// The general text names the library by s.name, so LibraryChosen has to set that before calling
// this.
void ShowLoadFailure(const TSymbolInsertCommandState& s, std::int16_t result) {
  if (result == kSymbolFileCheckFailed) {
    ShowInfoMessage(kCheckFailed);
  } else if (result == kSymbolFileNotRecognised) {
    ShowInfoMessage(kNotRecognised);
  } else {
    TShortString text;
    AssignMessageText(text, kShortStringMax, kLoadFailed);
    AppendText(text, kShortStringMax, s.name.View());
    AppendMessageText(text, kShortStringMax, kLoadFailedEnd);
    ShowInputLine(text.View());
  }
}

std::int16_t LibraryChosen(TSymbolInsertCommandState& s) {
  if (!s.dropped) {
    // A dialog that ended with a status other than 0 ends the command. A dropped library skips
    // this, because its path is already in s.path.
    if (s.dialog.status != 0) return kModeLeave;
    AssignShortString(s.path, kShortStringMax, CutFileExtension(s.fullName.View()));
  }
  const TShortString file = ExtractFileNameShort(s.path.View());
  AssignShortString(s.name, kSymbolLibraryNameMax, file.View());
  // Stored before the definition is found or loaded, so the next dialog offers this name even
  // after a failed load.
  SetSymbolLibraryName(s.name.View());
  const std::string defName = SymbolLibraryDefinitionName(s.path.View(), s.folder.View());
  if (defName.empty()) {
    ShowLoadFailure(s, kSymbolFileNotOpened);
    return ChooseAgain(s);
  }
  AssignShortString(s.defName, kSymbolNameMax, defName);
  // A definition the drawing already has under this name is used as it is and the file is not
  // read; a library changed on disk since then does not reach the drawing this way.
  if (FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), s.defName.View(), s.def)) return Place(s);
  s.step = kStepLoaded;
  s.load = TReadSymbolFileRequest{};
  std::int16_t result = kModeLeave;
  RequestMode411(&s.def, s.path.View(), s.defName.View(), s.load, result);
  return result;
}

std::int16_t Loaded(TSymbolInsertCommandState& s) {
  if (s.load.result == kSymbolFileRead) return Place(s);
  ShowLoadFailure(s, s.load.result);
  return ChooseAgain(s);
}

// Keys 1, 2 and 3 give x, y and z, and another key would give x. The reference points into the
// caller's copy, so a change still has to be stored.
float& ScaleOf(TSymbolInsertSettings& settings, int key) {
  return key == 2 ? settings.yScale : key == 3 ? settings.zScale : settings.xScale;
}

std::int16_t Placed(TSymbolInsertCommandState& s) {
  const int key = FunctionKeyIndex(s.insert.key);
  TSymbolInsertSettings settings = SymbolInsertSettings();
  std::int16_t result = kModeLeave;
  switch (key) {
    case 1:
    case 2:
    case 3:
      s.scaleKey = key;
      s.value = ScaleOf(settings, key);
      s.step = kStepScale;
      s.real = TRealRequest{};
      RequestGetReal(&s.value, kScaleLength, kScaleKeyTexts[key - 1].prompt, 0, s.real, result);
      return result;
    case kPointingKey:
      settings.angleByPointing = !settings.angleByPointing;
      // Stored before the angle is asked, so pointing stays off however that question ends.
      SetSymbolInsertSettings(settings);
      if (settings.angleByPointing) {
        ShowInfoMessage(kByPointingOn);
        return Place(s);
      }
      s.step = kStepAngle;
      s.value = settings.angle;
      s.angle = TAngleRequest{};
      RequestGetAngle(&s.value, kAnglePrompt, 1, s.angle, result);
      return result;
    case kExplodeKey:
      settings.explode = !settings.explode;
      SetSymbolInsertSettings(settings);
      ShowInfoMessage(settings.explode ? kExplodeOn : kExplodeOff);
      return Place(s);
    case kBackKeyIndex: return ChooseAgain(s);
    default: return Place(s);
  }
}

std::int16_t ScaleTyped(TSymbolInsertCommandState& s) {
  // The sign is free: -1.5 is stored and mirrors the symbol. 0 is refused and the former scale
  // stays. 20000 is stored as typed, but SymbolInsertSettings gives it back as 9999.
  if (!std::isfinite(s.value) || std::fabs(s.value) <= kSmallestScale) {
    ShowInfoMessage(kScaleTooSmall);
    return Place(s);
  }
  TSymbolInsertSettings settings = SymbolInsertSettings();
  ScaleOf(settings, s.scaleKey) = s.value;
  SetSymbolInsertSettings(settings);
  return Place(s);
}

std::int16_t AngleTyped(TSymbolInsertCommandState& s) {
  TSymbolInsertSettings settings = SymbolInsertSettings();
  // The back key keeps the former angle. Pointing was already switched off in Placed, so the
  // message about the fixed angle holds in both cases.
  if (s.angle.endKey != kBackKey) settings.angle = s.value;
  SetSymbolInsertSettings(settings);
  ShowInfoMessage(kFixedAngle);
  return Place(s);
}

std::int16_t InsertCommandEnter(TSymbolInsertCommandState& s) {
  // ChooseAgain would otherwise end the run at the first failure or back key, as it does for a
  // dropped library.
  s.dropped = false;
  return ChooseLibrary(s);
}

std::int16_t InsertCommandStep(TSymbolInsertCommandState& s) {
  switch (s.step) {
    case kStepChosen: return LibraryChosen(s);
    case kStepLoaded: return Loaded(s);
    case kStepPlaced: return Placed(s);
    case kStepScale: return ScaleTyped(s);
    case kStepAngle: return AngleTyped(s);
    default: return kModeLeave;
  }
}

}  // namespace symbol_insert_command
}  // namespace

// A name of 8 characters fills the array without a closing zero, so the loop is bounded by the
// size as well. When the blob cannot be read the name is empty.
TShortString SymbolLibraryName() {
  std::array<std::uint8_t, kSymbolLibraryNameMax> p{};
  if (!ReadIdBlobVersion(kSymbolLibraryBlob, kSymbolLibraryVersion, p)) return TShortString();
  std::size_t n = 0;
  while (n < p.size() && p[n] != 0) ++n;
  TShortString name;
  AssignShortString(name, kSymbolLibraryNameMax, std::string_view(reinterpret_cast<const char*>(p.data()), n));
  return name;
}

bool SetSymbolLibraryName(std::string_view name) {
  std::array<std::uint8_t, kSymbolLibraryNameMax> p{};
  // The zeros of p pad a shorter name and mark its end: "DOORS" is stored as five letters and
  // three zeros.
  std::memcpy(p.data(), name.data(), name.size() < p.size() ? name.size() : p.size());
  return WriteIdBlob(kSymbolLibraryBlob, kSymbolLibraryVersion, p);
}

std::string SymbolLibraryDefinitionName(std::string_view path, std::string_view symbolFolder) {
  namespace m = symbol_insert_command;
  std::string_view name = path;
  std::string_view folder = symbolFolder;
  while (!folder.empty() && m::InsertCommandSeparator(folder.back())) folder.remove_suffix(1);
  // The separator test keeps a folder from matching a neighbour with a longer name: for
  // "/home/u/sym", the path "/home/u/symbols2/DOORS" has a 'b' at index 11 and stays whole. The
  // length test asks for at least one character after the separator, and an empty folder matches
  // nothing.
  if (!folder.empty() && path.size() > folder.size() + 1 && m::InsertCommandSeparator(path[folder.size()]) &&
      m::InsertCommandSameText(path.substr(0, folder.size()), folder)) {
    name = path.substr(folder.size() + 1);
  }
  // The limit counts after the folder was taken off: 63 characters pass, 64 give an empty name,
  // which LibraryChosen reports as a failed load.
  if (name.empty() || name.size() > static_cast<std::size_t>(kSymbolNameMax)) return {};
  return std::string(name);
}

void RegisterSymbolInsertCommand() {
  namespace m = symbol_insert_command;
  RegisterMode(kSymbolInsertCommandMode,
               DefineMode<m::TSymbolInsertCommandState, void>(m::InsertCommandEnter, m::InsertCommandStep));
}

}  // namespace kv
