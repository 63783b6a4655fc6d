/*
 * Drives the view modes through a display harness with function keys and typed text, then checks
 * the zoom table, the view slots, the layer records and the messages shown. The fixture starts
 * from default header and zoom data with twelve levels, level 5 at origin 100, 200, and the first
 * of three layers current. Keys and text are given first, and a following h.Run() lets the modes
 * consume them. Many tests end by comparing the frames with a single 0, which shows that the
 * called modes have left.
 */
#include "display/views/named_views.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/testing/header_fixture.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {

constexpr int kViewsWidth = 1000, kViewsHeight = 800;

class NamedViewsTest : public ::testing::Test {
 protected:
  // The harness member is declared last in the class but is still built before this body runs, so
  // its layers exist when the first one is made current below.
  NamedViewsTest() {
    // The header's own texts, so that a saved drawing reads back; every other message as "{n}".
    Hooks().messageText = [texts = testing::HeaderMessages()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : "{" + std::to_string(n) + "}";
    };
    DefaultDrawingHeader();
    DefaultZoomTable(ZoomTable());
    RecomputeZoomScales();
    DrawingSettings().SetShort(settings_at::kZoomEntries, 12);
    SetLevel(5, 100, 200);
    MakeLayerCurrent(h.layers[0], false);
  }

  static void SetLevel(int n, float x, float y) {
    ZoomTable().SetStep(static_cast<std::int16_t>(n));
    // Level 0 is no table level and has no factor there, so it gets one of its own, 0.37.
    ZoomTable().SetCurrentFactor(n > 0 ? ZoomTable().Factor(n) : 0.37f);
    ZoomTable().SetOrigin(x, y);
  }
  // The world point in the middle of the drawing window, halfway from its first pixel to its last.
  static void Centre(double& x, double& y) {
    const TZoomTable& t = ZoomTable();
    x = t.OriginX() + (kViewsWidth - 1) / 2.0 / t.CurrentFactor();
    y = t.OriginY() + (kViewsHeight - 1) / 2.0 / t.CurrentFactor();
  }
  void F(int n) { h.Key(FunctionKeyCode(n)); }
  bool Shown(int message) {
    // The braces keep one number from matching inside another: "{64}" is not found in "{645}".
    const std::string text = "{" + std::to_string(message) + "}";
    for (const std::string& s : h.InfoTexts())
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  TLayerRecord Layer(int i) { return h.Layer(h.layers[i]); }
  void SetVisible(int i, bool on) {
    TLayerRecord l = Layer(i);
    l.Visible = on;
    WriteLayer(l);
  }
  // Stores the current view into slot n through the menu, under the name.
  void StoreThroughMenu(int n, const std::string& name) {
    h.Run(kNamedViewMenuMode);
    F(12);
    F(n);
    // The edit line opens with the slot's present name. Eleven backspaces, the length of the
    // longest name, empty it whatever it held, and the false keeps the edit open for the new name.
    h.Text(std::string(11, static_cast<char>(testing::kBackspaceKey)), false);
    h.Text(name);
    F(20);
    h.Run();
  }

  testing::TDisplayHarness h{kViewsWidth, kViewsHeight, 3};
};

TEST_F(NamedViewsTest, LevelPickAnswersTheKeyOrTheCancel) {
  struct Case {
    std::vector<int> keys;
    std::int16_t level;
    std::uint8_t cancelled;
  };
  // The level starts at -1 in each run, so the cancel case also shows that key 20 leaves the
  // target unwritten.
  const Case cases[] = {
      {{3}, 3, 0},
      {{12}, 12, 0},
      {{13, 14, 2}, 2, 0},  // beyond the table's count: asked again
      {{20}, -1, 1},
  };
  for (const Case& c : cases) {
    std::int16_t level = -1;
    // Filled by hand: a request would aim the engine's parameter pointer away from the waiting root.
    TScalePickRequest block;
    block.target = &level;
    h.Command(kScalePickMode, &block);
    for (int k : c.keys) F(k);
    h.Run();
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(block.cancelled, c.cancelled);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

// The pick shows its own back label, not the exit key's: the levels must still reach the window.
TEST_F(NamedViewsTest, LevelPickShowsTheLevelsInTheKeyWindow) {
  class Window final : public testing::TPortFake<TKeyMenuWindowPort> {
   public:
    void RepaintKeyMenu() override {
      // Key 3 is noted at each repaint, so the test sees what the window could show at that moment
      // and not just the final key state.
      const TBtnState* key = GetKey(3);
      shown.emplace_back(key != nullptr && key->set ? key->label.View() : "");
    }
    std::vector<std::string> shown;
  } window;
  std::int16_t level = -1;
  TScalePickRequest block;
  block.target = &level;
  h.Command(kScalePickMode, &block);
  F(20);
  h.Run();
  char label[kZoomLabelLength];
  ZoomTable().Chars(zoom_at::kLabels + 2 * kZoomLabelLength, label, kZoomLabelLength);
  std::string expected(label, kZoomLabelLength);
  expected.erase(expected.find_last_not_of(' ') + 1);
  // The comparison below looks for this text as a prefix. An empty text would be a prefix of any
  // label and let the test pass without a level shown, so a blank label stops here.
  ASSERT_FALSE(expected.empty());
  EXPECT_NE(std::find_if(window.shown.begin(), window.shown.end(),
                         [&](const std::string& s) { return s.rfind(expected, 0) == 0; }),
            window.shown.end());
}

TEST_F(NamedViewsTest, LevelZoomKeepsTheCentreAndRemembersOneView) {
  double cx = 0, cy = 0;
  Centre(cx, cy);
  h.Run(kScaleZoomMode);
  F(8);
  F(3);
  F(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ZoomTable().Step(), 3);
  EXPECT_FLOAT_EQ(ZoomTable().CurrentFactor(), ZoomTable().Factor(3));
  double x = 0, y = 0;
  Centre(x, y);
  EXPECT_NEAR(x, cx, 1e-4 * std::fabs(cx));
  EXPECT_NEAR(y, cy, 1e-4 * std::fabs(cy));
  // The walk went from level 5 to 8 to 3, yet one entry is expected: the starting view, pushed on
  // leaving. Level 8 must not appear in the history.
  ASSERT_EQ(ZoomTable().HistoryCount(), 1);
  EXPECT_EQ(ZoomTable().HistoryEntry(0).step, 5);
  EXPECT_FLOAT_EQ(ZoomTable().HistoryEntry(0).originX, 100);

  // Leaving without a level changes nothing and remembers nothing.
  h.Run(kScaleZoomMode);
  F(20);
  h.Run();
  EXPECT_EQ(ZoomTable().HistoryCount(), 1);
}

TEST_F(NamedViewsTest, StoringNeedsALevel) {
  SetLevel(0, 7, 8);
  h.Run(kNamedViewMenuMode);
  F(12);
  F(2);
  F(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Shown(2069));
  EXPECT_LT(DrawingSettings().ViewSlot(2).scaleIndex, 1);
}

TEST_F(NamedViewsTest, StoreKeepsViewLayerAndVisibility) {
  SetVisible(1, false);
  MakeLayerCurrent(h.layers[2], false);
  StoreThroughMenu(3, "PLAN");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const TViewSlot slot = DrawingSettings().ViewSlot(3);
  EXPECT_EQ(slot.name, "PLAN");
  EXPECT_EQ(slot.scaleIndex, 5);
  EXPECT_FLOAT_EQ(slot.originX, 100);
  EXPECT_FLOAT_EQ(slot.originY, 200);
  EXPECT_EQ(slot.layerPosition, 2);
  // Slot 3 keeps its bit at 1 << 2, which is 4. Layer 1 was hidden when the view was stored, so
  // its bit must be clear.
  EXPECT_EQ(Layer(0).onoff & 4, 4);
  EXPECT_EQ(Layer(1).onoff & 4, 0);
  EXPECT_EQ(Layer(2).onoff & 4, 4);
}

TEST_F(NamedViewsTest, NameClashAsksBeforeOverwriting) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    SetLevel(5, 100, 200);
    StoreThroughMenu(1, "X");
    // Slot 1 holds "X" at level 5, and the current view at level 6 is now aimed at slot 2 under
    // the same name. Yes puts level 6 into slot 1 and leaves slot 2 empty; No leaves slot 1 at
    // level 5 and asks for another name.
    SetLevel(6, 300, 400);
    h.ClearShown();
    h.MessageBoxes().answer = yes ? platform::kIdYes : platform::kIdNo;
    h.Run(kNamedViewMenuMode);
    F(12);
    F(2);
    h.Text(std::string(11, static_cast<char>(testing::kBackspaceKey)), false);
    h.Text("X");
    h.Run();
    ASSERT_EQ(h.BoxTexts().size(), 1u);
    EXPECT_EQ(h.BoxTexts()[0], platform::Utf8ToAnsi("Situace X již existuje !\r\nPřepsat?"));
    EXPECT_EQ(h.MessageBoxes().boxes[0].style & 0x0F, platform::kMbYesNo);
    EXPECT_EQ(DrawingSettings().ViewSlot(1).scaleIndex, yes ? 6 : 5);
    EXPECT_FLOAT_EQ(DrawingSettings().ViewSlot(1).originX, yes ? 300 : 100);
    EXPECT_LT(DrawingSettings().ViewSlot(2).scaleIndex, 1);
    EXPECT_EQ(Shown(6675), !yes);
    if (!yes) {
      // Still asking for a name: another one stores into the chosen slot.
      h.Text(std::string(11, static_cast<char>(testing::kBackspaceKey)), false);
      h.Text("Y");
      h.Run();
      EXPECT_EQ(DrawingSettings().ViewSlot(2).name, "Y");
      EXPECT_EQ(DrawingSettings().ViewSlot(2).scaleIndex, 6);
    }
    F(20);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    // Emptied so that the second pass meets the name "X" only in the slot it stores itself.
    for (int n = 1; n <= 2; ++n) DrawingSettings().SetViewSlot(n, TViewSlot{});
  }
}

TEST_F(NamedViewsTest, RenameRefusesANameInUseAndAnEmptyOne) {
  StoreThroughMenu(1, "A");
  StoreThroughMenu(2, "B");
  h.ClearShown();
  h.Run(kNamedViewMenuMode);
  F(13);
  F(2);
  h.Text(std::string(11, static_cast<char>(testing::kBackspaceKey)), false);
  h.Text("A");
  // Here the backspaces are also confirmed, which hands in an empty name and brings message 6565.
  // The question stays open, so "C" is still taken for slot 2.
  h.Text(std::string(11, static_cast<char>(testing::kBackspaceKey)));
  h.Text("C");
  F(20);
  h.Run();
  EXPECT_TRUE(h.BoxTexts().empty());
  EXPECT_TRUE(Shown(6675));
  EXPECT_TRUE(Shown(6565));
  EXPECT_EQ(DrawingSettings().ViewSlot(1).name, "A");
  EXPECT_EQ(DrawingSettings().ViewSlot(2).name, "C");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(NamedViewsTest, SettingToggleAndOtherStoreKeys) {
  DrawingSettings().SetViewsCarryLayers(false);
  h.Run(kNamedViewMenuMode);
  F(16);
  F(12);
  F(11);  // not a slot: asked again
  F(20);
  F(20);
  h.Run();
  EXPECT_TRUE(DrawingSettings().ViewsCarryLayers());
  EXPECT_TRUE(Shown(644));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  for (int n = 1; n <= kViewSlotCount; ++n) EXPECT_LT(DrawingSettings().ViewSlot(n).scaleIndex, 1);
}

void RestoreSlot(testing::TDisplayHarness& h, int n) {
  TMode537Request block;
  block.word = static_cast<std::int16_t>(n);
  h.Run(kRestoreViewMode, &block);
}

TEST_F(NamedViewsTest, RestoreBringsTheLayerSetBack) {
  SetVisible(1, false);
  MakeLayerCurrent(h.layers[2], false);
  StoreViewSlot(4);
  SetVisible(1, true);
  MakeLayerCurrent(h.layers[0], false);
  SetLevel(7, -5, -6);

  // The pass without layers comes first because it changes none: layer 1 stays visible and layer 0
  // current. The second pass then hides layer 1 and makes layer 2 current, as stored.
  for (const bool carry : {false, true}) {
    SCOPED_TRACE(carry);
    DrawingSettings().SetViewsCarryLayers(carry);
    RestoreSlot(h, 4);
    EXPECT_EQ(ZoomTable().Step(), 5);
    EXPECT_FLOAT_EQ(ZoomTable().CurrentFactor(), ZoomTable().Factor(5));
    EXPECT_FLOAT_EQ(ZoomTable().OriginX(), 100);
    EXPECT_FLOAT_EQ(ZoomTable().OriginY(), 200);
    EXPECT_EQ(Layer(1).Visible, !carry);
    EXPECT_TRUE(Layer(0).Visible && Layer(2).Visible);
    EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), h.layers[carry ? 2 : 0]));
  }
  // The newest entry is at index 0. The first restore pushed level 7 and the second pushed level
  // 5, so 7 has moved to index 1.
  EXPECT_EQ(ZoomTable().HistoryEntry(1).step, 7);
}

TEST_F(NamedViewsTest, RestoreAfterDeletedLayersKeepsEverything) {
  DrawingSettings().SetViewsCarryLayers(true);
  MakeLayerCurrent(h.layers[2], false);
  StoreViewSlot(1);
  // The list now ends before the stored current layer.
  TLayerRecord second = Layer(1);
  // The chain is cut after the second layer, and the drawing's last layer is set to match, so a
  // walk through the list finds two layers.
  SetNilAddress(second.next);
  WriteLayer(second);
  DrawingState().lastLayer = h.layers[1];
  SetVisible(0, false);
  MakeLayerCurrent(h.layers[1], false);
  SetLevel(7, -5, -6);
  // The slot holds layer position 2, but with two layers the highest position is 1. The restore
  // must therefore put level 7 and its origin back and leave layer 0 hidden, although its bit for
  // slot 1 is set.
  RestoreSlot(h, 1);
  EXPECT_TRUE(Shown(6353));
  EXPECT_EQ(ZoomTable().Step(), 7);
  EXPECT_FLOAT_EQ(ZoomTable().OriginX(), -5);
  EXPECT_FALSE(Layer(0).Visible);
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), h.layers[1]));
}

TEST_F(NamedViewsTest, RestoreLevelsOfEmptyAndOddSlots) {
  struct Case {
    const char* what;
    std::int16_t slotLevel;  // 0: empty
    std::int16_t count;
    std::int16_t level;  // expected
    bool centredOnOrigin;
  };
  // The level used is the smaller of the wanted one and the table's count: 9 with 6 entries gives
  // 6, and an empty slot wants 10. With no entries the result is 0, which has no factor, so level
  // 7 stays while the slot's origin is still taken.
  const Case cases[] = {
      {"stored level", 4, 12, 4, false},
      {"above the count", 9, 6, 6, false},
      {"empty", 0, 12, 10, true},
      {"empty, short table", 0, 6, 6, true},
      {"no table", 3, 0, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawingSettings().SetShort(settings_at::kZoomEntries, c.count);
    SetLevel(7, -5, -6);
    TViewSlot slot;
    slot.scaleIndex = c.slotLevel;
    slot.originX = 11;
    slot.originY = 12;
    DrawingSettings().SetViewSlot(6, slot);
    RestoreSlot(h, 6);
    EXPECT_EQ(ZoomTable().Step(), c.level);
    EXPECT_FLOAT_EQ(ZoomTable().CurrentFactor(), ZoomTable().Factor(c.level));
    if (c.centredOnOrigin) {
      double x = 1, y = 1;
      Centre(x, y);
      EXPECT_NEAR(x, 0, 1e-3);
      EXPECT_NEAR(y, 0, 1e-3);
    } else {
      EXPECT_FLOAT_EQ(ZoomTable().OriginX(), 11);
    }
  }
  // A slot outside 1..10 leaves at once.
  SetLevel(7, -5, -6);
  const int history = ZoomTable().HistoryCount();
  // These numbers are refused before the history is pushed, so both the level and the history
  // count must stay the same.
  for (int n : {0, 11, -1}) RestoreSlot(h, n);
  EXPECT_EQ(ZoomTable().Step(), 7);
  EXPECT_EQ(ZoomTable().HistoryCount(), history);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(NamedViewsTest, NameLengthByteFromTheFileIsCut) {
  // Fills the record of slot 10 with the letter Z and then sets its length byte to 200. Reading
  // the slot must cut the name to kViewSlotNameMax characters, here 11, and the search must find
  // that cut name.
  std::memset(DrawingSettings().bytes + settings_at::kViewSlotBase + kViewSlotSize * kViewSlotCount, 'Z',
              kViewSlotSize);
  DrawingSettings().SetByte(settings_at::kViewSlotBase + kViewSlotSize * kViewSlotCount + 10, 200);
  EXPECT_EQ(DrawingSettings().ViewSlot(10).name.Length(), kViewSlotNameMax);
  int n = 0;
  EXPECT_TRUE(FindViewSlotByName(std::string(11, 'Z'), n));
  EXPECT_EQ(n, 10);
  h.Run(kNamedViewMenuMode);
  F(13);
  F(10);
  // Confirms the offered name unchanged. The only slot with that name is slot 10 itself, so the
  // rename goes through and the menu returns.
  h.Text("");
  F(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(NamedViewsTest, SlotsAndHistorySurviveSaveAndReopen) {
  SetVisible(1, false);
  StoreThroughMenu(1, "PRVNI");
  SetLevel(8, 1.5f, -2.5f);
  // Slot 10 with a name of 11 characters covers the last slot and the longest name at once.
  StoreThroughMenu(10, "DESATY12345");
  h.Run(kScaleZoomMode);
  F(2);
  F(20);
  h.Run();
  ASSERT_GE(ZoomTable().HistoryCount(), 1);
  ASSERT_TRUE(WriteDrawingHeader());
  const TDrawingSettings settings = DrawingSettings();
  const TZoomTable zoom = ZoomTable();
  std::vector<std::int16_t> words;
  for (int i = 0; i < 3; ++i) words.push_back(Layer(i).onoff);

  ASSERT_EQ(h.Reopen(), 0);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  RecomputeZoomScales();
  const int slots = settings_at::kViewSlotBase + kViewSlotSize;
  // Compares the bytes of all ten slots, starting with slot 1, which lies one slot size past the
  // base.
  EXPECT_EQ(std::memcmp(DrawingSettings().bytes + slots, settings.bytes + slots, kViewSlotSize * kViewSlotCount), 0);
  EXPECT_EQ(DrawingSettings().Byte(settings_at::kViewsCarryLayers), settings.Byte(settings_at::kViewsCarryLayers));
  // Compares from the history count to the end of the image. The scales were worked out anew after
  // reading and are checked by no byte comparison here.
  EXPECT_EQ(std::memcmp(ZoomTable().bytes + zoom_at::kHistoryCount, zoom.bytes + zoom_at::kHistoryCount,
                        kZoomTableImageSize - zoom_at::kHistoryCount),
            0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Layer(i).onoff, words[i]);
  EXPECT_EQ(DrawingSettings().ViewSlot(10).name, "DESATY12345");
}

}  // namespace
}  // namespace kv
