// Feeds one text with computed fields to their expansion, the markup's removal and the clearing of
// the shown value. The first byte gives the drawing's unit system ('0' + system: ":" is 10), the
// second its switches (bit 0 field format, bit 1 unit words off, bit 2 fixed decimals, bits 3-4
// the decimal places), the rest is the text, braces and bars in any order.
// What must hold for any input: no crash, no undefined behaviour, a text within 255 characters, an
// unexpanded text returned as it was, an expansion that only inserts after the first "|", markup
// removal and clearing that never lengthen a text, clearing that is idempotent, and a cleared
// field that comes back to itself when it is expanded and cleared again.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target computed_fields_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/computed_fields_fuzz -max_total_time=3600 <copy> fuzz/corpus/computed_fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "annotation/fields/computed_fields.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/records/attributes.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/short_string.h"
#include "fuzz/scratch_state.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The calculator's names and the unit words as data/messages.txt ships them.
std::string ShippedText(int n) {
  switch (n) {
    case 89: return "ft";
    case 90: return "in";
    case 91: return "m";
    case 92: return "cm";
    case 93: return "mm";
    case 481: return " \xe8tv. ";
    case 1324: return "Hodnota je p\xfd\xa1li\xe7 velk\xa0";
    case 1331: return " m2";
    case 1332: return " cm2";
    case 1333: return " mm2";
    case 2143: return ",,,,,,,,,,,, ABS, ARCTG, SIN, COS, TG, LN, EXP, SQR, SQRT, PI,-,-,";
    case 2144: return " INT, FRAC, LOG, KA, KB, KC, BODX, BODY, BODZ, ZAKLAD, VYSKA, KD, KE, KF,";
    case 2145: return " KG,";
    case 2167: return "S";
    default: return std::string();
  }
}

bool Setup() {
  kv::fuzz::UseScratchStateFolder("kv_computed_fields_fuzz");
  Check(AllocSystemVariables() && AllocCalcVariables());
  Hooks().messageText = ShippedText;
  SetCalcConstant(6, 1.5e7);
  SetCalcConstant(7, 5039.4);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  Check(ready);
  if (size < 2) return 0;
  const auto system = static_cast<std::int16_t>(static_cast<std::uint8_t>(data[0] - '0') % 11);
  const std::uint8_t switches = data[1];
  TDrawingSettings& settings = DrawingSettings();
  settings.SetLengthUnitSystem(system);
  ViewState().SetFieldFormatSwitch((switches & 1) != 0);
  settings.SetFlag(unit_settings_at::kUnitSymbolsOff, (switches & 2) != 0);
  settings.SetFlag(unit_settings_at::kFixedDecimals, (switches & 4) != 0);
  settings.SetShort(unit_settings_at::kDecimals, static_cast<std::int16_t>((switches >> 3) & 3));
  const TShortString text(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));

  TShortString out;
  const int result = ExpandComputedTextField(text, out);
  Check(result == kFieldExpanded || result == kFieldNotExpanded);
  Check(out.Length() <= kShortStringMax);
  const std::size_t bar = text.View().find('|');
  if (result == kFieldNotExpanded) {
    Check(out == text);
  } else {
    Check(bar != std::string_view::npos && out.Length() >= text.Length());
    const std::size_t added = static_cast<std::size_t>(out.Length() - text.Length());
    Check(out.View().substr(0, bar + 1) == text.View().substr(0, bar + 1));
    Check(out.View().substr(bar + 1 + added) == text.View().substr(bar + 1));
  }

  TShortString stripped = text;
  StripFieldMarkup(stripped);
  Check(stripped.Length() <= text.Length());

  TShortString cleared, again;
  ClearComputedFieldValue(text, cleared);
  Check(cleared.Length() <= text.Length());
  ClearComputedFieldValue(cleared, again);
  Check(again == cleared);

  TShortString expanded;
  const bool closed = bar != std::string_view::npos && text.View().find('}', bar + 1) != std::string_view::npos;
  if (closed && ExpandComputedTextField(cleared, expanded) == kFieldExpanded) {
    const std::string_view inserted =
        expanded.View().substr(bar + 1, static_cast<std::size_t>(expanded.Length() - cleared.Length()));
    if (inserted.find('}') == std::string_view::npos) {
      TShortString back;
      ClearComputedFieldValue(expanded, back);
      Check(back == cleared);
    }
  }
  return 0;
}
