/*
 * Decides whether a text typed for a style may be taken, and filters edit fields while the user
 * types. Each check parses its text and passes the outcome through one helper that also sets or
 * clears the refusal message. The filters change the field in place and are linked by its caret:
 * replacing a comma moves the caret, and the character filter looks only before the caret, so the
 * order of the two steps decides which character is examined.
 */
#include "annotation/styles/text_value_checks.h"

#include <cmath>
#include <string_view>

#include "database/drawing/drawing_lengths.h"
#include "foundation/text/number_text.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace text_value_checks {

constexpr int kBadHeight = 3410;
constexpr int kBadLineDistance = 3411;
constexpr int kBadWeight = 3412;
constexpr int kBadSlant = 3413;
constexpr int kBadAspect = 3414;

bool Blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

bool Verdict(bool accepted, int refusal, std::string& message) {
  message = accepted ? std::string() : std::string(platform::ResourceString(refusal));
  return accepted;
}

// The floor itself is refused: "0.001" parses to the same float as 0.001f, while "0.0011" passes.
bool NumberAbove(std::string_view text, float floor) {
  float x = 0;
  return ParseSingle(text, x) == 0 && x > floor;
}

void ReplaceFirstComma(TEditField& edit) {
  const std::size_t comma = edit.text.find(',');
  if (comma != std::string::npos) ReplaceCommaAt(edit, static_cast<int>(comma) + 1);
}

}  // namespace text_value_checks
}  // namespace

using namespace text_value_checks;

bool IsEditValueChar(char c) {
  return (c >= '0' && c <= '9') || std::string_view(".,-/'\"").find(c) != std::string_view::npos;
}

bool RejectInvalidEditChar(TEditField& edit, platform::TBeep& beep) {
  if (!edit.modified || edit.hasSelection) return false;
  const int p = edit.caret;
  if (p <= 0 || p > static_cast<int>(edit.text.size())) return false;
  if (IsEditValueChar(edit.text[p - 1])) return false;
  edit.text.erase(static_cast<std::size_t>(p - 1), 1);
  edit.caret = p - 1;
  beep.MessageBeep();
  return true;
}

void ReplaceCommaAt(TEditField& edit, int position) {
  if (position >= 1 && position <= static_cast<int>(edit.text.size())) edit.text[position - 1] = '.';
  edit.caret = position;
}

void FilterHeightEdit(TEditField& edit, platform::TBeep& beep) {
  if (Blank(edit.text)) return;
  RejectInvalidEditChar(edit, beep);
  ReplaceFirstComma(edit);
}

void FilterNumberEdit(TEditField& edit, platform::TBeep& beep) {
  if (Blank(edit.text)) return;
  // Replacing first moves the caret: in "1,5x" with the caret at 4 it goes to 2, so the filter
  // sees the new point and the "x" stays.
  ReplaceFirstComma(edit);
  RejectInvalidEditChar(edit, beep);
}

void FilterWeightEdit(TEditField& edit, platform::TBeep& beep) {
  if (Blank(edit.text)) return;
  RejectInvalidEditChar(edit, beep);
}

bool CheckTextHeight(std::string_view text, std::string& message) {
  double x = 0;
  // The finiteness test is needed because infinity would pass x > 0.
  return Verdict(ParseLength(text, x) && std::isfinite(x) && x > 0, kBadHeight, message);
}

bool CheckLineDistance(std::string_view text, std::string& message) {
  return Verdict(NumberAbove(text, 0.001f), kBadLineDistance, message);
}

bool CheckTextWeight(std::string_view text, std::string& message) {
  std::int32_t n = 0;
  return Verdict(ParseInteger(text, n) == 0 && n > 0, kBadWeight, message);
}

bool CheckSlantAngle(std::string_view text, std::string& message) {
  float x = 0;
  return Verdict(ParseSingle(text, x) == 0, kBadSlant, message);
}

bool CheckAspect(std::string_view text, std::string& message) {
  return Verdict(NumberAbove(text, 0.001f), kBadAspect, message);
}

}  // namespace kv
