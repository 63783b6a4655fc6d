// Mode 1142 on the engine harness: the keys of the quantity-link menu, the length, the element
// bank for a missing link, and the settings kept in the drawing when the mode leaves.
#include "catalogue/selection/quantity_link_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_services.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/store/stored_bytes.h"
#include "database/testing/fake_ports.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"

namespace kv {
namespace quantity_link_mode_test {

// Function key n has the code 314 + n here, so F1 is 315 and F9 is 323.
constexpr std::int16_t kF1 = 315, kF2 = 316, kF4 = 318, kF5 = 319, kBack = 349, kF9 = 323;

class QuantityLinkMode : public ::testing::Test {
 protected:
  // The switches outlive a single test, so they are set before each one: length 100 and numbering
  // off, which the checks for 100 further down rely on.
  QuantityLinkMode() {
    RegisterCatalogueModes();
    QuantitySwitches() = TQuantitySwitches{100, false};
    DrawingSettings().SetLengthUnitSystem(3);  // lengths typed in metres
    // The links' name prefix is a message text: the quantity link is found by its real name.
    Hooks().messageText = [](int n) { return n == 2155 ? std::string("DB@") : "{" + std::to_string(n) + "}"; };
  }
  // The last test registers a handler for 591 that captures a local counter by reference, so it
  // must be gone before another test runs.
  ~QuantityLinkMode() override {
    UnregisterMode(591);
    QuantitySwitches() = TQuantitySwitches();
  }

  static void AddQuantityLink() {
    TDbLink link;
    link.table = TShortString("QTY");
    link.extension = TShortString("DBF");
    link.key = TShortString("Q");
    ASSERT_TRUE(WriteDrawingDbLink("ARTIC_Q", link, false));
  }
  void Open(std::initializer_list<std::int16_t> keys) {
    h.Keys(keys);
    h.Run(kQuantityLinkMode);
  }
  // The whole frame stack is compared, so a length input or an element bank still open makes this
  // false.
  bool InMenu() const { return h.Frames() == std::vector<std::int16_t>{0, kQuantityLinkMode, 11, 3}; }
  // Bytes 0 to 3 hold the length as a 32-bit float and byte 4 the numbering flag. Without a stored
  // blob the result is false and both arguments keep their values.
  static bool Blob(float& length, std::uint8_t& flag) {
    TIdBlob<6> blob;
    if (!ReadIdBlob17(blob)) return false;
    length = GetF32(blob.data(), 0);
    flag = blob[4];
    return true;
  }
  bool Shown(std::string_view text) {
    for (const std::string& line : h.InfoTexts())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  testing::TEngineHarness h;
  testing::FakeCatalogue catalogue;
  testing::FakeEngine engine;
};

// F1 turns state 0 into 1 and states 1 and 2 into 0, clearing the key only on the way off. F2
// takes state 2 to 1 and leaves 0 and 1 alone; F9 changes nothing.
TEST_F(QuantityLinkMode, TheTogglesFollowTheLinkStateAndTheMenuShowsThem) {
  AddQuantityLink();
  struct Case {
    std::uint8_t before;
    std::int16_t key;
    std::uint8_t after;
    bool cleared;
  };
  for (const Case c : {Case{0, kF1, 1, false}, Case{1, kF1, 0, true}, Case{2, kF1, 0, true}, Case{2, kF2, 1, false},
                       Case{0, kF2, 0, false}, Case{1, kF2, 1, false}, Case{1, kF9, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.key));
    ViewState().SetQuantityLinkState(c.before);
    catalogue.calls.clear();
    Open({c.key});
    EXPECT_EQ(ViewState().QuantityLinkState(), c.after);
    EXPECT_EQ(catalogue.calls == std::vector<std::string>{"clear key"}, c.cleared);
    ASSERT_TRUE(InMenu());
    const std::string labels = testing::KeyMenuLabels();
    // A star after a label marks a toggle that is on: state 1 stars both labels, state 0 neither.
    EXPECT_NE(labels.find(c.after != 0 ? "1:{6481}*" : "1:{6481} "), std::string::npos) << labels;
    EXPECT_EQ(labels.find("2:{6482}*") != std::string::npos, c.after == 1) << labels;
    h.Key(kBack);
    h.Run();
  }
}

TEST_F(QuantityLinkMode, TheLengthAndTheNumberingAreKeptInTheDrawingWhenTheModeLeaves) {
  Open({kF4});
  EXPECT_NE(testing::KeyMenuLabels().find("4:{6553}*"), std::string::npos);
  h.Keys({kF5, kBack});  // the length input left without Enter keeps the length
  h.Run();
  ASSERT_TRUE(InMenu());
  EXPECT_FLOAT_EQ(QuantitySwitches().length, 100);
  float length = 0;
  std::uint8_t flag = 0;
  EXPECT_FALSE(Blob(length, flag)) << "nothing is written before the mode leaves";

  h.Key(kF5);
  h.Text("2.5");
  h.Point(10, 10);  // a point keeps the menu; it starts a line, which the first back key ends
  h.Run();
  EXPECT_TRUE(InMenu());
  h.Keys({kBack, kBack});
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  ASSERT_TRUE(Blob(length, flag));
  // The 2.5 metres typed are 2500 millimetres, and 2500 / 0.79375 gives about 3149.61 as the
  // stored length.
  EXPECT_NEAR(length, 2500 / 0.79375, 0.01);
  EXPECT_EQ(flag, 255);
  EXPECT_TRUE(QuantitySwitches().keyIncrement);

  // F4 toggles the numbering off again, so the flag goes from 255 to 0, while the length from the
  // first visit must survive a visit that never touches it.
  Open({kF4, kBack});
  ASSERT_TRUE(Blob(length, flag));
  EXPECT_NEAR(length, 2500 / 0.79375, 0.01);
  EXPECT_EQ(flag, 0);
}

TEST_F(QuantityLinkMode, WithoutALinkF1GoesToTheElementBankAndBack) {
  // No element banks: the unknown mode is reported, the menu stays and its settings are kept.
  UnregisterMode(591);
  Open({kF1});
  EXPECT_EQ(engine.calls, std::vector<std::string>{"info 6484"});
  EXPECT_TRUE(Shown("{1366}591"));
  EXPECT_EQ(catalogue.calls, std::vector<std::string>{"clear key"});
  ASSERT_TRUE(InMenu());
  h.Key(kBack);
  h.Run();
  float length = 0;
  std::uint8_t flag = 0;
  // The blob exists although the element bank could not be opened: the mode stayed alive and wrote
  // its settings on the ordinary way out.
  EXPECT_TRUE(Blob(length, flag));
  EXPECT_FLOAT_EQ(length, 100);

  int bankCalls = 0;
  ASSERT_TRUE(RegisterMode(591, DefineMode<char, void>([&](char&) {
                                                  ++bankCalls;
                                                  return kModeLeave;
                                                },
                                                [](char&) { return kModeLeave; })));
  // The report from the first half would otherwise still be found by the check that no unknown
  // mode was reported.
  h.ClearShown();
  Open({kF1});
  EXPECT_EQ(bankCalls, 1);
  EXPECT_FALSE(Shown("{1366}"));
  EXPECT_EQ(ViewState().QuantityLinkState(), 0);
  EXPECT_TRUE(InMenu());
}

}  // namespace quantity_link_mode_test
}  // namespace kv
