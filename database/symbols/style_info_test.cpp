/*
 * Checks the info line and the transparent keys against fake ports and a drawing without loaded
 * line types. The fixture replaces the message texts, so the expected strings show which message
 * numbers were asked for. Each test sets the current style or the system state and then calls the
 * function under test.
 */
#include "database/symbols/style_info.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/store/record_store.h"
#include "database/testing/fake_style_info.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

// A drawing whose line-type table holds no types yet.
class StyleInfoTest : public ::testing::Test {
 protected:
  StyleInfoTest() {
    EXPECT_TRUE(CreateSwapStore());
    Hooks().messageText = [](int n) -> std::string {
      // Only the two messages of the info line get words; another number comes back in braces, so
      // {137} in an expected text shows that the line-type name was taken from message 137.
      if (n == 139) return "Typ cary: ";
      if (n == 618) return "Barva: ";
      return "{" + std::to_string(n) + "}";
    };
    colours.names[4] = "cervena";
  }
  testing::TStoreFixture store;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::FakeStyleInfo colours;
};

TEST_F(StyleInfoTest, LineTypeAndColourOnTheInfoLine) {
  const struct {
    std::int16_t lineType;
    bool follows;
    const char* info;
    float factor;
  } cases[] = {
      {2, true, "info Typ cary: {137}. Barva: cervena.", 100},  // built in: the factor stays
      {7, false, "info Typ cary: . Barva: cervena.", 100},     // a loaded type, no table yet
      {7, true, "info Typ cary: . Barva: cervena.", 384},      // its factor 1 x 384
  };
  for (const auto& c : cases) {
    status.calls.clear();
    // The style is set afresh for each case because ShowStyleInfo may overwrite its factor. Colour
    // 4 is the one named in the fixture, and 100 is the factor that must survive the first two
    // cases.
    CurrentEntityStyle() = TEntityStyle{4, c.lineType, 1, 0, 100, 0};
    colours.factorFollowsType = c.follows;
    ShowStyleInfo();
    EXPECT_EQ(status.calls, std::vector<std::string>{c.info}) << c.lineType;
    EXPECT_EQ(CurrentEntityStyle().factor, c.factor) << c.lineType << " " << c.follows;
  }
}

TEST_F(StyleInfoTest, TransparentKeysFollowTheDisplayListAndTheView) {
  EXPECT_FALSE(IsTransparentKey(517));
  Sys().displayListMode = 2;
  EXPECT_TRUE(IsTransparentKey(517));
  EXPECT_TRUE(IsTransparentKey(384));
  EXPECT_FALSE(IsTransparentKey(385));
  // The display-list mode stays 2 from above, so the view kind alone swaps the answers for 384 and
  // 385.
  ViewState().SetViewKind(6);
  EXPECT_FALSE(IsTransparentKey(384));
  EXPECT_TRUE(IsTransparentKey(385));
}

}  // namespace
}  // namespace kv
