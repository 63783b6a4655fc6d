/*
 * Turns the open drawing's settings, layers, symbol definitions and folder paths into the texts of
 * a properties form, and writes the edited project fields back. Stored text is in the OEM code
 * page and is converted to ANSI on the way out and back on the way in. Layers and folders are
 * handed out one row a call, with the place kept in context state between calls, while symbols
 * come as one finished list. Reading is not wholly passive: a layer row may move an old note to
 * its new attribute, and the purge also empties the undo journals.
 */
#include "files/properties/drawing_properties.h"

#include <algorithm>
#include <cstdio>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/message_attributes.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_walks.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/palette.h"
#include "files/drawing_files.h"
#include "foundation/core/context.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "shell/dialogs/file_name_modes.h"

namespace kv {

namespace {
namespace drawing_properties {

constexpr std::int16_t kPurgedOne = Msg(430);
constexpr std::int16_t kPurgedSeveral = Msg(431);
constexpr std::int16_t kJournalsCleared = Msg(437);

// Limits a value on reading, whatever the record holds: a stored -5 is shown as 0.
int Clamped(std::int16_t value) { return std::clamp<int>(value, 0, kProjectValueMax); }
// Limits a value on writing so that it can't wrap in 16 bits: 40000 is stored as 32767. The
// narrower project range is applied only on reading, by Clamped.
std::int16_t Stored(int value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }

std::string AnsiField(int at, int capacity) {
  return platform::OemToAnsi(TrimRightSpaces(DrawingSettings().String(at, capacity).View()));
}

// An opening time of 0 means none was noted and gives 0, as does a clock set back since the
// opening, so the totals never shrink.
std::int64_t MinutesSinceOpened() {
  const std::uint32_t opened = Sys().drawingOpenedTime;
  return opened != 0 ? std::max<std::int64_t>(0, MinutesSincePacked(opened)) : 0;
}

std::string MinutesText(std::int64_t minutes) { return TimeText(minutes / 60, minutes % 60, 0); }

// The walks of the two lists keep their place between calls, as the form asks row by row.
struct TPropertyWalks {
  TEntityAddress nextLayer;
  // Set by the first start and not cleared at the end of the list, so a finished walk keeps
  // answering false until StartLayerRows is called again.
  bool layersStarted = false;
  std::int32_t layersGiven = 0;
  // Counts from 1; NextFolderRow subtracts 1 to index the table.
  int nextFolderRow = 1;
};
TPropertyWalks& PropertyWalks() { return Ctx().State<TPropertyWalks>(); }

// Rows of the folder list: the path slot and the message of its role, in the order of the path
// keys of the configuration (the three swap-folder keys all show slot 11).
struct TFolderRow {
  int slot;
  std::int16_t role;
};
constexpr TFolderRow kFolderRows[kFolderRowCount] = {
    {16, 2021}, {17, 1878}, {26, 2334}, {22, 2029}, {0, 1663},  {1, 1664},  {2, 1665},  {3, 1666},  {4, 1667},
    {5, 1668},  {6, 1669},  {7, 1670},  {8, 1671},  {9, 1672},  {11, 1674}, {11, 1674}, {27, 2346}, {12, 1675},
    {13, 1676}, {14, 1677}, {11, 1674}, {18, 2022}, {19, 2023}, {20, 2024}, {21, 2025}, {23, 2194}, {24, 2195},
    {25, 2032}, {28, 2668}, {29, 2884}, {30, 2885}, {31, 2886}, {32, 2915},
};

// An older version kept a layer's note in the long-name attribute; a layer whose name was never
// shortened has no long name, so such an attribute is its note: moved to the note attribute.
void MoveOldNote(TLayerRecord& layer, std::string_view text) {
  // Deleting the attribute can change the chain's head and tail in this record. The layer is
  // written back before SetLayerNote, which is given only the address and so can't see the local
  // copy.
  TAttributeRecord old;
  if (!FindAttribute(layer.attrHead, MessageAttributeName(kLayerLongNameMessage).View(), old)) return;
  DeleteAttribute(old, layer.attrHead, layer.attrTail);
  WriteLayer(layer);
  SetLayerNote(layer.addr, text);
}

}  // namespace drawing_properties
}  // namespace

using namespace drawing_properties;

std::string GetProjectNumber() { return AnsiField(settings_at::kProjectNumber, kProjectFieldMax); }
void SetProjectNumber(std::string_view ansi) {
  DrawingSettings().SetString(settings_at::kProjectNumber, kProjectFieldMax,
                              platform::AnsiToOem(ansi.substr(0, kProjectFieldMax)));
}
std::string GetDesigner() { return AnsiField(settings_at::kDesigner, kProjectFieldMax); }
// The name is cut to kDesignerWritten, not to the field's own capacity, and before the conversion
// to OEM.
void SetDesigner(std::string_view ansi) {
  DrawingSettings().SetString(settings_at::kDesigner, kProjectFieldMax, platform::AnsiToOem(ansi.substr(0, kDesignerWritten)));
}
int GetHourRate() { return Clamped(DrawingSettings().Short(settings_at::kHourRate)); }
void SetHourRate(int value) { DrawingSettings().SetShort(settings_at::kHourRate, Stored(value)); }
int GetDepartment() { return Clamped(DrawingSettings().Short(settings_at::kDepartment)); }
void SetDepartment(int value) { DrawingSettings().SetShort(settings_at::kDepartment, Stored(value)); }
int GetWorkPhase() { return Clamped(DrawingSettings().Short(settings_at::kWorkPhase)); }
void SetWorkPhase(int value) { DrawingSettings().SetShort(settings_at::kWorkPhase, Stored(value)); }
int GetServiceType() { return Clamped(DrawingSettings().Short(settings_at::kServiceType)); }
void SetServiceType(int value) { DrawingSettings().SetShort(settings_at::kServiceType, Stored(value)); }

// Hours are padded to three places and may grow wider; 7, 5, 9 gives "  7:05:09". Nothing is
// carried over, so callers pass minutes and seconds already below 60.
std::string TimeText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%3lld:%02lld:%02lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds));
  return text;
}

std::string SecondsText(std::int64_t seconds) {
  // A negative count shows as zero time. 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5
  // seconds.
  seconds = std::max<std::int64_t>(0, seconds);
  return TimeText(seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

// Adds the running session to the stored minutes without storing the sum: 90 stored and 45 since
// the opening show as "  2:15:00". A negative stored value counts as 0.
std::string TotalTimeText() {
  return MinutesText(std::max<std::int64_t>(0, DrawingSettings().Long(settings_at::kEditMinutes)) + MinutesSinceOpened());
}
std::string SecondTotalTimeText() {
  return MinutesText(std::max<std::int64_t>(0, DrawingSettings().Long(settings_at::kEditMinutesTotal)) +
                     MinutesSinceOpened());
}
std::string SessionTimeText() { return MinutesText(MinutesSinceOpened()); }
std::string PlotTimeText() { return SecondsText(DrawingSettings().TotalPlotTime()); }
std::string HiddenLineTimeText() { return SecondsText(DrawingSettings().HiddenLineTime()); }
std::string DesignerTimeText() { return SecondsText(DrawingSettings().DesignerTime()); }

std::string DrawingSizeText() {
  // The stores must exist before DrawingStore is asked for; without an open one the size is left
  // blank.
  if (!HasRecordStores() || !DrawingStore().FileOpen) return {};
  // Widened before the multiplication, so a large store can't overflow 32 bits.
  const std::int64_t bytes = static_cast<std::int64_t>(DrawingStore().BlockCount) * kBlockSize;
  return std::to_string(bytes / 1024) + " k";
}

std::string FreeSpaceText(std::string_view folder) {
  platform::TFreeSpace space;
  if (!platform::GetFreeSpace(OemNameToSystem(folder), space)) return "?";
  const unsigned long long bytes = space.blockSize * space.freeBlocks;
  char text[32];
  // Adding 512 rounds to the nearest k: 1535 bytes show as 1 k, 1536 as 2 k. DrawingSizeText
  // rounds down instead.
  std::snprintf(text, sizeof text, "%llu k", (bytes + 512) / 1024);
  return text;
}

// Only the path needs converting here; the project number and designer arrive in ANSI from their
// getters.
void FillPropertyTexts(TPropertyTexts& texts) {
  texts.projectNumber = GetProjectNumber();
  texts.designer = GetDesigner();
  texts.drawingPath = platform::OemToAnsi(DrawingFileState().drawingPath.View());
  texts.sessionTime = SessionTimeText();
  texts.totalTime = TotalTimeText();
  texts.secondTotal = SecondTotalTimeText();
  texts.drawingSize = DrawingSizeText();
}

// The kept place is an address in the store, so call this again whenever the list is to be shown
// anew or another drawing is open.
void StartLayerRows() {
  TPropertyWalks& w = PropertyWalks();
  w.nextLayer = DrawingState().firstLayer;
  w.layersStarted = true;
  w.layersGiven = 0;
}

bool NextLayerRow(TLayerRow& row) {
  TPropertyWalks& w = PropertyWalks();
  if (!w.layersStarted) StartLayerRows();
  // Bounded as every walk of the list is, so a link cycle of a damaged file ends it.
  if (IsNilAddress(w.nextLayer) || w.layersGiven >= StoreWalkLimit(DrawingStore())) return false;
  TLayerRecord layer;
  // An unreadable layer ends the rows. The place has not moved yet, so another call tries the same
  // layer again.
  if (!ReadLayer(w.nextLayer, layer)) return false;
  w.nextLayer = layer.next;
  ++w.layersGiven;

  const std::string_view shortName = TrimSpaces(std::string_view(layer.name, kLayerNameSize));
  TShortString longName;
  const bool hasLong = GetLayerLongName(layer.addr, longName) && !longName.Empty();
  TShortString note;
  // A '~' marks a shortened name: the long name is shown if there is one, else the short one as it
  // stands.
  if (shortName.find('~') != std::string_view::npos) {
    row.name = platform::OemToAnsi(hasLong ? longName.View() : shortName);
  } else {
    // Taken before the layer is read again below, because shortName looks into the record's own
    // buffer.
    row.name = platform::OemToAnsi(shortName);
    if (hasLong) {
      MoveOldNote(layer, longName.View());
      // The note was stored by address, so the local record is refreshed before its colour and
      // element count are used.
      ReadLayer(layer.addr, layer);
    }
  }
  // Read after the move, so an old note already shows in this same row.
  GetLayerNote(layer.addr, note);
  row.state = IsLayerVisible(layer.addr) ? "ZAP" : "VYP";
  TShortString colour;
  GetColourNameText(layer.color, true, colour);
  row.colour = platform::OemToAnsi(TrimSpaces(colour.View()));
  row.elements = std::to_string(layer.cnt);
  row.note = platform::OemToAnsi(note.View());
  return true;
}

void StartFolderRows() { PropertyWalks().nextFolderRow = 1; }

bool NextFolderRow(std::string& role, std::string& path) {
  int& next = PropertyWalks().nextFolderRow;
  if (next < 1 || next > kFolderRowCount) {
    // The end rewinds the list by itself, so the next call gives the first row again, unlike the
    // layer rows.
    next = 1;
    return false;
  }
  const TFolderRow& r = kFolderRows[next - 1];
  ++next;
  std::string folder;
  // A folder from the hook takes precedence; with no hook, or an empty answer, the configured path
  // is shown.
  if (const auto& office = FileNameHooks().officeFolder) folder = office(r.slot);
  if (folder.empty()) folder = GetPath(r.slot);
  path = platform::OemToAnsi(folder);
  role = platform::OemToAnsi(MessageText(r.role));
  return true;
}

std::vector<TSymbolRow> SymbolRows() {
  std::vector<TSymbolRow> rows;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = FirstSymbolDef();
  // The limit ends the walk even if damaged links form a circle; an unreadable definition also
  // ends it, keeping the rows gathered so far.
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TSymbolDefRecord def;
    if (!ReadSymbolDef(def, at)) break;
    char number[16];
    std::snprintf(number, sizeof number, "%3d.", static_cast<int>(rows.size() + 1));
    std::string name = platform::OemToAnsi(def.name.View());
    // Short names are filled with spaces to 50 characters; longer ones are not cut.
    if (name.size() < 50) name.append(50 - name.size(), ' ');
    rows.push_back({number, std::move(name)});
    at = def.next;
  }
  return rows;
}

std::int32_t PurgeUnusedSymbols() {
  const std::int32_t deleted = PurgeUnusedSymbolDefs();
  // With nothing deleted the undo journals stay and no message appears.
  if (deleted <= 0) return 0;
  // After a purge nothing done earlier can be undone, which the message tells the user.
  ClearUndoJournals();
  TShortString info(std::to_string(deleted));
  // The text is built in order: the count, the wording for one or several, then the note about the
  // journals.
  AppendMessageText(info, kShortStringMax, deleted == 1 ? kPurgedOne : kPurgedSeveral);
  AppendMessageText(info, kShortStringMax, kJournalsCleared);
  ShowInfoText(info.View());
  return deleted;
}

}  // namespace kv
