/*
 * Turns an O2C or OVO file into a symbol definition of the drawing and lets the user place it.
 * ChooseO2cFile yields a file name and a URL; ImportO2cObject has the module push the geometry
 * into a pipe, makes the symbol from what was collected and stores the URL on it. The symbol's
 * name is computed from the URL alone, which is how the menu finds the definition again after the
 * import. The menu is a state machine on op: each step sets op and the next mode, and HandleEvent
 * takes up the result according to op. Module name and dialog folder are kept for the whole run.
 */
#include "links/objects/o2c_import.h"

#include <cmath>
#include <cstdio>

#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "display/pipeline/graphics_startup.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/key_buffer.h"
#include "foundation/core/crc32.h"
#include "foundation/files/dropped_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "links/objects/geom_pipe.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/system/dynamic_library.h"
#include "platform/text/codepages.h"
#include "shell/dialogs/file_name_modes.h"
#include "symbols/commands/symbol_insert.h"

namespace kv {
namespace {
namespace o2c_import {

constexpr std::int16_t kObjectCommandKey = 8134;
// With 8 hexadecimal digits and three dots this gives names of at most 8 + 3 + 50 = 61 characters.
constexpr int kNameTail = 50;
// More pieces than any URL the program keeps; a damaged chain cannot hold the walk longer.
constexpr int kUrlPieceLimit = 64;
constexpr const char* kDialogTitle = "Výběr importovaného souboru";
constexpr const char* kDialogFilter = "O2C soubory (*.O2C)|*.O2C|OVO soubory  (*.OVO)|*.OVO";

constexpr std::int16_t kScaleTooSmall = Msg(1620);
constexpr std::int16_t kAnglePrompt = Msg(414);
constexpr std::int16_t kByPointingOn = Msg(1584);
constexpr std::int16_t kFixedAngle = Msg(1585);
constexpr std::int16_t kExplodeOn = Msg(94);
constexpr std::int16_t kExplodeOff = Msg(95);
constexpr std::int16_t kPointingLabel = Msg(3889);
constexpr std::int16_t kExplodeLabel = Msg(4811);
constexpr std::int16_t kScaleLength = 6;
constexpr float kSmallestScale = 1e-6f;
constexpr int kPointingKey = 5;
constexpr int kExplodeKey = 7;
constexpr int kBackKeyIndex = 20;

// The texts of one scale key; the table below is indexed by key number minus 1.
struct TScaleKeyText {
  std::int16_t label;
  std::int16_t prompt;
};
constexpr TScaleKeyText kScaleKeys[3] = {{Msg(4424), Msg(415)}, {Msg(4425), Msg(416)}, {Msg(4426), Msg(1260)}};

// The menu's steps (op).
enum TInsertOp : std::int16_t { kOpEnd = 0, kOpChoose = 1, kOpPlace = 2, kOpScaleX = 5, kOpAngle = 8 };

std::string& ImportModuleName() {
  static std::string name = kO2cImportModuleName;
  return name;
}

// The dialog's folder, for the rest of the run.
std::string& ImportLastFolder() {
  static std::string folder;
  return folder;
}

// "SYMBOL_URL" + n, as an attribute name holds it.
std::string UrlAttributeName(int n) {
  // The base name has 10 characters, so within the 12 an attribute name holds there is room for
  // two digits.
  std::string name = std::string(kSymbolUrlAttribute) + std::to_string(n);
  return name.substr(0, kAttributeNameMax);
}

// Gives a reference, so the same choice serves for reading a scale and for storing it; a key other
// than 2 or 3 means the x scale.
float& ImportScaleOf(TSymbolInsertSettings& s, int key) { return key == 2 ? s.yScale : key == 3 ? s.zScale : s.xScale; }

}  // namespace o2c_import
}  // namespace

using namespace o2c_import;

void SetO2cImportModuleName(const std::string& name) { ImportModuleName() = name.empty() ? kO2cImportModuleName : name; }

bool O2cImportDllPresent() { return platform::ModuleFilePresent(ImportModuleName()); }

// Does nothing while there is no event layer or it has no gate.
void PostO2cImportCommand() {
  if (TEventLayer* layer = EventLayer(); layer != nullptr && layer->gate != nullptr)
    layer->gate->PushKeyCode(kObjectCommandKey);
}

std::string O2cSymbolName(std::string_view url) {
  const std::string_view last = url.size() > kNameTail ? url.substr(url.size() - kNameTail) : url;
  const std::size_t cut = last.find_last_of("/\\:");
  const std::string_view tail = cut == std::string_view::npos ? last : last.substr(cut + 1);
  // The update gives the running value; CRC-32 is finished by inverting it.
  const std::uint32_t crc = ~Crc32Update(kCrc32Start, url.data(), url.size());
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(crc));
  std::string name = std::string(hex) + "..." + std::string(tail);
  if (name.size() > static_cast<std::size_t>(kSymbolNameMax)) name.resize(kSymbolNameMax);
  return name;
}

// A string attribute already there is overwritten in its own record, and the definition need not
// be written. A new one changes the head and tail of the attribute chain, which are fields of the
// definition, so def has to be written too or the stored definition would not reach the attribute.
bool SetSymbolDefString(TSymbolDefRecord& def, std::string_view name, std::string_view value) {
  TRecordStore& store = def.store != nullptr ? *def.store : DrawingStore();
  const std::string_view cut = value.substr(0, std::min<std::size_t>(value.size(), kSymbolUrlPiece));
  TAttributeRecord a;
  if (FindAttributeIn(store, def.attrHead, name, a)) {
    if (a.typ == 2) {
      AssignShortString(a.str, kSymbolUrlPiece, cut);
      return WriteAttribute(a);
    }
  }
  InitAttribute(a, 2);
  AssignShortString(a.name, kAttributeNameMax, name);
  AssignShortString(a.str, kSymbolUrlPiece, cut);
  if (!AddAttributeIn(a, store, def.attrHead, def.attrTail)) return false;
  return WriteSymbolDef(def);
}

std::string GetSymbolDefString(const TSymbolDefRecord& def, std::string_view name) {
  TRecordStore& store = def.store != nullptr ? *def.store : DrawingStore();
  TAttributeRecord a;
  if (!FindAttributeIn(store, def.attrHead, name, a) || a.typ != 2) return {};
  return std::string(a.str.View());
}

// Pieces are numbered from 0 without gaps: 200 characters give pieces 0, 1 and 2 of 80, 80 and 40.
// The first piece that cannot be stored ends the work with false, and the pieces before it stay
// set.
bool SetSymbolUrl(TSymbolDefRecord& def, std::string_view url) {
  int n = 0;
  for (std::size_t at = 0; at < url.size(); at += kSymbolUrlPiece, ++n) {
    if (!SetSymbolDefString(def, UrlAttributeName(n), url.substr(at, kSymbolUrlPiece))) return false;
  }
  // Pieces of a longer URL kept before would be read on after the new one's end.
  TRecordStore& store = def.store != nullptr ? *def.store : DrawingStore();
  // Starts at the first number the new URL did not use and stops at the first one not found, which
  // is enough because the numbering has no gaps. With 1 new piece over 3 old ones, numbers 1 and 2
  // are deleted.
  for (TAttributeRecord stale; FindAttributeIn(store, def.attrHead, UrlAttributeName(n), stale); ++n)
    DeleteAttribute(stale, def.attrHead, def.attrTail);
  // Deleting may have changed the chain's head and tail in def, so they are stored here.
  return WriteSymbolDef(def);
}

// Joins the pieces in number order up to the first missing one; a definition without a URL gives
// an empty string.
std::string GetSymbolUrl(const TSymbolDefRecord& def) {
  TRecordStore& store = def.store != nullptr ? *def.store : DrawingStore();
  std::string url;
  TAttributeRecord a;
  for (int n = 0; n < kUrlPieceLimit && FindAttributeIn(store, def.attrHead, UrlAttributeName(n), a); ++n)
    url += a.str.View();
  return url;
}

// Three sources in a fixed order: a pending drop of a fitting kind, a name already waiting in the
// key buffer, the open dialog. The folder is remembered in the system's encoding, while the file
// name handed back is OEM, hence the conversions on each path.
bool ChooseO2cFile(std::string& file, std::string& url) {
  if (DroppedFilePending() && (DropFileIsKind(".O2C") || DropFileIsKind(".OVO"))) {
    // Taken as a copy, and the drop is cleared before returning, so the next call does not import
    // the same object again.
    const TDroppedFile dropped = DroppedFile();
    file = dropped.name;
    url = dropped.url.empty() ? "file:" + file : dropped.url;
    ClearDroppedFile();
    return true;
  }
  if (ImportLastFolder().empty()) ImportLastFolder() = OemNameToSystem(GetPath(0));
  // A name typed ahead (a keyboard macro, the program's --keys) is taken as every file-name input
  // takes one; the dialog shows only when none waits.
  if (KeyWaiting()) {
    TFileNameQuery query;
    query.folder = platform::Utf8ToOem(ImportLastFolder());
    query.filter = platform::Utf8ToOem(kDialogFilter);
    query.titleText = platform::Utf8ToOem(kDialogTitle);
    query.keepExtension = true;
    FileDialogKind() = kFileDialogKindOpen;
    FileNameInput(query);
    if (query.status != 0 || query.fullName.empty()) return false;
    // The folder is read back from the query, so one changed during the input is where the next
    // choice starts.
    ImportLastFolder() = OemNameToSystem(query.folder);
    file = query.fullName;
    url = "file:" + file;
    return FileExistsByName(file);
  }
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::open;
  request.title = kDialogTitle;
  request.filter = kDialogFilter;
  request.filterIndex = 1;
  request.defaultExtension = "O2C";
  request.initialFolder = ImportLastFolder();
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  if (!answer.accepted || answer.fileName.empty()) return false;
  // The folder keeps its closing slash: "/home/a/okno.O2C" leaves "/home/a/". A name without a
  // slash leaves the remembered folder as it was.
  const std::size_t cut = answer.fileName.find_last_of('/');
  if (cut != std::string::npos) ImportLastFolder() = answer.fileName.substr(0, cut + 1);
  file = platform::Utf8ToOem(answer.fileName);
  url = "file:" + file;
  return FileExistsByName(file);
}

// Between the hourglass and the cursor's return there is no early exit, so each outcome after a
// successful load restores the cursor and unloads the module. The result is that of the last step,
// storing the URL.
bool ImportO2cObject(const std::string& file, std::string_view name, std::string_view url) {
  TO2cImportDll module(ImportModuleName());
  if (!module.Load()) return false;
  TStatusPort& status = StatusPort();
  status.ShowHourglass();
  bool made = false;
  {
    // The inner block ends the pipe, and with it the collecting layer, while the module is still
    // loaded. The face refers to the pipe, so it is declared after it and destroyed before it.
    TGeomPipeToLayer pipe;
    TGeomPipeCInterface face(pipe);
    if (pipe.Prepare()) {
      const std::string systemName = OemNameToSystem(file);
      // During this call the module sends its polygons and colours through the record; when it
      // returns nonzero, the pipe holds the entities for MakeSymbol.
      const std::int32_t read = module.O2cImportPipeFile(face.Record(), systemName.c_str());
      TSymbolDefRecord def;
      if (read != 0 && pipe.MakeSymbol(def, name)) made = SetSymbolUrl(def, url);
      if (read == 0) ShowInfoMessage(kO2cNotReadMessage);
    }
  }
  status.RestoreCursor();
  module.Unload();
  return made;
}

bool ImportO2cFileAsSymbol(const std::string& file, std::string_view url) {
  if (!ImportO2cObject(file, O2cSymbolName(url), url)) return false;
  RefreshScreen(kRefreshRegenerate);
  return true;
}

// ---- The command object -------------------------------------------------------------------------

void TO2cImportAndInsertMenu::Start() {
  ClearKeyMenu();
  op = kOpChoose;
  next_ = kModeStay;
}

// Starts a new round of placing; the steps for scale, angle and explode come back here. The
// request is a member because the insertion mode reaches it, and def_ through it, by pointer after
// this method has returned. It is reset each time so that the key of the previous round is not
// taken again.
void TO2cImportAndInsertMenu::Place() {
  const TSymbolInsertSettings settings = SymbolInsertSettings();
  op = kOpPlace;
  ClearKeyMenu();
  for (int k = 0; k < 3; ++k) SetKeyLabel(k + 1, kScaleKeys[k].label, true);
  SetToggleKeyLabel(kPointingKey, kPointingLabel, settings.angleByPointing, true);
  SetToggleKeyLabel(kExplodeKey, kExplodeLabel, settings.explode, true);
  ShowExitKey();
  insert_ = TInsertSymbolRequest{};
  insert_.def = &def_;
  ModeParameterPointer() = &insert_;
  next_ = kInsertSymbolMode;
}

// key must be 1 to 3. It also picks the step: key 2 gives op 5 + 2 - 1 = 6. The answer arrives in
// value_, a member since it is written only after this method has returned, and is checked in
// HandleEvent.
void TO2cImportAndInsertMenu::AskScale(int key) {
  TSymbolInsertSettings settings = SymbolInsertSettings();
  scaleKey_ = key;
  value_ = ImportScaleOf(settings, key);
  op = static_cast<std::int16_t>(kOpScaleX + key - 1);
  real_ = TRealRequest{};
  std::int16_t result = kModeLeave;
  RequestGetReal(&value_, kScaleLength, kScaleKeys[key - 1].prompt, 0, real_, result);
  next_ = result;
}

void TO2cImportAndInsertMenu::HandleEvent() {
  switch (op) {
    case kOpChoose: {
      std::string file, url;
      // Set first so that each early return below leaves the command: NextMode gives kModeLeave
      // while op is 0. Only Place sets another step.
      op = kOpEnd;
      // Without the module nobody is asked for a file it could not read: the load names it.
      if (!O2cImportDllPresent()) {
        TO2cImportDll(ImportModuleName()).Load();
        return;
      }
      if (!ChooseO2cFile(file, url)) return;
      const std::string name = O2cSymbolName(url);
      ImportO2cObject(file, name, url);
      // The lookup decides, not the import's result, and it fills def_ for Place. A definition of
      // the same URL from an earlier import is therefore placed even if this import gave nothing.
      if (FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), name, def_)) Place();
      return;
    }
    case kOpPlace: {
      TSymbolInsertSettings settings = SymbolInsertSettings();
      switch (FunctionKeyIndex(insert_.key)) {
        case 1:
        case 2:
        case 3: AskScale(FunctionKeyIndex(insert_.key)); return;
        case kPointingKey: {
          const bool wasOn = settings.angleByPointing;
          settings.angleByPointing = !wasOn;
          SetSymbolInsertSettings(settings);
          // Switching pointing on needs no further input. Switching it off needs a fixed angle, so
          // that is asked for, starting from the last one.
          if (!wasOn) {
            ShowInfoMessage(kByPointingOn);
            Place();
            return;
          }
          op = kOpAngle;
          value_ = settings.angle;
          angle_ = TAngleRequest{};
          std::int16_t result = kModeLeave;
          RequestGetAngle(&value_, kAnglePrompt, 1, angle_, result);
          next_ = result;
          return;
        }
        case kExplodeKey:
          settings.explode = !settings.explode;
          SetSymbolInsertSettings(settings);
          ShowInfoMessage(settings.explode ? kExplodeOn : kExplodeOff);
          Place();
          return;
        case kBackKeyIndex: op = kOpEnd; return;
        default: Place(); return;
      }
    }
    case kOpScaleX:
    case kOpScaleX + 1:
    case kOpScaleX + 2: {
      // The size is compared without its sign, so -1 is accepted as a scale while 1e-7, infinity
      // and NaN are refused; the old scale then stays.
      if (std::isfinite(value_) && std::fabs(value_) > kSmallestScale) {
        TSymbolInsertSettings settings = SymbolInsertSettings();
        ImportScaleOf(settings, scaleKey_) = value_;
        SetSymbolInsertSettings(settings);
      } else {
        ShowInfoMessage(kScaleTooSmall);
      }
      Place();
      return;
    }
    case kOpAngle: {
      TSymbolInsertSettings settings = SymbolInsertSettings();
      // Leaving the angle prompt with the back key keeps the former angle; pointing stays off
      // either way.
      if (angle_.endKey != kBackKey) settings.angle = value_;
      SetSymbolInsertSettings(settings);
      ShowInfoMessage(kFixedAngle);
      Place();
      return;
    }
    default: op = kOpEnd; return;
  }
}

}  // namespace kv
