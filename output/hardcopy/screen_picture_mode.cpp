/*
 * Runs two key-driven modes as state machines: a handler stores the next state, asks for a point,
 * number or file and returns, and Step later reads the answer from the same state record. In mode
 * 395 the menu keys set area, target and switches; Output then copies at once or first asks for
 * corners or a box point, and Report shows the result. Picked points are turned into window pixels
 * before the hard copy sees them. Mode 396 writes to a block of its caller, which must stay alive
 * while the mode runs.
 */
#include "output/hardcopy/screen_picture_mode.h"

#include <cmath>
#include <string>

#include "database/drawing/zoom_table.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "display/views/panes.h"
#include "engine/feedback/rubber_band.h"
#include "files/file_menu.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "output/hardcopy/screen_hardcopy.h"
#include "output/ports/links.h"
#include "platform/dialogs/message_box.h"
#include "platform/files/files.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace screen_picture {

enum : std::int16_t {
  kF1 = kKeyF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = kKeyShiftF1, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

constexpr int kMenuNumber = 750;
constexpr std::int16_t kPicturePathSlot = 23;
constexpr int kBoxCaption = 1000;        // string table: the caption of the program's boxes
constexpr int kOverwriteQuestion = 3458;  // string table
constexpr std::int16_t kFileDialogFlag = 2;
constexpr std::uint8_t kPointOptions = 5;

constexpr std::uint8_t kAreaWindow = 1, kAreaCorners = 2, kAreaSide = 3, kAreaBox = 5;
constexpr std::uint8_t kTargetPrinter = kHardcopyToPrinter, kTargetFile = kHardcopyToBitmapFile,
                       kTargetClipboard = kHardcopyToClipboard;

// Names the answer that Step expects or the copy it has to make. Output and the copy states follow
// a kModeStay, with no request in between.
enum : std::int16_t {
  kStateMenu = 1, kStateFile = 10, kStateInteger = 13, kStateOutput = 20, kStateNamedBox = 21,
  kStateFirstCorner = 30, kStateSecondCorner = 40, kStateCopyWindow = 50, kStateBox = 70, kStateCopyBox = 71,
  kStateCopyNamedBox = 81,
};

// The request blocks live here, not in locals, because their answers are read in a later call of
// Step.
struct TScreenPictureState {
  std::int16_t state;
  std::int16_t result;
  float savedCursor[3];
  TVec3 corner1, corner2;
  TShortString name;
  TShortString fullName;
  std::uint8_t area, target;
  std::int32_t hardcopyMode;
  std::uint8_t switchA;
  float scale;
  std::int16_t value;
  // E and F exclude each other: Enter starts with F on, F7 turns E on and F off, F8 swaps them.
  std::uint8_t switchF, switchC, switchE;
  TPointRequest point;
  TOpenFileRequest file;
  TIntegerRequest integer;
};

bool SideAreaExists() { return PaneLayout().on != 0; }

THardcopyOptions Options(const TScreenPictureState& s) {
  THardcopyOptions o;
  o.monochrome = s.switchC != 0;
  o.inverted = s.switchA != 0;
  o.printerFlag = s.switchF;
  // The number stays in the state but counts only with switch E on: value 5 gives 5, or 0 with E
  // off.
  o.printSize = s.switchE ? s.value : 0;
  return o;
}

// Choosing the current area again clears it, and the check at the end falls back to the corners.
// With F2 pressed twice from the window, area goes 1, 2, 0, 2 and the messages are 2591, 2596,
// 2591. The inner call meets area 0, so it goes no deeper.
void SelectOutputArea(std::uint8_t& area, std::uint8_t chosen) {
  if (area == chosen) {
    area = 0;
    ShowInfoMessage(Msg(2596));
  } else {
    area = chosen;
    ShowInfoMessage(chosen == kAreaWindow    ? Msg(2590)
                    : chosen == kAreaCorners ? Msg(2591)
                    : chosen == kAreaSide    ? Msg(2592)
                                             : Msg(2594));
  }
  if (area != kAreaWindow && area != kAreaCorners && area != kAreaSide && area != kAreaBox)
    SelectOutputArea(area, kAreaCorners);
}

// Yes (kIdYes) lets the file be written over.
int AskOverwrite(std::string_view fileName) {
  const std::string said = MessageText(Msg(401)) + std::string(fileName) + MessageText(Msg(96));
  return MessageBoxPort().ShowMessageBox(platform::OemToAnsi(said) + "\r\n" + LoadResourceText(kOverwriteQuestion),
                                         LoadResourceText(kBoxCaption), platform::kMbYesNo);
}

void ShowTargetInfo(std::uint8_t target) {
  if (target == kTargetPrinter) ShowPromptMessage(Msg(1163));
  if (target == kTargetFile) ShowPromptMessage(Msg(2351));
}

// Labels 1 to 10 belong to F1 to F10 and 11 to 20 to their Shift versions, so 13 is Shift+F3.
// Conditions here must match those in Key, or a label would offer a key that does nothing.
std::int16_t ShowMenu(TScreenPictureState& s) {
  s.state = kStateMenu;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  SetToggleKeyLabel(1, Msg(4017), s.area == kAreaWindow, true);
  SetToggleKeyLabel(2, Msg(4018), s.area == kAreaCorners, true);
  SetToggleKeyLabel(3, Msg(4019), s.area == kAreaBox, true);
  if (SideAreaExists()) SetToggleKeyLabel(4, Msg(4021), s.area == kAreaSide, true);
  SetToggleKeyLabel(7, Msg(4028), s.switchE != 0, true);
  SetToggleKeyLabel(8, Msg(6661), s.switchF != 0, true);
  if (s.area != kAreaBox) {
    SetKeyLabel(6, Msg(4022), true);
    SetKeyLabel(10, Msg(6600), true);
  }
  SetKeyLabel(12, Msg(4024), true);
  if (s.area == kAreaBox) SetKeyLabel(13, Msg(4123), true);
  SetToggleKeyLabel(14, Msg(4189), s.switchC != 0, true);
  SetToggleKeyLabel(16, Msg(4026), s.switchA != 0, true);
  ShowExitKey();
  ShowPromptMessage(Msg(2589));
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskFile(TScreenPictureState& s) {
  s.state = kStateFile;
  // Up while the dialog is open; FileChosen takes it down on an answer, Cancel when the mode is
  // broken off.
  Sys().dialogActiveFlag = kFileDialogFlag;
  s.name = Sys().drawingName;
  s.fullName = TShortString();
  std::int16_t result = 0;
  RequestOpenFile(&s.name, kPicturePathSlot, Msg(1965), Msg(1967), 0, 0, &s.fullName, 1, s.file, result);
  return result;
}

// A status other than 0 returns to the menu and leaves the target as it was. Answering No to the
// overwrite question opens the dialog again, with the full name cleared.
std::int16_t FileChosen(TScreenPictureState& s) {
  Sys().dialogActiveFlag = 0;
  if (s.file.status != 0) return ShowMenu(s);
  const std::string full(s.fullName.View());
  if (platform::FileExists(full) && AskOverwrite(full) != platform::kIdYes) return AskFile(s);
  s.target = kTargetFile;
  s.state = kStateOutput;
  return kModeStay;
}

// The state passed in tells CornerAnswer which corner arrived. Clipboard windows repeat without
// passing the menu, so switch A gets its label here too.
std::int16_t AskCorner(TScreenPictureState& s, std::int16_t state, std::int16_t prompt) {
  s.state = state;
  ClearKeyMenu();
  if (s.target == kTargetClipboard) SetToggleKeyLabel(16, Msg(4026), s.switchA != 0, true);
  ShowExitKey();
  ShowPromptMessage(prompt);
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, kPointOptions, s.point, result);
  return result;
}

std::int16_t AskBox(TScreenPictureState& s, std::int16_t state) {
  s.state = state;
  ClearKeyMenu();
  ShowExitKey();
  ShowPromptMessage(Msg(2130));
  // The outline is given in drawing units: 100 pixels divided by the zoom, and for the height by
  // the pixel aspect too. Zoom 2 and aspect 1 give 50 by 50. A factor of 0 or below counts as 1,
  // which keeps the division valid.
  const double zoom = ZoomTable().CurrentFactor() > 0 ? ZoomTable().CurrentFactor() : 1.0;
  const auto w = static_cast<float>(kScreenPictureBox / zoom);
  const auto h = static_cast<float>(kScreenPictureBox / (zoom * PixelAspect()));
  // The negative height hangs the outline below the point, as CopyBox counts its rows downwards.
  SetRubberBandOutline(TVec3{}, MakeVec(0, -h, 0), MakeVec(w, 0, 0), 1);
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, kPointOptions, s.point, result);
  return result;
}

// A drawing point as HardcopyRect takes it: pixels from the drawing window's top-left corner, y down.
void WindowPixel(const TVec3& p, int& x, int& y) {
  // Device y grows upwards, so it is taken from the window's bottom: with left 0, bottom 119 and
  // aspect 1, device point 20, 110 becomes pixel 20, 9.
  double dx = 0, dy = 0;
  WorldToDevice(p.x, p.y, dx, dy);
  dy *= PixelAspect();
  const TRect16& w = Sys().screenAreas[kAreaDrawingWindow];
  x = static_cast<int>(std::lround(dx)) - w.left;
  y = w.bottom - static_cast<int>(std::lround(dy));
}

void ReportPictureFile(const TScreenPictureState& s) {
  if (s.result == 0 && s.target == kTargetFile && OfficePlotPort().OfficeLinkActive())
    OfficePlotPort().NoticePictureFile(s.fullName.View());
}

// Writes to a file whatever the target. Both edges are included, hence the minus 1: x 20 covers
// columns 20 to 119. The outcome waits in s.result for Report, and the return value carries
// nothing.
std::int16_t CopyBox(TScreenPictureState& s) {
  int x = 0, y = 0;
  WindowPixel(s.corner1, x, y);
  s.result = static_cast<std::int16_t>(HardcopyRect(x, y, x + kScreenPictureBox - 1, y + kScreenPictureBox - 1,
                                                    kTargetFile, s.fullName.View(), s.hardcopyMode, Options(s),
                                                    s.scale));
  ReportPictureFile(s);
  return 0;
}

// The hard copy's answer: its message, then the menu (or the next window for the clipboard).
std::int16_t Report(TScreenPictureState& s) {
  if (const std::int16_t message = HardcopyResultMessage(s.result)) ShowInfoMessage(message);
  if (s.target == kTargetClipboard && s.area == kAreaCorners) return AskCorner(s, kStateFirstCorner, Msg(291));
  return ShowMenu(s);
}

// Window and side area are copied at once. Corners and box need points first, so target, file name
// and switches must last in the state until CopyWindow or CopyBox uses them.
std::int16_t Output(TScreenPictureState& s) {
  switch (s.area) {
    case kAreaWindow:
      ShowTargetInfo(s.target);
      s.result = static_cast<std::int16_t>(
          HardcopyDrawingWindow(s.target, s.fullName.View(), s.hardcopyMode, Options(s), s.scale));
      ReportPictureFile(s);
      return Report(s);
    case kAreaCorners: return AskCorner(s, kStateFirstCorner, Msg(291));
    case kAreaSide:
      ShowTargetInfo(s.target);
      s.result = static_cast<std::int16_t>(
          HardcopySecondPane(s.target, s.fullName.View(), s.hardcopyMode, Options(s), s.scale));
      ReportPictureFile(s);
      return Report(s);
    case kAreaBox: return AskBox(s, kStateBox);
    default: return ShowMenu(s);
  }
}

// An unknown key repeats the question for the same corner, and corner1 is kept while the second is
// open. Shift+F6 at the first corner goes through Output, which in this area only asks for that
// corner anew.
std::int16_t CornerAnswer(TScreenPictureState& s) {
  const bool first = s.state == kStateFirstCorner;
  if (s.point.kind == kPointKeyEnded) {
    if (s.point.key == kShiftF6) {
      s.switchA = s.switchA ? 0 : 1;
      return first ? Output(s) : AskCorner(s, kStateSecondCorner, Msg(292));
    }
    if (s.point.key == kShiftF10) return ShowMenu(s);
    return first ? AskCorner(s, kStateFirstCorner, Msg(291)) : AskCorner(s, kStateSecondCorner, Msg(292));
  }
  const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], 0);
  if (first) {
    s.corner1 = p;
    return AskCorner(s, kStateSecondCorner, Msg(292));
  }
  s.corner2 = p;
  s.state = kStateCopyWindow;
  return kModeStay;
}

std::int16_t CopyWindow(TScreenPictureState& s) {
  ShowTargetInfo(s.target);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  WindowPixel(s.corner1, x1, y1);
  WindowPixel(s.corner2, x2, y2);
  s.result = static_cast<std::int16_t>(
      HardcopyRect(x1, y1, x2, y2, s.target, s.fullName.View(), s.hardcopyMode, Options(s), s.scale));
  ReportPictureFile(s);
  return Report(s);
}

// Shared by both box questions: copyState decides whether the file name comes from the dialog or
// from the drawing's name. A key other than Shift+F10 repeats the question in the same state.
std::int16_t BoxAnswer(TScreenPictureState& s, std::int16_t copyState) {
  if (s.point.kind == kPointKeyEnded) {
    if (s.point.key == kShiftF10) return ShowMenu(s);
    return AskBox(s, s.state);
  }
  s.corner1 = MakeVec(s.point.point[0], s.point.point[1], 0);
  s.state = copyState;
  return kModeStay;
}

// A case that breaks ends in ShowMenu, which redraws the labels from the changed state; a case
// that returns has picked another step itself.
std::int16_t Key(TScreenPictureState& s) {
  switch (s.point.key) {
    case kF1: SelectOutputArea(s.area, kAreaWindow); break;
    case kF2: SelectOutputArea(s.area, kAreaCorners); break;
    case kF3: SelectOutputArea(s.area, kAreaBox); break;
    case kF4:
      if (SideAreaExists()) SelectOutputArea(s.area, kAreaSide);
      break;
    case kF6:
    case kF10:
      // CopyBox knows no target but a file, so both keys do nothing in the box area.
      if (s.area == kAreaBox) break;
      s.target = s.point.key == kF6 ? kTargetPrinter : kTargetClipboard;
      s.state = kStateOutput;
      return kModeStay;
    case kF7: {
      s.switchE = 1;
      s.switchF = 0;
      s.state = kStateInteger;
      std::int16_t result = 0;
      RequestGetInteger(&s.value, 2, Msg(1970), 1, s.integer, result);
      return result;
    }
    case kF8: {
      // E takes the old F, which keeps exactly one of the two on: F 1, E 0 becomes F 0, E 1.
      const std::uint8_t old = s.switchF;
      s.switchF = old ? 0 : 1;
      s.switchE = old;
      break;
    }
    case kShiftF2: return AskFile(s);
    case kShiftF3:
      if (s.area != kAreaBox) break;
      s.target = kTargetFile;
      return AskBox(s, kStateNamedBox);
    case kShiftF4: s.switchC = s.switchC ? 0 : 1; break;
    case kShiftF6: s.switchA = s.switchA ? 0 : 1; break;
    case kShiftF10: return kModeLeave;
    default: break;
  }
  return ShowMenu(s);
}

// The caller's block goes unused, here and in Step and Cancel. The cursor point is saved because
// Step puts it back on leaving by key and Cancel when the mode is broken off.
std::int16_t Enter(TScreenPictureState& s, TMode395Request*) {
  s = TScreenPictureState{};
  for (int i = 0; i < 3; ++i) s.savedCursor[i] = Sys().cursorPoint[i];
  s.name = Sys().drawingName;
  s.area = kAreaWindow;
  s.hardcopyMode = GetHardcopyMode();
  s.scale = 100.0f / 2 / 4;
  s.value = 1;
  s.switchF = 1;
  return ShowMenu(s);
}

std::int16_t Step(TScreenPictureState& s, TMode395Request*) {
  switch (s.state) {
    case kStateMenu:
      if (s.point.kind == kPointKeyEnded) {
        const std::int16_t next = Key(s);
        if (next == kModeLeave)
          for (int i = 0; i < 3; ++i) Sys().cursorPoint[i] = s.savedCursor[i];
        return next;
      }
      return ShowMenu(s);
    case kStateFile: return FileChosen(s);
    case kStateInteger: return ShowMenu(s);
    case kStateOutput: return Output(s);
    case kStateFirstCorner:
    case kStateSecondCorner: return CornerAnswer(s);
    case kStateCopyWindow: return CopyWindow(s);
    case kStateBox: return BoxAnswer(s, kStateCopyBox);
    case kStateCopyBox:
      CopyBox(s);
      return Report(s);
    case kStateNamedBox: return BoxAnswer(s, kStateCopyNamedBox);
    case kStateCopyNamedBox:
      s.fullName = TShortString(GetPath(0) + std::string(Sys().drawingName.View()) + MessageText(Msg(1965)));
      CopyBox(s);
      return Report(s);
    default: return ShowMenu(s);
  }
}

void Cancel(TScreenPictureState& s, TMode395Request*) {
  if (s.state == kStateFile) Sys().dialogActiveFlag = 0;
  for (int i = 0; i < 3; ++i) Sys().cursorPoint[i] = s.savedCursor[i];
}

// Mode 396.
struct THardcopyOptionsState {
  // 1 while the options are shown, 2 while the number is asked for.
  std::int16_t state;
  std::uint8_t switchF, switchE;
  std::int16_t value;
  TPointRequest point;
  TIntegerRequest integer;
};

// Switch E is not handed back: it is the opposite of F, as EnterOptions derives it. With no block
// the mode still runs, starting from F on and value 1.
void WriteBack(const THardcopyOptionsState& s, TMode396Request* io) {
  if (!io) return;
  io->switchF = s.switchF;
  io->value = s.value;
}

std::int16_t ShowOptions(THardcopyOptionsState& s) {
  s.state = 1;
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  SetToggleKeyLabel(1, Msg(4028), s.switchE != 0, true);
  SetToggleKeyLabel(2, Msg(6661), s.switchF != 0, true);
  ShowExitKey();
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, 1, s.point, result);
  return result;
}

std::int16_t EnterOptions(THardcopyOptionsState& s, TMode396Request* io) {
  s = THardcopyOptionsState{};
  s.switchF = io ? io->switchF : 1;
  s.switchE = s.switchF ? 0 : 1;
  s.value = io ? io->value : 1;
  return ShowOptions(s);
}

std::int16_t StepOptions(THardcopyOptionsState& s, TMode396Request* io) {
  if (s.state == 2) {
    WriteBack(s, io);
    return ShowOptions(s);
  }
  if (s.point.kind != kPointKeyEnded) return ShowOptions(s);
  switch (s.point.key) {
    case kF2: {
      const std::uint8_t old = s.switchF;
      s.switchF = old ? 0 : 1;
      s.switchE = old;
      break;
    }
    case kF1: {
      s.switchE = 1;
      s.switchF = 0;
      // The caller gets F 0 before the number is even asked for; state 2 then delivers the number.
      WriteBack(s, io);
      s.state = 2;
      std::int16_t result = 0;
      RequestGetInteger(&s.value, 2, Msg(1970), 1, s.integer, result);
      return result;
    }
    case kShiftF10: WriteBack(s, io); return kModeLeave;
    default: break;
  }
  WriteBack(s, io);
  return ShowOptions(s);
}

}  // namespace screen_picture
}  // namespace

// Report takes 0 as nothing to show, so a failure code without a case here would pass in silence.
std::int16_t HardcopyResultMessage(int result) {
  switch (result) {
    // The file could not be written: said as the hard copy's own file failure is.
    case kHardcopyWriteFailed: return Msg(2129);
    case 2: return Msg(2066);
    case 48: return Msg(2067);
    case 100: return Msg(2129);
    case 200: return Msg(2065);
    case 300: return Msg(2622);
    case 400: return Msg(2805);
    default: return 0;
  }
}

void RegisterScreenPictureModes() {
  using namespace screen_picture;
  RegisterMode(kScreenPictureMode, DefineMode<TScreenPictureState, TMode395Request*>(Enter, Step, Cancel));
  RegisterMode(kHardcopyOptionsMode,
               DefineMode<THardcopyOptionsState, TMode396Request*>(EnterOptions, StepOptions));
}

}  // namespace kv
