/*
 * Turns a request for a file name into a bare name, a folder and a full name, taken from keys
 * waiting in the buffer or else from a dialog. The enter handlers copy the caller's block into a
 * query, run FileNameInput on it and copy the answer back. FileNameInput prepares the filter and
 * marks the query cancelled; the typed-ahead or the dialog branch overwrites that once a name is
 * taken. The dialog kind and the last path slot are shared state: the kind has to be set before
 * the request, and both are read at the start of the input and written at its end.
 */
#include "shell/dialogs/file_name_modes.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/input/key_buffer.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_names.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/text/string_table.h"
#include "shell/dialogs/module_tree.h"
#include "shell/dialogs/open_dialog.h"

namespace kv {
namespace {

constexpr std::int16_t kFileNameEnterKey = 13;
constexpr int kFileNameMacroSlot = 4;

// Display texts and patterns alternate, split by "|". The first pattern also gives the default
// extension, here "bmp".
constexpr std::string_view kFileNamePictureFilter =
    "Obrazové soubory (*.bmp),(*.jpg),(*.wmf)|*.bmp;*.jpg;*.wmf|Bitmapové soubory (*.bmp)|*.bmp|"
    "JPG soubory (*.jpg)|*.jpg|WMF soubory (*.wmf)|*.wmf";
constexpr std::string_view kFileNamePlotterFilter = "(*.plt)|*.plt|";
// Four of the five entries have the pattern "*.plt", so the filter index answered is what tells
// them apart.
constexpr std::string_view kFileNamePlotFilter =
    "HP-GL/2 (nekomprimováno) (*.plt)|*.plt|HP-GL/2 (komprimováno) (*.plt)|*.plt|HP Small Size (*.plt)|*.plt|"
    "HP Large Size (*.plt)|*.plt|Windows tiskové soubory (*.prn)|*.prn|";

std::string_view FileNameTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Changes ASCII letters and leaves other bytes as they are, so it suits OEM and UTF-8 text alike.
std::string FileNameAsciiCase(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool FileNameHasDrive(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

// A drive alone is enough: "C:plan" counts as absolute too and gets no folder put before it.
bool FileNameIsAbsolute(std::string_view text) {
  return (!text.empty() && IsPathSeparator(text.front())) || FileNameHasDrive(text);
}

// The index just after the last separator, or after the drive when there is none: 3 for "/a/b", 2
// for "C:plan", 0 for "plan".
std::size_t FileNamePartStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) return separator + 1;
  return FileNameHasDrive(path) ? 2 : 0;
}

// Where the extension of the path's last component starts (its "."), or the path's size.
std::size_t FileNameExtensionStart(std::string_view path) {
  const std::size_t part = FileNamePartStart(path);
  // The dot must lie behind the component's first character. In "my.dir/v" it belongs to the
  // folder, and in ".plt" it starts the name, so neither has an extension.
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot > part ? dot : path.size();
}

std::string FileNameBare(std::string_view path) {
  const std::size_t part = FileNamePartStart(path);
  return std::string(path.substr(part, FileNameExtensionStart(path) - part));
}

// An empty folder stays empty; adding "/" to it would turn a relative name into one at the root.
std::string FileNameWithSeparator(std::string folder) {
  if (!folder.empty() && !IsPathSeparator(folder.back())) folder += '/';
  return folder;
}

// Counts bytes of the OEM text, the form in which a TShortString takes it.
bool FileNameFits(std::string_view text) { return text.size() <= static_cast<std::size_t>(kShortStringMax); }

// A name the core cannot hold: the input is refused, never cut.
void RefuseLongFileName(TFileNameQuery& query) {
  platform::SetLastFileError(platform::kErrorFilenameTooLong);
  ShowInfoText(platform::AnsiToOem(platform::ResourceString(10000 + platform::kErrorFilenameTooLong)));
  query.status = kFileNameCancelled;
  query.key = kFileNameCancelKey;
}

std::string FileNameTitle(std::int16_t titleMessage) {
  if (titleMessage != 0) return MessageText(titleMessage);
  TShortString line;
  GetInputLineText(line);
  return line.Str();
}

// A file chosen in a dialog (OEM).
void TakeChosenFile(TFileNameQuery& query, const std::string& chosen) {
  // Both texts are built and measured before the query is touched, so a refusal leaves its names
  // and folder as they were. Without keepExtension, "/t/my.dir/v.chr" gives the full name
  // "/t/my.dir/v", the folder "/t/my.dir/" and the name "v".
  std::string fullName = query.keepExtension ? chosen : chosen.substr(0, FileNameExtensionStart(chosen));
  std::string folder = chosen.substr(0, FileNamePartStart(chosen));
  if (!FileNameFits(fullName) || !FileNameFits(folder)) {
    RefuseLongFileName(query);
    return;
  }
  query.fullName = std::move(fullName);
  query.folder = std::move(folder);
  query.name = FileNameBare(chosen);
  query.status = 0;
  query.key = 0;
}

// The name typed ahead (OEM), not a folder.
void TakeTypedName(TFileNameQuery& query, std::string text, const std::string& defaultExtension) {
  // The default extension is added when the name has none: with "plt", "plan" becomes "plan.plt"
  // while "plan.txt" stays. This comes before the folder is joined, so the added characters count
  // towards the length limit.
  if (query.keepExtension && !defaultExtension.empty() && FileNameExtensionStart(text) == text.size())
    text += "." + defaultExtension;
  std::string fullName;
  if (FileNameIsAbsolute(text)) {
    fullName = text;
  } else if (text.find_first_of("/\\") != std::string::npos) {
    fullName = FileNameWithSeparator(HomeDirectory()) + text;
  } else {
    fullName = FileNameWithSeparator(query.folder) + text;
  }
  // The extension goes before the length is checked, so a name that is too long just by its
  // extension still fits.
  if (!query.keepExtension) fullName.resize(FileNameExtensionStart(fullName));
  if (!FileNameFits(fullName)) {
    RefuseLongFileName(query);
    return;
  }
  // query.folder is left as it was, even when the typed text names a folder of its own.
  query.fullName = std::move(fullName);
  query.name = FileNameBare(text);
  query.status = 0;
  query.key = 0;
}

// Builds the dialog's request, converting the query's OEM texts to UTF-8. The prepared filter is
// UTF-8 already and goes in unchanged.
platform::TFileDialogRequest FileNameDialogRequest(const TFileNameQuery& query, const TFileNameFilter& filter,
                                                   std::string_view proposed, bool open) {
  platform::TFileDialogRequest request;
  request.kind = open ? platform::TFileDialogKind::open : platform::TFileDialogKind::save;
  request.title = platform::OemToUtf8(query.titleText.empty() ? FileNameTitle(query.titleMessage) : query.titleText);
  request.initialFolder = platform::OemToUtf8(query.folder);
  request.fileName = platform::OemToUtf8(proposed);
  request.filter = filter.dialogFilter;
  request.filterIndex = query.filterIndex;
  request.defaultExtension = filter.defaultExtension;
  request.sidePanel = query.sidePanel;
  // The menu key becomes an extra button if its index lies within the key menu and that key is
  // set. The index counts from 1 and the array from 0. A non-empty hint is preferred to the label
  // as the button's text.
  if (const int index = FunctionKeyIndex(query.menuKey); index >= 1 && index <= kMenuKeys) {
    const TBtnState& key = KeyMenuState().keys[index - 1];
    if (key.set) {
      request.extraButton = platform::OemToUtf8(key.hintSet && key.hint.len > 0 ? key.hint.View() : key.label.View());
      request.extraButtonOn = key.toggle && key.on;
    }
  }
  return request;
}

void TakeDialogAnswer(TFileNameQuery& query, const platform::TFileDialogAnswer& answer) {
  // The extra button is looked at before the acceptance, so it ends the input as cancelled with
  // the menu key whatever else the answer holds.
  if (answer.extraButtonPressed && query.menuKey != 0) {
    query.status = kFileNameCancelled;
    query.key = query.menuKey;
    return;
  }
  // Nothing needs setting here: FileNameInput has already put the cancelled status and key into
  // the query.
  if (!answer.accepted) return;
  query.filterIndex = static_cast<std::int16_t>(answer.filterIndex);
  TakeChosenFile(query, platform::Utf8ToOem(answer.fileName));
}

// The dialog of step "no keys typed ahead", or of a folder typed ahead (`proposed` empty then).
void RunFileNameDialog(TFileNameQuery& query, const TFileNameFilter& filter, std::string_view proposed, bool open) {
  // Upper case makes ".chr" and ".CHR" choose the same dialog below. The raw filter is compared,
  // as the prepared one has been expanded to "*.CHR|*.CHR".
  const std::string bareFilter = FileNameAsciiCase(FileNameTrim(platform::OemToUtf8(query.filter)), true);
  const platform::TFileDialogRequest request = FileNameDialogRequest(query, filter, proposed, open);
  // A save takes the platform's dialog whatever the filter; the previews and the macro chooser
  // belong to opening.
  if (!open) {
    TakeDialogAnswer(query, platform::FileDialog().RunFileDialog(request));
  } else if (bareFilter == ".CHR") {
    TakeDialogAnswer(query, RunPreviewOpenDialog(request, SidePicturePreview()));
  } else if (filter.defaultExtension == "bmp") {
    TakeDialogAnswer(query, RunPreviewOpenDialog(request, OwnPicturePreview()));
  } else if (bareFilter != ".VXX") {
    TakeDialogAnswer(query, platform::FileDialog().RunFileDialog(request));
  } else {
    std::string chosen;
    if (ChooseMacroModule(proposed, chosen)) {
      query.filterIndex = 1;
      TakeChosenFile(query, chosen);
    } else {
      // Without a module the status stays cancelled, but the query's folder is now that of the
      // macro slot.
      query.folder = GetPath(kFileNameMacroSlot);
    }
  }
}

// The keys a macro put into the key buffer, up to Enter; false when Shift+F10 cancelled them or
// the query's menu key ended them (in `ended`).
bool ReadTypedAhead(std::string& text, std::int16_t menuKey, std::int16_t& ended) {
  ended = 0;
  while (KeyWaiting()) {
    const std::int16_t key = TakeKey();
    // The loop stops at once here, so keys behind the cancel stay in the buffer for the next
    // reader. The same holds for keys behind the menu key or Enter.
    if (key == kFileNameCancelKey) return false;
    if (menuKey != 0 && key == menuKey) {
      ended = key;
      return false;
    }
    if (key == kFileNameEnterKey) break;
    // Only characters make a name; other keys of the sequence are dropped.
    if (key >= 32 && key <= 255) text += static_cast<char>(key);
  }
  std::string_view trimmed = FileNameTrim(text);
  // One leading "[" is dropped after the blanks, so "  [plan  " gives "plan".
  if (!trimmed.empty() && trimmed.front() == '[') trimmed.remove_prefix(1);
  text = std::string(trimmed);
  return true;
}

void FileNameTypedAhead(TFileNameQuery& query, const TFileNameFilter& filter, bool open) {
  std::string text;
  std::int16_t ended = 0;
  if (!ReadTypedAhead(text, query.menuKey, ended)) {
    // The status stays cancelled; the key tells the caller that its menu key ended the input and
    // not Shift+F10.
    if (ended != 0) query.key = ended;
    return;
  }
  // A separator at the end marks a folder: "sub/" is one, "sub/plan" is a name.
  if (text.empty() || !IsPathSeparator(text.back())) {
    TakeTypedName(query, std::move(text), filter.defaultExtension);
    return;
  }
  // A folder: an open dialog starts there; a save has no name to take and ends cancelled.
  if (!open) return;
  std::string folder = FileNameIsAbsolute(text) ? text : FileNameWithSeparator(HomeDirectory()) + text;
  if (!FileNameFits(folder)) {
    RefuseLongFileName(query);
    return;
  }
  // The dialog has to start in the typed folder, so it replaces the query's folder for the call.
  // Unless a file is taken, the old one is put back below, and the open mode then sees no change
  // to store in its path slot.
  const std::string startFolder = std::exchange(query.folder, std::move(folder));
  RunFileNameDialog(query, filter, {}, true);
  if (query.status != 0) query.folder = startFolder;
}

struct TFileOpenModeState {
  std::int16_t running = 0;
  TShortString startFolder;
};
struct TFileSaveModeState {
  std::int16_t running = 0;
};

// Both sides are converted from OEM first, because the comparison works on UTF-8.
bool SameFolderIgnoringCase(std::string_view a, std::string_view b) {
  return platform::CompareCaseFree(platform::OemToUtf8(a), platform::OemToUtf8(b)) == 0;
}

// Copies the outcome into the caller's block. Status, key and filter index are written in either
// case; the names are written on success alone, so a cancelled input leaves the caller's texts as
// they were. Either name pointer may be null when the caller does not want that text.
template <class TBlock>
void AnswerFileNameBlock(TBlock& block, const TFileNameQuery& query) {
  block.status = query.status;
  block.key = query.key;
  block.filterIndex = query.filterIndex;
  if (query.status != 0) return;
  if (block.name != nullptr) *block.name = TShortString(query.name);
  if (block.fullName != nullptr) *block.fullName = TShortString(query.fullName);
}

std::int16_t EnterFileOpenMode(TFileOpenModeState& s, TOpenFileRequest* block) {
  s.running = 1;
  // FileNameInput is not reached without a block, so the dialog kind it would have reset is reset
  // here.
  if (block == nullptr) {
    FileDialogKind() = kFileDialogKindNone;
    return kModeLeave;
  }
  // A macro's path query leaves the marker at -1: what it runs changes no path slot.
  const bool keepSlots = Sys().lastPathSlot == -1;
  std::string start;
  // An office folder wins over the slot's own path; an unset hook or an empty answer falls back to
  // the slot.
  if (const TFileNameHooks& hooks = FileNameHooks(); hooks.officeFolder) start = hooks.officeFolder(block->pathSlot);
  if (start.empty()) start = GetPath(block->pathSlot);
  TFileNameQuery query;
  query.key = block->key;
  // Measured before it is stored as a short string or given to a dialog. The caller gets the
  // cancelled answer in its block.
  if (!FileNameFits(start)) {
    RefuseLongFileName(query);
    FileDialogKind() = kFileDialogKindNone;
    AnswerFileNameBlock(*block, query);
    return kModeLeave;
  }
  s.startFolder = TShortString(start);
  if (block->name != nullptr) query.name = block->name->Str();
  query.folder = start;
  query.filter = MessageText(block->filterMessage);
  query.titleMessage = block->titleMessage;
  query.keepExtension = block->keepExtension != 0;
  query.filterIndex = block->filterIndex;
  FileNameInput(query);
  AnswerFileNameBlock(*block, query);
  if (keepSlots) {
    // Put back because the path query above may have moved the marker.
    Sys().lastPathSlot = -1;
  } else if (!SameFolderIgnoringCase(query.folder, s.startFolder.View())) {
    s.startFolder = TShortString(query.folder);
    SetPath(block->pathSlot, query.folder);
  }
  return kModeLeave;
}

std::int16_t EnterFileSaveMode(TFileSaveModeState& s, TSaveFileRequest* block) {
  s.running = 1;
  if (block == nullptr) {
    FileDialogKind() = kFileDialogKindNone;
    return kModeLeave;
  }
  // The save block names no path slot, so the one asked last before the request receives the
  // folder. It is read first, ahead of anything that could move it.
  const std::int16_t marker = Sys().lastPathSlot;
  TFileNameQuery query;
  query.key = block->key;
  if (block->name != nullptr) query.name = block->name->Str();
  if (block->folder != nullptr) query.folder = block->folder->Str();
  query.filter = block->filterText.Str();
  query.titleMessage = block->titleMessage;
  query.keepExtension = block->keepExtension != 0;
  query.filterIndex = block->filterIndex;
  query.menuKey = block->menuKey;
  FileNameInput(query);
  AnswerFileNameBlock(*block, query);
  // Unlike the open mode, this one stores the folder on success without comparing it, and -1
  // stands for no slot to write.
  if (query.status == 0) {
    if (block->folder != nullptr) *block->folder = TShortString(query.folder);
    if (marker != -1) SetPath(marker, query.folder);
  }
  return kModeLeave;
}

}  // namespace

TFileNameFilter PrepareFileNameFilter(std::string_view filter, bool plottersInConfig, std::int16_t& filterIndex) {
  TFileNameFilter prepared;
  const std::string_view given = FileNameTrim(filter);
  std::string_view bareExtension;
  // The match is exact: ".BMP" falls through to the bare extensions and gets "*.BMP|*.BMP", though
  // its default extension is "bmp" as well.
  if (given == ".bmp") {
    prepared.dialogFilter = kFileNamePictureFilter;
  } else if (given == ".prn" || given == ".PRN" || given == ".plt" || given == ".PLT") {
    if (plottersInConfig) {
      prepared.dialogFilter = kFileNamePlotterFilter;
      // This filter has a single entry, so a larger index from the caller would point past it. The
      // longer plot filter keeps the index given.
      filterIndex = 1;
    } else {
      prepared.dialogFilter = kFileNamePlotFilter;
    }
  } else {
    filterIndex = 1;
    if (given.starts_with('.')) {
      bareExtension = given.substr(1);
      prepared.dialogFilter = "*" + std::string(given) + "|*" + std::string(given);
    } else {
      prepared.dialogFilter = given;
    }
  }
  prepared.dialogFilter = std::string(FileNameTrim(prepared.dialogFilter));
  std::string_view extension;
  // Three characters are kept, so ".Vxxl" gives "vxx". For ".bmp", ".prn" and ".plt" bareExtension
  // is empty, and the expanded filter is searched instead; that is why ".prn" gives "plt".
  if (given.starts_with('.') && !bareExtension.empty()) {
    extension = bareExtension.substr(0, 3);
  } else if (const std::size_t bar = prepared.dialogFilter.find('|'); bar != std::string::npos) {
    const std::string_view patterns = std::string_view(prepared.dialogFilter).substr(bar + 1);
    // The search starts behind the first "|", past the display text. In "Výkresy
    // (*.VX6)|*.VX6;*.VX+|" the text after the dot is "VX6;*.VX+|"; it ends at ";" and gives
    // "vx6".
    if (const std::size_t dot = patterns.find('.'); dot != std::string_view::npos) {
      extension = patterns.substr(dot + 1);
      // A wildcard or the next pattern ends it too: "*.*" gives no default extension.
      extension = extension.substr(0, std::min(extension.find_first_of(" |;*?"), std::size_t{3}));
    }
  }
  prepared.defaultExtension = FileNameAsciiCase(extension, false);
  return prepared;
}

// Runs one input from start to end for both modes. The kind is read first because it is cleared at
// the end.
void FileNameInput(TFileNameQuery& query) {
  const bool open = FileDialogKind() == kFileDialogKindOpen;
  const std::int16_t marker = Sys().lastPathSlot;
  const TFileNameFilter filter =
      PrepareFileNameFilter(platform::OemToUtf8(query.filter), Sys().plottersInConfig, query.filterIndex);
  // Cancelled is the answer until a name is taken, so the branches below can simply return.
  query.status = kFileNameCancelled;
  query.key = kFileNameCancelKey;
  // The hook is asked when the buffer is empty. The buffer is tested again afterwards, because the
  // hook may have filled it.
  if (const TFileNameHooks& hooks = FileNameHooks(); !KeyWaiting() && hooks.typeAhead) hooks.typeAhead();
  if (KeyWaiting()) {
    FileNameTypedAhead(query, filter, open);
  } else {
    RunFileNameDialog(query, filter, FileNameBare(query.name), open);
  }
  // Only the requesting mode's own path query counts as the last one asked.
  Sys().lastPathSlot = marker;
  // The kind serves one input; a later request that does not set it is treated as a save.
  FileDialogKind() = kFileDialogKindNone;
}

TFileNameHooks& FileNameHooks() { return Ctx().State<TFileNameHooks>(); }

bool RegisterFileNameModes() {
  // Both numbers are checked before either is registered, so a refusal leaves no half-done
  // registration.
  if (FindMode(kFileOpenMode) != nullptr || FindMode(kFileSaveMode) != nullptr) return false;
  // The enter handlers finish the whole input, so the second handler has nothing left to do. It
  // accepts whatever arguments it gets and so fits both state types.
  const auto leave = [](auto&&...) { return kModeLeave; };
  RegisterMode(kFileOpenMode, DefineMode<TFileOpenModeState, TOpenFileRequest*>(EnterFileOpenMode, leave));
  RegisterMode(kFileSaveMode, DefineMode<TFileSaveModeState, TSaveFileRequest*>(EnterFileSaveMode, leave));
  return true;
}

}  // namespace kv
