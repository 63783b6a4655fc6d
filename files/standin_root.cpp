/*
 * Gives the engine a new drawing when it has none. Entering the mode runs MakeStandInDrawing,
 * which picks a free name, records it in the shared drawing state, creates the store on the work
 * file and then fills in the header and layers. A failure at any step shows one box and takes back
 * what was set so far. The mode leaves in both cases, and only the engine's drawing-open flag
 * tells them apart.
 */
#include "files/standin_root.h"

#include <cstdint>
#include <string>
#include <utility>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "engine/mode_engine.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "foundation/core/context.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/ports/shell.h"
#include "platform/files.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace standin_root {

struct TStandInRoot {
  std::string firstArgument;
};

// The mode's record: it never waits, so it keeps nothing.
struct TStandInRootState {
  std::uint8_t unused;
};

// The drawing to be made and what went wrong when none could be had.
struct TStandInName {
  std::string drawingPath;  // OEM, without extension
  std::int32_t code = 0;    // Windows code of the failure; 0 when there is none to name
};

// The reason is looked up by adding the code to the base, so code 80 reads text 10080. A code
// without a text leaves just the first sentence in the box.
void ShowNoDrawingBox(const std::string& fileName, std::int32_t code) {
  std::string text = LoadResourceText(kStandInNoFileText);
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, OemToAnsiText(fileName));
  if (code != 0) {
    if (const std::string reason = LoadResourceText(kStandInErrorTexts + code); !reason.empty()) {
      text += "\r\n";
      text += reason;
    }
  }
  Trace("no new drawing " + fileName + ", code " + std::to_string(code));
  MessageBoxPort().ShowMessageBox(text, LoadResourceText(kStandInBoxCaption), kMbOk | kMbIconError);
}

std::string AtRestName(const std::string& drawingPath) {
  return DrawingFileNameFor(drawingPath, kAtRestExtension);
}

// No drawing of the name exists, at rest or in use; 0, 80 when one does, or the code that says why
// the name cannot be had (a folder that is missing, a name too long).
std::int32_t NameIsFree(const std::string& drawingPath) {
  const std::string atRest = AtRestName(drawingPath);
  // Measured with the extension, so a name that passes also fits as the shorter drawing path
  // stored in a TShortString.
  if (atRest.size() > static_cast<std::size_t>(kShortStringMax)) return platform::kErrorFilenameTooLong;
  // A bare name has no folder part and skips this test.
  if (const std::string_view folder = FolderOf(atRest);
      !folder.empty() && !platform::FolderExists(OemNameToSystem(std::string(folder)))) {
    return platform::kErrorPathNotFound;
  }
  if (platform::FileExists(OemNameToSystem(atRest)) ||
      platform::FileExists(OemNameToSystem(DrawingFileNameFor(drawingPath, kInUseExtension)))) {
    return platform::kErrorFileExists;
  }
  return 0;
}

// The argument's drawing path (OEM, without extension); false when there is no argument or the
// code page cannot hold it.
bool ArgumentDrawingPath(std::string& drawingPath) {
  const std::string& argument = Ctx().State<TStandInRoot>().firstArgument;
  std::string oem;
  if (argument.empty()) return false;
  if (!SystemNameToOem(argument, oem)) {
    Trace("the first argument is not in the OEM code page: a new drawing in the swap folder");
    return false;
  }
  // With the extension cut, "plan.VX6" and "plan" name the same drawing; the checks add the
  // program's own extensions again.
  drawingPath = CutFileExtension(oem);
  return true;
}

// On false, name still holds the last path tried and its code, which the caller shows in the box.
// Only an argument whose drawing exists falls through to the swap folder; a missing folder or an
// overlong name ends the choice, so the user learns that the argument was wrong.
bool ChooseStandInName(TStandInName& name) {
  if (ArgumentDrawingPath(name.drawingPath)) {
    name.code = NameIsFree(name.drawingPath);
    if (name.code == 0) return true;
    if (name.code != platform::kErrorFileExists) return false;
    Trace("the drawing " + name.drawingPath + " exists and is left as it is: a new drawing in the swap folder");
  }
  const std::string folder = SwapFolder();
  const std::string base(kStandInDrawingBase);
  if (folder.empty()) {
    name = {base, platform::kErrorPathNotFound};
    return false;
  }
  const std::string stem = IncludeTrailingBackslash(folder) + base;
  for (int n = 0; n < kStandInDrawingNames; ++n) {
    // The first try has no number: NOVY, then NOVY1, up to NOVY99 for 100 tries.
    name.drawingPath = stem + (n == 0 ? std::string() : std::to_string(n));
    name.code = NameIsFree(name.drawingPath);
    // Only a taken name is worth another number; any other code ends the search at once.
    if (name.code != platform::kErrorFileExists) return name.code == 0;
  }
  return false;
}

// Takes back the names MakeStandInDrawing sets before the store exists, so a failed attempt does
// not look like a named drawing.
void ForgetDrawingNames() {
  DrawingFileState().drawingPath = TShortString();
  DrawingFileState().isNewDrawing = false;
  Sys().drawingName = TShortString();
}

std::int16_t EnterStandInRoot(TStandInRootState&) {
  // Without a drawing the engine ends once this mode leaves; with one it enters the root menu.
  if (MakeStandInDrawing()) ModeEngine().drawingOpen = true;
  return kModeLeave;
}

}  // namespace standin_root
}  // namespace

std::string& StandInFirstArgument() { return Ctx().State<standin_root::TStandInRoot>().firstArgument; }

// Must run before MakeNewDrawingLayers: the addresses cleared here belong to the previous
// drawing's store, and a later call would wipe the new scratch layer's address.
void ResetNewDrawingRecords() {
  TDrawingState& state = DrawingState();
  state.firstLayer = NilAddress();
  state.lastLayer = NilAddress();
  state.layerCount = 0;
  state.scratchLayer = NilAddress();
  DrawingHeader().version = kProgramVersion;
  DefaultDrawingHeader();
  TDrawingSettings& settings = DrawingSettings();
  settings.SetCurrentLayer(NilAddress());
  settings.SetAttributeHead(NilAddress());
  settings.SetAttributeTail(NilAddress());
  RecomputeZoomScales();
  ClearUndoJournals();
}

// A false return can leave some records already made; the caller discards them by closing the
// whole store.
bool MakeNewDrawingLayers() {
  TLayerRecord scratch;
  if (!CreateLayerRecord(scratch)) return false;
  DrawingState().scratchLayer = scratch.addr;
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) return false;
  MakeUniqueLayerName(layer.name);
  // The unique name was set only in the local record after the layer was created, so this write
  // carries it to the store.
  if (!WriteLayer(layer)) return false;
  ResetEntityStyle();
  return MakeLayerCurrent(layer.addr, true);
}

bool MakeStandInDrawing() {
  using namespace standin_root;
  // Tested before a name is chosen, so the box can show only the bare base name.
  if (!HasRecordStores()) {
    ShowNoDrawingBox(std::string(kStandInDrawingBase), platform::kErrorNotEnoughMemory);
    return false;
  }
  // Closed before the new names overwrite the shared state that still describes the old drawing.
  if (DrawingFileState().filesOpen || DrawingStore().FileOpen) {
    Trace("a drawing was still open without the engine knowing it: closed unsaved");
    CloseDrawingFiles();
  }
  TStandInName name;
  if (!ChooseStandInName(name)) {
    ShowNoDrawingBox(AtRestName(name.drawingPath), name.code);
    return false;
  }
  TDrawingFileState& state = DrawingFileState();
  state.drawingPath = TShortString(name.drawingPath);
  state.readOnlyDrawing = false;
  state.isNewDrawing = true;
  Sys().drawingName = TShortString(std::string(BaseNameOf(name.drawingPath)));
  TShortString work;
  if (!GetWorkFileName(work) || CreateNewDrawingStore(work.View()) != 0) {
    // Read before the cleanup and the box, whose own calls could replace the last error.
    const std::int32_t code = LastDosError();
    ForgetDrawingNames();
    // The work name is empty when it could not be formed; the box then names the drawing itself.
    ShowNoDrawingBox(work.Empty() ? AtRestName(name.drawingPath) : work.Str(), code);
    return false;
  }
  ResetNewDrawingRecords();
  if (!MakeNewDrawingLayers()) {
    // The store is open by now, so it is closed first, while the names still stand. The layer
    // steps report no code, hence the 0 passed to the box.
    CloseDrawingFiles();
    ForgetDrawingNames();
    ShowNoDrawingBox(work.Str(), 0);
    return false;
  }
  GetNowPacked(Sys().drawingOpenedTime);
  DrawingWindowPort().UpdateViewWindow();
  Trace("new drawing " + name.drawingPath + " in " + work.Str());
  return true;
}

bool RegisterStandInRootMode(std::string firstArgument) {
  using namespace standin_root;
  // Kept in the context because the enter handler receives only the mode's record;
  // ArgumentDrawingPath reads it on each entry. The second handler just leaves, since this mode
  // never waits for anything.
  StandInFirstArgument() = std::move(firstArgument);
  return RegisterMode(kNoDrawingRoot, DefineMode<TStandInRootState, void>(
                                          EnterStandInRoot, [](TStandInRootState&) { return kModeLeave; }));
}

}  // namespace kv
