// Feeds one typed angle to the angle-field parser in every unit, rotation or direction, and checks
// what must hold for any input: no crash, no undefined behaviour, an angle in [0, 2pi) when the text
// reads, the angle untouched and at most the minutes' or seconds' message when it does not, and a
// field text of the angle read that reads back within a second of arc.
//
// The input is the typed text as it stands. Each test run replays the corpus once; to fuzz for
// longer build the target as fuzz/length_fuzz.cpp tells and run build/fuzz/bin/angle_fuzz on a copy
// of fuzz/corpus/angle.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string_view>

#include "foundation/text/angle_format.h"
#include "foundation/text/angle_parse.h"
#include "foundation/text/short_string.h"
#include "fuzz/scratch_state.h"

namespace {

constexpr double kFuzzTurn = 2 * std::numbers::pi;
constexpr double kFuzzSecond = std::numbers::pi / 180 / 3600;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The field text of an angle read from a typed text reads back as that angle, to the second, or to
// the width of the axes, which a direction near one is written as.
void CheckFieldText(std::int16_t unit, bool relative, double angle) {
  const kv::TShortString text = kv::FormatAngleForInput(unit, angle, relative);
  // Decimal units are read as plain numbers, and an unknown unit has no field text.
  if (unit < kv::kAngleDegreesMinutesSeconds || unit > kv::kAngleAzimuth) return;
  double back = -1;
  std::int16_t message = -1;
  Check(kv::ParseAngleInput(text, unit, relative, back, message));
  Check(message == 0);
  double diff = std::fabs(back - angle);
  diff = std::fmin(diff, kFuzzTurn - diff);
  Check(diff <= (unit == kv::kAngleBearing && !relative ? kv::kBearingAxisTolerance : kFuzzSecond));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("kv_angle_fuzz");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::int16_t unit = -1; unit <= 6; ++unit) {
    for (const bool relative : {false, true}) {
      double angle = 0.5;
      std::int16_t message = -1;
      if (kv::ParseAngleInput(text, unit, relative, angle, message)) {
        Check(message == 0);
        Check(angle >= 0 && angle < kFuzzTurn);
        CheckFieldText(unit, relative, angle);
      } else {
        Check(angle == 0.5);
        Check(message == 0 || message == kv::kAngleMinutesMessage || message == kv::kAngleSecondsMessage);
      }
    }
  }
  return 0;
}
