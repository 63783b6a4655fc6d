// Feeds one typed length to the length parsers in every unit system and writes what they read in
// every form, checking what must hold for any input: no crash, no undefined behaviour, finite
// lengths, a failed parse that leaves its output alone, and length-field texts that read back as
// the length they were written from.
//
// The first byte chooses the settings: 0x01 fixed decimals, 0x06 their count, 0x08 half
// millimetres, 0x10 no unit symbols, 0x20 "," as the user's decimal separator, 0x40 5-mm steps.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target length_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/length_fuzz -max_total_time=3600 <copy> fuzz/corpus/length.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/text/area_volume_format.h"
#include "foundation/text/length_format.h"
#include "foundation/text/length_parse.h"
#include "foundation/text/short_string.h"
#include "fuzz/scratch_state.h"
#include "platform/text/locale.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void WriteEveryForm(kv::TLengthUnitSystem system, double x, const kv::TLengthSettings& settings) {
  kv::TShortString text;
  for (const bool raised : {false, true}) {
    kv::FormatLengthAs(text, system, raised, x, settings);
    kv::FormatLengthInUnits(text, system, raised, x, settings);
    kv::FormatMetresCentimetres(text, raised, x, settings);
  }
  kv::FormatAreaOrVolumeAs(text, system, kv::kAreaKind, x * x, settings);
  kv::FormatAreaOrVolumeAs(text, system, kv::kVolumeKind, x * x * x, settings);
}

// The length-field text of x reads back within half its last step (a millimetre, a thirty-second
// or a hundredth of an inch at most). Too large a length has a message in place of a text.
void CheckFieldText(kv::TLengthUnitSystem system, double x) {
  const kv::TShortString text = kv::FormatLengthForInput(system, x);
  if (text.Empty()) return;
  double back = 0;
  Check(kv::ParseLengthInput(text, system, back));
  const double expected = text == "INCH" ? std::fabs(x) : x;
  Check(std::fabs(back - expected) <= 0.7 + 1e-9 * std::fabs(x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("kv_length_fuzz");
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  kv::TLengthSettings settings;
  settings.roundToDecimals = (options & 0x01) != 0;
  settings.decimals = static_cast<std::int16_t>((options >> 1) & 0x03);
  settings.halfMillimetres = (options & 0x08) != 0;
  settings.noUnitSymbol = (options & 0x10) != 0;
  settings.fiveMillimetres = (options & 0x40) != 0;
  kv::platform::SetDecimalSeparator((options & 0x20) != 0 ? ',' : '.');

  for (kv::TLengthUnitSystem system = -1; system <= 11; ++system) {
    Check(kv::CleanLengthText(text, system, settings.noUnitSymbol).Length() <= kv::kShortStringMax);

    double typed = 0.5;
    if (kv::ParseLengthAs(text, system, settings.noUnitSymbol, typed)) {
      Check(std::isfinite(typed));
      WriteEveryForm(system, typed, settings);
    } else {
      Check(typed == 0.5);
    }

    double field = 0.25;
    const bool valid = kv::ParseLengthInput(text, system, field);
    Check(std::isfinite(field));
    if (text.empty()) Check(valid && field == 0.25);
    if (valid) CheckFieldText(system, field);
  }
  kv::platform::ResetDecimalSeparator();
  return 0;
}
