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
  std::int16_t level;
  TScalePickRequest pick;
};
static_assert(std::is_trivially_destructible_v<TScaleState>);

std::string ScaleName(int n) {
  char label[kZoomLabelLength] = {};
  if (TZoomTable::IsStep(n)) ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
  std::string name(label, kZoomLabelLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

std::int16_t ScaleEnter(TScaleState& s, TPlotModeRequest*) {
  ShowInfoText(MessageText(kPlotScaleText) + ScaleName(DrawingSettings().PlotScaleIndex()));
  ShowPromptMessage(kPickScalePrompt);
  s.level = 0;
  std::int16_t result = kModeLeave;
  RequestScalePick(&s.level, s.pick, result);
  return result;
}

std::int16_t ScaleStep(TScaleState& s, TPlotModeRequest* request) {
  TDrawingSettings& d = DrawingSettings();
  const std::int16_t old = d.PlotScaleIndex();
  if (s.pick.cancelled || s.level == 0 || s.level == old) return kModeLeave;
  if (request != nullptr) request->changed = 1;
  const float oldFactor = ZoomTable().Factor(old);
  const float newFactor = ZoomTable().Factor(s.level);
  // A step without a factor gives no ratio: the heights then stay as they are.
  if (d.LengthsAtPaperScale() && oldFactor > 0 && newFactor > 0) {
    const double ratio = static_cast<double>(newFactor) / oldFactor;
    d.SetReal(kTextHeightOffset, static_cast<float>(d.Real(kTextHeightOffset) * ratio));
    d.SetReal(kDimensionTextHeightOffset, static_cast<float>(d.Real(kDimensionTextHeightOffset) * ratio));
  }
  d.SetPlotScaleIndex(s.level);
  return kModeLeave;
}

void ScaleCancel(TScaleState&, TPlotModeRequest*) {}

struct TQuestionState {
  TYesNoRequest yesNo;
};

std::int16_t IdleEnter(TQuestionState&) { return kModeLeave; }
std::int16_t IdleStep(TQuestionState&) { return kModeLeave; }

std::int16_t QuestionEnter(TQuestionState& s) {
  ShowPromptMessage(kQuestionText);
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.yesNo, result);
  return result;
}

std::int16_t QuestionStep(TQuestionState& s) {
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

enum TPaperFamily : std::int16_t { kFamilyA = 1, kFamilyB = 2, kFamilyC = 3, kFamilyInch = 4 };
constexpr std::int16_t kFamilyFirstPaper[5] = {0, 6, 12, 18, 1};

enum TPaperStep : std::int16_t { kPaperMenu = 1, kPaperWidth = 2, kPaperLength = 3 };

struct TPaperState {
  std::int16_t step;
  std::int16_t family;
  std::int16_t savedUnits;
  float value;
  TKeyOrPointRequest menu;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TPaperState>);

std::int16_t PaperFamilyOf(std::int16_t index) {
  if (index >= 1 && index <= 5) return kFamilyInch;
  if (index >= 12 && index <= 17) return kFamilyB;
  if (index >= 18 && index <= 23) return kFamilyC;
  return kFamilyA;
}

// The papers are shown in inches or centimetres whatever the drawing uses.
std::int16_t PaperUnitsFor(std::int16_t units) {
  if (units >= 0 && units <= 2) return 4;
  if (units == 3 || units == 7 || units == 8) return 6;
  return units;
}

std::int16_t AskPaper(TPaperState& s) {
  const std::int16_t index = DrawingSettings().PlotPaperIndex();
  s.step = kPaperMenu;
  ClearKeyMenu();
  for (int f = kFamilyA; f <= kFamilyInch; ++f)
    SetToggleKeyLabel(f, static_cast<std::int16_t>(kFamilyLabels + f - 1), s.family == f, true);
  const int count = s.family == kFamilyInch ? 5 : 6;
  const std::int16_t first = kFamilyFirstPaper[s.family];
  for (int i = 0; i < count; ++i) {
    SetToggleKeyLabelText(10 + i, GetPaperName(first + i), index == first + i);
  }
  SetToggleKeyLabelText(kUserPaperKey, GetPaperName(0), index == 0);
  ShowExitKey();
  SetMenuNumber(kPaperMenuNumber);
  ShowPaperSizeInfo();
  ShowPromptMessage(kPaperPrompt);
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AskPaperSide(TPaperState& s, TPaperStep step, float inches, std::int16_t prompt) {
  s.step = step;
  s.value = inches * 32.0f;
  s.length = TLengthRequest{};
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.value, prompt, 1, s.length, result);
  return result;
}

void RestorePaperUnits(TPaperState& s) { DrawingSettings().SetLengthUnitSystem(s.savedUnits); }

std::int16_t PaperEnter(TPaperState& s, TPlotModeRequest*) {
  TDrawingSettings& d = DrawingSettings();
  s.savedUnits = d.LengthUnitSystem();
  d.SetLengthUnitSystem(PaperUnitsFor(s.savedUnits));
  s.family = PaperFamilyOf(d.PlotPaperIndex());
  return AskPaper(s);
}

std::int16_t PaperStep(TPaperState& s, TPlotModeRequest* request) {
  TDrawingSettings& d = DrawingSettings();
  auto changed = [request] {
    if (request != nullptr) request->changed = 1;
  };
  switch (s.step) {
    case kPaperWidth:
      d.SetUserPaperWidth(s.value / 32.0f);
      return AskPaperSide(s, kPaperLength, d.UserPaperLength(), kPaperLengthPrompt);
    case kPaperLength:
      d.SetUserPaperLength(s.value / 32.0f);
      return AskPaper(s);
    default: break;
  }
  const std::int16_t key = FunctionKeyIndex(s.menu.key);
  if (key >= kFamilyA && key <= kFamilyInch) {
    s.family = key;
    changed();
  } else if (key >= 10 && key <= 15 && !(s.family == kFamilyInch && key == 15)) {
    d.SetPlotPaperIndex(static_cast<std::int16_t>(kFamilyFirstPaper[s.family] + key - 10));
    changed();
  } else if (key == kUserPaperKey) {
    d.SetPlotPaperIndex(0);
    changed();
    return AskPaperSide(s, kPaperWidth, d.UserPaperWidth(), kPaperWidthPrompt);
  } else if (key == 20) {
    RestorePaperUnits(s);
    return kModeLeave;
  }
  return AskPaper(s);
}

void PaperCancel(TPaperState& s, TPlotModeRequest*) { RestorePaperUnits(s); }

}  // namespace

std::string GetPaperName(int index) {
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
  return std::string(text, kKeyLabelLength);
}

void ShowPaperSizeInfo() {
  const TDrawingSettings& d = DrawingSettings();
  float w = 0, l = 0;
  GetPaperDimensions(d.PlotPaperIndex(), w, l, 0, d.UserPaperLength(), d.UserPaperWidth());
  TShortString text;
  AssignMessageText(text, kShortStringMax, kPaperLengthText);
  AppendLength(text, kShortStringMax, l);
  AppendMessageText(text, kShortStringMax, kPaperWidthText);
  AppendLength(text, kShortStringMax, w);
  ShowInfoText(text.View());
}

void RegisterPlotPaperModes() {
  RegisterMode(kPlotScaleMode, DefineMode<TScaleState, TPlotModeRequest*>(ScaleEnter, ScaleStep, ScaleCancel));
  RegisterMode(kPlotPaperMode, DefineMode<TPaperState, TPlotModeRequest*>(PaperEnter, PaperStep, PaperCancel));
  RegisterMode(kPlotIdleMode, DefineMode<TQuestionState, void>(IdleEnter, IdleStep));
  RegisterMode(kPlotQuestionMode, DefineMode<TQuestionState, void>(QuestionEnter, QuestionStep));
}

}  // namespace kv
