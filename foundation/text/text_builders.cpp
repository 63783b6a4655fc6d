#include "foundation/text/text_builders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"

namespace kv {

std::string_view TrimRightSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view TrimSpaces(std::string_view text) {
  text = TrimRightSpaces(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}
namespace {

// Writes text over t from 1-based position pos; what would run past t's end is dropped.
void Overwrite(TShortString& t, int pos, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = pos + static_cast<int>(i);
    if (at > t.Length()) break;
    t.At(at) = text[i];
  }
}

// What the status outputs remember between calls.
struct TStatusState {
  // The text last written to each status-bar field, once one has been.
  std::array<std::string, 3> fields;
  std::array<bool, 3> written{};
  bool waitCursor = false;
  TProgressBar progressBar;
};

TStatusState& StatusState() { return Ctx().State<TStatusState>(); }

// Whether the info line exists is the info-line port's to say; its text goes through the status port.
constexpr int kKeepIcon = -1;
void ShowInfoLine(int icon, std::string_view text) {
  TStatusPort& infoLine = StatusPort();
  if (!infoLine.HasInfoLine()) return;
  if (icon >= 0) infoLine.SetInfoIcon(icon);
  StatusPort().SetInfoText(text);
}

void ShowField(TStatusBarField field, std::string_view text) {
  TStatusPort& port = StatusPort();
  if (!port.HasStatusBar()) return;
  const auto i = static_cast<std::size_t>(field);
  TStatusState& state = StatusState();
  if (state.written[i] && state.fields[i] == text) return;
  port.SetStatusBarField(field, text);
  state.fields[i].assign(text);
  state.written[i] = true;
}

// The names of entity types 0..35; 642 stands for a type without one.
constexpr std::array<std::int16_t, 36> kEntityTypeNames = {
    Msg(642),  Msg(1062), Msg(1063), Msg(1434), Msg(1064), Msg(1431), Msg(1065), Msg(1435), Msg(1071),
    Msg(1433), Msg(1432), Msg(1066), Msg(6811), Msg(1067), Msg(1069), Msg(1436), Msg(1073), Msg(1074),
    Msg(1430), Msg(1077), Msg(1075), Msg(1072), Msg(1070), Msg(1068), Msg(1076), Msg(1078), Msg(1611),
    Msg(642),  Msg(1079), Msg(1080), Msg(2449), Msg(2782), Msg(2124), Msg(2692), Msg(2733), Msg(4653)};

}  // namespace

// ---- Builders ----------------------------------------------------------------------------------

int MessageFileIndex(std::int16_t n) { return n < 0 ? 5000 - static_cast<int>(n) : n; }

void ClearText(TShortString& dst, int) { dst.len = 0; }

void AssignMessageText(TShortString& dst, int max, std::int16_t n) {
  AssignShortString(dst, max, n == 0 ? std::string() : MessageText(MessageFileIndex(n)));
}

void AppendText(TShortString& dst, int max, std::string_view text) { AppendLongString(dst, max, text); }

void AppendFixedText(TShortString& dst, int max, const char* field, int n) {
  AppendLongString(dst, max, FixedToString(field, n).View());
}

void AppendMessageText(TShortString& dst, int max, std::int16_t n) {
  AppendLongString(dst, max, n == 0 ? std::string() : MessageText(MessageFileIndex(n)));
}

int AppendChar(TShortString& dst, int max, char c) {
  if (dst.Length() < ShortStringCapacity(max)) {
    dst.ch[dst.len] = c;
    ++dst.len;
  }
  return dst.Length();
}

void AppendKeyLabel(TShortString& dst, int max, int n) {
  char label[kKeyLabelLength];
  GetKeyLabelText(n, label);
  AppendFixedText(dst, max, label, kKeyLabelLength);
}

void AppendSmallInt(TShortString& dst, int max, std::int16_t v) { AppendLongString(dst, max, SmallIntToText(v).View()); }

void AppendInteger(TShortString& dst, int max, std::int32_t v) { AppendLongString(dst, max, IntToText(v).View()); }

void AppendReal(TShortString& dst, int max, float x) { AppendLongString(dst, max, FloatToText(x).View()); }

void AppendPointTexts(TShortString& dst, int max, std::string_view x, std::string_view y, std::string_view z,
                      bool with3D, int style) {
  TShortString point;
  if (style == 0) {
    AppendLongString(point, kShortStringMax, "(");
    AppendLongString(point, kShortStringMax, x);
    AppendLongString(point, kShortStringMax, ", ");
    AppendLongString(point, kShortStringMax, y);
    if (with3D) {
      AppendLongString(point, kShortStringMax, ", ");
      AppendLongString(point, kShortStringMax, z);
    }
    AppendLongString(point, kShortStringMax, ")");
  } else if (with3D) {
    AssignMessageText(point, kShortStringMax, Msg(1292));
    Overwrite(point, 4, x);
    Overwrite(point, 23, y);
    Overwrite(point, 41, z);
  } else {
    AssignMessageText(point, kShortStringMax, Msg(1101));
    Overwrite(point, 4, x);
    Overwrite(point, 21, y);
  }
  AppendLongString(dst, max, point.View());
}

std::int16_t EntityTypeNameMessage(int type) {
  if (type < 0 || type >= static_cast<int>(kEntityTypeNames.size())) return Msg(642);
  return kEntityTypeNames[static_cast<std::size_t>(type)];
}

void AssignEntityTypeName(TShortString& dst, int max, int type, int letterCase) {
  AssignMessageText(dst, max, EntityTypeNameMessage(type));
  if (letterCase != 0) ChangeStringCase(dst, letterCase == 1);
}

void AppendEntityTypeName(TShortString& dst, int max, int type, int letterCase) {
  TShortString name;
  AssignEntityTypeName(name, kShortStringMax, type, letterCase);
  AppendLongString(dst, max, name.View());
}

int TrimTrailingBlanks(TShortString& s) {
  while (s.len > 0 && s.ch[s.len - 1] == ' ') --s.len;
  return s.Length();
}

// ---- Status outputs ----------------------------------------------------------------------------

void ShowStatusText(std::int16_t kind, std::string_view text) {
  switch (kind) {
    case kStatusLayer:
      ShowField(TStatusBarField::SBLayer, text);
      break;
    case kStatusMeasure:
      ShowField(TStatusBarField::SBMeasure, text);
      break;
    case kStatusInfo:
      ShowInfoLine(kKeepIcon, text);
      break;
    case kStatusLine:
      ShowField(TStatusBarField::SBLine, text);
      break;
    case kStatusError:
      ShowInfoLine(kInfoIconError, text);
      break;
    default:
      break;
  }
}

void ShowDefaultInfoMessage() { ShowInfoLine(kInfoIconInfo, MessageText(Msg(1008))); }

void ShowInfoText(std::string_view text) { ShowInfoLine(kKeepIcon, text); }

void ShowInputLine(std::string_view text) { StatusPort().ShowInputLine(text); }

void ShowMenuName(std::string_view name) { StatusPort().ShowMenuName(name.substr(0, kKeyLabelLength)); }

void SetGaugeHighlight(bool on) {
  if (on) {
    StatusPort().SetGaugeBackground(128, 255, 255);
  } else {
    StatusPort().SetGaugeBackground(255, 255, 255);
  }
}

void BeginWaitCursor() {
  TStatusState& state = StatusState();
  if (state.waitCursor) return;
  state.waitCursor = true;
  StatusPort().ShowHourglass();
}

void EndWaitCursor() {
  TStatusState& state = StatusState();
  if (!state.waitCursor) return;
  state.waitCursor = false;
  StatusPort().RestoreCursor();
}

TProgressBar& GetProgressBar() { return StatusState().progressBar; }

void ProgressRedraw(const TProgressBar& bar) {
  TStatusPort& port = StatusPort();
  if (bar.shown) {
    const int left = bar.leftX;
    const int right = bar.rightX;
    if (bar.solid) {
      port.FillProgressBand(bar.window, left, bar.y, right, bar.firstColour);
    } else {
      const int filled = bar.inverted ? bar.firstColour : bar.secondColour;
      const int rest = bar.inverted ? bar.secondColour : bar.thirdColour;
      const int e = (right - left) * bar.percent / 100;
      if (left + e < right) port.FillProgressBand(bar.window, left + e, bar.y, right, rest);
      if (e > 0) port.FillProgressBand(bar.window, left, bar.y, left + e, filled);
    }
  }
  if (port.HasStatusBar()) port.SetGaugePercent(bar.percent);
}

void ProgressShow(TProgressBar& bar) {
  bar.shown = true;
  bar.solid = false;
  ProgressRedraw(bar);
}

void ProgressSetPercent(TProgressBar& bar, int p) {
  const auto percent = static_cast<std::int16_t>(std::clamp(p, 0, 100));
  if (percent == bar.percent) return;
  bar.percent = percent;
  ProgressRedraw(bar);
}

void ProgressSetInverted(TProgressBar& bar, bool inverted) {
  if (inverted == bar.inverted) return;
  bar.inverted = inverted;
  ProgressRedraw(bar);
}

}  // namespace kv
