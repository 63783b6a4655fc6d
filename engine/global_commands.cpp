/*
 * Runs a numbered command over whatever mode is waiting, then puts the menu and input line back.
 * EnterGlobalEscape saves that screen state and calls RunCommand, which acts at once or sets
 * s.step. Proceed lets CarryOutStep turn the step into a mode request; once that mode has
 * answered, StepGlobalEscape has ContinueStep choose what follows and calls Proceed again. Step 0
 * ends in Leave. What must last between these calls is kept in TGlobalEscapeState. Commands that
 * amount to keystrokes go through PostSequence into the key buffer instead.
 */
#include "engine/global_commands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/ports/shell.h"
#include "database/undo/undo_journal.h"
#include "engine/key_buffer.h"
#include "engine/keyboard_macros.h"
#include "engine/menu_modes.h"
#include "engine/ports/display.h"
#include "engine/ports/files.h"
#include "engine/ports/global_commands.h"
#include "engine/toggle_commands.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/codepages.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace global_escape {

constexpr std::int16_t kCtrlC = 3;
constexpr std::int16_t kEnter = 13;
// These four are posted as keys but equal command numbers 183, 184, 200 and 201 in RunCommand,
// which switch key menu updates and messages off and on. Both places must keep the same values.
constexpr std::int16_t kFreezeKeyMenu = 183;
constexpr std::int16_t kUnfreezeKeyMenu = 184;
constexpr std::int16_t kMessagesOffKey = 200;
constexpr std::int16_t kMessagesOnKey = 201;
constexpr std::int16_t kShiftF3 = kKeyShiftF1 + 2;
constexpr std::int16_t kShiftF5 = kKeyShiftF1 + 4;
constexpr std::int16_t kShiftF6 = kKeyShiftF1 + 5;
constexpr std::int16_t kShiftF8 = kKeyShiftF1 + 7;
constexpr std::int16_t kShiftF9 = kKeyShiftF1 + 8;
constexpr std::int16_t kF2 = kKeyF1 + 1;
constexpr std::int16_t kF3 = kKeyF1 + 2;
constexpr std::int16_t kF4 = kKeyF1 + 3;
constexpr std::int16_t kF5 = kKeyF1 + 4;
constexpr std::int16_t kF7 = kKeyF1 + 6;
constexpr std::int16_t kF8 = kKeyF1 + 7;

// The pan keys serve twice: as command numbers of their own and as the argument that commands 209
// to 212 hand to PanOrZoom.
constexpr std::int16_t kPanHome = 327, kPanUp = 328, kPanLeft = 331, kPanRight = 333, kPanDown = 336;
constexpr std::int16_t kZoomIn = 1, kZoomOut = -1;

constexpr std::int16_t kCheckPanelMessage = Msg(1748);
constexpr std::int16_t kCheckResultMessage = Msg(6443);
constexpr std::int16_t kShadingBusyMessage = Msg(2635);
constexpr std::int16_t kLeaveDisplayListMessage = Msg(1636);
constexpr std::int16_t kSetAutoOffMessage = Msg(1379);
constexpr std::int16_t kSetAutoOnMessage = Msg(1378);
constexpr std::int16_t kNoSetChosenMessage = Msg(1380);

// The string resource of the read-only drawing's box, with the file name for "%s".
constexpr int kReadOnlyDrawingText = 1009;
constexpr int kBoxCaptionText = 1000;
constexpr unsigned kMbIconInformation = 0x40;

// The top bit of the auto-selection word is the automatic switch; the low eight bits stand for
// sets 0 to 7, one bit each.
constexpr std::uint16_t kSetAutoBit = 0x8000;
constexpr int kMacroNameMax = 8;

// The steps; 0 leaves.
enum : std::int32_t {
  // RunCommand also uses bare step numbers that have no name here. A new step needs a case in
  // CarryOutStep, whose default simply leaves.
  kStepLeave = 0,
  kStepNested = 2,
  kStepAskPan = 29,
  kStepAskZoom = 30,
  kStepExtents = 35,
  kStepPointNoGlobals = 47,
  kStepStay = 49,
  kStepMenu38 = 50,
  kStepMacro = 51,
  kStepViewer = 100,
  kStepSymmetricExtents = 46,
};

// Lasts from the entering call to the leaving one: Leave compares against what EnterGlobalEscape
// saved, and ContinueStep reads the answer that a requested mode has put here.
struct TGlobalEscapeState {
  std::int32_t step;
  std::int32_t returnStep;
  std::int32_t pendingKey;  // the key of a nested command, or the pan key or zoom step asked about
  std::int32_t command;
  TShortString inputLine;
  TShortString menuTitle;
  std::int16_t menuNumber;
  TSavedKeyMenu menu;
  std::int16_t viewerValue;
  std::uint8_t restoreIconBar;
  // The blocks of the requested modes.
  std::int16_t nestedCommand;
  std::int16_t modeValue;
  // Lowest x, y, z, then highest x, y, z. A step that passes a single point fills just the first
  // three.
  float corners[6];
  TPointRequest point;
  TYesNoRequest yesNo;
};
// Keeps out members that own memory, such as std::string; the texts are held in TShortString for
// that reason.
static_assert(std::is_trivially_destructible_v<TGlobalEscapeState>);

// ---- Key sequences ---------------------------------------------------------------------------

bool PostSequence(std::initializer_list<std::int16_t> keys, std::initializer_list<std::int16_t> after = {}) {
  // EnterGlobalEscape raises level 1 to 2 before it runs a command, so a command entered at level
  // 1 is refused here and one entered at level 0 may post.
  if (Sys().commandLevel > 1) return false;
  // The menu is frozen and messages are off before Ctrl+C aborts the modes, and both come back
  // after the command's keys. The keys in after therefore run with menu and messages live. For one
  // key such as F1 the order is 183, 200, 3, F1, 184, 201.
  std::vector<std::int16_t> all{kFreezeKeyMenu, kMessagesOffKey, kCtrlC};
  all.insert(all.end(), keys.begin(), keys.end());
  all.push_back(kUnfreezeKeyMenu);
  all.push_back(kMessagesOnKey);
  all.insert(all.end(), after.begin(), after.end());
  // Whole or not at all: a Ctrl+C refused for want of room would leave the command's keys to the
  // waiting mode, which would run them as its own.
  if (KeyBufferFree() < static_cast<int>(all.size())) return false;
  // Each ungot key goes in front of those already there, so they are put back last to first in
  // order to be read first to last.
  for (auto k = all.rbegin(); k != all.rend(); ++k) UngetKey(*k);
  return true;
}

// ---- Commands --------------------------------------------------------------------------------

bool DisplayListOn() { return Sys().displayListMode == 2; }

void PanOrZoom(TGlobalEscapeState& s, bool pan, std::int16_t argument) {
  // The view port is asked before anything is redrawn. If the move would leave the display list,
  // the argument is parked in pendingKey and a question step is set; ContinueStep does the redraw
  // when the answer is yes.
  const bool leaves = DisplayListOn() && (pan ? GlobalViewPort().PanLeavesDisplayList(argument)
                                              : GlobalViewPort().ZoomLeavesDisplayList(argument));
  if (leaves) {
    s.pendingKey = argument;
    s.step = pan ? kStepAskPan : kStepAskZoom;
  } else if (pan) {
    GlobalViewPort().PanViewRedraw(argument);
  } else {
    GlobalViewPort().ZoomStepRedraw(argument);
  }
}

void ChooseSelectionSet(int n) {
  TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t word = settings.AutoSelection();
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << n);
  // Choosing the set that is already on clears the whole word, the automatic bit included; another
  // set replaces the old one and keeps that bit. From 0x8004, set 2 gives 0 and set 0 gives
  // 0x8001.
  settings.SetAutoSelection((word & bit) ? 0 : static_cast<std::uint16_t>((word & kSetAutoBit) | bit));
  GlobalShellPort().ShowSelectionSetStatus();
}

void FlipSelectionSetAuto() {
  TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t word = settings.AutoSelection();
  // Automatic selection can be switched on just when some set is chosen: 0x0004 becomes 0x8004 and
  // back again, while 0 stays 0 and brings up a message.
  if (word & kSetAutoBit) {
    settings.SetAutoSelection(word & ~kSetAutoBit);
    ShowInfoMessage(kSetAutoOffMessage);
  } else if (word & 0xFF) {
    settings.SetAutoSelection(word | kSetAutoBit);
    ShowInfoMessage(kSetAutoOnMessage);
  } else {
    ShowInfoMessage(kNoSetChosenMessage);
  }
  GlobalShellPort().ShowSelectionSetStatus();
}

void CheckDrawing() {
  ShowInfoMessage(kCheckPanelMessage);
  const int code = CheckDrawingStore();
  TShortString text;
  AssignMessageText(text, kShortStringMax, kCheckResultMessage);
  AppendText(text, kShortStringMax, CheckErrorText(code).View());
  ShowInfoText(text.View());
}

void SaveDrawing() {
  TDrawingFilesPort& files = DrawingFilesPort();
  const std::string fileName = std::string(Sys().drawingName.View()) + ".VX6";
  // A read-only drawing stops here, before the office link, the new-drawing flag and the journal
  // are touched.
  if (files.IsReadOnlyDrawing()) {
    std::string text = LoadResourceText(kReadOnlyDrawingText);
    // The first "%s" takes the file name, converted from OEM to ANSI to suit the box; a text
    // without the mark is shown as it is.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, platform::OemToAnsi(fileName));
    MessageBoxPort().ShowMessageBox(text, LoadResourceText(kBoxCaptionText), kMbOk | kMbIconInformation);
    return;
  }
  OfficeLinkPort().SendNewDrawingToOffice();
  files.SetNewDrawing(false);
  if (const int code = files.StartCommitSave(); code != 0) {
    files.ReportSaveError(fileName, code);
    return;
  }
  // The journal notes a save that runs; one that never started saved nothing.
  files.AppendJournalRecord("S");
}

// Up to 8 characters of a name typed after the command, up to Enter, from the keys waiting.
void MacroByName() {
  // At a higher level the typed name is thrown away with the other waiting keys, so that the
  // waiting mode does not read it as input.
  if (Sys().commandLevel > 1) {
    FlushKeys();
    return;
  }
  std::string name;
  while (KeyWaiting()) {
    const std::int16_t key = TakeKey();
    if (key == kEnter) break;
    // Spaces and control keys are skipped. Characters after the eighth are still taken and
    // dropped, up to Enter, so none stays behind: ABCDEFGHIJ gives ABCDEFGH.
    if (key >= 33 && key <= 254 && static_cast<int>(name.size()) < kMacroNameMax) name.push_back(static_cast<char>(key));
  }
  if (!name.empty()) PushName(name);
}

void RequestWithValue(TGlobalEscapeState& s, std::int16_t mode, std::int16_t value, std::int16_t& result) {
  // The request is aimed at the member, not at the parameter, which is gone once this function
  // returns.
  s.modeValue = value;
  AimModeRequest(s.modeValue, mode, result);
}

// The table of commands: what each does at once, and the step it goes on with.
void RunCommand(TGlobalEscapeState& s) {
  const std::int32_t c = s.command;
  // Just records the step; Proceed acts on it after RunCommand has returned. A command that sets
  // none keeps the kStepLeave given on entry and so ends at once.
  auto step = [&s](std::int32_t n) { s.step = n; };
  if (c >= 1001 && c <= 1999) {
    // The macro's character is the number less 1000: 1065 runs macro 'A'.
    if (Sys().commandLevel < 2) RunKeyboardMacro(static_cast<char>(c - 1000));
    return;
  }
  if (c >= 376 && c <= 383) return ChooseSelectionSet(c - 376);
  if (c >= 384 && c <= 390) {
    // Indexed by command number from 384: 384 sets mode 1, 385 mode 0 and 390 mode 5.
    static constexpr std::int16_t kModes[] = {1, 0, 3, 7, 8, 6, 5};
    return DisplayModePort().SetDisplayMode(kModes[c - 384]);
  }
  if (c >= 6000 && c <= 6016) return GlobalViewPort().PaneCommand(static_cast<std::int16_t>(c));
  if (c >= 6144 && c <= 6197) return step(kStepStay);
  if (c == 6198 || (c >= 6300 && c <= 6399)) {
    if (s.viewerValue > 0) step(kStepViewer);
    return;
  }
  if (c >= 6199 && c <= 6299) {
    s.viewerValue = 0;
    return;
  }
  // 8005 stores 5 and opens the viewer; 8000 stores 0 and opens nothing.
  if (c >= 8000 && c <= 8999) {
    s.viewerValue = static_cast<std::int16_t>(c - 8000);
    if (c >= 8001) step(kStepViewer);
    return;
  }
  if (c >= 556 && c <= 565) {
    // 556 to 565 become values 1 to 10 for step 15. Command 21 takes the same step with 3, which
    // makes it equal to 558.
    s.modeValue = static_cast<std::int16_t>(c - 555);
    return step(15);
  }
  switch (c) {
    case 2: return step(19);
    case 5: return step(48);
    case 6: return GlobalViewPort().PaneCommand(6000);
    case 8:
      if (Sys().commandLevel < 2) step(41);
      return;
    case 9: return StepCurrentLayer(true, true);
    case 271: return StepCurrentLayer(false, true);
    case 10: return CheckDrawing();
    case 14: return step(52);
    case 17:
      if (Sys().renderFlag) return ShowInfoMessage(kShadingBusyMessage);
      // The entities are selected before the rendering starts, and not at all while one is
      // running.
      PlotSelectionPort().SelectPlotEntities();
      return ShadingPort().RunShadedRendering();
    case 21:
      s.modeValue = 3;
      return step(15);
    case 22:
      // PostSequence would refuse at this level, so the key is put back directly and the command
      // goes on through menu 38.
      if (Sys().commandLevel > 1) {
        UngetKey(kShiftF8);
        return step(kStepMenu38);
      }
      PostSequence({kBackKey, kShiftF6, kF4}, {kShiftF8});
      return;
    case 24: return step(101);
    case 27: return ScreenLayoutPort().RefreshScreen(DisplayListOn() ? 320 : 384);
    case 31: return step(kStepExtents);
    case 127: return step(107);
    // Counts down: 179 gives kind 3, 182 gives kind 0.
    case 179: case 180: case 181: case 182: return SetRelativeInputKind(182 - c);
    case 183: return SetKeyMenuUpdate(kKeyMenuUpdatesOff);
    case 184: return SetKeyMenuUpdate(kKeyMenuUpdatesOn);
    case 189: return SetKeyMenuUpdate(kKeyMenuUpdatesResume);
    case 200: Sys().messagesOff = 1; return;
    case 201: Sys().messagesOff = 0; return;
    case 203: return step(27);
    case 209: return PanOrZoom(s, true, kPanLeft);
    case 210: return PanOrZoom(s, true, kPanRight);
    case 211: return PanOrZoom(s, true, kPanUp);
    case 212: return PanOrZoom(s, true, kPanDown);
    case 218: return PanOrZoom(s, false, kZoomIn);
    case 219: return PanOrZoom(s, false, kZoomOut);
    case 250:
      // The macro step follows even when no name was pushed.
      MacroByName();
      return step(kStepMacro);
    case 257: return step(38);
    case 270: return step(40);
    case 308: return step(36);
    case kPanHome: case kPanUp: case kPanLeft: case kPanRight: case kPanDown:
      return PanOrZoom(s, true, static_cast<std::int16_t>(c));
    case 329: return PanOrZoom(s, false, kZoomIn);
    case 337: return PanOrZoom(s, false, kZoomOut);
    case 375: return step(1);
    case 407: return step(kStepSymmetricExtents);
    case 422: return step(33);
    case 514: return ZoomPreviousView();
    case 515: return ToggleSwitch142();
    case 516: return step(7);
    case 517:
      if (DisplayListOn()) ScreenLayoutPort().RefreshScreen(384);
      return;
    case 518: PostSequence({kBackKey, kF8}); return;
    case 520: return EraseLastEntity();
    case 521: return EraseLastGroup();
    case 522: case 6056: return UndoLastCommand();
    case 526: return StepLineType(true);
    case 527: return StepLineType(false);
    case 529: return step(3);
    case 530: return step(13);
    case 532: return step(14);
    case 533: PostSequence({kBackKey, kF5}); return;
    case 535: return step(10);
    case 538: return step(4);
    case 539: return StepLineWidth(true);
    case 540: return StepLineWidth(false);
    case 541: PostSequence({kShiftF8}); return;
    case 542: PostSequence({kShiftF8, kBackKey}); return;
    case 543: return StepLayerColour(true);
    case 544: return StepLayerColour(false);
    case 545: PostSequence({kKeyF1}); return;
    case 546: PostSequence({kF2}); return;
    case 547: PostSequence({kF3}); return;
    case 548: PostSequence({kF7}); return;
    case 549: PostSequence({kBackKey, kKeyShiftF1}); return;
    case 550: PostSequence({kShiftF3}); return;
    case 551: PostSequence({kBackKey, kF3}); return;
    case 552: return step(28);
    case 553:
      // The engine reads Ctrl+C next and aborts every mode back to the root menu.
      UngetKey(kCtrlC);
      return;
    // Messages are switched on right after the back key, earlier than the closing keys of the
    // sequence would do it.
    case 554: PostSequence({kBackKey, kMessagesOnKey}); return;
    case 555: PostSequence({kBackKey}, {kF4}); return;
    case 566: return step(16);
    case 568: return step(17);
    case 572: return step(23);
    case 573: return step(18);
    case 574: return FlipSelectionSetAuto();
    case 575: PostSequence({kShiftF8, kShiftF9}); return;
    case 576: PostSequence({kShiftF8, kShiftF5}); return;
    case 577: return step(26);
    case 578: return SaveDrawing();
    case 579: return step(31);
    // No keys of its own: the sequence just aborts to the root menu, and Shift+F9 follows with
    // menu and messages live.
    case 580: PostSequence({}, {kShiftF9}); return;
    case 581: return step(32);
    case 582: case 6057: return Redo();
    case 6051: return step(42);
    case 6052: return step(19);
    case 6053: return step(43);
    case 6055: return step(kStepPointNoGlobals);
    case 6100: return GlobalShellPort().ShowTextHelpViewer();
    case 7000: return GlobalShellPort().ShowDigitizerSetup();
    case 9000:
      ToggleHatching();
      return LayerStatusPort().UpdateSwitchesBar();
    case 9001:
      ToggleFillDisplay();
      return LayerStatusPort().UpdateSwitchesBar();
    case 9002: return step(103);
    case 9003: return step(104);
    case 9004: return step(105);
    case 9005: return step(106);
    default: return;  // a command without an entry does nothing
  }
}

// ---- Steps -----------------------------------------------------------------------------------

void CornersOfExtents(TGlobalEscapeState& s, bool symmetric) {
  TVec3 min{}, max{}, centre{};
  GetDrawingExtents(min, max, centre, false);
  const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  for (int i = 0; i < 3; ++i) {
    if (symmetric) {
      // The larger distance from zero serves both sides, giving a box centred on the origin: x
      // from -3 to 10 becomes -10 to 10.
      const float m = std::max(std::fabs(lo[i]), std::fabs(hi[i]));
      s.corners[i] = -m;
      s.corners[3 + i] = m;
    } else {
      s.corners[i] = lo[i];
      s.corners[3 + i] = hi[i];
    }
  }
}

void AtCursorPoint(TGlobalEscapeState& s) { std::copy(Sys().cursorPoint, Sys().cursorPoint + 3, s.corners); }

// What a step requests; kModeLeave when the step leaves.
std::int16_t CarryOutStep(TGlobalEscapeState& s) {
  // Stays at kModeLeave unless the step requests something, so a step without a request ends the
  // command.
  std::int16_t result = kModeLeave;
  const auto call = [&result](std::int16_t mode) { result = mode; };
  switch (s.step) {
    case kStepNested:
      RequestGlobalCommand(static_cast<std::int16_t>(s.pendingKey), s.nestedCommand, result);
      break;
    case 10: call(555); break;
    case 13: call(512); break;
    case 14: call(515); break;
    case 15: RequestWithValue(s, 537, s.modeValue, result); break;
    case 16: call(569); break;
    case 17:
      AtCursorPoint(s);
      AimModeRequest(s.corners, 552, result);
      break;
    case 18: call(561); break;
    case 19: call(1006); break;
    case 23: call(425); break;
    case 26: call(1001); break;
    case 28: call(536); break;
    case kStepAskPan:
    case kStepAskZoom:
      ShowInfoMessage(kLeaveDisplayListMessage);
      ClearMenuShowExitKey();
      RequestYesNo(0, s.yesNo, result);
      break;
    case 31:
      AtCursorPoint(s);
      AimModeRequest(s.corners, 1119, result);
      break;
    case 32: call(107); break;
    case 33: RequestWithValue(s, 395, 9, result); break;
    case kStepExtents:
    case kStepSymmetricExtents:
      // Both extents steps share this code; the step number alone decides whether the box is made
      // symmetric.
      CornersOfExtents(s, s.step == kStepSymmetricExtents);
      AimModeRequest(s.corners, 511, result);
      break;
    case 38: call(1091); break;
    case 40: call(591); break;
    case 41: call(602); break;
    case kStepPointNoGlobals:
      ClearMenuShowExitKey();
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      // Comes after RequestGetPoint so that this value stands whatever the call puts into s.point.
      s.point.globalCommands = 0;
      break;
    case 48: call(1103); break;
    case kStepStay: SetStayInMode(result); break;
    case kStepMenu38:
      SetMenuNumber(38);
      call(571);
      break;
    case kStepMacro: call(538); break;
    case 52: call(401); break;
    case kStepViewer: RequestWithValue(s, 3003, s.viewerValue, result); break;
    case 101: call(598); break;
    case 103: call(526); break;
    case 104: call(561); break;
    case 105: call(535); break;
    case 106: call(510); break;
    case 107: call(592); break;
    default: s.step = kStepLeave; break;
  }
  // Keeps the stored step in line with the returned result when a request was not made.
  if (result == kModeLeave) s.step = kStepLeave;
  return result;
}

// A requested mode has answered: where the command goes on.
void ContinueStep(TGlobalEscapeState& s) {
  switch (s.step) {
    case kStepNested: s.step = s.returnStep; return;
    case kStepAskPan:
    case kStepAskZoom:
      // Any answer but 1 leaves the view as it was. The redraw is called directly, since going
      // through PanOrZoom would ask again.
      if (s.yesNo.answer == 1) {
        const auto argument = static_cast<std::int16_t>(s.pendingKey);
        if (s.step == kStepAskPan) {
          GlobalViewPort().PanViewRedraw(argument);
        } else {
          GlobalViewPort().ZoomStepRedraw(argument);
        }
      }
      break;
    case kStepViewer: s.restoreIconBar = 1; break;
    default: break;
  }
  // Apart from a nested command, which returned above, a command is over after one answer.
  s.step = kStepLeave;
}

std::int16_t Leave(TGlobalEscapeState& s) {
  // The key menu is restored every time. Title and input line are compared with the saved texts
  // and written back only if they differ, so an unchanged line is left alone.
  RestoreKeyMenu(s.menu, true);
  TShortString now;
  GetMenuTitle(now);
  if (now.View() != s.menuTitle.View()) SetMenuNumber(s.menuNumber);
  GetInputLineText(now);
  if (now.View() != s.inputLine.View()) SetInputLineText(s.inputLine.View());
  return kModeLeave;
}

// Both entry points return through here, so the saved menu and input line are restored whether the
// step was 0 from the start or CarryOutStep found nothing to request.
std::int16_t Proceed(TGlobalEscapeState& s) {
  const std::int16_t result = s.step == kStepLeave ? kModeLeave : CarryOutStep(s);
  return result == kModeLeave ? Leave(s) : result;
}

std::int16_t EnterGlobalEscape(TGlobalEscapeState& s, std::int16_t* command) {
  s.step = kStepLeave;
  s.restoreIconBar = 0;
  // No command counts as 0, which has no entry in RunCommand, so the mode leaves at once.
  s.command = command ? *command : 0;
  // Title, number, input line and key menu must be saved before RunCommand, which can already
  // change them.
  GetMenuTitle(s.menuTitle);
  s.menuNumber = GetMenuNumber();
  GetInputLineText(s.inputLine);
  SaveKeyMenu(s.menu);
  // Done before RunCommand, whose level checks then see 2: key sequences and keyboard macros are
  // refused for a command entered at level 1.
  if (Sys().commandLevel == 1) Sys().commandLevel = 2;
  if (IsTraceChannelOn(kTraceKeyEvents)) Trace("GlobalEscape= " + std::to_string(s.command));
  RunCommand(s);
  return Proceed(s);
}

// The command pointer is not needed any more, as its value was copied into the state on entry.
std::int16_t StepGlobalEscape(TGlobalEscapeState& s, std::int16_t*) {
  ContinueStep(s);
  return Proceed(s);
}

}  // namespace global_escape
}  // namespace

// The callers' way to PostSequence, with its rules: false means that not one key was posted,
// because of the command level or a full buffer.
bool PostCommandSequence(std::initializer_list<std::int16_t> keys, std::initializer_list<std::int16_t> after) {
  return global_escape::PostSequence(keys, after);
}

// At level 0 key sequences and macros are accepted again.
void ResetCommandLevel() { Sys().commandLevel = 0; }

void RegisterGlobalCommandMode() {
  using namespace global_escape;
  RegisterMode(kGlobalCommandMode, DefineMode<TGlobalEscapeState, std::int16_t*>(EnterGlobalEscape, StepGlobalEscape,
                                                                               [](TGlobalEscapeState& s, std::int16_t*) {
                                                                                 // Sets the step to 0 without calling Leave, so menu
                                                                                 // and input line are not written back on this path.
                                                                                 s.step = kStepLeave;
                                                                               }));
}

}  // namespace kv
