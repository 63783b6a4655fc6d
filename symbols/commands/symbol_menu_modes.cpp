/*
 * Runs the symbols menu, the placing of a symbol picked from the grid, and the purge of unused
 * definitions. The menu makes sure a grid is there, waits for a key, and then calls another mode,
 * switches a setting or asks for a value, coming back to itself until the exit key. Picking a cell
 * finds the definition in the drawing or reads it from its file, then hands it to the insert mode,
 * which keeps asking for points. Menu, status line and insertion share the stored insert settings;
 * a change is made on a copy that is then stored whole. Steps are recorded before a request
 * starts, because the step function uses them to tell which answer has arrived.
 */
#include "symbols/commands/symbol_menu_modes.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "database/symbols/symbol_walks.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/length_text_builders.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/input/event_layer.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/commands/symbol_list_modes.h"
#include "symbols/commands/symbol_pick_modes.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_files.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_menu_modes {

constexpr int kSymbolsMenuNumber = 27;
constexpr int kScalesMenuNumber = 14;
constexpr std::int16_t kSymbolsPrompt = Msg(413);
constexpr std::int16_t kScalesPrompt = Msg(1634);
constexpr std::int16_t kInsertPrompt = Msg(30);
constexpr std::int16_t kSecondPointPrompt = Msg(1588);
constexpr std::int16_t kPurgeQuestion = Msg(118);
constexpr std::int16_t kAnglePrompt = Msg(414);
constexpr std::int16_t kHeightPrompt = Msg(867);
constexpr std::int16_t kNotInGrid = Msg(110);
constexpr std::int16_t kRecognitionFailed = Msg(1843);
constexpr std::int16_t kCheckFailed = Msg(1890);
constexpr std::int16_t kPurgedOne = Msg(430);
constexpr std::int16_t kPurgedSeveral = Msg(431);
constexpr std::int16_t kJournalsCleared = Msg(437);
constexpr std::int16_t kInsertLabel = Msg(3274);
constexpr std::int16_t kStatusStart = Msg(109);
constexpr std::int16_t kByPointingWord = Msg(1587);
constexpr std::int16_t kScaleWord = Msg(1567);
constexpr std::int16_t kScaleSeparator = Msg(1568);
constexpr std::int16_t kHeightWord = Msg(1586);
constexpr std::int16_t kByPointingOn = Msg(1584);
constexpr std::int16_t kFixedAngle = Msg(1585);
constexpr std::int16_t kExplodeOn = Msg(94);
constexpr std::int16_t kExplodeOff = Msg(95);
constexpr std::int16_t kColoursOn = Msg(2383);
constexpr std::int16_t kColoursOff = Msg(2380);

// The keys of the symbols menu: key index (1..20), label, and the mode it calls (0: handled here).
struct TMenuKey {
  int key;
  std::int16_t label;
  std::int16_t mode;
};
// Entries with mode 0 are here for their labels; MenuKey passes over them and handles their keys
// in its switch. The three on/off keys are absent because their labels also show the current
// state.
constexpr TMenuKey kMenuKeys[] = {
    {1, Msg(3442), kSymbolFileMode},   {2, Msg(3447), kHideSymbolGridMode}, {3, Msg(3804), kSymbolGridSizeMode},
    {5, Msg(3445), 413},               {6, Msg(3465), kRemoveSymbolEntryMode}, {7, Msg(3819), 421},
    {8, Msg(3820), 420},               {9, Msg(3822), 423},                 {10, Msg(3821), kPurgeSymbolDefsMode},
    {11, Msg(3826), 424},              {14, Msg(4689), 0},                  {15, Msg(3622), 0},
    {17, Msg(3444), 417},              {18, Msg(3443), 404},
};
constexpr int kColoursKey = 12;
constexpr int kPointingKey = 13;
constexpr int kScalesKey = 14;
constexpr int kHeightKey = 15;
constexpr int kExplodeKey = 16;
constexpr std::int16_t kColoursLabel = Msg(4155);
constexpr std::int16_t kPointingLabel = Msg(4688);
constexpr std::int16_t kExplodeLabel = Msg(4811);

// Keys of the scales menu: the label, the prompt and which scales the value goes to.
struct TScaleKey {
  int key;
  std::int16_t label;
  std::int16_t prompt;
};
// Keys 1 to 3 set the x, y and z scale, key 4 the line-type scale, and key 6 all four at once.
constexpr TScaleKey kScaleKeys[] = {
    {1, Msg(4424), Msg(415)}, {2, Msg(4425), Msg(416)}, {3, Msg(4426), Msg(1260)},
    {4, Msg(3908), Msg(1538)}, {6, Msg(3587), Msg(1633)},
};

// Writes the x, y and z scales with separators between them, for both the scales menu and the
// status line. The line-type scale is not part of it.
void AppendScales(TShortString& text, const TSymbolInsertSettings& s) {
  AppendReal(text, kShortStringMax, s.xScale);
  AppendMessageText(text, kShortStringMax, kScaleSeparator);
  AppendReal(text, kShortStringMax, s.yScale);
  AppendMessageText(text, kShortStringMax, kScaleSeparator);
  AppendReal(text, kShortStringMax, s.zScale);
}

// ---- 400: the symbols menu --------------------------------------------------------------------

enum TMenuStep : std::int16_t {
  kMenuList = 1,    // mode 401 ran
  kMenuWait = 2,    // the menu waits for a key or a point
  kMenuCalled = 3,  // a called mode returned
  kMenuLeaveAfter = 4,
  kMenuAngle = 5,
  kMenuHeight = 6,
  kScalesWait = 7,
  kScaleValue = 8,
  kMenuGrid = 9,  // mode 407 ran
};

struct TSymbolsMenuState {
  std::int16_t step;
  // The key whose scale is being entered; StoreScale uses it to decide where value goes.
  int scaleKey;
  // The number being edited by the angle, length or real request. It starts as the present
  // setting, and the step function copies it back.
  float value;
  TKeyOrPointRequest menu;
  TAngleRequest angle;
  TLengthRequest length;
  TRealRequest real;
  TPurgeSymbolDefsRequest purge;
};
static_assert(std::is_trivially_destructible_v<TSymbolsMenuState>);

// Shows the menu and waits for a key. It may first send control to another mode, after which the
// step function calls it again.
std::int16_t ShowMenu(TSymbolsMenuState& s) {
  // With no grid to pick from, the user chooses a list first. If there is still no grid
  // afterwards, SymbolsMenuStep leaves the menu and doesn't ask again.
  if (!SymbolGlobals().GridShown()) {
    s.step = kMenuList;
    return kSymbolFileMode;
  }
  // A drawing saved with its grid shown opens without the panel: the grid is built again first.
  if (!Sys().sidePanelShown && s.step != kMenuGrid) {
    s.step = kMenuGrid;
    return kShowSymbolGridMode;
  }
  s.step = kMenuWait;
  const TSymbolInsertSettings settings = SymbolInsertSettings();
  ShowSymbolInsertStatus();
  ClearKeyMenu();
  SetMenuNumber(kSymbolsMenuNumber);
  for (const TMenuKey& k : kMenuKeys) SetKeyLabel(k.key, k.label, true);
  SetToggleKeyLabel(kColoursKey, kColoursLabel, settings.translateColours, true);
  SetToggleKeyLabel(kPointingKey, kPointingLabel, settings.angleByPointing, true);
  SetToggleKeyLabel(kExplodeKey, kExplodeLabel, settings.explode, true);
  ShowExitKey();
  ShowPromptMessage(kSymbolsPrompt);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(1, s.menu, result);
  return result;
}

std::int16_t ShowScales(TSymbolsMenuState& s) {
  s.step = kScalesWait;
  const TSymbolInsertSettings settings = SymbolInsertSettings();
  TShortString status;
  AssignMessageText(status, kShortStringMax, kScaleWord);
  // Drops the first two characters of the message, which the status line uses in the middle of its
  // text. A message shorter than that becomes empty, so the start position stays within the text.
  status = TShortString(status.View().substr(status.len >= 2 ? 2 : status.len));
  AppendScales(status, settings);
  ShowInfoText(status.View());
  ClearKeyMenu();
  SetMenuNumber(kScalesMenuNumber);
  for (const TScaleKey& k : kScaleKeys) SetKeyLabel(k.key, k.label, true);
  ShowExitKey();
  ShowPromptMessage(kScalesPrompt);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(1, s.menu, result);
  return result;
}

// Takes the setting as a pointer to member so that one function serves both the colours and the
// explode switch. The message is chosen by the new value.
void Toggle(bool TSymbolInsertSettings::*field, std::int16_t on, std::int16_t off) {
  TSymbolInsertSettings settings = SymbolInsertSettings();
  settings.*field = !(settings.*field);
  SetSymbolInsertSettings(settings);
  ShowInfoMessage(settings.*field ? on : off);
}

// Handles a key in two stages: first the table of keys that call a mode, then the switch for those
// handled here. Unless a branch returns a request or another menu, the menu is drawn again with
// the new settings.
std::int16_t MenuKey(TSymbolsMenuState& s) {
  const int key = FunctionKeyIndex(s.menu.key);
  if (key == 20) return kModeLeave;
  for (const TMenuKey& k : kMenuKeys) {
    if (k.key != key || k.mode == 0) continue;
    // A command of the menu that this program does not have yet leaves the menu as it was.
    if (FindMode(k.mode) == nullptr) return ShowMenu(s);
    // After hiding the grid the menu must leave. Going back to ShowMenu would find no grid and ask
    // for a list at once.
    s.step = k.mode == kHideSymbolGridMode ? kMenuLeaveAfter : kMenuCalled;
    if (k.mode == kPurgeSymbolDefsMode) {
      // Makes the purge mode ask first and report the number afterwards. The request sits in the
      // menu's state, so its address stays valid while the purge runs.
      s.purge.ask = 1;
      ModeParameterPointer() = &s.purge;
    }
    return k.mode;
  }
  std::int16_t result = kModeLeave;
  switch (key) {
    case kColoursKey: Toggle(&TSymbolInsertSettings::translateColours, kColoursOn, kColoursOff); break;
    case kPointingKey: {
      TSymbolInsertSettings settings = SymbolInsertSettings();
      settings.angleByPointing = !settings.angleByPointing;
      SetSymbolInsertSettings(settings);
      // Switching pointing on needs no further input. Switching it off means a fixed angle is used
      // again, so that angle is asked for, with the stored one as its starting value.
      if (settings.angleByPointing) {
        ShowInfoMessage(kByPointingOn);
        break;
      }
      s.step = kMenuAngle;
      s.value = settings.angle;
      RequestGetAngle(&s.value, kAnglePrompt, 0, s.angle, result);
      return result;
    }
    case kScalesKey: return ShowScales(s);
    case kHeightKey:
      s.step = kMenuHeight;
      s.value = SymbolInsertSettings().height;
      RequestGetLength(&s.value, kHeightPrompt, 0, s.length, result);
      return result;
    case kExplodeKey: Toggle(&TSymbolInsertSettings::explode, kExplodeOn, kExplodeOff); break;
    default: break;
  }
  return ShowMenu(s);
}

std::int16_t ScaleKey(TSymbolsMenuState& s) {
  const int key = FunctionKeyIndex(s.menu.key);
  if (key == 20) return ShowMenu(s);
  for (const TScaleKey& k : kScaleKeys) {
    if (k.key != key) continue;
    const TSymbolInsertSettings settings = SymbolInsertSettings();
    s.scaleKey = key;
    // Keys 1 and 6 both start from the x scale, so the common value offered for key 6 is the
    // present x scale even if the others differ.
    s.value = key == 2 ? settings.yScale : key == 3 ? settings.zScale : key == 4 ? settings.lineTypeScale : settings.xScale;
    s.step = kScaleValue;
    std::int16_t result = kModeLeave;
    RequestGetReal(&s.value, 10, k.prompt, 0, s.real, result);
    return result;
  }
  return ShowScales(s);
}

// Puts the entered value into the setting its key stands for. For 12000, key 1 stores the limit
// 9999 while key 4 stores 12000 as entered.
void StoreScale(const TSymbolsMenuState& s) {
  TSymbolInsertSettings settings = SymbolInsertSettings();
  const float clamped = ClampSymbolScale(s.value);
  switch (s.scaleKey) {
    case 1: settings.xScale = clamped; break;
    case 2: settings.yScale = clamped; break;
    case 3: settings.zScale = clamped; break;
    case 4: settings.lineTypeScale = s.value; break;  // the line-type scale has no limits
    // Here the line-type scale takes the limited value as well, so that the four scales come out
    // equal.
    case 6: settings.xScale = settings.yScale = settings.zScale = settings.lineTypeScale = clamped; break;
    // An unknown key returns before the settings are stored.
    default: return;
  }
  SetSymbolInsertSettings(settings);
}

std::int16_t SymbolsMenuEnter(TSymbolsMenuState& s) { return ShowMenu(s); }

std::int16_t SymbolsMenuStep(TSymbolsMenuState& s) {
  switch (s.step) {
    case kMenuList:
      // The list mode ended without a grid, for instance because its dialog was cancelled, so the
      // menu closes and does not call that mode again.
      if (!SymbolGlobals().GridShown()) return kModeLeave;
      return ShowMenu(s);
    case kMenuWait: return MenuKey(s);
    case kMenuLeaveAfter: return kModeLeave;
    case kMenuAngle: {
      TSymbolInsertSettings settings = SymbolInsertSettings();
      // The back key keeps the earlier angle. Pointing was already switched off by MenuKey and
      // stays off either way.
      if (s.angle.endKey != kBackKey) settings.angle = s.value;
      SetSymbolInsertSettings(settings);
      ShowInfoMessage(kFixedAngle);
      return ShowMenu(s);
    }
    case kMenuHeight: {
      TSymbolInsertSettings settings = SymbolInsertSettings();
      settings.height = s.value;
      SetSymbolInsertSettings(settings);
      return ShowMenu(s);
    }
    case kScalesWait: return ScaleKey(s);
    case kScaleValue:
      StoreScale(s);
      return ShowScales(s);
    // Covers the return from a called mode and from building the grid: both lead back to the menu.
    default: return ShowMenu(s);
  }
}

// ---- 415: pick a cell and insert its symbol -----------------------------------------------------

struct TPickInsertState {
  // 1 while the symbol file is being read, 2 while the insert mode runs.
  std::int16_t step;
  // The insert request points at this record, so it has to live as long as the insert mode runs.
  TSymbolDefRecord def;
  TShortString picked, name;
  TVec3 at;
  bool byPointer;
  TReadSymbolFileRequest load;
  TInsertSymbolRequest insert;
};
static_assert(std::is_trivially_destructible_v<TPickInsertState>);

// Reached straight from the enter function when the drawing has the definition, or from the step
// function once the file has been read. In both cases def is filled before this call.
std::int16_t StartInsert(TPickInsertState& s) {
  s.step = 2;
  s.insert = TInsertSymbolRequest{};
  s.insert.def = &s.def;
  // A click takes the symbol by the point of it nearest the click; Enter at the cursor by its origin.
  if (s.byPointer) {
    TVec3 base = s.at;
    // The call turns the clicked point in place into the symbol's own coordinates, which needs the
    // cell it lies in. If that fails, nothing is inserted.
    if (!TilePointToSymbol(base, static_cast<std::int16_t>(GridCellAtPoint(s.at)), s.def)) return kModeLeave;
    s.insert.base[0] = base.x;
    s.insert.base[1] = base.y;
  }
  ModeParameterPointer() = &s.insert;
  return kInsertSymbolMode;
}

std::int16_t PickInsertEnter(TPickInsertState& s, TMenuPointRequest* io) {
  if (io == nullptr) return kModeLeave;
  const TVec3 p{io->point[0], io->point[1], io->point[2]};
  // A negative result means there is no entry to insert at that point.
  if (ReadSymbolListEntry(p, s.picked) < 0) return kModeLeave;
  ShortenSymbolName(s.picked.View(), s.name);
  s.at = p;
  // Noted now because StartInsert may run later, after the symbol file has been read.
  s.byPointer = LastPointKind() == kPointByPointer;
  // The lookup uses the full picked name. A definition found in the drawing is used as it is,
  // without reading the file.
  if (FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), s.picked.View(), s.def)) return StartInsert(s);
  s.step = 1;
  std::int16_t result = kModeLeave;
  RequestMode411(&s.def, s.picked.View(), s.picked.View(), s.load, result);
  return result;
}

std::int16_t PickInsertStep(TPickInsertState& s, TMenuPointRequest* io) {
  if (s.step == 1) {
    // Two kinds of failure have a message of their own; a different result other than success
    // leaves the mode without one.
    if (s.load.result == kSymbolFileNotRecognised) ShowInfoMessage(kRecognitionFailed);
    if (s.load.result == kSymbolFileCheckFailed) ShowInfoMessage(kCheckFailed);
    if (s.load.result != kSymbolFileRead) return kModeLeave;
    return StartInsert(s);
  }
  // Hands the key that ended the insertion up to the caller, which can then act on it.
  if (io != nullptr) io->key = s.insert.key;
  return kModeLeave;
}

// ---- 416: insert a symbol ------------------------------------------------------------------------

struct TInsertSymbolState {
  // 1 while the insertion point is awaited, 3 while a second point is awaited that gives the
  // direction.
  std::int16_t step;
  TPointRequest point;
  // The insertion point, kept while the second point is asked for.
  TVec3 first;
};
static_assert(std::is_trivially_destructible_v<TInsertSymbolState>);

// Asks for either of the two points. The status line is written anew and the request is reset, so
// nothing of the previous answer remains.
std::int16_t AskInsertPoint(TInsertSymbolState& s, std::int16_t prompt) {
  ShowSymbolInsertStatus();
  ShowPromptMessage(prompt);
  s.point = TPointRequest{};
  s.point.globalCommands = 1;
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Puts the whole insertion into one undo step, so that an exploded symbol with many members is
// undone at once.
void Place(const TInsertSymbolRequest& io, const TVec3& at, float angle) {
  BeginUndoStep();
  InsertSymbol(*io.def, SymbolInsertSettings().explode, TVec3{io.base[0], io.base[1], io.base[2]}, angle, at);
  EndUndoStep(kInsertLabel);
}

std::int16_t InsertSymbolEnter(TInsertSymbolState& s, TInsertSymbolRequest* io) {
  if (io == nullptr || io->def == nullptr) return kModeLeave;
  s.step = 1;
  return AskInsertPoint(s, kInsertPrompt);
}

// Places a symbol and asks for the next point, so one call of the mode can place many. It ends
// when the request returns something other than a point, and that key goes back to the caller.
std::int16_t InsertSymbolStep(TInsertSymbolState& s, TInsertSymbolRequest* io) {
  if (io == nullptr || io->def == nullptr) return kModeLeave;
  if (s.point.kind != kPointGiven) {
    io->key = s.point.key;
    return kModeLeave;
  }
  const TVec3 p{s.point.point[0], s.point.point[1], s.point.point[2]};
  // A point inside the grid panel is not a place in the drawing. The step is kept, so the same
  // question comes again and a first point already given is not lost.
  if (PointInSymbolGrid(p)) {
    ShowInfoMessage(kNotInGrid);
    return AskInsertPoint(s, s.step == 3 ? kSecondPointPrompt : kInsertPrompt);
  }
  // Read afresh for every point, so a setting changed between two points applies to the next
  // symbol.
  const TSymbolInsertSettings settings = SymbolInsertSettings();
  if (s.step == 3) {
    // The symbol goes to the first point; the second one serves just to give the angle, measured
    // from the first.
    Place(*io, s.first, DirectionAngle(s.first, p));
    s.step = 1;
    return AskInsertPoint(s, kInsertPrompt);
  }
  if (settings.angleByPointing) {
    // With the angle given by pointing, nothing is placed yet: the point is stored and the
    // direction asked for.
    s.first = p;
    s.step = 3;
    return AskInsertPoint(s, kSecondPointPrompt);
  }
  Place(*io, p, settings.angle);
  return AskInsertPoint(s, kInsertPrompt);
}

// ---- 422: purge unused definitions ---------------------------------------------------------------

struct TPurgeState {
  TYesNoRequest question;
};

std::int16_t Purge(bool report) {
  const std::int32_t n = PurgeUnusedSymbolDefs();
  // An undo step journalled before could bring back an insert of a definition that is gone now.
  if (n > 0) ClearUndoJournals();
  if (report) {
    TShortString text;
    AppendInteger(text, kShortStringMax, n);
    AppendMessageText(text, kShortStringMax, n == 1 ? kPurgedOne : kPurgedSeveral);
    // This part has the same condition as the clearing above. One removed definition gives 1, the
    // singular text and the note on the journals; none gives 0 and the plural text without the
    // note.
    if (n > 0) AppendMessageText(text, kShortStringMax, kJournalsCleared);
    ShowInfoText(text.View());
  }
  return kModeLeave;
}

std::int16_t PurgeEnter(TPurgeState& s, TPurgeSymbolDefsRequest* io) {
  // Without a request, or with ask at 0, the purge runs at once with neither question nor report,
  // which suits a call from other code.
  if (io == nullptr || io->ask == 0) return Purge(false);
  ShowPromptMessage(kPurgeQuestion);
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.question, result);
  return result;
}

std::int16_t PurgeStep(TPurgeState& s, TPurgeSymbolDefsRequest*) {
  // An answer other than 1 leaves the definitions and the undo journals untouched.
  if (s.question.answer != 1) return kModeLeave;
  return Purge(true);
}

}  // namespace symbol_menu_modes
}  // namespace

// Writes the settings the next insertion will use on the info line: the angle or the word for
// pointing, then the three scales, then the height.
void ShowSymbolInsertStatus() {
  namespace m = symbol_menu_modes;
  const TSymbolInsertSettings s = SymbolInsertSettings();
  TShortString text;
  AssignMessageText(text, kShortStringMax, m::kStatusStart);
  if (s.angleByPointing) {
    AppendMessageText(text, kShortStringMax, m::kByPointingWord);
  } else {
    AppendAngle(text, kShortStringMax, false, s.angle);
  }
  AppendMessageText(text, kShortStringMax, m::kScaleWord);
  m::AppendScales(text, s);
  AppendMessageText(text, kShortStringMax, m::kHeightWord);
  AppendLength(text, kShortStringMax, s.height);
  ShowInfoText(text.View());
}

void RegisterSymbolMenuModes() {
  namespace m = symbol_menu_modes;
  // The second type is the parameter the mode receives: void for the menu, and for the others a
  // pointer to the request in which they also find their input or return a key.
  RegisterMode(kSymbolsMenuMode, DefineMode<m::TSymbolsMenuState, void>(m::SymbolsMenuEnter, m::SymbolsMenuStep));
  RegisterMode(kPickAndInsertSymbolMode, DefineMode<m::TPickInsertState, TMenuPointRequest*>(m::PickInsertEnter, m::PickInsertStep));
  RegisterMode(kInsertSymbolMode, DefineMode<m::TInsertSymbolState, TInsertSymbolRequest*>(m::InsertSymbolEnter, m::InsertSymbolStep));
  RegisterMode(kPurgeSymbolDefsMode, DefineMode<m::TPurgeState, TPurgeSymbolDefsRequest*>(m::PurgeEnter, m::PurgeStep));
}

}  // namespace kv
