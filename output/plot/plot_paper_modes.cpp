/*
 * Lets the user choose the plot scale or the plot paper, and holds two small modes beside them,
 * one that leaves at once and one that asks a question. An enter function shows its prompt, places
 * a request whose answer lands in the mode's state record, and returns the request's result; the
 * step function then reads the answer and either asks again or leaves. Choices go straight into
 * the drawing settings, and the caller's block, which may be null, is flagged. The paper mode also
 * switches the length units while it runs and must put them back on every way out.
 */
#include "output/plot/plot_paper_modes.h"

#include <string>
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/zoom_table.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/text/text_builders.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "output/print/print_settings.h"

namespace kv {
namespace {

constexpr std::int16_t kQuestionText = Msg(958);
constexpr std::int16_t kAnsweredYesText = Msg(959);
constexpr std::int16_t kPlotScaleText = Msg(171);
constexpr std::int16_t kPickScalePrompt = Msg(123);
constexpr int kTextHeightOffset = 272;           // general text height
constexpr int kDimensionTextHeightOffset = 128;  // dimension text height

struct TScaleState {
  // The pick writes its choice here through a pointer; 0 means nothing was picked.
  std::int16_t level;
  TScalePickRequest pick;
};
// A member that needs a destructor, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<TScaleState>);

std::string ScaleName(int n) {
  char label[kZoomLabelLength] = {};
  // Labels lie one after another, step 1 first, hence n - 1. For a number that is no step the
  // buffer stays zero and the name comes out empty.
  if (TZoomTable::IsStep(n)) ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
  // Built with an explicit length because a label may fill all its characters and leave no
  // terminator. The padding is then trimmed from the end only, so blanks inside a name stay.
  std::string name(label, kZoomLabelLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

std::int16_t ScaleEnter(TScaleState& s, TPlotModeRequest*) {
  ShowInfoText(MessageText(kPlotScaleText) + ScaleName(DrawingSettings().PlotScaleIndex()));
  ShowPromptMessage(kPickScalePrompt);
  s.level = 0;
  // A request that leaves result untouched ends the mode.
  std::int16_t result = kModeLeave;
  RequestScalePick(&s.level, s.pick, result);
  return result;
}

std::int16_t ScaleStep(TScaleState& s, TPlotModeRequest* request) {
  TDrawingSettings& d = DrawingSettings();
  const std::int16_t old = d.PlotScaleIndex();
  // Picking the scale already in use counts as no change: the caller's flag and the text heights
  // stay as they are.
  if (s.pick.cancelled || s.level == 0 || s.level == old) return kModeLeave;
  if (request != nullptr) request->changed = 1;
  const double oldFactor = ZoomTable().PlotFactor(old);
  const double newFactor = ZoomTable().PlotFactor(s.level);
  // A step without a scale gives no ratio: the heights then stay as they are.
  if (d.LengthsAtPaperScale() && oldFactor > 0 && newFactor > 0) {
    // Keeps the text heights in step with the plot factor. When the new factor is half the old one
    // the ratio is 0.5, and a height of 96 becomes 48.
    const double ratio = newFactor / oldFactor;
    d.SetReal(kTextHeightOffset, static_cast<float>(d.Real(kTextHeightOffset) * ratio));
    d.SetReal(kDimensionTextHeightOffset, static_cast<float>(d.Real(kDimensionTextHeightOffset) * ratio));
  }
  d.SetPlotScaleIndex(s.level);
  return kModeLeave;
}

// Nothing to undo, because the settings are first written in ScaleStep, after the pick.
void ScaleCancel(TScaleState&, TPlotModeRequest*) {}

struct TQuestionState {
  TYesNoRequest yesNo;
};

// Leaves on entry without placing a request, so the mode never waits for input.
std::int16_t IdleEnter(TQuestionState&) { return kModeLeave; }
std::int16_t IdleStep(TQuestionState&) { return kModeLeave; }

std::int16_t QuestionEnter(TQuestionState& s) {
  ShowPromptMessage(kQuestionText);
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.yesNo, result);
  return result;
}

std::int16_t QuestionStep(TQuestionState& s) {
  // Only answer 1 shows a text. The mode takes no block from its caller, so the answer is not
  // handed back.
  if (s.yesNo.answer == 1) ShowInfoMessage(kAnsweredYesText);
  return kModeLeave;
}

// ---- Mode 333: the plot paper ----

constexpr std::int16_t kPaperPrompt = Msg(176);
constexpr std::int16_t kPaperWidthPrompt = Msg(1236);
constexpr std::int16_t kPaperLengthPrompt = Msg(1235);
constexpr std::int16_t kPaperLengthText = Msg(1523);
constexpr std::int16_t kPaperWidthText = Msg(1568);
constexpr std::int16_t kFamilyLabels = Msg(3983);  // 3983..3986: A, B, C, inch
constexpr int kPaperMenuNumber = 149;
constexpr int kUserPaperKey = 17;

// The key labels of the paper names (GetKeyLabelText numbers).
constexpr int kUserPaperLabel = 243;
constexpr int kInchPaperLabels = 258;  // 258..262 for papers 1..5
constexpr int kAPaperLabels = 651;     // 651..656 for 6..11
constexpr int kBcPaperLabels = 724;    // 724..735 for 12..23

enum TPlotPaperFamily : std::int16_t { kPaperFamilyA = 1, kPaperFamilyB = 2, kPaperFamilyC = 3, kPaperFamilyInch = 4 };
// First paper index of each family. Families count from 1, so entry 0 is a filler. Key 10 + i
// stands for paper first + i: in family B key 12 is paper 12 + 2 = 14.
constexpr std::int16_t kFamilyFirstPaper[5] = {0, 6, 12, 18, 1};

enum TPlotPaperStep : std::int16_t { kPaperModeMenuStep = 1, kPaperModeWidthStep = 2, kPaperModeLengthStep = 3 };

struct TPlotPaperState {
  // Tells PlotPaperStep which request has just been answered.
  std::int16_t step;
  // The family listed in the menu, which need not be that of the paper in use.
  std::int16_t family;
  // The drawing's own unit system, held while the paper units are in force.
  std::int16_t savedUnits;
  // The side being typed, in 1/32 inch. The length request works on it by address, so it has to
  // live in the state.
  float value;
  TKeyOrPointRequest menu;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TPlotPaperState>);

std::int16_t PaperFamilyOf(std::int16_t index) {
  if (index >= 1 && index <= 5) return kPaperFamilyInch;
  if (index >= 12 && index <= 17) return kPaperFamilyB;
  if (index >= 18 && index <= 23) return kPaperFamilyC;
  // Papers 6 to 11, and also the user paper 0, so the menu opens on family A for it.
  return kPaperFamilyA;
}

// The papers are shown in inches or centimetres whatever the drawing uses.
std::int16_t PaperUnitsFor(std::int16_t units) {
  // Systems 0 to 2 become 4, and 3, 7 and 8 become 6. Other numbers come back unchanged, 4 and 6
  // among them, so a second pass alters nothing.
  if (units >= 0 && units <= 2) return 4;
  if (units == 3 || units == 7 || units == 8) return 6;
  return units;
}

std::int16_t AskPlotPaper(TPlotPaperState& s) {
  const std::int16_t index = PlotPaperInUse();
  s.step = kPaperModeMenuStep;
  // The menu is rebuilt from nothing on each round, so that a shorter family leaves no key behind
  // from a longer one.
  ClearKeyMenu();
  for (int f = kPaperFamilyA; f <= kPaperFamilyInch; ++f)
    SetToggleKeyLabel(f, static_cast<std::int16_t>(kFamilyLabels + f - 1), s.family == f, true);
  const int count = s.family == kPaperFamilyInch ? 5 : 6;
  const std::int16_t first = kFamilyFirstPaper[s.family];
  for (int i = 0; i < count; ++i) {
    // A paper is marked only while its own family is listed; after a change of family no paper key
    // may be marked at all.
    SetToggleKeyLabelText(10 + i, GetPaperName(first + i), index == first + i);
  }
  SetToggleKeyLabelText(kUserPaperKey, GetPaperName(0), index == 0);
  ShowExitKey();
  SetMenuNumber(kPaperMenuNumber);
  ShowPaperSizeInfo();
  ShowPromptMessage(kPaperPrompt);
  // Drops the last answer, so that the next step cannot act on an old key.
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AskPlotPaperSide(TPlotPaperState& s, TPlotPaperStep step, float inches, std::int16_t prompt) {
  s.step = step;
  // The settings keep inches and PlotPaperStep divides by 32 again: 20 inches go in as 640.
  s.value = inches * 32.0f;
  s.length = TLengthRequest{};
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.value, prompt, 1, s.length, result);
  return result;
}

void RestorePaperUnits(TPlotPaperState& s) { DrawingSettings().SetLengthUnitSystem(s.savedUnits); }

std::int16_t PlotPaperEnter(TPlotPaperState& s, TPlotModeRequest*) {
  TDrawingSettings& d = DrawingSettings();
  // Must be read before the switch below, which overwrites it.
  s.savedUnits = d.LengthUnitSystem();
  d.SetLengthUnitSystem(PaperUnitsFor(s.savedUnits));
  s.family = PaperFamilyOf(PlotPaperInUse());
  return AskPlotPaper(s);
}

std::int16_t PlotPaperStep(TPlotPaperState& s, TPlotModeRequest* request) {
  TDrawingSettings& d = DrawingSettings();
  auto changed = [request] {
    if (request != nullptr) request->changed = 1;
  };
  switch (s.step) {
    case kPaperModeWidthStep:
      // Stored before the length is asked for, and PlotPaperCancel does not take it back.
      d.SetUserPaperWidth(s.value / 32.0f);
      return AskPlotPaperSide(s, kPaperModeLengthStep, d.UserPaperLength(), kPaperLengthPrompt);
    case kPaperModeLengthStep:
      d.SetUserPaperLength(s.value / 32.0f);
      return AskPlotPaper(s);
    default: break;
  }
  const std::int16_t key = FunctionKeyIndex(s.menu.key);
  if (key >= kPaperFamilyA && key <= kPaperFamilyInch) {
    // Only the list changes; the paper index stays until a paper key is pressed.
    s.family = key;
    changed();
  } else if (key >= 10 && key <= 15 && !(s.family == kPaperFamilyInch && key == 15)) {
    ChoosePrinterPaper(false);
    // In the inch family key 13 gives 1 + 13 - 10 = 4. The condition above bars key 15 there,
    // since 1 + 15 - 10 = 6 is already the first A paper.
    d.SetPlotPaperIndex(static_cast<std::int16_t>(kFamilyFirstPaper[s.family] + key - 10));
    changed();
  } else if (key == kUserPaperKey) {
    ChoosePrinterPaper(false);
    // The user paper is in use from here on, before its two sides have been asked for.
    d.SetPlotPaperIndex(0);
    changed();
    return AskPlotPaperSide(s, kPaperModeWidthStep, d.UserPaperWidth(), kPaperWidthPrompt);
  } else if (key == 20) {
    RestorePaperUnits(s);
    return kModeLeave;
  }
  // Other keys also end here and show the menu again; of the keys handled here only 20 leaves the
  // mode.
  return AskPlotPaper(s);
}

// Puts back the units alone; a paper or side already chosen stays.
void PlotPaperCancel(TPlotPaperState& s, TPlotModeRequest*) { RestorePaperUnits(s); }

}  // namespace

std::string GetPaperName(int index) {
  // Kept for index 0 and for any index outside 1..23.
  int label = kUserPaperLabel;
  if (index >= 1 && index <= 5) {
    label = kInchPaperLabels + index - 1;
  } else if (index >= 6 && index <= 11) {
    label = kAPaperLabels + index - 6;
  } else if (index >= 12 && index <= 23) {
    label = kBcPaperLabels + index - 12;
  }
  char text[kKeyLabelLength];
  GetKeyLabelText(label, text);
  // Takes the full label length, so trailing blanks stay in the name, unlike in ScaleName.
  return std::string(text, kKeyLabelLength);
}

void ShowPaperSizeInfo() {
  const TDrawingSettings& d = DrawingSettings();
  float w = 0, l = 0;
  // The results come back as width, then length, but the user paper's sides go in as length, then
  // width.
  GetPaperDimensions(PlotPaperInUse(), w, l, 0, d.UserPaperLength(), d.UserPaperWidth());
  TShortString text;
  AssignMessageText(text, kShortStringMax, kPaperLengthText);
  AppendLength(text, kShortStringMax, l);
  AppendMessageText(text, kShortStringMax, kPaperWidthText);
  AppendLength(text, kShortStringMax, w);
  ShowInfoText(text.View());
}

void RegisterPlotPaperModes() {
  RegisterMode(kPlotScaleMode, DefineMode<TScaleState, TPlotModeRequest*>(ScaleEnter, ScaleStep, ScaleCancel));
  RegisterMode(kPlotPaperMode, DefineMode<TPlotPaperState, TPlotModeRequest*>(PlotPaperEnter, PlotPaperStep, PlotPaperCancel));
  // The idle and question modes are defined without a cancel function and take no caller's block.
  RegisterMode(kPlotIdleMode, DefineMode<TQuestionState, void>(IdleEnter, IdleStep));
  RegisterMode(kPlotQuestionMode, DefineMode<TQuestionState, void>(QuestionEnter, QuestionStep));
}

}  // namespace kv
