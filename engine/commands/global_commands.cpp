/*
 * Runs the numbered commands that can be given while another mode waits, as a mode of its own that
 * starts with the command's number. RunCommand either does the work at once or names a step;
 * CarryOutStep turns the step into a request to another mode, and ContinueStep takes the answer
 * and picks the next step, or 0 to leave. TGlobalEscapeState carries the command across these
 * requests, because the functions return to the mode machine in between. Entry saves the key menu,
 * menu title and input line, and Leave puts them back. Commands that are only keystrokes go
 * through PostSequence into the key buffer.
 */
#include "engine/commands/global_commands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/ports/catalogue.h"
#include "database/ports/shell.h"
#include "database/undo/undo_journal.h"
#include "engine/input/key_buffer.h"
#include "engine/input/keyboard_macros.h"
#include "engine/commands/line_drawing.h"
#include "engine/commands/menu_3d.h"
#include "engine/commands/menu_modes.h"
#include "engine/prompts/point_input.h"
#include "engine/ports/display.h"
#include "engine/ports/files.h"
#include "engine/ports/global_commands.h"
#include "engine/ports/point_input.h"
#include "engine/ports/shell.h"
#include "engine/feedback/rubber_band.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace global_escape {

constexpr std::int16_t kCtrlC = 3;
constexpr std::int16_t kEnter = 13;
// The same four numbers are commands in RunCommand, where 183 and 184 stop and restart the key
// menu updates and 200 and 201 turn the messages off and on.
constexpr std::int16_t kFreezeKeyMenu = 183;
constexpr std::int16_t kUnfreezeKeyMenu = 184;
constexpr std::int16_t kMessagesOffKey = 200;
constexpr std::int16_t kMessagesOnKey = 201;
// The shifted function keys are numbered in a row from Shift+F1, so Shift+Fn is that base plus n -
// 1; the plain keys below follow the same rule.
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
// Also the number of the command that starts the centre step. While that step is asking, the key
// only asks again instead of nesting the same question in itself.
constexpr std::int16_t kAskAgainKey = 375;

// These are both keys and command numbers: RunCommand passes 327 to 336 straight on as the pan
// argument, and maps commands 209 to 212 onto the four directions.
constexpr std::int16_t kPanHome = 327, kPanUp = 328, kPanLeft = 331, kPanRight = 333, kPanDown = 336;
constexpr std::int16_t kZoomIn = 1, kZoomOut = -1;

constexpr std::int16_t kCheckPanelMessage = Msg(1748);
constexpr std::int16_t kCheckResultMessage = Msg(6443);
constexpr std::int16_t kShadingBusyMessage = Msg(2635);
constexpr std::int16_t kLeaveDisplayListMessage = Msg(1636);
constexpr std::int16_t kSetAutoOffMessage = Msg(1379);
constexpr std::int16_t kSetAutoOnMessage = Msg(1378);
constexpr std::int16_t kNoSetChosenMessage = Msg(1380);
constexpr std::int16_t kCentrePrompt = Msg(21);
constexpr std::int16_t kReferencePrompt = Msg(768);
constexpr std::int16_t kConstructionPrompt = Msg(1157);
constexpr std::int16_t kChainRunningMessage = Msg(2177);

// The tool window's menu whose first key shows the switch of command 528.
constexpr std::int16_t kSwitch151ToolMenu = 34;
constexpr std::int16_t kConstructionMenu = 541;

// The string resource of the read-only drawing's box, with the file name for "%s".
constexpr int kReadOnlyDrawingText = 1009;
constexpr int kBoxCaptionText = 1000;
constexpr unsigned kMbIconInformation = 0x40;

// Top bit of the automatic selection word. The low eight bits hold the chosen set, one bit for
// each of the sets 0 to 7.
constexpr std::uint16_t kSetAutoBit = 0x8000;
constexpr int kMacroNameMax = 8;

// The steps; 0 leaves.
enum : std::int32_t {
  // The values are labels and give no order; ContinueStep names the successor of a step. Some
  // steps, such as 15, 17, 31, 33 and 41, are written as bare numbers in the switches, so check
  // those before giving out a new value.
  kStepLeave = 0,
  kStepCentre = 1,
  kStepNested = 2,
  kStepLineTypeFactor = 3,
  kStepOvershoot = 4,
  kStepGridFirst = 5,
  kStepGridSecond = 6,
  kStepLength154 = 7,
  kStepLength155 = 8,
  kStepReferenceOptions = 9,
  kStepAngle414 = 11,
  kStepLength150 = 12,
  kStepLength867 = 27,
  kStepGroupedLines = 42,
  kStepViewSwitch = 43,
  kStepConstructionPoint = 102,
  kStepAskPan = 29,
  kStepAskZoom = 30,
  kStepExtents = 35,
  kStepPointNoGlobals = 47,
  kStepStay = 49,
  kStepMenu38 = 50,
  kStepMacro = 51,
  kStepViewer = 100,
  kStepSymmetricExtents = 46,
  kStepCallMode = 108,
  kStep3DViews = 19,
  kStepNamedViews = 28,
};

constexpr std::int16_t k3DViewsMode = 1006;
constexpr std::int16_t kViewerMode = 3003;
// Numbered command 133, which a dropped drawing and the reference-drawing menu post, only starts the
// insertion of a reference drawing: it goes there at once, without the viewer's numbered commands.
constexpr std::int32_t kXrefInsertCommand = 8133;
constexpr std::int16_t kXrefInsertMode = 603;

// The commands whose whole work is to call one mode. A button or menu item that posts one leads
// nowhere else, so the shell asks for the mode (GlobalCommandMode) to show whether it is there.
struct TModeCommand {
  std::int16_t command;
  std::int16_t mode;
};
// RunCommand searches this table after its number ranges and before its switch. An entry here
// therefore hides a case of the same number, and a number inside one of the ranges never gets as
// far as this table.
constexpr TModeCommand kModeCommands[] = {
    {2, k3DViewsMode},    {5, 1103},   {14, 401},   {24, 598},   {127, 592},  {257, 1091}, {270, 591},
    {530, 512},           {532, 515},  {535, 555},  {566, 569},  {572, 425},  {573, 561},  {577, 1001},
    {6052, k3DViewsMode}, {581, 107},  {9002, 526}, {9003, 561}, {9004, 535}, {9005, 510}, {9006, 1101},
};

const TModeCommand* FindModeCommand(std::int32_t command) {
  for (const TModeCommand& m : kModeCommands)
    if (m.command == command) return &m;
  return nullptr;
}

// The requests are given references to members of this struct, and the answers are read from them
// on a later call. A value that a requested mode uses must therefore live here or in lasting
// settings, not in a local variable.
struct TGlobalEscapeState {
  std::int32_t step;
  // Where a nested command goes back to: the point question that was interrupted is asked again
  // from the start.
  std::int32_t returnStep;
  std::int32_t pendingKey;  // the key of a nested command, or the pan key or zoom step asked about
  std::int32_t command;
  TShortString inputLine;
  TShortString menuTitle;
  std::int16_t menuNumber;
  TSavedKeyMenu menu;
  // The viewer command less 8000, so 8012 gives 12. Commands 6198 and 6300 to 6399 open the viewer
  // only when this is above 0.
  std::int16_t viewerValue;
  std::uint8_t restoreIconBar;
  float gridValues[2];          // command 519: the current layer's snap spacing in x and y
  float doubleLineWidth;        // command 528: the width asked, written to the settings when answered
  std::uint8_t options[2];      // step 9: the new reference point keeps its distance along, across
  // Step 102 puts back what it changed for its own rubber band: the reference point, the rubber
  // band's start and kind, and the fixed angle.
  float reference[3];
  float rubberStart[3];
  std::int16_t echoKind;
  std::uint8_t lineFromBase;
  std::uint8_t basePointSet;
  float fixedAngle;
  float fixedDirection[2];
  // The blocks of the requested modes.
  std::int16_t nestedCommand;
  // Holds the value for modes 537, 395 and 3003 while they run; RequestWithValue hands out its
  // address.
  std::int16_t modeValue;
  std::int16_t calledMode;  // the mode of a command of kModeCommands
  TMode511Request zoom;
  TMode552Request readout;
  TIdentifyRequest identify;
  TPointRequest point;
  TYesNoRequest yesNo;
  TLengthRequest length;
  TAngleRequest angle;
};
// Rules out members that own memory, such as std::string, which is why the saved texts are kept as
// TShortString.
static_assert(std::is_trivially_destructible_v<TGlobalEscapeState>);

// ---- Key sequences ---------------------------------------------------------------------------

bool PostSequence(std::initializer_list<std::int16_t> keys, std::initializer_list<std::int16_t> after = {}) {
  // EnterGlobalEscape raises a level of 1 to 2 before RunCommand, so a command started at level 1
  // posts nothing, just like one started at 2. Level 0 stays 0 and may post.
  if (Sys().commandLevel > 1) return false;
  // The key menu and messages are silenced before Ctrl+C unwinds the modes, and come back after
  // the command's own keys; the keys in "after" are read with both on again. Command 580, with no
  // keys and Shift+F9 after, gives 183, 200, 3, 184, 201, Shift+F9.
  std::vector<std::int16_t> all{kFreezeKeyMenu, kMessagesOffKey, kCtrlC};
  all.insert(all.end(), keys.begin(), keys.end());
  all.push_back(kUnfreezeKeyMenu);
  all.push_back(kMessagesOnKey);
  all.insert(all.end(), after.begin(), after.end());
  // Whole or not at all: a Ctrl+C refused for want of room would leave the command's keys to the
  // waiting mode, which would run them as its own.
  if (KeyBufferFree() < static_cast<int>(all.size())) return false;
  // Put back from last to first, because each key returned goes in front of those already waiting;
  // the engine then reads them in the order of the list.
  for (auto k = all.rbegin(); k != all.rend(); ++k) UngetKey(*k);
  return true;
}

// ---- Commands --------------------------------------------------------------------------------

bool DisplayListOn() { return Sys().displayListMode == 2; }

// Pans or zooms at once, unless that would leave the display list and the drawing's settings want
// the user asked first. Then the argument is parked in pendingKey, and ContinueStep does the work
// after a yes.
void PanOrZoom(TGlobalEscapeState& s, bool pan, std::int16_t argument) {
  const bool leaves = DisplayListOn() && DrawingSettings().ZoomAskLeavingList() &&
                      (pan ? GlobalViewPort().PanLeavesDisplayList(argument)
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

// At most one set is chosen at a time. Choosing another moves the bit and keeps the automatic bit,
// while choosing the same one again clears the whole word, the automatic bit included. From
// 0x8004, command 379 (n = 3) gives 0x8008 and command 378 (n = 2) gives 0.
void ChooseSelectionSet(int n) {
  TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t word = settings.AutoSelection();
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << n);
  settings.SetAutoSelection((word & bit) ? 0 : static_cast<std::uint16_t>((word & kSetAutoBit) | bit));
  GlobalShellPort().ShowSelectionSetStatus();
}

// The automatic bit can go on only while a set is chosen: 0x0004 becomes 0x8004, and back again on
// the next call. With no set chosen the word stays as it is and only a message appears.
void FlipSelectionSetAuto() {
  TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t word = settings.AutoSelection();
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

// 176 to 178 and 202: the word := 1, 0, 2, 3, reported by messages 1082 to 1084 and 1580.
void SetWord1082(std::int32_t command) {
  static constexpr std::int16_t kWords[] = {1, 0, 2, 3};
  static constexpr std::int16_t kMessages[] = {Msg(1082), Msg(1083), Msg(1084), Msg(1580)};
  const int n = command == 202 ? 3 : command - 176;
  GlobalCommandValues().word1082 = kWords[n];
  ShowInfoMessage(kMessages[n]);
}

// 524 (joining to lines, messages 943/944) and 536 (cap lines, messages 951/950): the double-line
// chains' join kind becomes the kind, or none when it was that kind.
void FlipJoinKind(std::int16_t value) {
  TDrawingSettings& settings = DrawingSettings();
  const bool clear = settings.WallJoinMode2D() == value;
  settings.SetWallJoinMode2D(clear ? kJoinNone : value);
  if (value == kJoinToLines) {
    ShowInfoMessage(clear ? Msg(944) : Msg(943));
  } else {
    ShowInfoMessage(clear ? Msg(950) : Msg(951));
  }
}

// 523: the first byte must be set before the second can be; the second is cleared first.
void StepBytes565() {
  // The first byte is only read here. While it is 0 the command does no more than show message
  // 565; once it is set, repeated calls switch the second byte on and off.
  std::uint8_t(&bytes)[2] = GlobalCommandValues().byte565;
  if (bytes[1]) {
    bytes[1] = 0;
    ShowInfoMessage(Msg(567));
  } else if (bytes[0]) {
    bytes[1] = 1;
    ShowInfoMessage(Msg(566));
  } else {
    ShowInfoMessage(Msg(565));
  }
}

void NextRelativeInputKind() {
  // The kinds run from 0 to 3, or 0 to 5 with 3D point input. The remainder also brings back a
  // kind left over from 3D: 5 becomes (5 + 1) % 4 = 2 in the plane.
  const int kinds = PointInput3D() ? 6 : 4;
  SetRelativeInputKind((PointInputPreferences().relativeKind + 1) % kinds);
}

void FlipLayerSwitch() {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  // The record is a local copy, so the flip takes effect only when WriteLayer stores it. If the
  // current layer cannot be read, nothing is changed or reported.
  layer.snapgrid = !layer.snapgrid;
  WriteLayer(layer);
  ReportLayerSwitch();
}

// 569 (kind 0, the dots) and 570 (kind 1, the crosses). The pass draws only while the switch is on,
// so the grid leaves the screen before the switch goes off, and comes after it went on.
void FlipLayerGrid(std::int16_t kind) {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  // A reference into the local record: setting it changes the copy that WriteLayer then stores.
  // When the grid goes on, that write has to come before the drawing pass, which looks at the
  // stored switch.
  bool& shown = kind == 0 ? layer.showdivsOn : layer.shw1divsOn;
  if (shown) {
    GlobalViewPort().DrawGridPass(0, kind);
    shown = false;
    WriteLayer(layer);
  } else {
    shown = true;
    WriteLayer(layer);
    GlobalViewPort().DrawGridPass(1, kind);
  }
}

void CheckDrawing() {
  ShowInfoMessage(kCheckPanelMessage);
  const int code = CheckDrawingStore();
  // The result line is a fixed message with the text for the check's code appended, both held to
  // the length of a short string. It is shown whatever the code is.
  TShortString text;
  AssignMessageText(text, kShortStringMax, kCheckResultMessage);
  AppendText(text, kShortStringMax, CheckErrorText(code).View());
  ShowInfoText(text.View());
}

void SaveDrawing() {
  TDrawingFilesPort& files = DrawingFilesPort();
  const std::string fileName = std::string(Sys().drawingName.View()) + ".VX6";
  // Tested before anything is changed, so a read-only drawing keeps its new-drawing flag and gets
  // no journal record, only the box.
  if (files.IsReadOnlyDrawing()) {
    ShowWriteProtectedBox(fileName);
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
  if (Sys().commandLevel > 1) {
    // The typed name is still in the buffer. It is thrown away, because the mode that reads next
    // would otherwise take its letters as keys of its own.
    FlushKeys();
    return;
  }
  std::string name;
  while (KeyWaiting()) {
    const std::int16_t key = TakeKey();
    if (key == kEnter) break;
    // Blanks and control codes are skipped. Characters after the eighth are still taken from the
    // buffer but dropped, so that a long name leaves nothing behind before its Enter.
    if (key >= 33 && key <= 254 && static_cast<int>(name.size()) < kMacroNameMax) name.push_back(static_cast<char>(key));
  }
  // With no usable character nothing is pushed, but RunCommand still goes on to the macro step and
  // calls its mode.
  if (!name.empty()) PushName(name);
}

void RequestWithValue(TGlobalEscapeState& s, std::int16_t mode, std::int16_t value, std::int16_t& result) {
  // The value is copied into the state first, because the requested mode runs after this function
  // has returned and a reference to the parameter would be dead by then.
  s.modeValue = value;
  AimModeRequest(s.modeValue, mode, result);
}

// The table of commands: what each does at once, and the step it goes on with.
void RunCommand(TGlobalEscapeState& s) {
  // The tests run in a fixed order: number ranges, then the table of mode commands, then the
  // switch, and the first match wins. Entry has set the step to leave, so a command that names no
  // step is finished when this returns.
  const std::int32_t c = s.command;
  auto step = [&s](std::int32_t n) { s.step = n; };
  if (c >= 1001 && c <= 1999) {
    // The command less 1000 is the character that names the macro, so 1065 runs the macro of "A".
    // At level 2 it is ignored, which keeps a macro from being started from inside another
    // command.
    if (Sys().commandLevel < 2) RunKeyboardMacro(static_cast<char>(c - 1000));
    return;
  }
  if (c >= 376 && c <= 383) return ChooseSelectionSet(c - 376);
  if (c >= 384 && c <= 390) {
    static constexpr std::int16_t kModes[] = {1, 0, 3, 7, 8, 6, 5};
    // The modes do not follow the order of the commands: 384 gives mode 1, 385 gives 0 and 387
    // gives 7.
    return DisplayModePort().SetDisplayMode(kModes[c - 384]);
  }
  if (c >= 6000 && c <= 6016) return GlobalViewPort().PaneCommand(static_cast<std::int16_t>(c));
  if (c >= 6144 && c <= 6197) return step(kStepStay);
  // Opens the viewer again with the value kept from before, or does nothing when that value is 0.
  // Commands 6199 to 6299 below only clear it.
  if (c == 6198 || (c >= 6300 && c <= 6399)) {
    if (s.viewerValue > 0) step(kStepViewer);
    return;
  }
  if (c >= 6199 && c <= 6299) {
    s.viewerValue = 0;
    return;
  }
  // Must stay ahead of the 8000 range, which would otherwise open the viewer with the value 133.
  if (c == kXrefInsertCommand) {
    s.calledMode = kXrefInsertMode;
    return step(kStepCallMode);
  }
  if (c >= 8000 && c <= 8999) {
    // Command 8000 stores 0 and opens nothing; 8001 and up store their value and open the viewer
    // with it.
    s.viewerValue = static_cast<std::int16_t>(c - 8000);
    if (c >= 8001) step(kStepViewer);
    return;
  }
  // Ten named views, numbered 1 to 10. In the 3D menu the view is shown directly; otherwise its
  // number goes to mode 537 through step 15. Command 558 thus does the same as command 21, which
  // is view 3.
  if (c >= 556 && c <= 565) {
    if (Menu3DActive()) return ShowNamedView(c - 555);
    s.modeValue = static_cast<std::int16_t>(c - 555);
    return step(15);
  }
  if (const TModeCommand* m = FindModeCommand(c)) {
    s.calledMode = m->mode;
    return step(kStepCallMode);
  }
  switch (c) {
    case 6: return GlobalViewPort().PaneCommand(6000);
    case 7: return step(kStepConstructionPoint);
    case 8:
      if (Sys().commandLevel < 2) step(41);
      return;
    case 9: return StepCurrentLayer(true, true);
    case 271: return StepCurrentLayer(false, true);
    case 10: return CheckDrawing();
    case 18:
      if (DisplayListOn()) ToggleWithMessage(GlobalCommandValues().redrawSwitch1053, Msg(1053), Msg(1054));
      return;
    case 17:
      if (Sys().renderFlag) return ShowInfoMessage(kShadingBusyMessage);
      PlotSelectionPort().SelectPlotEntities();
      return ShadingPort().RunShadedRendering();
    case 21:
      if (Menu3DActive()) return ShowNamedView(3);
      s.modeValue = 3;
      return step(15);
    case 22:
      // PostSequence would refuse at this level, so the command takes another way: the key is put
      // back into the buffer, and step 50 sets menu 38 and calls mode 571.
      if (Sys().commandLevel > 1) {
        UngetKey(kShiftF8);
        return step(kStepMenu38);
      }
      PostSequence({kBackKey, kShiftF6, kF4}, {kShiftF8});
      return;
    case 27: return ScreenLayoutPort().RefreshScreen(DisplayListOn() ? 320 : 384);
    case 31: return step(kStepExtents);
    case 176: case 177: case 178: case 202: return SetWord1082(c);
    case 185: case 186:
      DrawingSettings().SetDoubleLineMode(c == 185 ? 1 : 0);
      return LayerStatusPort().UpdateSwitchesBar();
    case 187: case 188: DrawingSettings().SetDoubleLineCentred(c == 187); return;
    // The commands count down: 179 sets kind 3 and 182 sets kind 0.
    case 179: case 180: case 181: case 182: return SetRelativeInputKind(182 - c);
    case 183: return SetKeyMenuUpdate(kKeyMenuUpdatesOff);
    case 184: return SetKeyMenuUpdate(kKeyMenuUpdatesOn);
    case 189: return SetKeyMenuUpdate(kKeyMenuUpdatesResume);
    case 200: Sys().messagesOff = 1; return;
    case 201: Sys().messagesOff = 0; return;
    case 203: return step(kStepLength867);
    case 209: return PanOrZoom(s, true, kPanLeft);
    case 210: return PanOrZoom(s, true, kPanRight);
    case 211: return PanOrZoom(s, true, kPanUp);
    case 212: return PanOrZoom(s, true, kPanDown);
    case 218: return PanOrZoom(s, false, kZoomIn);
    case 219: return PanOrZoom(s, false, kZoomOut);
    case 250:
      MacroByName();
      return step(kStepMacro);
    case 308: return step(36);
    case kPanHome: case kPanUp: case kPanLeft: case kPanRight: case kPanDown:
      return PanOrZoom(s, true, static_cast<std::int16_t>(c));
    case 329: return PanOrZoom(s, false, kZoomIn);
    case 337: return PanOrZoom(s, false, kZoomOut);
    case 338: case 402: return NextRelativeInputKind();
    case 375: return step(kStepCentre);
    case 407: return step(kStepSymmetricExtents);
    case 422: return step(33);
    case 514: return ZoomPreviousView();
    case 515: return ToggleSwitch142();
    case 516: return step(kStepLength154);
    case 517:
      if (DisplayListOn()) ScreenLayoutPort().RefreshScreen(384);
      return;
    case 518: PostSequence({kBackKey, kF8}); return;
    case 519: {
      TLayerRecord layer;
      if (!ReadCurrentLayer(layer)) return;
      // The spacing goes into the state because two questions follow. The layer is written only
      // after the second answer, so an abort in between leaves it unchanged.
      s.gridValues[0] = layer.snapdivs.x;
      s.gridValues[1] = layer.snapdivs.y;
      return step(kStepGridFirst);
    }
    case 520: return EraseLastEntity();
    case 521: return EraseLastGroup();
    case 522: case 6056: return UndoLastCommand();
    case 523: return StepBytes565();
    case 524: return FlipJoinKind(kJoinToLines);
    case 536: return FlipJoinKind(kJoinCap);
    case 525: GlobalCommandValues().switch525 = !GlobalCommandValues().switch525; return;
    case 528: {
      TDrawingSettings& settings = DrawingSettings();
      if (settings.DoubleLineMode() == 1) {
        settings.SetDoubleLineMode(0);
        ShowInfoMessage(Msg(152));
      } else {
        // The mode is switched on before the width is asked. The answer goes into a copy, which
        // ContinueStep stores as the spacing, so an abort at the question keeps the old width.
        settings.SetDoubleLineMode(1);
        s.doubleLineWidth = settings.DoubleLineSpacing();
        step(kStepLength150);
      }
      return LayerStatusPort().UpdateSwitchesBar();
    }
    case 531: return FlipLayerSwitch();
    case 534:
      // Both options start on, which means that the point given is taken as it is.
      s.options[0] = s.options[1] = 1;
      return step(kStepReferenceOptions);
    case 537: return ToggleOvershoot();
    case 526: return StepLineType(true);
    case 527: return StepLineType(false);
    case 529: return step(kStepLineTypeFactor);
    case 533: PostSequence({kBackKey, kF5}); return;
    case 538: return step(kStepOvershoot);
    case 539: return StepLineWidth(true);
    case 540: return StepLineWidth(false);
    case 541: PostSequence({kShiftF8}); return;
    case 542: PostSequence({kShiftF8, kBackKey}); return;
    case 543: return StepLayerColour(true);
    case 544: return StepLayerColour(false);
    case 545: case 546: case 547: case 548: {
      // The 3D command menu is left for the root menu, whose keys these are, first.
      static constexpr std::int16_t kKeys[] = {kKeyF1, kF2, kF3, kF7};
      const std::int16_t key = kKeys[c - 545];
      if (Menu3DActive()) {
        PostSequence({kShiftF8, key});
      } else {
        PostSequence({key});
      }
      return;
    }
    case 549: PostSequence({kBackKey, kKeyShiftF1}); return;
    case 550: PostSequence({kShiftF3}); return;
    case 551:
      if (Menu3DActive()) {
        PostSequence({kShiftF8, kKeyShiftF1});
      } else {
        PostSequence({kBackKey, kF3});
      }
      return;
    case 552: return step(Menu3DActive() ? kStep3DViews : kStepNamedViews);
    case 553:
      // The engine reads Ctrl+C next and aborts every mode back to the root menu.
      UngetKey(kCtrlC);
      return;
    case 554: PostSequence({kBackKey, kMessagesOnKey}); return;
    // F4 goes in the second list, so it is read after the key menu and the messages are on again.
    case 555: PostSequence({kBackKey}, {kF4}); return;
    case 569: return FlipLayerGrid(0);
    case 570: return FlipLayerGrid(1);
    case 571: {
      // The switch that partial erase's F6 flips too, with the same messages.
      bool on = CommandsOnAllLayers();
      ToggleWithMessage(on, Msg(542), Msg(543));
      SetCommandsOnAllLayers(on);
      return LayerStatusPort().UpdateSwitchesBar();
    }
    case 568: return step(17);
    case 574: return FlipSelectionSetAuto();
    case 575: PostSequence({kShiftF8, kShiftF9}); return;
    case 576: PostSequence({kShiftF8, kShiftF5}); return;
    case 578: return SaveDrawing();
    case 579: return step(31);
    case 580: PostSequence({}, {kShiftF9}); return;
    case 582: case 6057: return RedoLastCommand();
    case 6051: return step(kStepGroupedLines);
    case 6053: return step(kStepViewSwitch);
    case 6055: return step(kStepPointNoGlobals);
    case 6100: return GlobalShellPort().ShowTextHelpViewer();
    case 7000: return GlobalShellPort().ShowDigitizerSetup();
    case 9000:
      ToggleHatching();
      return LayerStatusPort().UpdateSwitchesBar();
    case 9001:
      ToggleFillDisplay();
      return LayerStatusPort().UpdateSwitchesBar();
    default: return;  // a command without an entry does nothing
  }
}

// ---- Steps -----------------------------------------------------------------------------------

// The drawing's extents as the two corners of a zoom window; symmetric about the origin on request.
void CornersOfExtents(bool symmetric, float (&low)[3], float (&high)[3]) {
  TVec3 min{}, max{}, centre{};
  GetDrawingExtents(min, max, centre, false);
  const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  for (int i = 0; i < 3; ++i) {
    if (symmetric) {
      // The larger distance from the origin counts for both sides, on each axis by itself: an
      // extent in x from -20 to 50 gives -50 to 50.
      const float m = std::max(std::fabs(lo[i]), std::fabs(hi[i]));
      low[i] = -m;
      high[i] = m;
    } else {
      low[i] = lo[i];
      high[i] = hi[i];
    }
  }
}


void AskPoint(TGlobalEscapeState& s, std::int16_t& result) {
  // The block is cleared before each question, so that the kind or key of an earlier answer is not
  // taken for the new one when a step asks again.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
}

// The answer is written through target after this function has returned, so target must point into
// the state or the lasting settings, never to a local variable.
void AskLength(TGlobalEscapeState& s, float* target, std::int16_t prompt, bool absolute, std::int16_t& result) {
  s.length = TLengthRequest{};
  RequestGetLength(target, prompt, absolute ? 1 : 0, s.length, result);
}

void AskReferenceOptions(TGlobalEscapeState& s, std::int16_t& result) {
  // The menu is rebuilt on each pass. After F1, F3 or F4 the step simply asks again, and the
  // labels then show the new settings.
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(4228), SnapOptionsPort().ShowReferencePoint(), true);
  SetToggleKeyLabel(3, Msg(4231), s.options[0] != 0, true);
  SetToggleKeyLabel(4, Msg(4232), s.options[1] != 0, true);
  ShowExitKey();
  ShowPromptMessage(kReferencePrompt);
  // The point input moves the system's reference point to the point given. MoveReferencePoint
  // therefore measures from this copy, and puts it back when the reference is locked.
  std::copy(Sys().referencePoint, Sys().referencePoint + 3, s.reference);
  AskPoint(s, result);
}

// The construction point: the rubber band runs from the reference point in the fixed direction
// while the point is shown.
void AskConstructionPoint(TGlobalEscapeState& s, std::int16_t& result) {
  TSystemVariables& sys = Sys();
  ClearKeyMenu();
  // F3 is labelled only while a fixed direction is on, which is also the only time
  // ContinuePointStep treats it as a key of this menu.
  if (sys.fixedOrtho) SetKeyLabel(3, Msg(3478), true);
  ShowExitKey();
  SetMenuNumber(kConstructionMenu);
  ShowPromptMessage(kConstructionPrompt);
  // Everything this step borrows or may change is saved before the first assignment to the system
  // variables. RestoreRubberBand returns the base point, its flags and the echo kind;
  // ContinuePointStep decides what happens to the reference point and the fixed angle.
  std::copy(sys.referencePoint, sys.referencePoint + 3, s.reference);
  std::copy(sys.basePoint, sys.basePoint + 3, s.rubberStart);
  s.echoKind = sys.echoKind;
  s.lineFromBase = sys.lineFromBase;
  s.basePointSet = sys.basePointSet;
  s.fixedAngle = sys.fixedOrthoAngle;
  s.fixedDirection[0] = sys.orthoDirection[0];
  s.fixedDirection[1] = sys.orthoDirection[1];
  std::copy(sys.referencePoint, sys.referencePoint + 3, sys.basePoint);
  sys.basePointSet = 1;
  sys.lineFromBase = 1;
  SetEchoMode(kEchoDirection, false);
  AskPoint(s, result);
}

// The waiting mode's rubber band as it was before step 102 borrowed it.
void RestoreRubberBand(const TGlobalEscapeState& s) {
  // Called for each answer of step 102, even before a nested command. The step saves these values
  // afresh when it asks again, so without this call it would save its own borrowed rubber band as
  // the waiting mode's.
  TSystemVariables& sys = Sys();
  std::copy(s.rubberStart, s.rubberStart + 3, sys.basePoint);
  sys.echoKind = s.echoKind;
  sys.lineFromBase = s.lineFromBase;
  sys.basePointSet = s.basePointSet;
}

void ToggleGroupedLines(std::int16_t& result) {
  // While a chain is running the grouping cannot be switched and only a message is shown. Both
  // ways end by staying in the mode.
  if (TrvSwitchable()) {
    bool on = GroupedDoubleLines();
    ToggleWithMessage(on, Msg(2171), Msg(2170));
    SetGroupedDoubleLines(on);
    LayerStatusPort().UpdateSwitchesBar();
  } else {
    ShowInfoMessage(kChainRunningMessage);
  }
  SetStayInMode(result);
}

// What a step requests; kModeLeave when the step leaves.
std::int16_t CarryOutStep(TGlobalEscapeState& s) {
  // The request functions write the mode they want into this. If a step asks for nothing it
  // remains kModeLeave, the step is cleared at the end and Proceed winds the command up.
  std::int16_t result = kModeLeave;
  const auto call = [&result](std::int16_t mode) { result = mode; };
  TGlobalCommandValues& v = GlobalCommandValues();
  switch (s.step) {
    case kStepCentre:
      ClearMenuShowExitKey();
      ShowPromptMessage(kCentrePrompt);
      AskPoint(s, result);
      break;
    case kStepNested:
      // Runs the key that interrupted a point question as a global command of its own;
      // ContinueStep then goes back to returnStep.
      RequestGlobalCommand(static_cast<std::int16_t>(s.pendingKey), s.nestedCommand, result);
      break;
    case kStepLineTypeFactor: AskLength(s, &CurrentEntityStyle().factor, Msg(147), true, result); break;
    case kStepOvershoot: AskLength(s, &CurrentEntityStyle().ovrshut, Msg(962), true, result); break;
    case kStepGridFirst: AskLength(s, &s.gridValues[0], Msg(148), true, result); break;
    case kStepGridSecond: AskLength(s, &s.gridValues[1], Msg(149), true, result); break;
    case kStepLength154: AskLength(s, &v.length154, Msg(154), false, result); break;
    case kStepLength155: AskLength(s, &v.length155, Msg(155), false, result); break;
    case kStepReferenceOptions: AskReferenceOptions(s, result); break;
    case kStepAngle414:
      s.angle = TAngleRequest{};
      RequestGetAngle(&v.angle414, Msg(414), 0, s.angle, result);
      break;
    case kStepLength150: AskLength(s, &s.doubleLineWidth, Msg(150), true, result); break;
    case kStepLength867: AskLength(s, &v.length867, Msg(867), false, result); break;
    case kStepGroupedLines: ToggleGroupedLines(result); break;
    case kStepViewSwitch:
      ToggleWithMessage(v.viewSwitch2215, Msg(2215), Msg(2216));
      CataloguePort().ShowCurrentComponentInfo();
      SetStayInMode(result);
      break;
    case kStepConstructionPoint: AskConstructionPoint(s, result); break;
    case 15: RequestWithValue(s, 537, s.modeValue, result); break;
    case 17: RequestMode552(1, Sys().cursorPoint, s.readout, result); break;
    case kStepCallMode: call(s.calledMode); break;
    case kStep3DViews: call(k3DViewsMode); break;
    case kStepNamedViews: call(536); break;
    case kStepAskPan:
    case kStepAskZoom:
      ShowInfoMessage(kLeaveDisplayListMessage);
      ClearMenuShowExitKey();
      RequestYesNo(0, s.yesNo, result);
      break;
    case 31:
      s.identify = TIdentifyRequest{};
      RequestIdentify(0, Sys().cursorPoint, s.identify, result);
      break;
    case 33: RequestWithValue(s, 395, 9, result); break;
    case kStepExtents:
    case kStepSymmetricExtents: {
      float low[3], high[3];
      CornersOfExtents(s.step == kStepSymmetricExtents, low, high);
      // The corners are locals, so they are handed over within this call; the request block itself
      // is kept in the state.
      RequestMode511(low, high, s.zoom, result);
      s.zoom.project = 1;  // the extents are a 3D box: the zoom fits its picture in the view
      break;
    }
    case 41: call(602); break;
    case kStepPointNoGlobals:
      ClearMenuShowExitKey();
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      // The mode runs only after this function has returned, so the block can still be changed
      // after the request. Here the point input is told not to take global commands.
      s.point.globalCommands = 0;
      break;
    // Since this does not leave at once, the command ends one call later: ContinueStep has no case
    // for the step and sets it to leave.
    case kStepStay: SetStayInMode(result); break;
    case kStepMenu38:
      SetMenuNumber(38);
      call(571);
      break;
    case kStepMacro: call(538); break;
    case kStepViewer: RequestWithValue(s, kViewerMode, s.viewerValue, result); break;
    default: s.step = kStepLeave; break;
  }
  if (result == kModeLeave) s.step = kStepLeave;
  return result;
}

// The reference point of step 9 from the point given: kept along the direction (first option),
// across it (second), or taken as it is (both).
void MoveReferencePoint(const TGlobalEscapeState& s) {
  float* reference = Sys().referencePoint;
  if (GlobalCommandValues().referenceLocked) {
    // The point input took the point as its reference; the locked one stays.
    std::copy(s.reference, s.reference + 3, reference);
    return;
  }
  const float* p = s.point.point;
  if (s.options[0] && s.options[1]) {
    reference[0] = p[0];
    reference[1] = p[1];
    reference[2] = 0;
    return;
  }
  // The angle that "along" refers to: the fixed direction if one is on, else the rotation of the
  // current layer's grid if points follow that grid, else 0 for the drawing's own axes.
  double a = 0;
  TLayerRecord layer;
  if (Sys().fixedOrtho) {
    a = Sys().fixedOrthoAngle;
  } else if (PointInputPreferences().layerGrid && ReadCurrentLayer(layer)) {
    a = layer.gridRotation;
  }
  const double c = std::cos(a), sn = std::sin(a);
  // The shift from the old reference point is split along and across the angle, and only the
  // chosen part is added. From (10, 10) to a point (14, 13) at angle 0, the first option alone
  // gives (14, 10) and the second alone (10, 13). At 90 degrees the first option gives (10, 13).
  const double dx = p[0] - s.reference[0], dy = p[1] - s.reference[1];
  double x = s.reference[0], y = s.reference[1];
  if (s.options[0]) {
    const double along = dx * c + dy * sn;
    x += c * along;
    y += sn * along;
  } else if (s.options[1]) {
    const double across = -dx * sn + dy * c;
    x += -sn * across;
    y += c * across;
  }
  reference[0] = static_cast<float>(x);
  reference[1] = static_cast<float>(y);
  reference[2] = 0;
}

void Nested(TGlobalEscapeState& s, std::int16_t key) {
  // The current step must be kept before it is overwritten. pendingKey is shared with the pan and
  // zoom questions, but only the point steps nest a command, so the two uses do not meet.
  s.pendingKey = key;
  s.returnStep = s.step;
  s.step = kStepNested;
}

// Answers of the point inputs of steps 1, 9 and 102; the step is left as it is to ask again.
void ContinuePointStep(TGlobalEscapeState& s) {
  const bool given = s.point.kind == kPointGiven;
  const std::int16_t key = s.point.key;
  TSystemVariables& sys = Sys();
  switch (s.step) {
    case kStepCentre:
      if (given) {
        GlobalViewPort().PanToHomePoint(s.point.point[0], s.point.point[1]);
      } else if (key == kAskAgainKey) {
        // Returning without touching the step makes Proceed ask the same question again; the other
        // early returns in this function rely on that or on Nested having set the step.
        return;
      } else if (key != kBackKey) {
        return Nested(s, key);
      }
      break;
    case kStepReferenceOptions:
      if (given) {
        MoveReferencePoint(s);
        break;
      }
      if (key == kKeyF1) {
        // Flips the marker's visibility at once and asks again; this setting is not tied to the
        // point being given.
        PointInputShellPort().SetShowReferencePoint(!SnapOptionsPort().ShowReferencePoint());
        return;
      }
      if (key == kF3 || key == kF4) {
        // Neither option is never what the user means: the other one comes on.
        const int flipped = key == kF3 ? 0 : 1;
        s.options[flipped] ^= 1;
        // With only the first option on, F3 would leave none, so the second comes on instead: {1,
        // 0} becomes {0, 1}.
        if (!s.options[0] && !s.options[1]) s.options[1 - flipped] = 1;
        return;
      }
      if (key != kBackKey) return Nested(s, key);
      break;
    case kStepConstructionPoint:
      if (given) {
        // The point input took the point as its reference, so the earlier one comes back. The
        // fixed angle is put back only by the back key, not here.
        std::copy(s.reference, s.reference + 3, sys.referencePoint);
      } else if (key == kF3 && sys.fixedOrtho) {
        // Switches the fixed direction off and ends the step. With no fixed direction the key does
        // not match this branch and is run as a nested command.
        sys.fixedOrtho = 0;
      } else if (key == kBackKey) {
        sys.fixedOrthoAngle = s.fixedAngle;
        sys.orthoDirection[0] = s.fixedDirection[0];
        sys.orthoDirection[1] = s.fixedDirection[1];
      } else {
        RestoreRubberBand(s);
        return Nested(s, key);
      }
      RestoreRubberBand(s);
      break;
    default: break;
  }
  s.step = kStepLeave;
}

// A requested mode has answered: where the command goes on.
void ContinueStep(TGlobalEscapeState& s) {
  // A case that returns has already settled the next step, while one that breaks falls to the end
  // and leaves the command.
  switch (s.step) {
    case kStepCentre:
    case kStepReferenceOptions:
    case kStepConstructionPoint: return ContinuePointStep(s);
    case kStepNested: s.step = s.returnStep; return;
    case kStepGridFirst: s.step = kStepGridSecond; return;
    case kStepGridSecond: {
      TLayerRecord layer;
      // The layer is read again rather than kept from the start of the command, so changes made to
      // it while the questions were open are not overwritten.
      if (ReadCurrentLayer(layer)) {
        layer.snapdivs.x = s.gridValues[0];
        layer.snapdivs.y = s.gridValues[1];
        // A spacing below one unit would snap to nothing usable.
        if (s.gridValues[0] < 1 || s.gridValues[1] < 1) layer.snapgrid = false;
        WriteLayer(layer);
        LayerStatusPort().UpdateSwitchesBar();
      }
      break;
    }
    case kStepLength154:
      // The coordinate display goes off after the first length and comes on after the second, so
      // it is not switched on with only one of the pair answered.
      GlobalCommandValues().coordinateDisplay = false;
      s.step = kStepLength155;
      return;
    case kStepLength155:
      GlobalCommandValues().coordinateDisplay = true;
      LayerShellPort().ShowCoordinateStatus();
      break;
    case kStepLength150:
      DrawingSettings().SetDoubleLineSpacing(s.doubleLineWidth);
      GlobalShellPort().ShowToolMenuSwitch(kSwitch151ToolMenu, 1, DrawingSettings().DoubleLineMode() == 1);
      break;
    case kStepAskPan:
    case kStepAskZoom:
      // Any answer other than 1 drops the pan or zoom and leaves the view as it is.
      if (s.yesNo.answer == 1) {
        // PanOrZoom parked a 16-bit argument here, so narrowing it again loses nothing.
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
  s.step = kStepLeave;
}

std::int16_t Leave(TGlobalEscapeState& s) {
  // The title and the input line are compared with the texts saved on entry and set only where
  // they differ, so a command that touched neither causes no needless update.
  RestoreKeyMenu(s.menu, true);
  TShortString now;
  GetMenuTitle(now);
  if (now.View() != s.menuTitle.View()) SetMenuNumber(s.menuNumber);
  GetInputLineText(now);
  if (now.View() != s.inputLine.View()) SetInputLineText(s.inputLine.View());
  return kModeLeave;
}

std::int16_t Proceed(TGlobalEscapeState& s) {
  // Both endings pass through Leave here: a command that finished at once, and a step that
  // requested nothing. Any other result goes to the mode machine, and the command resumes in
  // StepGlobalEscape.
  const std::int16_t result = s.step == kStepLeave ? kModeLeave : CarryOutStep(s);
  return result == kModeLeave ? Leave(s) : result;
}

std::int16_t EnterGlobalEscape(TGlobalEscapeState& s, std::int16_t* command) {
  s.step = kStepLeave;
  s.restoreIconBar = 0;
  // A null pointer counts as command 0, which has no entry, so the mode leaves again without doing
  // anything.
  s.command = command ? *command : 0;
  GetMenuTitle(s.menuTitle);
  s.menuNumber = GetMenuNumber();
  GetInputLineText(s.inputLine);
  // The menu must be saved before RunCommand and the steps, which clear and relabel the keys.
  SaveKeyMenu(s.menu);
  // Marks a command given at level 1 as nested, which the checks in RunCommand and PostSequence
  // look at. Leave does not lower the level again; ResetCommandLevel puts it to 0.
  if (Sys().commandLevel == 1) Sys().commandLevel = 2;
  if (IsTraceChannelOn(kTraceKeyEvents)) Trace("GlobalEscape= " + std::to_string(s.command));
  RunCommand(s);
  return Proceed(s);
}

std::int16_t StepGlobalEscape(TGlobalEscapeState& s, std::int16_t*) {
  ContinueStep(s);
  return Proceed(s);
}

}  // namespace global_escape
}  // namespace

// Kept in the context and not in the mode's state, so switches and lengths set by one command are
// still there for the next.
TGlobalCommandValues& GlobalCommandValues() { return Ctx().State<TGlobalCommandValues>(); }

std::int16_t GlobalCommandMode(std::int16_t command) {
  using namespace global_escape;
  // Command 8000 only clears the viewer's value; the others open the viewer with theirs.
  if (command == kXrefInsertCommand) return kXrefInsertMode;
  // Has to agree with RunCommand, which tests the reference-drawing command before this range and
  // uses the same table afterwards.
  if (command >= 8001 && command <= 8999) return kViewerMode;
  const TModeCommand* m = FindModeCommand(command);
  // 0 means that the command is not just a call to one mode. It may still request modes from its
  // steps, as command 568 does.
  return m != nullptr ? m->mode : 0;
}

bool PostCommandSequence(std::initializer_list<std::int16_t> keys, std::initializer_list<std::int16_t> after) {
  // False means that nothing at all was posted, either because the level was above 1 or because
  // the key buffer lacked room for the whole sequence.
  return global_escape::PostSequence(keys, after);
}

void ShowWriteProtectedBox(std::string_view fileName) {
  using namespace global_escape;
  std::string text = LoadResourceText(kReadOnlyDrawingText);
  // The file name is converted from the OEM to the ANSI code page for the box. A resource text
  // without the placeholder is shown unchanged.
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, platform::OemToAnsi(fileName));
  MessageBoxPort().ShowMessageBox(text, LoadResourceText(kBoxCaptionText), kMbOk | kMbIconInformation);
}

void ResetCommandLevel() { Sys().commandLevel = 0; }

void RegisterGlobalCommandMode() {
  using namespace global_escape;
  RegisterMode(kGlobalCommandMode, DefineMode<TGlobalEscapeState, std::int16_t*>(EnterGlobalEscape, StepGlobalEscape,
                                                                               [](TGlobalEscapeState& s, std::int16_t*) {
                                                                                 // Only the step is forgotten here; Leave is not run,
                                                                                 // so the saved key menu and input line are not put
                                                                                 // back on this path.
                                                                                 s.step = kStepLeave;
                                                                               }));
}

}  // namespace kv
