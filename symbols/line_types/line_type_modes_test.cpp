#include "symbols/line_types/line_type_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/testing/temp_folder.h"
#include "symbols/line_types/line_type_file.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace line_type_modes_test {

constexpr std::int16_t kLineTypesMode = 510;
constexpr std::int16_t kSaveFileMode = 505;
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

struct TFileStandInState {};

// The line-type command on a new drawing, with eight types loaded (type t has the factor t / 4)
// and a file request (mode 505) that answers with the file the test names.
class LineTypeModes : public ::testing::Test {
 protected:
  LineTypeModes() {
    EXPECT_TRUE(CreateSwapStore());
    // The trailing slash is needed because the loading mode joins folder and file name directly.
    SetPath(kLineTypePathSlot, home.Dir() + "/");
    std::string text;
    // Types from a file are numbered from 5, so these eight are 5 to 12, and type 6 gets the
    // factor 1.5.
    for (int t = 5; t <= 12; ++t) text += "*TYPE" + std::to_string(t) + "\n" + std::to_string(t / 4.0) + "\n0 100\n0 -50\n";
    // The extension is message 1847's text, "{1847}" here.
    home.Write("T{1847}", text);
    home.Write("OTHER{1847}", "*ONE\n1\n0 100\n*TWO\n2\n0 100\n");
    LoadLineTypeFile(home.Path("T{1847}"));
    RegisterLineTypeModes();
    UnregisterMode(kSaveFileMode);
    // The lambdas below capture nothing and reach the running test through this static pointer.
    chosen = this;
    RegisterMode(kSaveFileMode, DefineMode<TFileStandInState, TSaveFileRequest>(
                                    [](TFileStandInState&, TSaveFileRequest& b) {
                                      chosen->asked = b.name ? b.name->Str() : "";
                                      // Status 0 is a finished choice; 2 stands for a cancelled
                                      // one, on which the loading mode changes nothing.
                                      b.status = chosen->answer.empty() ? 2 : 0;
                                      if (b.name) *b.name = TShortString(chosen->answer);
                                      // The path is given without an extension, as the loading
                                      // mode appends it.
                                      if (b.fullName) *b.fullName = TShortString(chosen->home.Path(chosen->answer));
                                      return kModeLeave;
                                    },
                                    [](TFileStandInState&, TSaveFileRequest&) { return kModeLeave; }));
  }
  void Command(std::initializer_list<std::int16_t> keys) {
    h.Command(kLineTypesMode);
    for (std::int16_t k : keys) h.Key(k);
    h.Run();
  }
  static TEntityStyle& Style() { return CurrentEntityStyle(); }

  testing::TEngineHarness h;
  testing::TTempFolder home{"kv_linetype_modes"};
  std::string answer;  // the file the request chooses; empty: cancelled
  std::string asked;
  static inline LineTypeModes* chosen = nullptr;
};

TEST_F(LineTypeModes, ALineTypeFromTheListAndTheFactorThatFollowsIt) {
  const struct {
    bool follows;
    int key;
    float factor;
  } cases[] = {
      {true, 7, 7 / 4.0f * 384}, {false, 7, 100}, {true, 3, 100}, {true, 5, 5 / 4.0f * 384},
  };
  for (const auto& c : cases) {
    SetFactorFollowsType(c.follows);
    Style().linetype = 1;
    Style().factor = 100;
    Command({F(c.key), F(20)});
    EXPECT_EQ(Style().linetype, c.key) << c.follows << " " << c.key;
    EXPECT_FLOAT_EQ(Style().factor, c.factor) << c.follows << " " << c.key;
    // Only the root mode is left, so F20 closed the command.
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
  }
}

TEST_F(LineTypeModes, TheMenuKeysAndTheFactorSwitch) {
  SetFactorFollowsType(false);
  Style().linetype = 6;
  Style().factor = 100;
  h.Command(kLineTypesMode);
  h.Run();
  // Labels are padded with blanks to eight characters. A message number in braces is the text a
  // message has under the harness.
  EXPECT_EQ(GetKey(7)->label.View(), "TYPE7   ");
  EXPECT_EQ(GetKey(14)->label.View(), "{3946}  ");
  EXPECT_TRUE(GetKey(15)->toggle);
  EXPECT_FALSE(GetKey(15)->on);
  EXPECT_EQ(GetKey(20)->label.View(), "{3480}  ");
  h.ClearShown();
  h.Key(F(15));
  h.Run();
  EXPECT_TRUE(FactorFollowsType());
  // Switching on applies the factor of the current type 6 at once: 1.5 * 384 = 576.
  EXPECT_FLOAT_EQ(Style().factor, 6 / 4.0f * 384);
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{1205}"});
  // Setting the factor by hand switches the following off.
  h.Key(F(18));
  h.Text("250");
  h.Key(F(20));
  h.Run();
  // The test checks only that the factor changed and is positive, not the exact value the text
  // "250" gives.
  EXPECT_NE(Style().factor, 6 / 4.0f * 384);
  EXPECT_GT(Style().factor, 0);
  EXPECT_FALSE(FactorFollowsType());
}

TEST_F(LineTypeModes, AWidthOfZeroIsAskedAgain) {
  Style().width = 1;
  h.ClearShown();
  // There is no F20 here, so the command is left waiting for the width.
  Command({F(16), });
  h.Text("0");
  h.Run();
  EXPECT_EQ(Style().width, 1);
  EXPECT_EQ(h.InfoTexts().back(), "{1850}");
  // Asked first with the hint line, then again without it.
  std::size_t asked = 0;
  for (const std::string& line : h.InputLines()) asked += line.rfind("{225}", 0) == 0;
  EXPECT_EQ(asked, 2u);
  h.Text("3");
  h.Key(F(20));
  h.Run();
  EXPECT_EQ(Style().width, 3);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

TEST_F(LineTypeModes, AColourIsTheCurrentLayersToo) {
  // F17 opens the colour page, F5 there picks colour 5, and F20 leaves the menu.
  Command({F(17), F(5), F(20)});
  EXPECT_EQ(Style().color, 5);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  EXPECT_EQ(layer.color, 5);
}

TEST_F(LineTypeModes, AnotherFileThroughTheLoadingMode) {
  // Type 8 does not exist in the smaller file, so the style has to fall back to type 1.
  Style().linetype = 8;
  answer = "OTHER";
  Command({F(14), F(20)});
  EXPECT_EQ(LoadedLineTypeCount(), 2);
  EXPECT_EQ(Style().linetype, 1);
  EXPECT_EQ(LineTypeFileName(), "OTHER");
  TShortString name;
  // The two types of the new file are numbers 5 and 6, which makes 6 the second.
  GetLineTypeName(name, 6);
  EXPECT_EQ(name, "TWO");
  // Cancelled, nothing changes.
  answer.clear();
  Style().linetype = 6;
  Command({F(14), F(20)});
  EXPECT_EQ(Style().linetype, 6);
  // The file chosen last is offered as the default of the next request, even though this one was
  // cancelled.
  EXPECT_EQ(asked, "OTHER");
  // A named file loads at once.
  TMode586Request request;
  request.name = TShortString("T");
  // Mode 586 is run directly with a name in its block, so the file request is not involved and the
  // eight types return.
  h.Run(586, &request);
  EXPECT_EQ(LoadedLineTypeCount(), 8);
}

TEST_F(LineTypeModes, KeysOfTheMenuWaitForTheFirstPage) {
  Style().width = 1;
  h.ClearShown();
  // Twelve types do not fit the ten list keys of the first page. F11 moves to a later page, where
  // F19 only brings the message.
  Command({F(11), F(19)});
  EXPECT_EQ(h.InfoTexts().back(), "{3263}");
  // Leaving still works from a later page.
  h.Key(F(20));
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

}  // namespace line_type_modes_test
}  // namespace
}  // namespace kv
