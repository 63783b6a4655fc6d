// Mode 334: a colour picked by key or by number gets the pen chosen in the navigator; colours out
// of range are asked again; a missing pen table is named on the info line within its width.
#include "output/pens/colour_pen_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/port_fake.h"
#include "output/ports/catalogue.h"
#include "output/print/print_settings.h"
#include "symbols/pens/pen_files.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {

class ScriptedNavigator final : public testing::TPortFake<TTableNavigatorPort> {
 public:
  void NavigatePenTable(std::string& table, int, std::uint16_t& recNo, std::string& key, int, std::int16_t& cancel,
                        std::int16_t& keyCode, std::int16_t colourScheme, std::int16_t penNumber) override {
    calls.push_back(table + " " + key + " " + std::to_string(recNo) + " " + std::to_string(colourScheme) + " " +
                    std::to_string(penNumber));
    keyCode = answerCode;
    cancel = answerCode == 13 ? 0 : 1;
    if (answerCode == 13) key = answerKey;
  }
  std::vector<std::string> calls;
  std::int16_t answerCode = 13;
  std::string answerKey;
};

class ColourPenModeTest : public ::testing::Test {
 protected:
  ColourPenModeTest() { RegisterColourPenMode(); }
  testing::TEngineHarness h;
  testing::TPenFolders pens;
  ScriptedNavigator navigator;
};

constexpr std::int16_t kShiftF8 = kKeyShiftF1 + 7;

TEST_F(ColourPenModeTest, AKeyedColourTakesThePenChosenInTheTable) {
  ASSERT_TRUE(AddStringAttribute("PENFILE", "PENS"));
  ASSERT_TRUE(AddIntegerAttribute("PENFORM", 2));
  testing::WriteFileBytes(pens.PenPath("PENS.DBF"), "table");
  SetPenOfColour(3, 4);
  navigator.answerKey = " 7";
  h.Keys({static_cast<std::int16_t>(kKeyF1 + 2)});
  h.Run(kColourPenMode);
  EXPECT_EQ(PenOfColour(3), 7);
  EXPECT_EQ(navigator.calls, (std::vector<std::string>{pens.PenFolder() + "/PENS 4 0 2 3"}));
  EXPECT_EQ(h.InfoTexts().front(), "{4908}PENS.dbf");

  // Nothing chosen, or a key that names no pen, keeps the pen.
  for (const auto& [code, key] : {std::pair<std::int16_t, std::string>{27, ""}, {13, "300"}, {13, "x"}}) {
    navigator.answerCode = code;
    navigator.answerKey = key;
    h.Keys({static_cast<std::int16_t>(kKeyF1 + 2)});
    h.Run();
    EXPECT_EQ(PenOfColour(3), 7) << key;
  }
  h.Keys({kBackKey});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // The pen menu is asked for by its mode, which this test leaves unregistered: the engine answers
  // it as absent.
  h.Keys({static_cast<std::int16_t>(kKeyShiftF1 + 8)});
  h.Run(kColourPenMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ColourPenModeTest, AColourByNumberOutOfRangeIsAskedAgain) {
  testing::WriteFileBytes(pens.PenPath("{4911}.DBF"), "table");
  navigator.answerKey = "12";
  h.Keys({kShiftF8});
  h.Text("300");
  h.Run(kColourPenMode);
  const std::vector<std::string> shown = h.InfoTexts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "{1834}"), shown.end());
  EXPECT_TRUE(navigator.calls.empty());
  EXPECT_TRUE(h.Waiting());  // for the number, asked again
  h.Text("200");
  h.Run();
  EXPECT_EQ(PenOfColour(200), 12);
  ASSERT_EQ(navigator.calls.size(), 1u);
  EXPECT_EQ(h.InfoTexts().front(), "{4909}");
}

TEST_F(ColourPenModeTest, AMissingTableIsNamedWithin79Characters) {
  ASSERT_TRUE(AddStringAttribute("PENFILE", std::string(70, 'P')));
  SetPenOfColour(5, 9);
  h.Keys({static_cast<std::int16_t>(kKeyF1 + 4)});
  h.Run(kColourPenMode);
  const std::string text = h.InfoTexts().back();
  EXPECT_EQ(text.size(), 79u);
  EXPECT_EQ(text.substr(0, 6), "{6380}");
  EXPECT_EQ(text.substr(text.size() - 6), "{6381}");
  EXPECT_EQ(text.substr(text.size() - 10, 4), "PPPP");
  EXPECT_TRUE(navigator.calls.empty());
  EXPECT_EQ(PenOfColour(5), 9);
  EXPECT_EQ(MissingPenTableText("/short"), "{6380}/short{6381}");
}

}  // namespace
}  // namespace kv
