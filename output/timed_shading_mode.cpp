/*
 * Runs an option menu as a step machine: each request to another mode records in the state which
 * step waits for it, and Step picks up there when control returns. A run goes from the menu key
 * through the selection and a scratch layer to the shading sub-mode, then straight back to the
 * menu or, with file output on, through the file dialog, the overwrite question, the hardcopy and
 * the report. Most options are written to the view state as their keys are pressed, while file
 * output lasts only as long as the mode. The scratch layer is held from the start of the run until
 * one of the closing paths gives it back.
 */
#include "output/timed_shading_mode.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/modes/work_journal.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "output/hardcopy/screen_hardcopy.h"
#include "output/plot/raster_flags.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "render/hidden/hidden_line_modes.h"

namespace kv {
namespace {
namespace timed_shading {

// Both rows count up from their first key, which lets Key turn a key into an option value by
// subtraction. The two rows have separate bases, so no arithmetic may cross from F10 to Shift+F1.
enum : std::int16_t {
  kF1 = kKeyF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = kKeyShiftF1, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

// The steps name what the mode is waiting for. Those without a case in Step, the view and the
// global command, fall to its default and lead back to the menu.
constexpr std::int16_t kStepMenu = 1;
constexpr std::int16_t kStepView = 2;
constexpr std::int16_t kStepRun = 11;
constexpr std::int16_t kStepHardcopy = 50;
constexpr std::int16_t kStepReport = 51;
constexpr std::int16_t kStepFile = 70;
constexpr std::int16_t kStepGlobal = 100;

// The view kind in which option D has no meaning.
constexpr std::int16_t kNoOptionDViewKind = 3;
// The file dialog: its folder's path slot, the filter and the title.
constexpr std::int16_t kBitmapPathSlot = 21;
constexpr std::int16_t kBitmapFilter = Msg(1965);
constexpr std::int16_t kBitmapTitle = Msg(1967);
constexpr int kBoxCaption = 1000;  // string table: the caption of the program's boxes
constexpr std::int16_t kFileDialogFlag = 2;

// Lives as long as the mode does. The requests and both file names must stay here and not in local
// variables, because the other mode fills them after the function that made the request has
// returned.
struct TTimedShadingState {
  std::int16_t step;
  std::uint8_t optionA;
  std::uint8_t optionB;
  // Not stored in the view state: it is off each time the mode is entered, and a dialog left
  // without a file turns it off again.
  std::uint8_t toFile;
  std::uint8_t optionD;
  // Whether the scratch layer is held: it is given back once, whichever way the run ends.
  std::uint8_t layerHeld;
  TLayerRecord layer;
  TEntityFilter filter;
  std::int32_t startTime;
  std::int32_t elapsed;
  TShortString fileName;
  TShortString fullName;
  std::int16_t globalKey;
  TPointRequest point;
  TMode1074Request run;
  TOpenFileRequest file;
};

// The clock is a function-local static, so it exists on first use whatever the order of static
// initialisation. It is shared by the whole program, not by one run; while it is empty, NowOfDay
// reads the system time.
std::function<std::int32_t()>& ClockSeam() {
  static std::function<std::int32_t()> clock;
  return clock;
}

std::int32_t NowOfDay() { return ClockSeam() ? ClockSeam()() : NowSecondsOfDay(); }

TViewState& Options() { return ViewState(); }
std::int16_t FlagWord() { return Options().Short(shading_at::kFlagWord); }
void SetFlagWord(std::int16_t word) { Options().SetShort(shading_at::kFlagWord, word); }
// Changes one bit and leaves the rest, since the hidden-line command keeps its own settings in the
// same word. Example: word 5 with bit 4 switched off gives 5 & ~4 = 1.
void SetFlagBit(std::int16_t bit, bool on) {
  SetFlagWord(static_cast<std::int16_t>(on ? FlagWord() | bit : FlagWord() & ~bit));
}

bool OptionAAllowed() { return Sys().shadingOptionAAllowed != 0; }

// Packs the address as block in the low 16 bits and offset in the high 16: block 2, offset 3 gives
// 0x00030002. The casts through uint16 keep a negative block from spreading its sign over the
// offset.
std::int32_t ShadingLayerWord(TEntityAddress a) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.block)) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.offset)) << 16);
}

// The scratch layer, read back (the run may have changed it) and freed.
void GiveBackScratchLayer(TTimedShadingState& s) {
  if (!s.layerHeld) return;
  // Cleared before the record is touched, so a second call, say from Cancel after a normal end,
  // can't free a slot that may belong to another layer by then.
  s.layerHeld = 0;
  if (ReadLayerOrFail(s.layer.addr, s.layer)) FreeLayerRecord(s.layer);
}

// Every way back to the menu ends here: it sets the step, redraws all labels from the current
// options and asks for the next key or point. Its return value is the request's result and must be
// handed on to the engine.
std::int16_t ShowMenu(TTimedShadingState& s) {
  TViewState& v = Options();
  s.step = kStepMenu;
  const bool optionDShown = v.ViewKind() != kNoOptionDViewKind;
  // The option goes out of the state and the stored word together, so a bit left from another view
  // kind can't reach a run. It stays off when the view kind changes back.
  if (!optionDShown) {
    s.optionD = 0;
    SetFlagBit(kShadingOptionD, false);
  }
  const std::int16_t kind = v.Short(shading_at::kShadingKind);
  const std::int16_t quality = v.Short(shading_at::kQuality);
  const std::int16_t scope = v.Short(shading_at::kScope);
  ClearKeyMenu();
  ShowMenuTitle(Msg(4616));
  // Labels 1 to 10 stand for F1 to F10 and 11 to 20 for Shift+F1 to Shift+F10; label 13, for
  // example, is Shift+F3.
  SetKeyLabel(1, Msg(3372), true);
  SetToggleKeyLabel(3, Msg(4334), s.toFile != 0, true);
  if (OptionAAllowed()) SetToggleKeyLabel(4, Msg(4635), s.optionA != 0, true);
  SetToggleKeyLabel(5, Msg(4613), v.Flag(shading_at::kRenderSwitch), true);
  SetToggleKeyLabel(6, Msg(4621), kind == 0, true);
  SetToggleKeyLabel(7, Msg(4622), kind == 1, true);
  SetToggleKeyLabel(8, Msg(4623), kind == 2, true);
  SetToggleKeyLabel(9, Msg(4618), quality == 0, true);
  SetToggleKeyLabel(10, Msg(4617), quality == 1, true);
  SetToggleKeyLabel(11, Msg(4619), quality == 2, true);
  SetToggleKeyLabel(12, Msg(4620), quality == 3, true);
  if (optionDShown) SetToggleKeyLabel(13, Msg(4615), s.optionD != 0, true);
  SetToggleKeyLabel(14, Msg(4701), scope == 0, true);
  SetToggleKeyLabel(15, Msg(4394), scope == 1, true);
  SetToggleKeyLabel(16, Msg(4702), scope == 2, true);
  SetKeyLabel(19, Msg(4377), true);
  SetKeyLabel(20, Msg(3480), true);
  ShowPromptMessage(Msg(5777));
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Both refusals return to the menu before layerHeld is set, so they leave nothing to give back.
// From the assignment on, each exit has to go through GiveBackScratchLayer.
std::int16_t StartRun(TTimedShadingState& s) {
  InitEntityFilter(s.filter);
  if (!SelectPlotEntities(s.filter)) {
    ShowInfoMessage(Msg(1380));
    return ShowMenu(s);
  }
  if (!CreateLayerRecord(s.layer)) {
    ReportEntityNotStored();
    return ShowMenu(s);
  }
  s.layerHeld = 1;
  s.step = kStepRun;
  std::uint8_t image[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  WriteFilterImage(s.filter, image, points);
  std::uint8_t record[kMode1034RecordSize];
  // The request carries the filter image in two pieces: the record, and the two bytes behind it as
  // one word, low byte first. Bytes 0x02, 0x01 become 0x0102.
  std::copy(image, image + kMode1034RecordSize, record);
  const auto word = static_cast<std::int16_t>(image[kMode1034RecordSize] | image[kMode1034RecordSize + 1] << 8);
  const TViewState& v = Options();
  // Taken last, so that selecting the entities and creating the layer don't count as shading time.
  s.startTime = NowOfDay();
  std::int16_t result = 0;
  RequestMode1074(ShadingLayerWord(s.layer.addr), record, word, v.Short(shading_at::kShadingKind),
                  v.Short(shading_at::kQuality), v.Flag(shading_at::kRenderSwitch) ? 1 : 0, s.optionA, s.optionB,
                  "", s.run, result);
  return result;
}

// Also called again after a refused overwrite, so it starts afresh each time: the drawing's name
// is proposed and the earlier answer is emptied. The dialog flag stays set until FileChosen or
// Cancel clears it.
std::int16_t AskFile(TTimedShadingState& s) {
  s.step = kStepFile;
  Sys().dialogActiveFlag = kFileDialogFlag;
  s.fileName = Sys().drawingName;
  s.fullName = TShortString();
  std::int16_t result = 0;
  RequestOpenFile(&s.fileName, kBitmapPathSlot, kBitmapFilter, kBitmapTitle, 0, 0, &s.fullName, 1, s.file, result);
  return result;
}

void ShowToggle(bool on, std::int16_t onMessage, std::int16_t offMessage) {
  ShowInfoMessage(on ? onMessage : offMessage);
}

// Cases that break have changed an option and fall through to ShowMenu, which redraws the labels;
// cases that return have handed control to a run, another mode or the caller.
std::int16_t Key(TTimedShadingState& s) {
  TViewState& v = Options();
  const std::int16_t key = s.point.key;
  switch (key) {
    case kF1: return StartRun(s);
    case kF3:
      s.toFile = s.toFile ? 0 : 1;
      ShowToggle(s.toFile != 0, Msg(5828), Msg(5829));
      break;
    case kF4:
      if (!OptionAAllowed()) {
        ShowInfoMessage(Msg(5802));
        break;
      }
      s.optionA = s.optionA ? 0 : 1;
      SetFlagBit(kShadingOptionA, s.optionA != 0);
      ShowToggle(s.optionA != 0, Msg(5798), Msg(5799));
      break;
    case kF5:
      v.SetFlag(shading_at::kRenderSwitch, !v.Flag(shading_at::kRenderSwitch));
      ShowToggle(v.Flag(shading_at::kRenderSwitch), Msg(5762), Msg(5763));
      break;
    case kF6:
    case kF7:
    case kF8: {
      // F6, F7 and F8 give 0, 1 and 2, and the messages lie in the same order: F8 stores 2 and
      // shows message 5782 + 2 = 5784.
      const auto kind = static_cast<std::int16_t>(key - kF6);
      v.SetShort(shading_at::kShadingKind, kind);
      ShowInfoMessage(static_cast<std::int16_t>(Msg(5782) + kind));
      break;
    }
    case kF9:
    case kF10:
    case kShiftF1:
    case kShiftF2: {
      static constexpr std::int16_t kQualityOfKey[] = {0, 1, 2, 3};
      // The messages don't follow the order of the values, hence a table: F9 stores 0 and shows
      // 5779, F10 stores 1 and shows 5778.
      static constexpr std::int16_t kQualityInfo[] = {Msg(5779), Msg(5778), Msg(5780), Msg(5781)};
      const int at = key == kF9 ? 0 : key == kF10 ? 1 : key == kShiftF1 ? 2 : 3;
      v.SetShort(shading_at::kQuality, kQualityOfKey[at]);
      ShowInfoMessage(kQualityInfo[at]);
      break;
    }
    case kShiftF4:
    case kShiftF5:
    case kShiftF6: {
      const auto scope = static_cast<std::int16_t>(key - kShiftF4);
      v.SetShort(shading_at::kScope, scope);
      ShowInfoMessage(static_cast<std::int16_t>(Msg(5772) + scope));
      break;
    }
    case kShiftF9: {
      s.step = kStepView;
      std::int16_t result = 0;
      SetNextMode1001(result);
      return result;
    }
    case kShiftF10: return kModeLeave;
    default:
      // Tested here and not as a case of its own, because in the view kind without option D the
      // key must go on to the global commands like any other unassigned key.
      if (key == kShiftF3 && v.ViewKind() != kNoOptionDViewKind) {
        s.optionD = s.optionD ? 0 : 1;
        SetFlagBit(kShadingOptionD, s.optionD != 0);
        ShowToggle(s.optionD != 0, Msg(5769), Msg(5770));
        break;
      }
      {
        s.step = kStepGlobal;
        s.globalKey = key;
        std::int16_t result = 0;
        RequestGlobalCommand(key, s.globalKey, result);
        return result;
      }
  }
  return ShowMenu(s);
}

// Back from the file dialog: a new file is written, an existing one only when the user agrees.
std::int16_t FileChosen(TTimedShadingState& s) {
  Sys().dialogActiveFlag = 0;
  if (s.file.status != 0) {
    // No file after all: the run's scratch layer is given back here, as after a run without one.
    s.toFile = 0;
    GiveBackScratchLayer(s);
    return ShowMenu(s);
  }
  const std::string full(s.fullName.View());
  if (platform::FileExists(full)) {
    const std::string said = MessageText(Msg(401)) + full + MessageText(Msg(96));
    ShowInfoText(said);
    // The message texts are in the OEM code page, so the UTF-8 literal is converted to match
    // before joining them; the whole question is then turned to ANSI for the box. Only Yes goes
    // on; any other answer opens the file dialog again with the scratch layer still held.
    const std::string question = said + "\r\n" + platform::Utf8ToOem("Má být soubor přepsán?");
    if (MessageBoxPort().ShowMessageBox(platform::OemToAnsi(question), LoadResourceText(kBoxCaption),
                                        platform::kMbYesNo) != platform::kIdYes)
      return AskFile(s);
  }
  s.step = kStepHardcopy;
  return kModeStay;
}

std::int16_t Enter(TTimedShadingState& s) {
  s = TTimedShadingState{};
  const std::int16_t word = FlagWord();
  // The stored bit counts only with permission. Without it the option is off for this run of the
  // mode, but the bit stays in the drawing.
  s.optionA = OptionAAllowed() && (word & kShadingOptionA) != 0 ? 1 : 0;
  // Only this bit goes: a stored word of 3 becomes 1.
  SetFlagWord(static_cast<std::int16_t>(word & ~kShadingFlagBit1));
  s.optionD = (word & kShadingOptionD) != 0 ? 1 : 0;
  return ShowMenu(s);
}

std::int16_t Step(TTimedShadingState& s) {
  switch (s.step) {
    case kStepMenu:
      // Anything but a finished key, such as a picked point, just brings the menu up again.
      if (s.point.kind == kPointKeyEnded) return Key(s);
      return ShowMenu(s);
    case kStepRun:
      // Measured before the file dialog opens, so the time the user spends choosing a name isn't
      // counted.
      s.elapsed = ElapsedSeconds(s.startTime, NowOfDay());
      if (s.toFile) return AskFile(s);
      GiveBackScratchLayer(s);
      return ShowMenu(s);
    case kStepFile: return FileChosen(s);
    case kStepHardcopy:
      HardcopyDrawingWindow(kHardcopyToBitmapFile, s.fullName.View(), GetHardcopyMode(), THardcopyOptions{});
      s.step = kStepReport;
      return kModeStay;
    case kStepReport:
      ShowInfoText(MessageText(Msg(5776)) + FormatElapsed(s.elapsed));
      GiveBackScratchLayer(s);
      return ShowMenu(s);
    default: return ShowMenu(s);
  }
}

// An abort while the run or the file dialog has the scratch layer gives it back too.
void Cancel(TTimedShadingState& s) {
  // Only the file step sets the flag, so in other steps it is left as found.
  if (s.step == kStepFile) Sys().dialogActiveFlag = 0;
  GiveBackScratchLayer(s);
}

}  // namespace timed_shading
}  // namespace

std::int32_t SecondsOfDay(int hour, int minute, int second) { return HmsToSeconds(hour, minute, second); }

void SplitSeconds(std::int32_t seconds, int& hour, int& minute, int& second) {
  std::int32_t h = 0, m = 0, sec = 0;
  SecondsToHms(seconds, h, m, sec);
  hour = h;
  minute = m;
  second = sec;
}

// Negative times show as zero. Example: 42069 seconds is 11 * 3600 + 41 * 60 + 9, shown as
// "11:41:09". Hours aren't wrapped at 24 here, and the buffer has room for the largest 32-bit
// count.
std::string FormatElapsed(std::int32_t seconds) {
  int h = 0, m = 0, sec = 0;
  SplitSeconds(std::max<std::int32_t>(seconds, 0), h, m, sec);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, sec);
  return text;
}

void SetTimedShadingClock(std::function<std::int32_t()> clock) { timed_shading::ClockSeam() = std::move(clock); }

void RegisterTimedShadingMode() {
  using namespace timed_shading;
  // The void request type means that the mode is started without parameters; all it needs comes
  // from the view state and the system variables.
  RegisterMode(kTimedShadingMode, DefineMode<TTimedShadingState, void>(Enter, Step, Cancel));
}

}  // namespace kv
