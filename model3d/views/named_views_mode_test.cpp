// The named views (mode 1006) through the display harness: pages of ten, restoring with and
// without layers, storing under a new name with the name tests, overwriting, renaming, deleting,
// reordering without losing store pieces, and a damaged chain that is counted without hanging.
#include "model3d/views/named_views_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace named_views_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t kBack = 349;  // Shift+F10

class NamedViewsTest : public ::testing::Test {
 protected:
  NamedViewsTest() : h(400, 300) {
    RegisterNamedViewsMode();
    ZoomTable().SetCurrentFactor(1);
    ZoomTable().SetOrigin(-200, -150);
    UpdateViewWindow();
  }

  static TEntityAddress Add(const std::string& name) {
    TViewRecord view;
    InitViewRecord(view);
    CaptureView(view);
    view.name = TShortString(name);
    TEntityAddress head = ViewState().NamedViewFirst(), tail = ViewState().NamedViewLast();
    EXPECT_TRUE(AddNamedView(view, head, tail));
    ViewState().SetNamedViewFirst(head);
    ViewState().SetNamedViewLast(tail);
    return view.addr;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    TViewRecord view;
    InitViewRecord(view);
    for (TEntityAddress a = ViewState().NamedViewFirst(); names.size() < 100 && ReadView(view, a); a = view.next) {
      std::string n(view.name.View());
      names.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
    }
    return names;
  }
  static std::int32_t UsedSlots() {
    std::int32_t used = 0;
    for (int b = 0; b < BlockLimit(); ++b) used += BlockUsedCount(DrawingStore(), b);
    return used;
  }
  void Run() {
    h.Key(kBack);
    h.Run(kNamedViewsMode);
  }
  bool InfoShows(const std::string& text) const {
    for (const std::string& shown : h.InfoTexts())
      if (shown == text) return true;
    return false;
  }

  testing::TDisplayHarness h;
};

// 25 views: pages of 1-10, 11-20 and 21-25, the next page offered on the first two only.
TEST_F(NamedViewsTest, TwentyFiveViewsArePagedByTen) {
  for (int i = 1; i <= 25; ++i) Add("V" + std::to_string(i));
  EXPECT_EQ(NamedViewCount(), 25);
  struct Page {
    std::vector<std::int16_t> keys;
    std::string first, last;
    bool next, previous;
  } pages[] = {
      {{}, "1:V1", "10:V10", true, false},
      {{F(12)}, "1:V11", "10:V20", true, true},
      {{F(12), F(12)}, "1:V21", "5:V25", false, true},
      {{F(12), F(12), F(11)}, "1:V11", "10:V20", true, true},
  };
  for (const Page& p : pages) {
    for (const std::int16_t k : p.keys) h.Key(k);
    h.Run(kNamedViewsMode);
    const std::string labels = testing::KeyMenuLabels();
    SCOPED_TRACE(labels);
    EXPECT_EQ(labels.rfind(p.first, 0), 0U);
    EXPECT_NE(labels.find(p.last + " "), std::string::npos);
    EXPECT_EQ(labels.find("12:") != std::string::npos, p.next);
    EXPECT_EQ(labels.find("11:") != std::string::npos, p.previous);
    h.Key(kBack);
    h.Run();
  }
}

// A view named "#A#..." has no label on its key, which still restores it.
TEST_F(NamedViewsTest, AHiddenNameKeepsItsKeyUnlabelled) {
  Add("ONE");
  Add("#A#B");
  h.Run(kNamedViewsMode);
  EXPECT_EQ(testing::KeyMenuLabels().find("2:"), std::string::npos);
  h.Key(F(2));
  h.Key(kBack);
  h.Run();
  EXPECT_TRUE(InfoShows("{5691}#A#B{5692}"));
}

// A new view takes the offered name ("{5033}" and the count + 1) or a typed one; a used name
// (6675, also when the chain holds a single view) and one with a blank or a forbidden character
// (114) are refused.
TEST_F(NamedViewsTest, NewViewsAreNamedAndTheNamesTested) {
  h.Key(F(15));
  h.Text("");
  Run();
  ASSERT_EQ(Names().size(), 1U);
  EXPECT_EQ(Names()[0], MessageText(5033) + "1");
  struct Case {
    const char* typed;
    std::string refusal;
  } cases[] = {{"first", ""}, {"first", "{6675}"}, {"a b", "{114}"}, {"a.b", "{114}"}};
  Add("ONE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    h.ClearShown();
    const std::size_t before = Names().size();
    h.Key(F(15));
    h.Text(c.typed);
    if (!c.refusal.empty()) h.Key(kBack);  // the name offered again is given up
    Run();
    if (c.refusal.empty()) {
      EXPECT_EQ(Names().size(), before + 1);
    } else {
      EXPECT_EQ(Names().size(), before);
      EXPECT_TRUE(InfoShows(c.refusal)) << c.refusal;
    }
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Restoring with views carrying layers shows only the view's layers and makes its layer current;
// without, the layers stay as they are.
TEST_F(NamedViewsTest, RestoringBringsTheLayersOnlyWhenAsked) {
  const TEntityAddress first = DrawingState().firstLayer;
  Add("BOTH");
  TLayerRecord second;
  ASSERT_TRUE(ReadLayer(DrawingState().lastLayer, second));
  for (const bool withLayers : {false, true}) {
    SCOPED_TRACE(withLayers ? "with layers" : "view only");
    second.Visible = false;
    ASSERT_TRUE(WriteLayer(second));
    DrawingSettings().SetViewsCarryLayers(withLayers);
    h.Key(F(1));
    Run();
    EXPECT_EQ(IsLayerVisible(second.addr), withLayers);
    EXPECT_TRUE(IsLayerVisible(first));
    ASSERT_TRUE(ReadLayer(second.addr, second));
  }
}

// Overwrite, rename (an empty name refused with 6565), delete and reorder.
TEST_F(NamedViewsTest, ViewsAreOverwrittenRenamedDeletedAndReordered) {
  Add("A");
  Add("B");
  Add("C");
  h.Key(F(16));
  h.Key(F(2));
  h.Key(F(19));
  h.Key(F(1));
  h.Text(" ");
  h.Text("ALPHA");
  h.Key(kBack);
  Run();
  EXPECT_TRUE(InfoShows("{5587}B{5588}"));
  EXPECT_TRUE(InfoShows("{6565}"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"ALPHA", "B", "C"}));
  // Ten moves of the first view after the last: the chain turns, no store piece is lost.
  const std::int32_t used = UsedSlots();
  h.Key(F(18));
  for (int i = 0; i < 10; ++i) {
    h.Key(F(1));
    h.Key(F(3));
  }
  h.Key(kBack);
  Run();
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "ALPHA"}));
  EXPECT_EQ(UsedSlots(), used);
  h.Key(F(17));
  h.Key(F(2));
  h.Key(kBack);
  Run();
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "ALPHA"}));
  EXPECT_EQ(NamedViewCount(), 2);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// A chain that loops back is counted as far as it is sound and paged without hanging.
TEST_F(NamedViewsTest, ALoopingChainIsCountedWithoutHanging) {
  const TEntityAddress a = Add("A");
  Add("B");
  const TEntityAddress c = Add("C");
  TViewRecord last;
  InitViewRecord(last);
  ASSERT_TRUE(ReadView(last, c));
  last.next = a;
  ASSERT_TRUE(WriteView(last));
  EXPECT_EQ(NamedViewCount(), 3);
  EXPECT_FALSE(NamedViewNameUsed("D"));
  h.Run(kNamedViewsMode);
  EXPECT_EQ(testing::KeyMenuLabels().rfind("1:A 2:B 3:C", 0), 0U);
  h.Key(kBack);
  h.Run();
}

}  // namespace named_views_test
}  // namespace
}  // namespace kv
