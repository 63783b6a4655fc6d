/*
 * Checks area and volume texts across the unit systems, the settings and the size limits. The
 * message hook answers with the message number in braces, so an expected text shows both the
 * digits and the unit word that was picked. One table covers the texts themselves; a second test
 * with fake ports covers the info line, which is written to only for acres beyond the count.
 */
#include "foundation/text/area_volume_format.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::FakeInfoLine;
using testing::FakeStatus;
using testing::FreshContext;

// Every message answers "{n}", so the texts show which unit word was chosen.
class AreaVolumeFormatTest : public ::testing::Test {
 protected:
  AreaVolumeFormatTest() {
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
  }
  FreshContext fresh;
};

// The x values are in drawing units, so the metric constants are derived from the size of one unit
// in millimetres.
constexpr double kUnitsPerMetre = 1000 / kMillimetresPerUnit;
constexpr double kSquareMetre = kUnitsPerMetre * kUnitsPerMetre;
// A foot is 384 drawing units, 12 inches of 32 units.
constexpr double kSquareFoot = 384.0 * 384.0;
constexpr double kCubicFoot = 384.0 * 384.0 * 384.0;
constexpr double kCubicCentimetre = 10 / kMillimetresPerUnit * 10 / kMillimetresPerUnit * 10 / kMillimetresPerUnit;

TEST_F(AreaVolumeFormatTest, UnitsAndCounts) {
  const TLengthSettings none;
  const TLengthSettings noSymbol{.noUnitSymbol = true};
  const TLengthSettings acres{.areaInAcres = true};
  const TLengthSettings oneDecimal{.roundToDecimals = true, .decimals = 1};
  // 144 * 1024 is 144 square inches of 32 * 32 units, hence 1 square foot in system 0 and 144 in
  // system 4. With one decimal, 12.125 becomes 12.1 because the remainder 25 is below half of 100,
  // and 0.004 becomes ".0" since rounding writes no zero before the point. The rows with 1e7 pass
  // the count and switch to the real form, and those with 1e38 pass that as well and give message
  // 1324.
  const struct {
    TLengthUnitSystem system;
    int kind;
    double x;
    TLengthSettings settings;
    const char* text;
  } rows[] = {
      {3, kAreaKind, kSquareMetre, none, "1{1331}"},
      {7, kAreaKind, kSquareMetre, none, "1000000{1333}"},
      {6, kAreaKind, kSquareMetre, none, "10000{1332}"},
      {8, kAreaKind, kSquareMetre, none, "1{1331}"},
      {9, kAreaKind, kSquareMetre, none, "1{1331}"},
      {10, kAreaKind, kSquareMetre, none, "1000000"},
      {3, kAreaKind, 12.5 * kSquareMetre, none, "12.50{1331}"},
      {3, kAreaKind, 12 * kSquareMetre, none, "12{1331}"},
      {3, kAreaKind, 12.125 * kSquareMetre, none, "12.125{1331}"},
      {3, kAreaKind, 12.125 * kSquareMetre, oneDecimal, "12.1{1331}"},
      {3, kAreaKind, 0.004 * kSquareMetre, oneDecimal, ".0{1331}"},
      {3, kAreaKind, -12.5 * kSquareMetre, none, "12.50{1331}"},
      {3, kAreaKind, 12.5 * kSquareMetre, noSymbol, "12.50"},
      {3, kAreaKind, 1e7 * kSquareMetre, none, "1.e7{1331}"},
      {3, kAreaKind, 1e38, none, "{1324}"},
      {3, kVolumeKind, kSquareMetre * kUnitsPerMetre, none, "1{1517}"},
      {6, kVolumeKind, kSquareMetre * kUnitsPerMetre, none, "1000000{1518}"},
      {7, kVolumeKind, kCubicCentimetre, none, "1000{1519}"},
      {0, kAreaKind, 144 * 1024, none, "1{481}{89}"},
      {2, kAreaKind, 2.5 * kSquareFoot, none, "2.50{481}{89}"},
      {4, kAreaKind, 144 * 1024, none, "144{481}{90}"},
      {0, kAreaKind, 144 * 1024, noSymbol, "1"},
      {0, kAreaKind, 43560 * kSquareFoot, acres, "1{1097}"},
      {0, kAreaKind, 43560 * kSquareFoot, TLengthSettings{.noUnitSymbol = true, .areaInAcres = true}, "1{1097}"},
      {5, kAreaKind, 43560 * kSquareFoot / 20, acres, "0.05{1097}"},
      {1, kVolumeKind, kCubicFoot, none, "1 {89}3"},
      {4, kVolumeKind, kCubicFoot, none, "1728{90}3"},
      {1, kVolumeKind, kCubicFoot, acres, "1 {89}3"},
      {0, kAreaKind, 1e7 * kSquareFoot, none, "1.e7{481}{89}"},
      {0, kAreaKind, 1e7 * kSquareFoot, noSymbol, "1.e7{481}"},
      {2, kVolumeKind, 1e7 * kCubicFoot, none, "1.e7 {89}3"},
      {0, kAreaKind, 1e38, none, "{1324}"},
      {11, kAreaKind, 1, none, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " in system " + std::to_string(row.system));
    TShortString text;
    FormatAreaOrVolumeAs(text, row.system, row.kind, row.x, row.settings);
    EXPECT_EQ(text.Str(), row.text);
  }
}

TEST_F(AreaVolumeFormatTest, AcresTooLargeToCountAreAlsoShownOnTheInfoLine) {
  FakeStatus status;
  FakeInfoLine infoLine;
  TShortString text;
  // This is 100 acres, yet the limit is tested on the thousandths of a square foot, 4356000000,
  // which no longer fit the count.
  FormatAreaOrVolumeAs(text, kUnitsFeetInchFraction, kAreaKind, 4356000 * kSquareFoot, {.areaInAcres = true});
  EXPECT_EQ(text.Str(), "100.0{1097}");
  // Comparing the whole list also proves that the text is shown exactly once.
  EXPECT_EQ(status.calls, std::vector<std::string>{"info 100.0{1097}"});
}

}  // namespace
}  // namespace kv
