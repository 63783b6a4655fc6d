/*
 * Keeps the state of the start dialog and makes its decisions: the folders, lists, filter and
 * selections shown, whether OK is enabled, and which drawing comes out. Create fills that state
 * from stored paths and options and has to run before the lists are used, because ListExisting
 * indexes the filter masks it builds. The user's actions then change a selection, a name or a
 * folder, and the button state and file details are worked out again from them. Ok either checks a
 * new name and copies the prototype, or takes the selected drawing, and leaves the full name in
 * result. Close writes the remembered choices back to the options.
 */
#include "files/start_dialog_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "database/ports/automation.h"
#include "engine/feedback/object_snap.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/file_info.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/text/locale.h"
#include "shell/window/drawing_caption_state.h"
#include "shell/startup/startup_files.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace start_model {

constexpr unsigned kStartModelYesNo = 0x04 | 0x20;
constexpr unsigned kStartModelInfo = 0x00 | 0x40;
constexpr unsigned kStartModelError = kMbOk | kMbIconError;
// Both questions in CheckNewName compare with this answer, so whatever else the box returns counts
// as a refusal.
constexpr int kStartModelYes = 6;
constexpr int kStartModelCaption = 1000;
constexpr std::int16_t kStartModelPrototypeSlot = 14;

// The string table keeps line breaks written as "\r\n".
std::string StartModelText(int id) {
  std::string text = LoadResourceText(id);
  // Four characters shrink to two and the search goes on behind them, so the loop always moves
  // forward.
  for (std::size_t at = text.find("\\r\\n"); at != std::string::npos; at = text.find("\\r\\n", at + 2))
    text.replace(at, 4, "\r\n");
  return text;
}

// The text's first "%s" replaced by value (ANSI).
std::string StartModelFormat(int id, std::string_view value) {
  std::string text = StartModelText(id);
  // A text without "%s" comes back unchanged. Only the first one is replaced, so a "%s" inside the
  // value itself stays as it is.
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

int StartModelBox(const std::string& text, unsigned style) {
  return MessageBoxPort().ShowMessageBox(text, LoadResourceText(kStartModelCaption), style);
}

std::string StartModelAnsi(std::string_view oem) { return platform::OemToAnsi(oem); }

// An empty name is answered here as no folder, before anything is converted or asked of the
// platform.
bool StartModelFolderExists(std::string_view folder) {
  return !folder.empty() && platform::FolderExists(OemNameToSystem(folder));
}

// The folder's files matching the mask (patterns joined by ";"), as OEM names, sorted as the
// platform lists them; a pattern's files are listed once.
std::vector<std::string> StartModelListFolder(std::string_view folder, std::string_view masks) {
  std::vector<std::string> names;
  if (!StartModelFolderExists(folder)) return names;
  std::size_t from = 0;
  // The bound is <= so that the last pattern, which has no ";" behind it, ends the loop by itself.
  // For "*.A;*.B" (7 characters) the first pass takes 0 to 3 and goes on from 4; the second takes
  // 4 to 7 and sets from to 8, which stops it. Empty patterns are skipped.
  while (from <= masks.size()) {
    const std::size_t end = std::min(masks.find(';', from), masks.size());
    const std::string mask(masks.substr(from, end - from));
    from = end + 1;
    if (mask.empty()) continue;
    std::vector<platform::TFolderEntry> entries;
    // Folder and mask are simply joined, so the folder must already end in its separator, as
    // StartModelFolder leaves it.
    if (!platform::FindFiles(OemNameToSystem(std::string(folder) + mask), 0, entries)) continue;
    for (const platform::TFolderEntry& entry : entries) {
      std::string oem;
      if (!SystemNameToOem(entry.name, oem)) continue;  // a name the drawing files cannot carry
      // Two patterns can match the same file; a name already taken is not added again, which keeps
      // the order of its first appearance.
      bool known = false;
      for (const std::string& name : names) known = known || name == oem;
      if (!known) names.push_back(oem);
    }
  }
  return names;
}

// The masks list the drawing files themselves.
bool StartModelListsDrawings(std::string_view masks) {
  // Only ASCII letters are raised, so a filter written in small letters is still recognised.
  std::string upper(masks);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper.find(kStartListMask) != std::string::npos;
}

// "dd.mm.yyyy, hh:mm:ss" of a local date-time (days since 30.12.1899).
std::string StartModelTimeText(TDateTime when) {
  // 25569 is the number of days from 30.12.1899 to 1.1.1970. Rounding keeps a day fraction that
  // falls just short of a whole second from showing the second before. For example 25569.5 gives
  // 43200 seconds and the text "01.01.1970, 12:00:00".
  const double seconds = std::round((when - 25569.0) * 86400.0);
  // Must come before the cast: turning a NaN or an infinity into an integer is undefined.
  if (!std::isfinite(seconds)) return {};
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // The value is local time already, so it is split as if it were UTC; localtime would shift it by
  // the zone a second time.
  if (gmtime_r(&t, &parts) == nullptr) return {};
  char text[40];
  if (std::strftime(text, sizeof text, "%d.%m.%Y, %H:%M:%S", &parts) == 0) return {};
  return text;
}

// Folders end in a separator; "/" as every name here.
std::string StartModelFolder(std::string_view folder) {
  std::string text(folder);
  // An empty folder stays empty. With a separator added it would turn into the root.
  if (!text.empty() && text.back() != '/' && text.back() != '\\') text += '/';
  return text;
}

bool StartModelHasDrawingExtension(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper.find(".VX+") != std::string::npos || upper.find(".VX6") != std::string::npos;
}

}  // namespace start_model
}  // namespace

TStartDialogServices DefaultStartDialogServices() {
  TStartDialogServices services;
  services.checkDirectory = [](const std::string& folder) { return start_model::StartModelFolderExists(folder); };
  // The folder goes in as the starting place and is changed only on success. Closing the chooser,
  // or choosing a folder whose name has no OEM form, leaves it untouched and answers false.
  services.browseFolder = [](std::string& folder) {
    std::string chosen = OemNameToSystem(folder);
    if (!platform::ChooseFolder(chosen)) return false;
    std::string oem;
    if (!SystemNameToOem(chosen, oem)) return false;
    folder = start_model::StartModelFolder(oem);
    return true;
  };
  services.prepareForOpen = [](std::string& name) { return PrepareDrawingForOpen(name); };
  return services;
}

// Each service may be left empty, and the callers test it first. Without a directory check no
// typed folder is taken, without a browser the folder button changes nothing, and without a
// preparation Ok opens the drawing directly.
TStartDialogModel::TStartDialogModel(TStartDialogServices services) : services_(std::move(services)) {}

// The choices are saved even if nobody called Close; after an explicit Close this does nothing.
TStartDialogModel::~TStartDialogModel() { Close(); }

void TStartDialogModel::Create() {
  using namespace start_model;
  result.clear();
  // The office project names the drawing folder while its link is active; its folder is not ours
  // to question.
  const TOfficeFileHooks& office = OfficeFileHooks();
  // The hook may be unset, which counts the same as an office project that names no folder.
  std::string officeFolder = office.officeDrawingFolder ? office.officeDrawingFolder() : std::string();
  if (!officeFolder.empty()) {
    drawingFolder = start_model::StartModelFolder(officeFolder);
  } else {
    drawingFolder = GetPath(kDefaultDrawingPathSlot);
    if (!StartModelFolderExists(drawingFolder)) {
      // The user's own home, never the program's folder, which is not the user's to write.
      const std::string home = HomeDirectory();
      StartModelBox(StartModelFormat(kStartFolderGoneText, StartModelAnsi(drawingFolder)) + "\r\n" +
                        StartModelFormat(kStartFolderInsteadText, platform::Utf8ToAnsi(home)),
                    kStartModelInfo);
      std::string oem;
      // If the home folder has no OEM form the drawing folder stays empty, and the lists then come
      // out empty too.
      drawingFolder = SystemNameToOem(home, oem) ? start_model::StartModelFolder(oem) : std::string();
    }
  }
  templateFolder = GetPath(kStartModelPrototypeSlot);
  // Prototypes are looked for beside the drawings when their own folder is missing.
  if (!StartModelFolderExists(templateFolder)) templateFolder = drawingFolder;
  newFolderText = existingFolderText = drawingFolder;

  // The filter of the file list.
  filterMasks.clear();
  filterDescriptions.clear();
  for (const platform::TFileDialogFilterEntry& entry : platform::ParseFileDialogFilter(LoadResourceText(kStartFileFilterText))) {
    std::string masks;
    // Joined with ";" because StartModelListFolder splits the masks at that character again.
    for (const std::string& p : entry.patterns) masks += (masks.empty() ? "" : ";") + p;
    filterDescriptions.push_back(entry.description);
    filterMasks.push_back(masks);
  }
  // At least one mask must exist, since filterIndex 0 is used below without a check.
  if (filterMasks.empty()) {
    filterMasks.emplace_back(kStartListMask);
    filterDescriptions.emplace_back(kStartListMask);
  }
  filterIndex = 0;
  ListPrototypes();
  ListExisting();

  recentFiles.clear();
  historyItems.clear();
  const TSystemVariables& sys = Sys();
  if (sys.doProject) {
    projectLine = StartModelFormat(kStartProjectOnText, StartModelAnsi(sys.currentProject.View()));
  } else {
    projectLine = StartModelText(kStartProjectOffText);
    // historyItems is built in step with recentFiles: the same index gives the base name in one
    // and the full name in the other. Ok and ShowFileDetails rely on this, so the two must change
    // together.
    recentFiles = DrawingCaptionState().recentFiles;
    for (const std::string& full : recentFiles) historyItems.emplace_back(BaseNameOf(full));
  }
  // Set to the opposite of the wanted view, because ToggleView flips it and fills in the captions.
  // With recent files and no project it is false here and the recent list shows afterwards;
  // otherwise the folder's files show.
  recentVisible = !(!sys.doProject && !recentFiles.empty());
  ToggleView();

  // A missing or unreadable position becomes -1, which Close takes as no position to save.
  const auto number = [](const std::string& text) {
    try {
      return text.empty() ? -1 : std::stoi(text);
    } catch (...) {
      return -1;
    }
  };
  left = number(ReadOptionString(kStartDialogSection, "Left"));
  top = number(ReadOptionString(kStartDialogSection, "Top"));
  pattern = ReadOptionString(kStartDialogSection, "Pattern");
  drawing = ReadOptionString(kStartDialogSection, "Drawing");
  // The remembered names can be looked up only now that the lists are filled and the view is
  // settled. A name that is gone selects the first item.
  SelectByName(prototypeItems, prototypeSelected, pattern);
  if (recentVisible) {
    SelectByName(historyItems, historySelected, drawing);
  } else {
    SelectByName(existingItems, existingSelected, drawing);
  }
  ShowFileDetails();
  name = ProposeNewName(drawingFolder);
  SelectPage(true);
}

// Runs once: the destructor calls it again, and closed_ turns that second call into nothing.
void TStartDialogModel::Close() {
  if (closed_) return;
  closed_ = true;
  if (left >= 0 && top >= 0) {
    WriteOptionString(kStartDialogSection, "Left", std::to_string(left));
    WriteOptionString(kStartDialogSection, "Top", std::to_string(top));
  }
  WriteOptionString(kStartDialogSection, "Pattern", pattern);
  WriteOptionString(kStartDialogSection, "Drawing", drawing);
  // The marker of a snap made before the dialog would be drawn again, in exclusive-or, over a
  // window that no longer shows it.
  FreeSnapMarker();
}

// Does nothing when the page is already the current one. PageChanged has no such test and also
// puts the drawing folder back into both folder fields.
void TStartDialogModel::SelectPage(bool existing) {
  if (existing == showExisting_) return;
  showExisting_ = existing;
  existingPage = existing;
  UpdateOkButton();
}

void TStartDialogModel::PageChanged(bool existing) {
  showExisting_ = existing;
  existingPage = existing;
  newFolderText = existingFolderText = drawingFolder;
  UpdateOkButton();
}

void TStartDialogModel::ToggleView() {
  if (recentVisible) {
    recentVisible = false;
    groupCaption = start_model::StartModelText(kStartFilesGroupText);
    toggleHint = start_model::StartModelText(kStartRecentGroupText);
    ListExisting();
    okEnabled = existingSelected >= 0;
  } else {
    // The filter goes back to its first entry, so a later return to the folder's files starts from
    // there.
    SelectFirstFilter();
    recentVisible = true;
    groupCaption = start_model::StartModelText(kStartRecentGroupText);
    toggleHint = start_model::StartModelText(kStartFilesGroupText);
    okEnabled = historySelected >= 0;
  }
}

void TStartDialogModel::SelectHistory(int index) {
  // An index outside the list, such as -1 from an empty list, is stored as -1, the one value for
  // no selection. The details and the OK button follow from it.
  historySelected = index >= 0 && index < static_cast<int>(historyItems.size()) ? index : -1;
  ShowFileDetails();
}

void TStartDialogModel::SelectExisting(int index) {
  existingSelected = index >= 0 && index < static_cast<int>(existingItems.size()) ? index : -1;
  ShowFileDetails();
}

void TStartDialogModel::SelectPrototype(int index) {
  prototypeSelected = index >= 0 && index < static_cast<int>(prototypeItems.size()) ? index : -1;
  UpdateOkButton();
}

void TStartDialogModel::SetFilter(int index) {
  if (index < 0 || index >= static_cast<int>(filterMasks.size())) return;
  filterIndex = index;
  ListExisting();
  ShowFileDetails();
}

void TStartDialogModel::SetPrototypeTicked(bool ticked) {
  prototypeTicked = ticked;
  if (ticked) {
    // Ticking brings back the prototype remembered in pattern, or the first one if that is not in
    // the list.
    if (!prototypeItems.empty()) SelectByName(prototypeItems, prototypeSelected, pattern);
  } else {
    prototypeSelected = -1;
  }
  okEnabled = !name.empty();
}

void TStartDialogModel::NameEdited(std::string_view text) {
  name = std::string(text);
  okEnabled = !name.empty();
}

void TStartDialogModel::NameExit() {
  if (!name.empty() && !start_model::StartModelHasDrawingExtension(name)) name += std::string(kAtRestExtension);
}

void TStartDialogModel::FolderExit(std::string_view text) {
  const std::string folder(text);
  // The folder is taken over only if it is there, and the proposed name is then worked out anew,
  // because the free number depends on the folder.
  if (!folder.empty() && services_.checkDirectory && services_.checkDirectory(folder)) {
    drawingFolder = start_model::StartModelFolder(folder);
    name = ProposeNewName(drawingFolder);
  }
  // After an empty or unknown folder both fields show the last good one again.
  newFolderText = existingFolderText = drawingFolder;
  ListExisting();
  ToggleView();
  UpdateOkButton();
}

void TStartDialogModel::BrowseFolder(TStartFolderButton button) {
  const bool prototype = button == TStartFolderButton::prototype;
  std::string folder = prototype ? templateFolder : drawingFolder;
  if (services_.browseFolder && services_.browseFolder(folder) && !folder.empty()) {
    folder = start_model::StartModelFolder(folder);
    if (prototype) {
      templateFolder = folder;
      // ListPrototypes drops the selection, so the remembered prototype has to be selected again
      // right after it.
      ListPrototypes();
      SelectByName(prototypeItems, prototypeSelected, pattern);
    } else {
      drawingFolder = folder;
      newFolderText = existingFolderText = drawingFolder;
      ListExisting();
      if (recentVisible) ToggleView();
    }
  }
  UpdateOkButton();
}

bool TStartDialogModel::Ok() {
  using namespace start_model;
  std::string chosen;
  if (!existingPage) {
    // OK can come while the name field has not been left yet, so the extension is completed here
    // before the full name is built and checked.
    if (!name.empty() && !StartModelHasDrawingExtension(name)) NameExit();
    const std::string full = drawingFolder + name;
    const bool withPrototype = prototypeTicked && prototypeSelected >= 0;
    if (!CheckNewName(full, withPrototype)) return false;
    SetNewDrawing(true);
    // An empty drawing has no file to prepare: its name is handed over as it is, and neither the
    // copy nor the preparation runs.
    if (!withPrototype) {
      result = full;
      return true;
    }
    // Kept for the next dialog: Close stores pattern, and drawing in the other branch, in the
    // options.
    pattern = prototypeItems[static_cast<std::size_t>(prototypeSelected)];
    // A copy to a new file renamed over the drawing: the drawing the user agreed to replace stays
    // whole until its replacement is.
    if (CopyFileByName(templateFolder + pattern, full) != 0) {
      StartModelBox(StartModelFormat(kStartCopyFailedText, StartModelAnsi(full)), kStartModelError);
      focusName = true;
      return false;
    }
    result = full;
  } else {
    SetNewDrawing(false);
    if (recentVisible && historySelected >= 0) {
      drawing = historyItems[static_cast<std::size_t>(historySelected)];
      result = recentFiles[static_cast<std::size_t>(historySelected)];
    } else if (!recentVisible && existingSelected >= 0) {
      drawing = existingItems[static_cast<std::size_t>(existingSelected)];
      result = drawingFolder + drawing;
    } else {
      okEnabled = false;
      return false;
    }
  }
  // The preparation works on a copy and may change the name. Its name reaches result only if the
  // drawing is to be opened now; otherwise it is the one offered in the list.
  std::string prepared = result;
  const TOpenPreparation preparation =
      services_.prepareForOpen ? services_.prepareForOpen(prepared) : TOpenPreparation{TOpenDecision::kOpen, true};
  if (!preparation.openNow) {
    // The recovery may have made a drawing file of its own: the list shows it to be chosen.
    OfferDrawing(BaseNameOf(prepared));
    return false;
  }
  result = prepared;
  if (AutomationPort().HasAutomationClients()) {
    AutomationPort().FireDrawingClosed(GetSavedBeforeLoad(), Sys().drawingName.Str() + std::string(kAtRestExtension));
  }
  return true;
}

// Recent files show only their base names, so their hint gives the full name; a file of the folder
// gives just its name.
std::string TStartDialogModel::ListHint(bool history, int index) const {
  if (index < 0) return {};
  if (history) return index < static_cast<int>(recentFiles.size()) ? recentFiles[static_cast<std::size_t>(index)] : "";
  return index < static_cast<int>(existingItems.size()) ? existingItems[static_cast<std::size_t>(index)] : "";
}

std::string TStartDialogModel::ProposeNewName(std::string_view folder) {
  const std::string base = platform::AnsiToOem(LoadResourceText(kStartNewNameText));
  // The 16-bit counter ends the search: after 65535 it wraps to 0 and the loop stops, so with
  // every number taken the name with 0 is proposed.
  std::uint16_t n = 0;
  do {
    const std::string stem = std::string(folder) + base + std::to_string(n);
    // A number is free only if neither form of the drawing exists. If 0 is there at rest and 1
    // only as an in-use file, 2 is proposed.
    if (!FileExistsByName(stem + std::string(kAtRestExtension)) &&
        !FileExistsByName(stem + std::string(kInUseExtension))) {
      break;
    }
  } while (++n != 0);
  return base + std::to_string(n) + std::string(kAtRestExtension);
}

bool TStartDialogModel::CheckNewName(const std::string& name, bool replaceByCopy) {
  using namespace start_model;
  // The checks run from the hardest refusal to the mildest question: a drawing in use ends it at
  // once, then the files found are listed for consent, and the drawing file itself is asked about
  // separately.
  const TSiblingSet found = FindSiblingFiles(DrawingSiblingNames(name));
  const TSiblingFile* inUse = found.Find(2);
  const TSiblingFile* work = found.Find(16);
  // An in-use file is another run's open drawing unless our own work file stands beside it and
  // nobody holds either: the new drawing would land beside that run's drawing.
  if (inUse != nullptr && (work == nullptr || inUse->heldByOther || work->heldByOther)) {
    StartModelBox(StartModelText(kStartInUseText), kStartModelInfo);
    return false;
  }
  if (found.files.empty()) return true;
  std::string list = StartModelText(kStartFoundFilesText) + "\r\n\r\n";
  for (const TSiblingFile& file : found.files) list += StartModelAnsi(file.name) + "\r\n";
  list += "\r\n" + StartModelText(kStartReplaceFilesText);
  if (StartModelBox(list, kStartModelYesNo) != kStartModelYes) return false;
  const TSiblingFile* atRest = found.Find(1);
  if (atRest == nullptr) return true;
  if (StartModelBox(StartModelFormat(kStartOverwriteText, StartModelAnsi(atRest->name)), kStartModelYesNo) !=
      kStartModelYes) {
    return false;
  }
  // The prototype's copy replaces the file by a rename; only an empty drawing needs the name free.
  if (replaceByCopy) return true;
  // The read-only mark is cleared first so that it does not stand in the way of the delete. If the
  // delete fails the name is refused and the dialog stays open.
  ClearReadOnly(atRest->name);
  return DeleteFileGetError(atRest->name) == 0;
}

std::string TStartDialogModel::FileSizeText(std::int64_t size) {
  if (size < 1025) return std::to_string(size) + " Bytes";
  // Tenths of a KB, rounded to the nearest by adding half of 1024. For 1234567 bytes that is
  // 12346182 / 1024 = 12056, shown as "1,205.6 KB", or "1 205,6 KB" where the decimal separator is
  // a comma.
  const std::int64_t tenths = (size * 10 + 512) / 1024;
  const char decimal = platform::DecimalSeparator();
  const char group = decimal == ',' ? ' ' : ',';
  std::string whole = std::to_string(tenths / 10);
  // Goes from the right, so the places still to be filled are not moved by the separators already
  // put in.
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), 1, group);
  return whole + decimal + std::to_string(tenths % 10) + " KB";
}

void TStartDialogModel::UpdateOkButton() {
  if (!existingPage) {
    focusName = true;
    // With the prototype box ticked a prototype must be selected as well; unticked, a name is
    // enough.
    okEnabled = !name.empty() && (prototypeSelected >= 0 || !prototypeTicked);
  } else {
    okEnabled = recentVisible ? historySelected >= 0 : existingSelected >= 0;
  }
}

void TStartDialogModel::ClearFileDetails() {
  created.clear();
  written.clear();
  size.clear();
  createdHint.clear();
  writtenHint.clear();
  sizeHint.clear();
  previewFile.clear();
}

void TStartDialogModel::ShowFileDetails() {
  using namespace start_model;
  // Cleared first, so a file that cannot be read shows empty details and no preview instead of
  // those of the file before.
  ClearFileDetails();
  std::string file;
  if (recentVisible && historySelected >= 0) {
    file = recentFiles[static_cast<std::size_t>(historySelected)];
  } else if (!recentVisible && existingSelected >= 0) {
    file = drawingFolder + existingItems[static_cast<std::size_t>(existingSelected)];
  }
  if (!file.empty()) {
    TFileInfo info;
    if (info.ReadInfo(file)) {
      created = StartModelTimeText(info.creationTime);
      written = StartModelTimeText(info.lastWriteTime);
      size = FileSizeText(info.size);
      createdHint = StartModelFormat(kStartCreatedHintText, created);
      writtenHint = StartModelFormat(kStartWrittenHintText, written);
      sizeHint = StartModelFormat(kStartSizeHintText, size);
      previewFile = file;
    }
  }
  UpdateOkButton();
}

void TStartDialogModel::ListExisting() {
  // Copied before the list is replaced, because the old index may mean another file in the new
  // one.
  const std::string selectedName = existingSelected >= 0 && existingSelected < static_cast<int>(existingItems.size())
                                       ? existingItems[static_cast<std::size_t>(existingSelected)]
                                       : std::string();
  const std::string& masks = filterMasks[static_cast<std::size_t>(filterIndex)];
  existingItems = start_model::StartModelListFolder(drawingFolder, masks);
  // A drawing that a run left open when it died is only its in-use file here: it is listed under
  // its own name, and choosing it leads to the recovery.
  if (start_model::StartModelListsDrawings(masks)) {
    const std::string atRest = LowerExtension(kAtRestExtension);
    for (const std::string& inUse : start_model::StartModelListFolder(drawingFolder, std::string("*") + std::string(kInUseExtension))) {
      const std::string drawingName = CutFileExtension(inUse) + atRest;
      // The base names must be equal and the extensions equal apart from case, so a drawing that
      // has both files appears once.
      const bool listed = std::any_of(existingItems.begin(), existingItems.end(), [&](const std::string& item) {
        return CutFileExtension(item) == CutFileExtension(drawingName) &&
               platform::CompareCaseFree(platform::OemToUtf8(ExtensionOf(item)), platform::OemToUtf8(atRest)) == 0;
      });
      if (!listed) existingItems.push_back(drawingName);
    }
  }
  SelectByName(existingItems, existingSelected, selectedName);
}

void TStartDialogModel::ListPrototypes() {
  prototypeItems = start_model::StartModelListFolder(templateFolder, kStartListMask);
  prototypeSelected = -1;
}

void TStartDialogModel::OfferDrawing(std::string_view fileName) {
  SelectFirstFilter();
  // SelectFirstFilter lists again only when the filter moves. With the first filter already set, a
  // file the recovery has just made would be missing without this call.
  ListExisting();
  if (recentVisible) ToggleView();
  Reselect(fileName);
}

void TStartDialogModel::SelectByName(std::vector<std::string>& items, int& selected, std::string_view wanted) {
  // A list with items always ends up with one selected, the first if the wanted name is not there;
  // -1 means that the list is empty.
  selected = items.empty() ? -1 : 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (platform::CompareCaseFree(items[i], wanted) == 0) selected = static_cast<int>(i);
  }
}

void TStartDialogModel::SelectFirstFilter() {
  if (filterIndex == 0) return;
  filterIndex = 0;
  ListExisting();
}

void TStartDialogModel::Reselect(std::string_view fileName) {
  SelectByName(existingItems, existingSelected, fileName);
  if (!existingItems.empty()) result = existingItems[static_cast<std::size_t>(existingSelected)];
  ShowFileDetails();
}

}  // namespace kv
