// A measured value placed by the text commands' builder: one text in the current text settings
// with its style attributes, where the 2D commands' own default would carry none.
#include "annotation/text/text_placement.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "annotation/testing/annotation_harness.h"
#include "annotation/text/text_entry.h"
#include "commands2d/ports/annotation.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/store/entity_address.h"
#include "database/undo/undo_journal.h"

namespace kv {
namespace {
namespace text_placement_test {

TEST(TextPlacement, AValueIsOneTextInTheTextSettingsWithItsStyle) {
  testing::TAnnotationHarness h;
  InitUndoJournals();
  TDrawingSettings& d = DrawingSettings();
  d.SetString(settings_at::kTextFont, kSettingsFontNameMax, "ROMAN");
  d.SetReal(settings_at::kTextHeight, 40);
  d.SetReal(settings_at::kTextAspect, 1);
  d.SetDefaultBase(2);
  d.SetDefaultHeight(7);
  CurrentTextSettings() = DefaultTextSettings();
  const auto texts = [&] {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(h.layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::chars) out.push_back(r);
    }
    return out;
  };
  BeginUndoStep();
  EXPECT_FALSE(TextPlacementPort().PlaceText(TShortString("   "), MakeVec(0, 0, 0)));
  ASSERT_TRUE(TextPlacementPort().PlaceText(TShortString("12.50 m"), MakeVec(10, 20, 0)));
  EndUndoStep(Msg(3431));
  std::vector<TEntityRecord> placed = texts();
  ASSERT_EQ(placed.size(), 1U);
  EXPECT_EQ(placed[0].txt.Str(), "12.50 m");
  EXPECT_FLOAT_EQ(placed[0].start.x, 10);
  EXPECT_FLOAT_EQ(placed[0].start.y, 20);
  EXPECT_FLOAT_EQ(placed[0].txtsiz, 40);
  EXPECT_FLOAT_EQ(placed[0].base, 2);
  EXPECT_FLOAT_EQ(placed[0].hite, 7);
  EXPECT_FALSE(IsNilAddress(placed[0].attrHead));
  // The default that stands in without the text commands: the same text, no style attributes.
  TTextPlacementPort* installed = InstallTextPlacementPort(nullptr);
  ASSERT_NE(installed, nullptr);
  ASSERT_TRUE(TextPlacementPort().PlaceText(TShortString("1.00 m"), MakeVec(10, 80, 0)));
  placed = texts();
  ASSERT_EQ(placed.size(), 2U);
  EXPECT_EQ(placed[1].txt.Str(), "1.00 m");
  EXPECT_FLOAT_EQ(placed[1].txtsiz, 40);
  EXPECT_TRUE(IsNilAddress(placed[1].attrHead));
  InstallTextPlacementPort(installed);
  CloseUndoJournals();
}

}  // namespace text_placement_test
}  // namespace
}  // namespace kv
