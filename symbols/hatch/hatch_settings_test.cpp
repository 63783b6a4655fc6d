/*
 * Sets up default settings in a fresh store, then writes the hatch settings and reads them back.
 * Name, style, scale and angle share the drawing settings record, while the origin is a blob and
 * the outline switch sits in the view state, so values are read again after later writes to catch
 * overlaps.
 */
#include "symbols/hatch/hatch_settings.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace {

TEST(HatchSettings, NewDrawingsStartWithSteelAndTheSettingsKeepWhatIsSet) {
  testing::TStoreFixture store;
  DefaultViewState(ViewState());
  DefaultDrawingSettings(DrawingSettings(), ViewState());
  EXPECT_EQ(HatchPatternName(), "steel");
  EXPECT_EQ(HatchStyle(), 1);
  EXPECT_EQ(HatchScale(), 200.0f);
  EXPECT_EQ(HatchAngle(), 0.0f);
  EXPECT_EQ(HatchOrigin(), (TVec3{0, 0, 0}));
  EXPECT_FALSE(HatchOutlineHidden());

  // Eight characters fill the name's field and leave the scale behind it alone.
  SetHatchPatternName("CONCRETE9");
  // The ninth character, "9", is cut.
  EXPECT_EQ(HatchPatternName(), "CONCRETE");
  EXPECT_EQ(HatchScale(), 200.0f);
  SetHatchPatternName("ab  ");
  // The blanks go when the name is read.
  EXPECT_EQ(HatchPatternName(), "ab");
  SetHatchStyle(4);
  SetHatchScale(0.5f);
  SetHatchAngle(-1.25f);
  SetHatchOrigin({1, -2, 3});
  SetHatchOutlineHidden(true);
  EXPECT_EQ(HatchStyle(), 4);
  EXPECT_EQ(HatchScale(), 0.5f);
  EXPECT_EQ(HatchAngle(), -1.25f);
  EXPECT_EQ(HatchOrigin(), (TVec3{1, -2, 3}));
  EXPECT_TRUE(HatchOutlineHidden());
  EXPECT_EQ(HatchPatternName(), "ab");

  // The relative origin of the coordinate readout has bytes of its own.
  DrawingSettings().SetRelativeOrigin(7, 8, 9);
  EXPECT_EQ(HatchOrigin(), (TVec3{1, -2, 3}));
  // Now the other way round: writing the hatch origin must leave the readout's 7 and 9 alone.
  SetHatchOrigin({4, 5, 6});
  EXPECT_EQ(DrawingSettings().RelativeOrigin(0), 7.0f);
  EXPECT_EQ(DrawingSettings().RelativeOrigin(2), 9.0f);
}

}  // namespace
}  // namespace kv
