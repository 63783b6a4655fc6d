// The length inputs (modes 12, 13 and 599) driven through the engine harness with keys, texts and
// clicks.
#include "engine/prompts/length_input.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"

namespace kv {
namespace {

using testing::kEnterKey;
using testing::kEscapeKey;
using testing::TEngineHarness;

constexpr std::int16_t LengthKey(int n) { return FunctionKeyCode(n); }
constexpr double kMetre = 1000 / 0.79375;  // drawing units

class LengthInputTest : public ::testing::Test {
 protected:
  LengthInputTest() {
    DrawingSettings().SetLengthUnitSystem(3);  // metres
    Sys().lengthSteps.count = 2;
    Sys().lengthSteps.steps[0] = float(kMetre);
    Sys().lengthSteps.steps[1] = float(kMetre / 2);
  }

  // Mode 13 on a target of `start` metres with the given script; the harness runs until the script
  // is used up.
  void RunLength(double start, std::initializer_list<std::int16_t> keys, std::uint8_t absolute = 0) {
    value = float(start * kMetre);
    block = TLengthRequest{&value, 0, 10, absolute, 0};
    for (std::int16_t k : keys) h.Key(k);
    h.Run(kGetLengthMode, &block);
  }
  double Metres() const { return value / kMetre; }
  bool Waiting(std::int16_t mode) const {
    const std::vector<std::int16_t> frames = h.Frames();
    return std::find(frames.begin(), frames.end(), mode) != frames.end();
  }

  TEngineHarness h;
  float value = 0;
  TLengthRequest block;
};

TEST_F(LengthInputTest, StepsSignZeroAndTheKeysThatLeave) {
  const struct {
    const char* name;
    double start;
    std::initializer_list<std::int16_t> keys;
    double metres;
    std::int16_t endKey;
  } cases[] = {
      {"the first step replaces the value", 7, {LengthKey(1), kEnterKey}, 1, kEnterKey},
      {"steps add up", 7, {LengthKey(1), LengthKey(2), LengthKey(2), kEnterKey}, 2, kEnterKey},
      {"the sign turns the next steps", 0, {LengthKey(1), LengthKey(18), LengthKey(2), kEnterKey}, 0.5, kEnterKey},
      {"zero", 7, {LengthKey(19), kEnterKey}, 0, kEnterKey},
      {"a function key without a step brings the target back", 7, {LengthKey(1), LengthKey(5), kEnterKey}, 7, kEnterKey},
      {"other keys are ignored", 7, {LengthKey(1), kEscapeKey, kEscapeKey, 331, kEnterKey}, 1, kEnterKey},
      {"the back key leaves with the value", 7, {LengthKey(2), kBackKey}, 0.5, kBackKey},
      {"key 402 leaves", 7, {LengthKey(1), kLengthLeaveKey}, 1, kLengthLeaveKey},
  };
  for (const auto& c : cases) {
    RunLength(c.start, c.keys);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << c.name;
    EXPECT_EQ(block.endKey, c.endKey) << c.name;
    EXPECT_NEAR(Metres(), c.metres, 1e-5) << c.name;
  }
}

TEST_F(LengthInputTest, TheStepMenuReplacesTheCallersWhileItAsks) {
  ClearKeyMenu();
  SetKeyLabelText(5, "CALLER");
  RunLength(7, {LengthKey(18)});
  ASSERT_TRUE(Waiting(kGetLengthMode));
  const std::string steps = testing::KeyMenuLabels();
  EXPECT_EQ(steps.substr(0, 2), "1:");
  EXPECT_NE(steps.find(" 2:"), std::string::npos);
  EXPECT_NE(steps.find("18:"), std::string::npos);
  EXPECT_NE(steps.find("* 19:{3621} 20:{3480}"), std::string::npos) << steps << ": the sign key is on";
  EXPECT_EQ(steps.find("CALLER"), std::string::npos);
  EXPECT_EQ(h.InfoTexts().front(), "{866}");

  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(testing::KeyMenuLabels(), "5:CALLER");
}

TEST_F(LengthInputTest, WithoutStepKeysOnlyEnterAndTheBackKeysLeave) {
  Sys().noIncrementKeys = 1;
  ClearKeyMenu();
  RunLength(7, {LengthKey(1), LengthKey(19), kEnterKey});
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_NEAR(Metres(), 7, 1e-5);
  EXPECT_EQ(testing::KeyMenuLabels(), "");
}

TEST_F(LengthInputTest, AnAbsoluteLengthIsNeverNegative) {
  h.Text("-2");
  RunLength(7, {}, 1);
  EXPECT_NEAR(Metres(), 2, 1e-5);
}

TEST_F(LengthInputTest, TypedTextsExpressionsAndTheFieldsMaximum) {
  // An expression is shown as the length it gives; the second Enter takes it.
  RunLength(7, {});
  h.Text("=1.5+1");
  h.Run();
  EXPECT_TRUE(Waiting(kLengthFieldMode));
  EXPECT_EQ(testing::ShownInputField(h), "2.50");
  h.Key(kEnterKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_NEAR(Metres(), 2.5, 1e-5);

  // Eleven characters are one too many for the field of ten.
  h.ClearShown();
  RunLength(7, {});
  h.Text("12345678901");
  h.Run();
  EXPECT_EQ(h.InfoTexts().back(), "{2169}");
  EXPECT_TRUE(Waiting(kGetLengthMode));
  h.Text("1.05");
  h.Run();
  EXPECT_NEAR(Metres(), 1.05, 1e-5);

  // A text that does not read shows the old value again without a message.
  h.ClearShown();
  RunLength(7, {});
  h.Text("5a");
  h.Run();
  EXPECT_TRUE(Waiting(kGetLengthMode));
  EXPECT_EQ(testing::ShownInputField(h), "7.00");
  EXPECT_TRUE(h.InfoTexts().empty() || h.InfoTexts().back() == "{866}");
  h.Key(kEnterKey);
  h.Run();
  EXPECT_NEAR(Metres(), 7, 1e-5);

  // In feet and inches "=" is no expression: the text does not read.
  DrawingSettings().SetLengthUnitSystem(0);
  RunLength(7, {});
  h.Text("=2+3");
  h.Key(kEnterKey);
  h.Run();
  EXPECT_NEAR(Metres(), 7, 1e-5);
}

// The blocks are filled by hand: a request operation would aim the parameter pointer away from the
// event that the waiting root reads next.

// Mode 12 alone: a key that ends it keeps what the field showed, not the abandoned edit.
TEST_F(LengthInputTest, TheFieldEndedByAKey) {
  value = float(3 * kMetre);
  TLengthFieldRequest field{&value, 10, 0, 0};
  h.Text("9", false);
  h.Key(LengthKey(3));
  h.Run(kLengthFieldMode, &field);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(field.resultKind, kInputKeyEnded);
  EXPECT_EQ(field.endKey, LengthKey(3));
  EXPECT_NEAR(Metres(), 3, 1e-5);
}

TEST_F(LengthInputTest, ALengthOrAClick) {
  value = float(7 * kMetre);
  const TLengthOrPointRequest asked{0, &value, 0, 10, 0, 0, {}, 0};
  TLengthOrPointRequest either = asked;
  h.Point(40, 50);
  h.Run(kGetLengthOrPointMode, &either);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(either.pointGiven, 1);
  EXPECT_EQ(either.point[0], 40);
  EXPECT_EQ(either.point[1], 50);
  EXPECT_NEAR(Metres(), 7, 1e-5);

  // Steps, then a typed length; Esc does not end it.
  either = asked;
  h.Keys({LengthKey(1), LengthKey(2), kEscapeKey, kEscapeKey});
  h.Run(kGetLengthOrPointMode, &either);
  EXPECT_TRUE(Waiting(kGetLengthOrPointMode));
  EXPECT_EQ(testing::ShownInputField(h), "1.50");
  h.Text("=2*2");
  h.Run();
  EXPECT_EQ(testing::ShownInputField(h), "4.00");
  h.Key(kEnterKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(either.pointGiven, 0);
  EXPECT_EQ(either.resultKind, kInputDone);
  EXPECT_EQ(either.endKey, kEnterKey);
  EXPECT_NEAR(Metres(), 4, 1e-5);

  // The back key and 402 leave with the value.
  for (const std::int16_t key : {kBackKey, kLengthLeaveKey}) {
    either = asked;
    h.Keys({LengthKey(19), key});
    h.Run(kGetLengthOrPointMode, &either);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(either.resultKind, kInputKeyEnded);
    EXPECT_EQ(either.endKey, key);
    EXPECT_EQ(value, 0);
  }
}

}  // namespace
}  // namespace kv
