// Feeds one input to the expression calculator. The first byte gives the angle mode ('0' + mode),
// the second the drawing's unit system ('0' + system: ":" is 10, ";" 11), the rest is the text.
// What must hold for any input: no crash, no undefined behaviour, a known error code, a finite
// value (0 on an error), the error mark put in within the text's capacity, nothing evaluated in
// the feet and inch systems, and a plain number reading the same in parentheses.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target calculator_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/calculator_fuzz -max_total_time=3600 <copy> fuzz/corpus/calculator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "database/drawing/calculator.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/short_string.h"
#include "fuzz/scratch_state.h"
#include "geometry/constants.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The function names and the angle marker as data/messages.txt ships them.
std::string ShippedText(int n) {
  switch (n) {
    case 2143: return ",,,,,,,,,,,, ABS, ARCTG, SIN, COS, TG, LN, EXP, SQR, SQRT, PI,-,-,";
    case 2144: return " INT, FRAC, LOG, KA, KB, KC, BODX, BODY, BODZ, ZAKLAD, VYSKA, KD, KE, KF,";
    case 2145: return " KG,";
    case 2167: return "S";
    default: return std::string();
  }
}

bool Setup() {
  kv::fuzz::UseScratchStateFolder("kv_calculator_fuzz");
  Check(AllocSystemVariables() && AllocCalcVariables());
  Hooks().messageText = ShippedText;
  for (int n = 1; n <= kCalcConstants; ++n) SetCalcConstant(n, 1000.0 * n);
  Sys().currentPoint[0] = 12.5f;
  Sys().currentPoint[1] = -3e30f;
  Sys().currentPoint[2] = 0;
  DrawingSettings().SetReal(settings_at::kDefaultBase, 96);
  DrawingSettings().SetReal(settings_at::kDefaultHeight, 3072);
  return true;
}

bool KnownError(std::int16_t error) { return error == kCalcOk || error == kCalcErrSyntax || (error >= 3 && error <= 12); }

// Every token has a known kind, and each but the end moves on.
void WalkTokens(std::string_view text, std::int16_t angleMode) {
  TCalcState s;
  InitCalcState(s, text, angleMode);
  for (int count = 0;; ++count) {
    Check(count <= s.text.Length() + 1);
    const std::int16_t before = s.pos;
    CalcNextToken(s);
    Check(s.tokenKind >= kCalcNumber && s.tokenKind <= kCalcLastFunction);
    Check(std::isfinite(s.tokenValue));
    if (s.tokenKind == kCalcEnd) break;
    Check(s.pos > before && s.pos <= s.text.Length() + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  Check(ready);
  if (size < 2) return 0;
  const auto angleMode = static_cast<std::int16_t>(static_cast<std::uint8_t>(data[0] - '0') % 8);
  const auto system = static_cast<std::int16_t>(static_cast<std::uint8_t>(data[1] - '0') % 12);
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const TShortString given(input);
  DrawingSettings().SetLengthUnitSystem(system);

  WalkTokens(given, angleMode);

  TShortString text = given;
  double value = 0.5;
  bool isExpression = true;
  const std::int16_t error = EvaluateInputExpression(text, angleMode, value, isExpression);
  Check(KnownError(error));
  Check(std::isfinite(value));
  if (system <= 2 || system == 4 || system == 5) {
    Check(error == kCalcOk && !isExpression && value == 0 && text == given);
    return 0;
  }
  if (error != kCalcOk) {
    Check(value == 0);
    if (isExpression) {
      // One "$" more, the last character given way when the text was full, the lead sign back.
      Check(text.Length() == std::min(given.Length() + 1, kShortStringMax));
      Check(text.View().find('$') != std::string_view::npos);
      Check(text.At(1) == given.At(1));
    } else {
      Check(text == given);
    }
  } else if (!isExpression && given.Length() <= kShortStringMax - 2) {
    // A plain number: put in parentheses it is an expression of the same value.
    TShortString wrapped("(" + given.Str() + ")");
    double again = 0;
    bool wrappedIsExpression = false;
    Check(EvaluateExpression(wrapped, angleMode, again, wrappedIsExpression) == kCalcOk);
    Check(wrappedIsExpression && again == value);
  }
  for (int n = 0; n < kCalcVariables; ++n) Check(std::fabs(GetCalcVariable(n)) <= HugeSingle);
  return 0;
}
