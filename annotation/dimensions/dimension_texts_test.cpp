// The value texts of a dimension stored as texts: tolerances beside the value, limits in its place,
// how a vanishing tolerance is written, and a layer that refuses them.
#include "annotation/dimensions/dimension_texts.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
namespace dimension_texts_test {

TVec3 V(float x, float y) { return MakeVec(x, y, 0); }

class DimensionTexts : public ::testing::Test {
 protected:
  // The settings come before InitLinearDimension because the texts take size, weight, slant and
  // width factor from the dimension record. The length 1259.84 is one metre in drawing units and
  // is written "1.00 m".
  DimensionTexts() {
    testing::UseNewDrawingSettings();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
    d.SetReal(settings_at::kDimTextSize, 100);
    d.SetReal(settings_at::kDimTextAspect, 0.8f);
    d.SetReal(settings_at::kDimTextSlant, 0.1f);
    d.SetShort(settings_at::kDimTextWeight, 2);
    d.SetShort(settings_at::kDimDirection, 0);
    InitLinearDimension(dimension, V(0, 0), V(1259.84f, 0), V(0, 300));
    style.styleName = "KOTY";
  }
  // Only texts on the current layer are returned, in chain order, which the tests compare with the
  // order of storing.
  std::vector<TEntityRecord> Texts() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(DrawingSettings().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::chars) out.push_back(r);
    }
    return out;
  }
  // The group starts at y 200 with angle 0, no prefix and a blank of 30; the heights expected
  // below follow from these.
  int Store(std::string_view text, float value) {
    return AddDimensionValueTexts(text, V(100, 200), style, "", value, false, 30, dimension, 0);
  }

  testing::TAnnotationHarness h;
  TEntityRecord dimension;
  TDimensionTextStyle style;
};

TEST_F(DimensionTexts, TolerancesBesideTheValue) {
  TDrawingSettings& d = DrawingSettings();
  d.SetFlag(settings_at::kDimTolerance, true);
  struct TCase {
    float plus, minus;
    std::vector<std::string> texts;
  };
  // Equal tolerances give one text with the plus-minus mark, different ones give minus and then
  // plus, and 1e-7 lies under the 1e-6 limit and gives none. The mark is a literal of its own
  // because a hex escape would take the digits after it as well.
  const TCase cases[] = {
      {0.2f * 1259.84f, 0.2f * 1259.84f, {"1.00", "\x80" "0.20 m"}},
      {0.2f * 1259.84f, 0.1f * 1259.84f, {"1.00", "-0.10 m", "+0.20 m"}},
      {1e-7f, 0, {"1.00"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.texts.size());
    // The texts of the previous case are removed, as Texts reads the whole layer.
    for (const TEntityRecord& r : Texts()) DeleteEntity(r);
    d.SetReal(settings_at::kDimTolPlus, c.plus);
    d.SetReal(settings_at::kDimTolMinus, c.minus);
    // The value is passed without a unit and stored as given; only the tolerances are formatted by
    // the code under test.
    EXPECT_EQ(Store("1.00", 1259.84f), static_cast<int>(c.texts.size()));
    const std::vector<TEntityRecord> texts = Texts();
    std::vector<std::string> got;
    for (const TEntityRecord& r : texts) got.emplace_back(r.txt.View());
    EXPECT_EQ(got, c.texts);
    for (const TEntityRecord& r : texts) {
      EXPECT_EQ(r.txtsiz, 100);
      EXPECT_FLOAT_EQ(r.aspect, 0.8f);
      EXPECT_FLOAT_EQ(r.slant, 0.1f);
      EXPECT_EQ(r.width, 2);
      TShortString name;
      EXPECT_TRUE(ReadTextStyleNameAttribute(r, name));
      EXPECT_EQ(name.View(), "KOTY");
    }
    if (texts.size() == 3) {
      // Stacked half a text size below and above the corner after the value.
      EXPECT_NEAR(texts[1].start.y, 150, 1e-3);
      EXPECT_NEAR(texts[2].start.y, 250, 1e-3);
      EXPECT_GT(texts[1].start.x, 100);
      // Both start at the same corner, so they stand exactly one above the other.
      EXPECT_EQ(texts[1].start.x, texts[2].start.x);
    }
  }
}

TEST_F(DimensionTexts, VanishingToleranceValues) {
  TDrawingSettings& d = DrawingSettings();
  d.SetShort(settings_at::kLengthUnitSystem, 7);
  d.SetFlag(settings_at::kDimZeroDecimalsOn, true);
  struct TCase {
    std::int16_t decimals;
    std::int16_t system;
    bool noUnit;
    std::string want;
  };
  const std::string mm = " " + MessageText(Msg(93));
  // Five decimals are held to three, and none leaves a "0" without a point. System 4 writes
  // fractions, so it has no point but the inch mark; system 10 gets no mark even though marks are
  // switched on.
  const TCase cases[] = {
      {2, 7, false, ".00" + mm}, {5, 7, false, ".000" + mm}, {0, 7, false, "0" + mm},
      {2, 7, true, ".00"},       {2, 4, false, "00\""},      {1, 10, false, ".0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.want);
    d.SetShort(settings_at::kDimZeroDecimals, c.decimals);
    d.SetShort(settings_at::kLengthUnitSystem, c.system);
    d.SetFlag(settings_at::kDimNoUnitMark, c.noUnit);
    TShortString text;
    // An exact zero takes the same path as any value up to 1e-6.
    FormatToleranceValue(text, false, 0);
    EXPECT_EQ(std::string(text.View()), c.want);
  }
}

TEST_F(DimensionTexts, LimitsReplaceTheValueUnlessItWasEdited) {
  TDrawingSettings& d = DrawingSettings();
  d.SetFlag(settings_at::kDimLimits, true);
  d.SetReal(settings_at::kDimTolPlus, 0.5f * 1259.84f);
  d.SetReal(settings_at::kDimTolMinus, 0.25f * 1259.84f);
  TShortString value;
  // The text must be exactly what the formatter writes, or it would count as edited and no limits
  // would appear.
  FormatDimensionValue(value, false, 1259.84f);
  EXPECT_EQ(Store(value.View(), 1259.84f), 2);
  std::vector<TEntityRecord> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  // The lower limit is stored first: 1 - 0.25 metres, then 1 + 0.5.
  EXPECT_EQ(texts[0].txt.View(), "0.75 m");
  EXPECT_EQ(texts[1].txt.View(), "1.50 m");
  EXPECT_NEAR(texts[0].start.y, 150, 1e-3);
  // The upper limit is counted from the lower one: 96 is the text offset a new drawing has, which
  // the fixture leaves alone, and 100 is the text size.
  EXPECT_NEAR(texts[1].start.y, 150 + 96 + 100, 1e-3);
  for (TEntityRecord& r : texts) DeleteEntity(r);
  // This text differs from the formatted value, so it is stored as it is, alone.
  EXPECT_EQ(Store("ca 1 m", 1259.84f), 1);
  texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].txt.View(), "ca 1 m");
}

TEST_F(DimensionTexts, ALockedLayerStoresNothing) {
  // Tolerances are on, so there would be more than one text to store; the 0 below covers the whole
  // group.
  DrawingSettings().SetFlag(settings_at::kDimTolerance, true);
  DrawingSettings().SetReal(settings_at::kDimTolPlus, 100);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  // The layer is read, changed and written back, so only this flag differs; with it set the layer
  // takes no new texts.
  layer.owneratr = true;
  WriteLayer(layer);
  EXPECT_EQ(Store("1.00", 1259.84f), 0);
  EXPECT_TRUE(Texts().empty());
}

}  // namespace dimension_texts_test
}  // namespace
}  // namespace kv
