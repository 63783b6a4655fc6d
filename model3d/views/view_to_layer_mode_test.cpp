// The projected view as a flat drawing (mode 1007) through the display harness: an image layer that
// a caller filled (as the hidden-line run does) merged, kept under a name or thrown away, and an
// image the command projects itself.
#include "model3d/views/view_to_layer_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/objects/integrity_check.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace view_layer_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t kBack = 349;  // Shift+F10
constexpr std::int16_t kYes = 319, kNo = 320;  // F5 and F6 of the yes/no question

class ViewToLayerTest : public ::testing::Test {
 protected:
  ViewToLayerTest() : h(400, 300) {
    RegisterViewToLayerMode();
    ZoomTable().SetCurrentFactor(1);
    ZoomTable().SetOrigin(-200, -150);
    UpdateViewWindow();
  }

  static TEntityRecord AddLine(TVec3 a, TVec3 b, TEntityAddress layer) {
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = a;
    line.pt2 = b;
    EXPECT_TRUE(AddEntity(line, DrawingState().style, layer));
    return line;
  }
  // An image layer as the hidden-line run leaves it: outside the list, one flat line on it.
  static TEntityAddress FilledImage() {
    TLayerRecord image;
    EXPECT_TRUE(CreateImageLayer(image));
    AddLine({10, 10, 0}, {60, 30, 0}, image.addr);
    return image.addr;
  }
  static std::int32_t Word(TEntityAddress a) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.block)) |
                                     static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.offset)) << 16);
  }
  static std::vector<TEntityRecord> LinesOf(TEntityAddress layer) {
    std::vector<TEntityRecord> lines;
    TLayerRecord read;
    if (!ReadLayer(layer, read)) return lines;
    TEntityRecord e;
    for (TEntityAddress a = read.first; !IsNilAddress(a) && ReadEntity(e, a); a = e.next) lines.push_back(e);
    return lines;
  }
  static std::string Name(const TLayerRecord& layer) {
    std::string name(layer.name, kLayerNameSize);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }
  // The name a new layer is offered as the drawing's n-th layer.
  static std::string Offered(int n) { return (MessageText(Msg(102)) + std::to_string(n)).substr(0, kLayerNameSize); }
  bool InfoShows(const std::string& text) const {
    const std::vector<std::string> shown = h.InfoTexts();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  }
  void RunWith(TMode1007Request& block) {
    h.Key(kBack);
    h.Run(kViewToLayerMode, &block);
  }

  testing::TDisplayHarness h;
};

// F2 keeps the image as the drawing's last layer. Its name: the one offered (Enter), a typed one
// (upper-cased), or, after a name with a character no layer name holds or one another layer has,
// a message and the offered name again. The question after it shows or hides the layer.
TEST_F(ViewToLayerTest, AKeptImageLayerIsNamedAsTypedOrAsOffered) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // each ended with Enter
    std::string kept;                // empty: the offered name
    std::string refusal;             // the info text of a refused name
    bool shown;
  } cases[] = {
      {"Enter keeps the offered name", {""}, "", "", true},
      {"a typed name, upper-cased", {"rez1"}, "REZ1", "", true},
      {"blanks are no name", {"   "}, "", "", true},
      {"a bad character", {"a*b", ""}, "", "{114}", true},
      {"a blank inside", {"a b", "ok"}, "OK", "{114}", true},
      {"another layer's name", {"l1", ""}, "", "l1{96}", true},
      {"hidden when the answer is no", {""}, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.ClearShown();
    const int before = DrawingState().layerCount;
    TMode1007Request block;
    block.value = Word(FilledImage());
    h.Key(F(2));
    for (const std::string& t : c.typed) h.Text(t);
    h.Key(c.shown ? kYes : kNo);
    h.Run(kViewToLayerMode, &block);
    ASSERT_EQ(DrawingState().layerCount, before + 1);
    TLayerRecord kept;
    ASSERT_TRUE(ReadLayer(DrawingState().lastLayer, kept));
    EXPECT_EQ(Name(kept), c.kept.empty() ? Offered(before + 1) : c.kept);
    EXPECT_EQ(kept.Visible, c.shown);
    EXPECT_EQ(LinesOf(kept.addr).size(), 1U);
    if (!c.refusal.empty()) EXPECT_TRUE(InfoShows(c.refusal));
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

// F1 moves the image's lines to the current layer and Shift+F10 throws them away; neither adds a
// layer. A layer of the drawing handed over as the image (as a macro hands the current layer) is
// never thrown away.
TEST_F(ViewToLayerTest, MergedOrDiscardedImagesAddNoLayer) {
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  struct Case {
    const char* name;
    bool listed;
    std::int16_t key;
    std::size_t onCurrent;  // lines on the current layer afterwards
  } cases[] = {
      {"merged", false, F(1), 1},
      {"thrown away", false, kBack, 1},
      {"the current layer handed over and left", true, kBack, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.listed) AddLine({0, 0, 0}, {5, 5, 0}, current);
    const int before = DrawingState().layerCount;
    TMode1007Request block;
    block.value = Word(c.listed ? current : FilledImage());
    h.Key(c.key);
    h.Run(kViewToLayerMode, &block);
    EXPECT_EQ(DrawingState().layerCount, before);
    EXPECT_EQ(LinesOf(current).size(), c.onCurrent);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

// The command projects the plan itself, shifted first by the offset from (0, 0) to (100, 50) (F5),
// and keeps it as a new layer; it stays for the next image until Shift+F10.
TEST_F(ViewToLayerTest, TheCommandsOwnImageIsShiftedByTheOffset) {
  AddLine({0, 0, 0}, {100, 0, 500}, DrawingSettings().CurrentLayer());
  TMode1007Request block;
  block.flag = 1;
  h.Key(F(5));
  h.Point(0, 0);
  h.Point(100, 50);
  h.Key(F(2));
  h.Text("");
  h.Key(kYes);
  RunWith(block);
  TLayerRecord kept;
  ASSERT_TRUE(ReadLayer(DrawingState().lastLayer, kept));
  const std::vector<TEntityRecord> lines = LinesOf(kept.addr);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NEAR(lines[0].pt1.x, 100, 1e-3);
  EXPECT_NEAR(lines[0].pt1.y, 50, 1e-3);
  EXPECT_NEAR(lines[0].pt2.x, 200, 1e-3);
  EXPECT_NEAR(lines[0].pt2.y, 50, 1e-3);
  EXPECT_EQ(lines[0].pt2.z, 0);  // flat
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// F1 and F2 are each one undo step: Undo gives the drawing back as it was before the image.
TEST_F(ViewToLayerTest, MergingOrKeepingTheImageIsUndoneAsOneStep) {
  ASSERT_TRUE(InitUndoJournals());
  ClearUndoJournals();
  // Numbered, as the commands that drew them left them.
  TEntityRecord first = AddLine({0, 0, 0}, {100, 40, 0}, DrawingSettings().CurrentLayer());
  TEntityRecord second = AddLine({-20, 10, 0}, {30, 80, 0}, DrawingSettings().CurrentLayer());
  EnsureEntityNumber(first);
  EnsureEntityNumber(second);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept as a layer" : "merged");
    const std::string before = testing::DumpDrawing();
    TMode1007Request block;
    block.flag = 1;
    if (keep) {
      h.Key(F(2));
      h.Text("");
      h.Key(kYes);
    } else {
      h.Key(F(1));
    }
    RunWith(block);
    EXPECT_NE(testing::DumpDrawing(), before);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    Undo();
    EXPECT_EQ(testing::DumpDrawing(), before);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
  CloseUndoJournals();
}

// In a parallel view with its section box on, an entity cut by the box gives only the part inside,
// flat, where the view shows it.
TEST_F(ViewToLayerTest, TheSectionBoxCutsTheImage) {
  ViewState().SetViewKind(1);
  ViewState().SetSectionBoxOn(true);
  ViewState().SetSectionBoxMin({0, -100, -10});
  ViewState().SetSectionBoxMax({50, 100, 10});
  AddLine({-100, 0, 5}, {100, 0, 5}, DrawingSettings().CurrentLayer());
  AddLine({-100, 30, 50}, {100, 30, 50}, DrawingSettings().CurrentLayer());  // above the box
  TMode1007Request block;
  block.flag = 1;
  h.Key(F(2));
  h.Text("");
  h.Key(kYes);
  RunWith(block);
  const std::vector<TEntityRecord> lines = LinesOf(DrawingState().lastLayer);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NEAR(std::min(lines[0].pt1.x, lines[0].pt2.x), 0, 1e-3);
  EXPECT_NEAR(std::max(lines[0].pt1.x, lines[0].pt2.x), 50, 1e-3);
  EXPECT_NEAR(lines[0].pt1.y, 0, 1e-3);
  EXPECT_EQ(lines[0].pt1.z, 0);
  EXPECT_EQ(lines[0].pt2.z, 0);
}

}  // namespace view_layer_test
}  // namespace
}  // namespace kv
