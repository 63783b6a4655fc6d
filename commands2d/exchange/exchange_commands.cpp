/*
 * Runs the two commands as step machines over a state that lasts from one answer to the next.
 * Enter picks the first step, an Ask function fills a request block for s.step and hands it to the
 * engine, and when that request ends a Step function reads the block, chooses the next step and
 * asks again. The options live in the stored exchange settings; a change is made on a copy and
 * must go back through SetExchangeSettings before anything shows or uses it. The import also
 * shares selection set 15 and the drawing's hidden set number, which EndImport puts back.
 */
#include "commands2d/exchange/exchange_commands.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include "commands2d/exchange/exchange_settings.h"
#include "database/drawing/dxf_import_settings.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "platform/files/files.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace exchange_commands {

constexpr std::int16_t kImportMenuNumber = 380;
constexpr std::int16_t kExportMenuNumber = 381;
constexpr std::int16_t kExchangeFilter = Msg(873);
constexpr std::int16_t kImportTitle = Msg(874);
constexpr std::int16_t kExportTitle = Msg(895);
constexpr float kDefaultExportLength = 384;
// The square root of two, so two presses of F9 double a scale (1, 1.414, 2) and F10 takes one
// press of F9 back, apart from float rounding.
constexpr double kScaleStep = 1.41421356237309504880;

// Function keys by their menu number (1..20).
constexpr int kMenuF1 = 1, kMenuF2 = 2, kMenuF3 = 3, kMenuF4 = 4, kMenuF5 = 5, kMenuF6 = 6, kMenuF9 = 9,
              kMenuF10 = 10, kMenuShiftF2 = 12, kMenuShiftF3 = 13, kMenuShiftF4 = 14, kMenuShiftF5 = 15,
              kMenuShiftF6 = 16, kMenuShiftF8 = 18, kMenuBack = 20;

// The unit keys F7 to F10 with their bits and the words that name them.
struct TUnitKey {
  // Serves both as the label slot and as the number FunctionKeyIndex gives for the pressed key, so
  // one table drives the labels and the answers.
  int key;
  std::int16_t label;
  std::uint16_t bit;
  std::int16_t name;
};
constexpr TUnitKey kUnitKeys[] = {
    {7, Msg(4283), kExchangeUnitBit4, Msg(2390)},
    {8, Msg(4284), kExchangeUnitBit3, Msg(2391)},
    {9, Msg(4285), kExchangeUnitBit2, Msg(2392)},
    {10, Msg(4286), kExchangeUnitBit1, Msg(2389)},
};

bool Has(std::uint16_t options, std::uint16_t bit) { return (options & bit) != 0; }

void ShowUnitKeys(std::uint16_t options) {
  for (const TUnitKey& k : kUnitKeys) SetToggleKeyLabel(k.key, k.label, Has(options, k.bit), true);
}

// F7 to F10: the unit chosen and told; false for any other key.
bool ChooseUnit(int key, TExchangeSettings& x) {
  for (const TUnitKey& k : kUnitKeys) {
    if (k.key != key) continue;
    // Clearing the whole group before setting one bit keeps the units exclusive, while the other
    // option bits pass through. The change is made in x, which the caller has to store.
    x.options = static_cast<std::uint16_t>((x.options & ~kExchangeUnitBits) | k.bit);
    TShortString text;
    AssignMessageText(text, kShortStringMax, Msg(2898));
    AppendMessageText(text, kShortStringMax, k.name);
    ShowInfoText(text.View());
    return true;
  }
  return false;
}

// The exchange settings as the commands start them: the unit bits made one.
TExchangeSettings StartSettings() {
  TExchangeSettings x = ExchangeSettings();
  // Bit 1 alone comes back as bit 4, and bits 2 and 3 together as bit 3. A unit picked with F10
  // therefore lasts until the next start of either command.
  x.options = NormaliseExchangeUnits(x.options);
  SetExchangeSettings(x);
  return x;
}

// F1 and F2: the second file format off or on, and the format told.
void ChooseFormat(TExchangeSettings& x, bool second) {
  // The bit is set or cleared, not toggled, so pressing the key of the format already chosen
  // changes nothing.
  x.options = static_cast<std::uint16_t>(second ? (x.options | kExchangeSecondFormat)
                                                : (x.options & ~kExchangeSecondFormat));
}

// ---- Mode 570 ---------------------------------------------------------------------------------

enum TExportStep : std::int16_t {
  kExportLeave = 0,
  kExportMenu = 1,
  // The steps run in the order of their numbers, so the second length is asked before the first.
  kExportSecondLength = 2,
  kExportFirstLength = 3,
  kExportThirdLength = 4,
  kExportFile = 5,
  kExportWrite = 6,
  kExportReplace = 7,
};

// Requests are given pointers to name, path and the three lengths, so the state has to stay at one
// address while a request is open.
struct TExportState {
  std::int16_t step;
  TShortString name;
  TShortString path;
  float first, second, third;
  TKeyOrPointRequest menu;
  TLengthRequest lengthBlock;
  TOpenFileRequest fileBlock;
  TYesNoRequest yesNo;
  TMode572Request writer;
};
// The build stops if a member that needs a destructor is added: no owning string or vector can go
// into the state.
static_assert(std::is_trivially_destructible_v<TExportState>);

// Puts up the request that belongs to s.step and returns the result the request set. It does not
// change the step; the answer functions do that. A step without a case, kExportLeave among them,
// returns kModeLeave and ends the command.
std::int16_t ExportAsk(TExportState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kExportMenu: {
      const TExchangeSettings x = ExchangeSettings();
      ClearKeyMenu();
      SetToggleKeyLabel(1, Msg(3834), !Has(x.options, kExchangeSecondFormat), true);
      SetToggleKeyLabel(2, Msg(3782), Has(x.options, kExchangeSecondFormat), true);
      SetToggleKeyLabel(5, Msg(3934), x.exportFlag != 0, true);
      ShowUnitKeys(x.options);
      SetKeyLabel(18, Msg(3372), true);
      ShowExitKey();
      ShowPromptMessage(Msg(1796));
      // An empty block is assigned before the request, here and in the other steps, so that no key
      // or status left from an earlier answer is read as the new one.
      s.menu = TKeyOrPointRequest{};
      RequestKeyOrPoint(0, s.menu, result);
      return result;
    }
    case kExportSecondLength:
    case kExportFirstLength:
    case kExportThirdLength: {
      // The request gets the address of the field itself, so a typed length lands in place and
      // ExportStep has nothing to copy.
      float* target = s.step == kExportSecondLength ? &s.second : s.step == kExportFirstLength ? &s.first : &s.third;
      const std::int16_t prompt = s.step == kExportSecondLength  ? Msg(1793)
                                  : s.step == kExportFirstLength ? Msg(1794)
                                                                 : Msg(1795);
      s.lengthBlock = TLengthRequest{};
      RequestGetLength(target, prompt, 1, s.lengthBlock, result);
      return result;
    }
    case kExportFile:
      SetMenuNumber(kExportMenuNumber);
      ClearKeyMenu();
      // Export and import offer and store the same last file name, so an export opens on the name
      // imported last, and the other way round.
      s.name = Sys().lastExchangeFile;
      s.fileBlock = TOpenFileRequest{};
      RequestOpenFile(&s.name, kExchangePathSlot, kExchangeFilter, kExportTitle, 1, 1, &s.path, 1, s.fileBlock,
                      result);
      return result;
    case kExportReplace:
      s.yesNo = TYesNoRequest{};
      RequestYesNo(0, s.yesNo, result);
      return result;
    case kExportWrite:
      s.writer = TMode572Request{};
      RequestMode572(s.first, s.second, s.third, s.path.View(), s.writer, result);
      return result;
    default: return kModeLeave;
  }
}

// Works on a copy of the settings that the last line stores; the cases that return early have
// changed no setting. An unknown key leaves s.step at the menu, so ExportAsk shows the menu again.
void ExportMenuAnswered(TExportState& s) {
  TExchangeSettings x = ExchangeSettings();
  const int key = FunctionKeyIndex(s.menu.key);
  switch (key) {
    case kMenuF1:
    case kMenuF2:
      ChooseFormat(x, key == kMenuF2);
      ShowInfoMessage(key == kMenuF2 ? Msg(1798) : Msg(1797));
      break;
    case kMenuF5:
      x.exportFlag = x.exportFlag ? 0 : 1;
      ShowInfoMessage(x.exportFlag ? Msg(1828) : Msg(1829));
      break;
    // The second format goes straight to the file dialog, so the three lengths keep their starting
    // value.
    case kMenuShiftF8: s.step = Has(x.options, kExchangeSecondFormat) ? kExportFile : kExportSecondLength; return;
    case kMenuBack: s.step = kExportLeave; return;
    default:
      if (!ChooseUnit(key, x)) return;
      break;
  }
  SetExchangeSettings(x);
}

void ExportFileAnswered(TExportState& s) {
  // A status other than 0 means the dialog ended without a file, and the menu comes back with the
  // settings as they were.
  if (s.fileBlock.status != 0) {
    s.step = kExportMenu;
    return;
  }
  // Kept before the check for an existing file, so after a No the dialog opens on the name just
  // typed.
  Sys().lastExchangeFile = s.name;
  if (!platform::FileExists(s.path.View())) {
    s.step = kExportWrite;
    return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(282));
  AppendText(text, kShortStringMax, s.path.View());
  AppendMessageText(text, kShortStringMax, Msg(96));
  AppendMessageText(text, kShortStringMax, Msg(2914));
  SetInputLineText(text.View());
  s.step = kExportReplace;
}

std::int16_t ExportStep(TExportState& s) {
  switch (s.step) {
    case kExportMenu: ExportMenuAnswered(s); break;
    case kExportSecondLength: s.step = kExportFirstLength; break;
    case kExportFirstLength: s.step = kExportThirdLength; break;
    case kExportThirdLength: s.step = kExportFile; break;
    case kExportFile: ExportFileAnswered(s); break;
    case kExportReplace: s.step = s.yesNo.answer ? kExportWrite : kExportFile; break;
    // kExportWrite arrives here when mode 572 returns, so one write ends the command.
    default: s.step = kExportLeave; break;
  }
  return ExportAsk(s);
}

std::int16_t ExportEnter(TExportState& s) {
  // The lengths are not part of the stored settings: each start sets all three to 384, and the
  // writer gets them even when the questions were skipped.
  s.first = s.second = s.third = kDefaultExportLength;
  StartSettings();
  s.step = kExportMenu;
  return ExportAsk(s);
}

// ---- Mode 571 ---------------------------------------------------------------------------------

enum TImportStep : std::int16_t {
  kImportLeave = 0,
  kImportFile = 1,
  kImportRead = 2,
  kImportMenu = 3,
  kImportPlace = 4,
  kImportDirection = 5,
  kImportRotation = 7,
  kImportScales = 8,
  // The four scale steps must stay consecutive and in this order. ImportAsk uses s.step -
  // kImportScaleX as an index into its titles and prompts (9 gives 0, 12 gives 3), and
  // ScaleEntered uses it as the axis.
  kImportScaleX = 9,
  kImportScaleY = 10,
  kImportScaleZ = 11,
  kImportScaleAll = 12,
  kImportHeight = 13,
};

struct TImportState {
  std::int16_t step;
  // Where a settings page goes back to. PlacementSettingKey is called from the menu and from the
  // placing step, so this is kImportMenu or kImportPlace.
  std::int16_t returnStep;
  TShortString name;
  TShortString path;
  float value;  // the real being entered
  // The box around the members of set 15, measured by ImportRead; it has a meaning once at least
  // one entity was counted.
  TVec3 low, high;
  TVec3 d;      // the displacement of the placement being made
  TVec3 base;   // where it was placed, for the direction that turns it
  std::int32_t count;
  std::int32_t placements;
  std::int16_t savedHidden;
  std::uint8_t placing;  // set 15 holds an import
  TKeyOrPointRequest menu;
  TOpenFileRequest fileBlock;
  TMode573Request reader;
  TPointRequest pointBlock;
  TAngleRequest angleBlock;
  TRealRequest realBlock;
  TLengthRequest lengthBlock;
};
static_assert(std::is_trivially_destructible_v<TImportState>);

// A box from (0, 0) to (45, 20) gives (22.5, 10). Copies are scaled and turned about this point,
// and it is the point that lands on the picked position in x and y.
TVec3 ImportCentre(const TImportState& s) {
  return MakeVec((s.low.x + s.high.x) / 2, (s.low.y + s.high.y) / 2, (s.low.z + s.high.z) / 2);
}

void ShowImportOptions() {
  const std::uint16_t options = ExchangeSettings().options;
  TShortString text;
  AssignMessageText(text, kShortStringMax, Has(options, kExchangeSecondFormat) ? Msg(1503) : Msg(1505));
  AppendMessageText(text, kShortStringMax,
                    Has(options, kExchangeImportOption)  ? Msg(1903)
                    : Has(options, kExchangePlaceImport) ? Msg(2899)
                                                         : Msg(1904));
  ShowInfoText(text.View());
}

// Reads the stored settings, so a caller must store its change first or the line tells the old
// values.
void ShowPlacementInfo() {
  const TExchangeSettings x = ExchangeSettings();
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(109));
  // With pointing on, the angle differs from copy to copy, so a message takes the place of the
  // stored rotation.
  if (x.rotateByPointing) {
    AppendMessageText(text, kShortStringMax, Msg(1587));
  } else {
    TShortString angle;
    FormatAngle(angle, true, true, x.rotation);
    AppendText(text, kShortStringMax, angle.View());
  }
  AppendMessageText(text, kShortStringMax, Msg(1567));
  AppendReal(text, kShortStringMax, x.scale[0]);
  AppendMessageText(text, kShortStringMax, Msg(1568));
  AppendReal(text, kShortStringMax, x.scale[1]);
  AppendMessageText(text, kShortStringMax, Msg(1568));
  AppendReal(text, kShortStringMax, x.scale[2]);
  AppendMessageText(text, kShortStringMax, Msg(1586));
  AppendLength(text, kShortStringMax, x.placementZ);
  ShowInfoText(text.View());
}

void ShowPlacementKeys(const TExchangeSettings& x) {
  SetToggleKeyLabel(13, Msg(3889), x.rotateByPointing != 0, true);
  SetKeyLabel(14, Msg(3514), true);
  SetKeyLabel(15, Msg(3622), true);
}

// The pages for rotation, scales and height call this first; otherwise the box set up by the
// placing step would still follow the cursor there.
void EchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

// The import's box, scaled and turned about its centre, as the figure of a rubber band.
void ImportBox(const TImportState& s, float angle, TVec3 (&corners)[4]) {
  const TExchangeSettings x = ExchangeSettings();
  const TVec3 c = ImportCentre(s);
  // Half sizes are scaled first and turned afterwards, as the copies are. For a box (0, 0) to (45,
  // 20) with scales 2 and 0.5, hx is 45 and hy is 5; a quarter turn takes the corner (-45, -5) to
  // (5, -45), which is (27.5, -35) in the drawing.
  const double hx = (double(s.high.x) - s.low.x) / 2 * x.scale[0];
  const double hy = (double(s.high.y) - s.low.y) / 2 * x.scale[1];
  const double cs = std::cos(double(angle)), sn = std::sin(double(angle));
  const double u[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  for (int i = 0; i < 4; ++i) {
    corners[i] = MakeVec(static_cast<float>(c.x + u[i][0] * cs - u[i][1] * sn),
                         static_cast<float>(c.y + u[i][0] * sn + u[i][1] * cs), c.z);
  }
}

// Copies of every member of set 15, scaled about the import's centre, turned by the angle about it
// and moved by (d.x, d.y, placement z): one undo step.
void PlaceImport(TImportState& s, const TVec3& d, float angle) {
  const TExchangeSettings x = ExchangeSettings();
  const TVec3 centre = ImportCentre(s);
  const TVec3 factors = MakeVec(x.scale[0], x.scale[1], x.scale[2]);
  // The height comes from the settings and not from the picked point: d.z is dropped, and a copy
  // is shifted in z by placementZ.
  const TVec3 shift = MakeVec(d.x, d.y, x.placementZ);
  const std::uint16_t autoWord = DrawingSettings().AutoSelection();
  int namedSet = -1;
  // The copies join a selection set when the top bit is on and the low byte has exactly one bit
  // set. 0x8004 gives set 2; 0x8006 has two bits set, so namedSet stays -1 and no set is chosen.
  if (autoWord & 0x8000u) {
    const unsigned low = autoWord & 0xFFu;
    if (low != 0 && (low & (low - 1)) == 0) namedSet = std::countr_zero(low);
  }
  SetGaugeHighlight(true);
  BeginUndoStep();
  TEditDisplayPort& display = EditDisplayPort();
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kImportSet);
  TEntityRecord r;
  // Each copy goes into a record of its own, so r still holds the original from which
  // NextFilteredEntity continues.
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    TEntityRecord copy;
    // An entity that cannot be added is passed over, and the rest of the import is still placed.
    if (!AddEntityWithChildren(r, copy, false, true)) continue;
    if (namedSet >= 0) AddToSelectionSet(namedSet, copy);
    // Scaling and turning use the centre of the original import, so both must come before the
    // move. Once moved, the copy would no longer lie around that centre and would be thrown off
    // the picked point.
    ScaleEntity(copy, centre, factors);
    TEntityRotation turn;
    turn.centre = centre;
    turn.angle = angle;
    turn.cosine = std::cos(angle);
    turn.sine = std::sin(angle);
    RotateEntity(copy, turn);
    MoveEntity(copy, shift);
    // The entity is updated once, after all three changes, so the drawing and the journal entry
    // below work from the finished record.
    UpdateEntity(copy);
    display.DrawEntity(copy, kDrawDraw);
    JournalEntityCreated(copy);
  }
  ++s.placements;
  CloseAllLayerGroups();
  EndUndoStep(kImportPlacementLabel);
  SetGaugeHighlight(false);
}

// Shift+F10 while placing: the import itself goes, in one undo step that Undo takes back.
void RemoveImport(TImportState& s) {
  BeginUndoStep();
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kImportSet);
  // The filter finds the import through set 15, so the set may be emptied only after the deletion.
  DeleteFilteredEntities(filter, false, false);
  EndUndoStep(kImportPlacementLabel);
  // No set is hidden while the command goes on; EndImport puts the saved number back later.
  SetHiddenSelectionSet(0);
  ClearSelectionSet(kImportSet);
  s.placing = 0;
}

// The way out: the hidden set number found at the start back; an import kept is shown now.
void EndImport(TImportState& s, bool show) {
  // Comes before the early return, so the hidden set and the echo are put right even when nothing
  // was imported.
  SetHiddenSelectionSet(s.savedHidden);
  EchoOff();
  if (!s.placing) return;
  if (show) {
    TEditDisplayPort& display = EditDisplayPort();
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kImportSet);
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
      display.DrawEntity(r, kDrawDraw);
  }
  // Emptied last, because the loop above walks the members of this set.
  ClearSelectionSet(kImportSet);
  s.placing = 0;
}

std::int16_t AskImportMenu(TImportState& s) {
  const TExchangeSettings x = ExchangeSettings();
  SetMenuNumber(kImportMenuNumber);
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(3834), !Has(x.options, kExchangeSecondFormat), true);
  SetToggleKeyLabel(2, Msg(3782), Has(x.options, kExchangeSecondFormat), true);
  SetToggleKeyLabel(3, Msg(3954), Has(x.options, kExchangeImportOption), true);
  SetToggleKeyLabel(4, Msg(4265), Has(x.options, kExchangePlaceImport), true);
  SetToggleKeyLabel(5, Msg(4287), Has(x.options, kExchangeImportOption15), true);
  ShowUnitKeys(x.options);
  if (Has(x.options, kExchangePlaceImport)) ShowPlacementKeys(x);
  SetKeyLabel(18, Msg(3372), true);
  ShowExitKey();
  ShowPromptMessage(Msg(1496));
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AskImportPoint(TImportState& s) {
  s.pointBlock = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t ImportAsk(TImportState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kImportMenu: return AskImportMenu(s);
    case kImportFile:
      SetMenuNumber(kImportMenuNumber);
      s.name = Sys().lastExchangeFile;
      s.fileBlock = TOpenFileRequest{};
      RequestOpenFile(&s.name, kExchangePathSlot, kExchangeFilter, kImportTitle, 1, 1, &s.path, 1, s.fileBlock,
                      result);
      return result;
    case kImportRead: {
      SetMenuNumber(kImportMenuNumber);
      const TExchangeSettings x = ExchangeSettings();
      if (Has(x.options, kExchangePlaceImport)) {
        // Members left in the set would be measured and placed as part of the new import. The set
        // is hidden before the reader runs, so what the reader adds to it is out of sight from the
        // start.
        ClearSelectionSet(kImportSet);
        SetHiddenSelectionSet(kImportSet);
        s.placing = 1;
      }
      s.reader = TMode573Request{};
      RequestMode573(s.path.View(), DxfImportSettings().unitFactor, static_cast<std::int16_t>(x.options), s.reader,
                     result);
      return result;
    }
    case kImportPlace: {
      const TExchangeSettings x = ExchangeSettings();
      SetMenuNumber(kImportMenuNumber);
      ClearKeyMenu();
      SetKeyLabel(9, Msg(4288), true);
      SetKeyLabel(10, Msg(4289), true);
      ShowPlacementKeys(x);
      ShowExitKey();
      ShowPromptMessage(Msg(2912));
      TVec3 corners[4];
      // With pointing on, the angle is not known until the second point, so the box is shown
      // unturned.
      ImportBox(s, x.rotateByPointing ? 0.0f : x.rotation, corners);
      const TVec3 c = ImportCentre(s);
      SetRubberBandPolyline(corners, 0, 3, c.x, c.y, true, CurrentStyleColour(), false);
      return AskImportPoint(s);
    }
    case kImportDirection: {
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(Msg(2913));
      TVec3 corners[4];
      ImportBox(s, 0, corners);
      const TVec3 c = ImportCentre(s);
      // ImportBox lays the corners around the import's centre; this moves them to the placed
      // point. With centre (22.5, 10), base (100, 100) and scales of 1, the corner (0, 0) goes to
      // (77.5, 90).
      for (TVec3& p : corners) p = MakeVec(p.x - c.x + s.base.x, p.y - c.y + s.base.y, s.base.z);
      const TVec3 none{};
      SetRubberBandText(corners, 0, 3, true, s.base, none, s.base, true, 0, CurrentStyleColour(), false);
      return AskImportPoint(s);
    }
    case kImportRotation:
      EchoOff();
      // The request works on s.value, a spare copy; the stored rotation changes in ImportStep when
      // the answer is accepted. The scale and height pages do the same.
      s.value = ExchangeSettings().rotation;
      s.angleBlock = TAngleRequest{};
      RequestGetAngle(&s.value, Msg(414), 1, s.angleBlock, result);
      return result;
    case kImportScales:
      EchoOff();
      ClearKeyMenu();
      SetKeyLabel(1, Msg(4424), true);
      SetKeyLabel(2, Msg(4425), true);
      SetKeyLabel(3, Msg(4426), true);
      SetKeyLabel(6, Msg(3587), true);
      ShowExitKey();
      ShowPromptMessage(Msg(1634));
      return AskImportPoint(s);
    case kImportScaleX:
    case kImportScaleY:
    case kImportScaleZ:
    case kImportScaleAll: {
      constexpr std::int16_t kTitles[] = {Msg(4424), Msg(4425), Msg(4426), Msg(3587)};
      constexpr std::int16_t kPrompts[] = {Msg(415), Msg(416), Msg(1260), Msg(1633)};
      const int i = s.step - kImportScaleX;
      ShowMenuTitle(kTitles[i]);
      // The entry for all axes has index 3 and no scale of its own, so it starts from the X scale.
      s.value = ExchangeSettings().scale[i == 3 ? 0 : i];
      s.realBlock = TRealRequest{};
      RequestGetReal(&s.value, 10, kPrompts[i], 0, s.realBlock, result);
      return result;
    }
    case kImportHeight:
      EchoOff();
      s.value = ExchangeSettings().placementZ;
      s.lengthBlock = TLengthRequest{};
      RequestGetLength(&s.value, Msg(867), 0, s.lengthBlock, result);
      return result;
    default:
      // Leaving through the menu ends here, which is where the import's shared state is put back;
      // a cancel does the same through ImportCancel.
      EndImport(s, true);
      return kModeLeave;
  }
}

// Shift+F2 to Shift+F5, in the menu and while placing; false for any other key.
bool PlacementSettingKey(TImportState& s, int key) {
  TExchangeSettings x = ExchangeSettings();
  switch (key) {
    case kMenuShiftF2:
      x.importToggle = x.importToggle ? 0 : 1;
      ShowInfoMessage(x.importToggle ? Msg(2383) : Msg(2380));
      SetExchangeSettings(x);
      return true;
    case kMenuShiftF3: {
      const bool wasOn = x.rotateByPointing != 0;
      x.rotateByPointing = wasOn ? 0 : 1;
      SetExchangeSettings(x);
      ShowPlacementInfo();
      // Turning pointing off means the copies need a fixed angle, so the rotation page follows.
      // Turning it on asks nothing.
      if (wasOn) {
        s.returnStep = s.step;
        s.step = kImportRotation;
      }
      return true;
    }
    case kMenuShiftF4:
      ShowPlacementInfo();
      s.returnStep = s.step;
      s.step = kImportScales;
      return true;
    case kMenuShiftF5:
      ShowPlacementInfo();
      s.returnStep = s.step;
      s.step = kImportHeight;
      return true;
    default: return false;
  }
}

void ImportMenuAnswered(TImportState& s) {
  const int key = FunctionKeyIndex(s.menu.key);
  if (PlacementSettingKey(s, key)) return;
  TExchangeSettings x = ExchangeSettings();
  switch (key) {
    case kMenuF1:
    case kMenuF2:
      ChooseFormat(x, key == kMenuF2);
      SetExchangeSettings(x);
      ShowImportOptions();
      return;
    case kMenuF3:
      // Toggles its own bit and always clears the other one. With placing on, F3 gives the import
      // option alone; a second F3 leaves neither.
      x.options = static_cast<std::uint16_t>((x.options ^ kExchangeImportOption) & ~kExchangePlaceImport);
      break;
    case kMenuF4:
      x.options = static_cast<std::uint16_t>((x.options ^ kExchangePlaceImport) & ~kExchangeImportOption);
      break;
    case kMenuF5:
      x.options ^= kExchangeImportOption15;
      ShowInfoMessage(Has(x.options, kExchangeImportOption15) ? Msg(2900) : Msg(2901));
      break;
    case kMenuShiftF8: s.step = kImportFile; return;
    case kMenuBack: s.step = kImportLeave; return;
    default:
      if (!ChooseUnit(key, x)) return;
      break;
  }
  SetExchangeSettings(x);
  // ShowImportOptions reads the stored settings, so it has to wait for the line above.
  if (key == kMenuF3 || key == kMenuF4) ShowImportOptions();
}

// The reader is back: without placing the command ends; with it the import is measured in set 15.
void ImportRead(TImportState& s) {
  if (!s.placing) {
    s.step = kImportLeave;
    return;
  }
  // Set again after the reader, so placing starts with set 15 hidden whatever number the reader
  // left.
  SetHiddenSelectionSet(kImportSet);
  s.count = 0;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kImportSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    TVec3 lo, hi;
    EntityExtents(r, lo, hi);
    // The first entity gives the box and later ones widen it. Starting from zeros would pull the
    // origin in: a single entity from 100 to 110 would seem to span 0 to 110, with its centre at
    // 55 instead of 105.
    if (s.count == 0) {
      s.low = lo;
      s.high = hi;
    } else {
      s.low = MakeVec(std::min(s.low.x, lo.x), std::min(s.low.y, lo.y), std::min(s.low.z, lo.z));
      s.high = MakeVec(std::max(s.high.x, hi.x), std::max(s.high.y, hi.y), std::max(s.high.z, hi.z));
    }
    ++s.count;
  }
  // Without entities there is no centre to place by, so another file is asked for.
  if (s.count == 0) {
    s.step = kImportFile;
    return;
  }
  s.placements = 0;
  s.step = kImportPlace;
}

void PlaceAnswered(TImportState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind != kPointKeyEnded) {
    const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
    // The shift that brings the centre to the picked point: centre (22.5, 10) and point (100, 100)
    // give (77.5, 90).
    s.d = SubVec(p, ImportCentre(s));
    ShowPlacementInfo();
    const TExchangeSettings x = ExchangeSettings();
    if (x.rotateByPointing) {
      s.base = p;
      s.step = kImportDirection;
    } else {
      // s.step stays at kImportPlace, so each further point places another set of copies.
      PlaceImport(s, s.d, x.rotation);
    }
    return;
  }
  const int key = b.functionKey;
  if (key == kMenuF9 || key == kMenuF10) {
    TExchangeSettings x = ExchangeSettings();
    for (float& f : x.scale)
      f = static_cast<float>(key == kMenuF9 ? f * kScaleStep : f / kScaleStep);
    SetExchangeSettings(x);
    ShowPlacementInfo();
    return;
  }
  if (PlacementSettingKey(s, key)) return;
  if (key == kMenuBack) {
    RemoveImport(s);
    s.step = kImportFile;
  }
}

void DirectionAnswered(TImportState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind != kPointKeyEnded) {
    const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
    // The angle is that of the line from the placed point to this second one; the copies keep the
    // shift worked out from the first.
    PlaceImport(s, s.d, DirectionAngle(s.base, p));
    s.step = kImportPlace;
    return;
  }
  // Both keys give up the picked point without placing anything. After any other key the direction
  // is asked again.
  if (b.functionKey == kMenuShiftF6 || b.functionKey == kMenuBack) s.step = kImportPlace;
}

void ScalesAnswered(TImportState& s) {
  const TPointRequest& b = s.pointBlock;
  // A picked point means nothing on this page; the step stays and the page is shown again.
  if (b.kind != kPointKeyEnded) return;
  switch (b.functionKey) {
    case kMenuF1: s.step = kImportScaleX; return;
    case kMenuF2: s.step = kImportScaleY; return;
    case kMenuF3: s.step = kImportScaleZ; return;
    case kMenuF6: s.step = kImportScaleAll; return;
    case kMenuBack: s.step = s.returnStep; return;
    default: return;
  }
}

void ScaleEntered(TImportState& s) {
  // The size is tested, so -1 is accepted while 0 and 0.0000001 are refused. A refused value
  // leaves the old scale standing, and the scale page returns either way.
  if (std::fabs(s.value) > kLeastImportScale) {
    TExchangeSettings x = ExchangeSettings();
    if (s.step == kImportScaleAll) {
      for (float& f : x.scale) f = s.value;
    } else {
      x.scale[s.step - kImportScaleX] = s.value;
    }
    SetExchangeSettings(x);
  }
  s.step = kImportScales;
}

std::int16_t ImportStep(TImportState& s) {
  switch (s.step) {
    case kImportMenu: ImportMenuAnswered(s); break;
    case kImportFile:
      if (s.fileBlock.status == 0) {
        Sys().lastExchangeFile = s.name;
        s.step = kImportRead;
      } else {
        s.step = kImportMenu;
      }
      break;
    case kImportRead: ImportRead(s); break;
    case kImportPlace: PlaceAnswered(s); break;
    case kImportDirection: DirectionAnswered(s); break;
    case kImportRotation: {
      // Ending with the back key keeps the stored rotation; the page closes in both cases. The
      // height below follows the same rule.
      if (s.angleBlock.endKey != kBackKey) {
        TExchangeSettings x = ExchangeSettings();
        x.rotation = s.value;
        SetExchangeSettings(x);
      }
      ShowPlacementInfo();
      s.step = s.returnStep;
      break;
    }
    case kImportScales: ScalesAnswered(s); break;
    case kImportScaleX:
    case kImportScaleY:
    case kImportScaleZ:
    case kImportScaleAll: ScaleEntered(s); break;
    case kImportHeight: {
      if (s.lengthBlock.endKey != kBackKey) {
        TExchangeSettings x = ExchangeSettings();
        x.placementZ = s.value;
        SetExchangeSettings(x);
      }
      ShowPlacementInfo();
      s.step = s.returnStep;
      break;
    }
    default: s.step = kImportLeave; break;
  }
  return ImportAsk(s);
}

std::int16_t ImportEnter(TImportState& s) {
  // Has to be read before the read step hides set 15, or the command would put back 15 instead of
  // the number it found.
  s.savedHidden = HiddenSelectionSet();
  s.placing = 0;
  StartSettings();
  ShowImportOptions();
  s.step = kImportMenu;
  return ImportAsk(s);
}

void ImportCancel(TImportState& s) {
  // A cancel leaves the imported entities in the drawing and empties set 15, but draws nothing.
  EndImport(s, false);
  s.step = kImportLeave;
}

}  // namespace exchange_commands
}  // namespace

void RegisterExchangeModes() {
  using namespace exchange_commands;
  // A cancelled export has changed nothing that must be put back, so resetting the step is enough.
  RegisterMode(kExportDxfCommandMode,
               DefineMode<TExportState, void>([](TExportState& s) { return ExportEnter(s); },
                                              [](TExportState& s) { return ExportStep(s); },
                                              [](TExportState& s) { s.step = kExportLeave; }));
  RegisterMode(kImportDxfCommandMode,
               DefineMode<TImportState, void>([](TImportState& s) { return ImportEnter(s); },
                                              [](TImportState& s) { return ImportStep(s); },
                                              [](TImportState& s) { ImportCancel(s); }));
}

}  // namespace kv
