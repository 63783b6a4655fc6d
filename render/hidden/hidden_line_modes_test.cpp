// The hidden-line command as the user reaches it through the display harness.
#include "render/hidden/hidden_line_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <filesystem>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "commands2d/transform/move_copy.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "geometry/matrices.h"
#include "model3d/views/view_to_layer_mode.h"
#include "foundation/modes/sub_mode_requests.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "render/hidden/hidden_line_run.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

constexpr std::int16_t kHlF1 = 315, kHlF2 = 316, kHlF3 = 317, kHlF5 = 319, kHlShiftF10 = 349;

class HiddenLineModes : public ::testing::Test {
 protected:
  HiddenLineModes() : h(800, 600) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    ZoomTable().SetStep(9);
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(9));
    ZoomTable().SetOrigin(-400 / ZoomTable().CurrentFactor(), -300 / ZoomTable().CurrentFactor());
    UpdateViewWindow();
    InstallRenderServices();
    RegisterRenderModes();
    RegisterViewToLayerMode();
    HiddenLineSeams() = THiddenLineSeams{};
  }
  ~HiddenLineModes() override { HiddenLineSeams() = THiddenLineSeams{}; }

  // Four walls of a box, lines from height 0 to `height` round a square.
  static void AddBox(float x, float y, float size, float height) {
    const TVec3 c[4] = {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
    for (int i = 0; i < 4; ++i) {
      TEntityRecord line;
      line.type = TEntityType::line;
      line.pt1 = c[i];
      line.pt2 = c[(i + 1) % 4];
      line.pt2.z = height;
      ASSERT_TRUE(AddEntity(line, DrawingState().style, DrawingSettings().CurrentLayer()));
    }
  }
  static int StoreFilesLeft() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(GetPath(kPathSlotTemp)))
      if (e.path().filename().string().rfind("kvfaces", 0) == 0) ++n;
    return n;
  }
  // The lines of the layer the last run made.
  static std::vector<TEntityRecord> ResultLines() {
    std::vector<TEntityRecord> lines;
    TLayerRecord layer;
    if (!ReadLayer(DrawingState().lastLayer, layer)) return lines;
    TEntityRecord e;
    for (TEntityAddress a = layer.first; !IsNilAddress(a) && ReadEntity(e, a); a = e.next) lines.push_back(e);
    return lines;
  }
  static void AddLine3(TVec3 a, TVec3 b, std::int16_t colour) {
    TEntityRecord line;
    line.type = TEntityType::line3;
    line.pt1 = a;
    line.pt2 = b;
    TEntityStyle style = DrawingState().style;
    style.color = colour;
    style.linetype = 1;
    ASSERT_TRUE(AddEntity(line, style, DrawingSettings().CurrentLayer()));
  }
  void Run(std::initializer_list<std::int16_t> keys) {
    h.Keys(keys);
    h.Key(kHlShiftF10);
    h.Run(kHiddenLineMenuMode);
  }
  // A run into a new layer whose lines are kept as a layer of the drawing (F2 of the projected
  // view's choices), under the name offered (Enter) and shown (F5, yes).
  void RunKept(std::initializer_list<std::int16_t> keys) {
    h.Keys(keys);
    h.Key(kHlF2);
    h.Text("");
    h.Key(kHlF5);
    h.Key(kHlShiftF10);
    h.Run(kHiddenLineMenuMode);
  }
  testing::TDisplayHarness h;
};

TEST_F(HiddenLineModes, TileCountsAreRepairedWhenTheMenuOpens) {
  struct Case {
    std::int16_t given, kept;
  } cases[] = {{0, 4}, {250, 100}, {50, 50}, {-3, 4}};
  for (const Case& c : cases) {
    THiddenLineSettingsView view(ViewState());
    view.SetColumns(c.given);
    view.SetRows(c.given);
    Run({});
    EXPECT_EQ(view.Columns(), c.kept) << c.given;
    EXPECT_EQ(view.Rows(), c.kept) << c.given;
  }
}

TEST_F(HiddenLineModes, NothingInScopeSaysSo) {
  Run({kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5255);
  EXPECT_EQ(StoreFilesLeft(), 0);
}

TEST_F(HiddenLineModes, ARunStoresTheVisibleEdgesOnANewLayerAndCountsItsTime) {
  testing::FakeJournalDrawing journal;
  AddBox(0, 0, 100, 100);
  SetIsometricView();
  int tick = 0;
  HiddenLineSeams().clock = [&tick] { return tick++ == 0 ? 23 * 3600 + 59 * 60 + 50 : 10; };
  RunKept({kHlF3, kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  // Four walls without top or bottom, seen from above: every edge but the far corner's lower
  // part shows.
  EXPECT_GT(HiddenLineSeams().lastLines, 0);
  EXPECT_EQ(HiddenLineSeams().lastDuration, "00:00:20");
  EXPECT_EQ(journal.counters[0], 20);
  EXPECT_EQ(StoreFilesLeft(), 0);
  // The kept layer is the drawing's last, named as a new layer is, shown, and holds every line.
  TLayerRecord kept;
  ASSERT_TRUE(ReadLayer(DrawingState().lastLayer, kept));
  char expected[kLayerNameSize];
  std::memset(expected, ' ', kLayerNameSize);
  const std::string name = MessageText(Msg(102)) + std::to_string(DrawingState().layerCount);
  std::memcpy(expected, name.data(), std::min<std::size_t>(name.size(), kLayerNameSize));
  EXPECT_EQ(std::string(kept.name, kLayerNameSize), std::string(expected, kLayerNameSize));
  EXPECT_TRUE(kept.Visible);
  EXPECT_EQ(static_cast<std::int32_t>(ResultLines().size()), HiddenLineSeams().lastLines);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(HiddenLineModes, TilingGivesTheLinesOfOneTile) {
  AddBox(0, 0, 100, 100);
  AddBox(150, 0, 50, 200);
  SetIsometricView();
  THiddenLineSettingsView view(ViewState());
  view.SetLineOptions(kLineMerge);
  Run({kHlF1});
  const std::int32_t whole = HiddenLineSeams().lastFound;
  EXPECT_GT(whole, 8);
  view.SetColumns(2);
  view.SetRows(2);
  Run({kHlF5, kHlF1});
  EXPECT_TRUE(view.Tiling());
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  EXPECT_EQ(HiddenLineSeams().lastFound, whole);
}

TEST_F(HiddenLineModes, ABreakKeepsTheFinishedTilesAndAFullStoreIsReported) {
  AddBox(0, 0, 100, 100);
  SetIsometricView();
  THiddenLineSettingsView view(ViewState());
  view.SetTiling(true);
  view.SetClip(true);
  view.SetColumns(4);
  view.SetRows(4);
  HiddenLineSeams().checkBreak = [](int column, int row) { return column == 2 && row == 3; };
  RunKept({kHlF3, kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5711);
  EXPECT_GT(HiddenLineSeams().lastLines, 0);
  EXPECT_EQ(StoreFilesLeft(), 0);

  HiddenLineSeams().checkBreak = nullptr;
  HiddenLineSeams().pieceLimit = 3;
  view.SetIntoLayer(false);
  Run({kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5712);
  EXPECT_EQ(StoreFilesLeft(), 0);
}

// Plan view: two pairs of collinear overlapping 3D lines, one pair of one colour and one of two.
TEST_F(HiddenLineModes, MergingJoinsCollinearOverlapsOfOneColourOrAnyWithTheColourBit) {
  AddLine3({0, 0, 0}, {60, 0, 0}, 3);
  AddLine3({40, 0, 0}, {100, 0, 0}, 3);
  AddLine3({0, 50, 0}, {60, 50, 0}, 3);
  AddLine3({40, 50, 0}, {100, 50, 0}, 5);
  struct Case {
    std::int16_t options;
    std::size_t lines;
  } cases[] = {{0, 4}, {kLineMerge, 3}, {kLineMerge | kLineAnyColour, 2}};
  for (const Case& c : cases) {
    THiddenLineSettingsView view(ViewState());
    view.SetLineOptions(c.options);
    view.SetIntoLayer(true);
    view.SetScope(1);  // not the layers of the runs before
    RunKept({kHlF1});
    const std::vector<TEntityRecord> lines = ResultLines();
    ASSERT_EQ(lines.size(), c.lines) << c.options;
    if (c.options != 0) {
      for (const TEntityRecord& l : lines) {
        if (l.pt1.y == 0 || c.lines == 2) {
          EXPECT_NEAR(std::fabs(l.pt2.x - l.pt1.x), 100, 1e-3) << c.options;
        }
      }
    }
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Two boxes in the isometric view: 2 x 2 tiles that join their lines give the lines of one tile,
// the pieces' border flags and tile numbers kept on them, and the drawing stays sound.
TEST_F(HiddenLineModes, JoinedTilesGiveTheLinesOfOneTile) {
  AddBox(0, 0, 100, 100);
  AddBox(150, 0, 50, 200);
  SetIsometricView();
  THiddenLineSettingsView view(ViewState());
  view.SetIntoLayer(true);
  view.SetScope(1);  // not the layers of the runs before
  view.SetLineOptions(kLineMerge);
  RunKept({kHlF1});
  const std::vector<TEntityRecord> whole = ResultLines();
  ASSERT_GT(whole.size(), 8u);
  view.SetLineOptions(kLineMerge | kLineJoinTiles);
  view.SetColumns(2);
  view.SetRows(2);
  view.SetTiling(true);
  view.SetClip(true);
  RunKept({kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  const std::vector<TEntityRecord> tiled = ResultLines();
  ASSERT_EQ(tiled.size(), whole.size());
  auto near = [](TVec3 p, TVec3 q) { return std::fabs(p.x - q.x) < 1e-3 && std::fabs(p.y - q.y) < 1e-3; };
  int crossing = 0;
  for (const TEntityRecord& w : whole) {
    const auto same = std::find_if(tiled.begin(), tiled.end(), [&](const TEntityRecord& t) {
      return (near(t.pt1, w.pt1) && near(t.pt2, w.pt2)) || (near(t.pt1, w.pt2) && near(t.pt2, w.pt1));
    });
    ASSERT_NE(same, tiled.end()) << w.pt1.x << " " << w.pt1.y << " " << w.pt2.x << " " << w.pt2.y;
    EXPECT_GE(same->user3, 0);
    EXPECT_LT(same->user3, 4);
    crossing += same->user2 != 0;
  }
  // Some lines were joined across a border and remember it.
  EXPECT_GT(crossing, 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // Without joining, the lines stay cut at the borders.
  view.SetLineOptions(0);
  RunKept({kHlF1});
  EXPECT_GT(ResultLines().size(), whole.size());
}

// A box half inside the section box: only the part inside is drawn.
TEST_F(HiddenLineModes, TheSectionBoxCutsFacesAndLines) {
  AddBox(0, 0, 100, 100);
  THiddenLineSettingsView view(ViewState());
  view.SetIntoLayer(true);
  const float box[6] = {-10, -10, -10, 50, 200, 200};
  for (int k = 0; k < 6; ++k) ViewState().SetReal(hidden_at::kSectionBox + 4 * k, box[k]);
  ViewState().SetShort(hidden_at::kFlagWord, 0);
  constexpr std::int16_t kF10 = 324;
  RunKept({kF10, kHlF1});
  EXPECT_TRUE(view.SectionBox());
  const std::vector<TEntityRecord> lines = ResultLines();
  ASSERT_FALSE(lines.empty());
  for (const TEntityRecord& l : lines) {
    EXPECT_LE(l.pt1.x, 50 + 1e-3);
    EXPECT_LE(l.pt2.x, 50 + 1e-3);
  }
}

// The options' style keys: colour 7 from the colour menu, the third line type of the list, a factor
// typed as a length and a circle resolution above the most, clamped.
TEST_F(HiddenLineModes, TheOptionsSetTheHiddenStyleAndTheCircleResolution) {
  constexpr std::int16_t kF6 = 320, kF7 = 321, kF8 = 322, kShiftF8 = 347;
  ViewState().SetReal(hidden_at::kHiddenFactor, 1);
  h.Keys({kShiftF8, kF6, kF7, kF7, 317});
  h.Key(kF8);
  h.Text("2");
  h.Key(kShiftF8);
  h.Text("99");
  h.Keys({kHlShiftF10, kHlShiftF10});
  h.Run(kHiddenLineMenuMode);
  THiddenLineSettingsView view(ViewState());
  EXPECT_EQ(view.HiddenColour(), 7);
  EXPECT_EQ(view.HiddenLinetype(), 3);
  EXPECT_GT(view.HiddenFactor(), 1);
  EXPECT_EQ(ViewState().Short(hidden_at::kCircleResolution), 36);
}

// Mode 1034 as a macro requests it: the layer, the filter and the switches come in its block, the
// view state's switches are not asked, and the block says that lines were produced.
TEST_F(HiddenLineModes, TheRunTakesItsLayerFilterAndSwitchesFromItsBlock) {
  AddBox(0, 0, 100, 100);
  SetIsometricView();
  THiddenLineSettingsView(ViewState()).SetIntoLayer(false);
  TLayerRecord layer;
  ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeLayer);
  std::uint8_t image[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  WriteFilterImage(filter, image, points);
  TMode1034Request block;
  std::copy(image, image + kMode1034RecordSize, block.record);
  block.word = static_cast<std::int16_t>(image[kMode1034RecordSize] | image[kMode1034RecordSize + 1] << 8);
  block.context = static_cast<std::int32_t>(static_cast<std::uint16_t>(layer.addr.block) |
                                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(layer.addr.offset)) << 16);
  block.flag = 1;
  h.Run(kHiddenLineRunMode, &block);
  EXPECT_EQ(block.flag, 1);
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  ASSERT_TRUE(ReadLayer(layer.addr, layer));
  EXPECT_EQ(static_cast<std::int32_t>(ResultLines().size()), HiddenLineSeams().lastLines);
  EXPECT_GT(HiddenLineSeams().lastLines, 0);
  EXPECT_EQ(StoreFilesLeft(), 0);
}

// Sixteen boxes spread over the view window: a store too small for them all fills at one tile,
// while 4 x 4 tiles, each emptying the store, get through.
TEST_F(HiddenLineModes, TilesBoundTheStoreThatOneTileFills) {
  const TViewWindow& w = ViewWindow();
  const float dx = (w.xmax - w.xmin) / 4, dy = (w.ymax - w.ymin) / 4;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) AddBox(w.xmin + (i + 0.3f) * dx, w.ymin + (j + 0.3f) * dy, 0.3f * std::min(dx, dy), 10);
  THiddenLineSettingsView view(ViewState());
  HiddenLineSeams().pieceLimit = 100;
  Run({kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5712);
  view.SetColumns(4);
  view.SetRows(4);
  Run({kHlF5, kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  EXPECT_GT(HiddenLineSeams().lastFound, 0);
  EXPECT_EQ(StoreFilesLeft(), 0);
}

// The options' F4 (hidden lines too) and F5 (second tessellation) exclude each other: the later
// request clears the earlier.
TEST_F(HiddenLineModes, HiddenLinesTooAndTheSecondTessellationExcludeEachOther) {
  constexpr std::int16_t kF4 = 318, kShiftF8 = 347;
  THiddenLineSettingsView view(ViewState());
  Run({kShiftF8, kF4, kHlF5, kHlShiftF10});
  EXPECT_TRUE(view.SecondTessellation());
  EXPECT_FALSE(view.HiddenToo());
  Run({kShiftF8, kF4, kHlShiftF10});
  EXPECT_TRUE(view.HiddenToo());
  EXPECT_FALSE(view.SecondTessellation());
}

// With KV_SHOT_DIR set, the device's 800 x 600 pixels into name.pgm there: what the drawing
// window shows, black on white.
void HlWriteShot(const char* name) {
  const char* dir = std::getenv("KV_SHOT_DIR");
  if (!dir) return;
  const testing::TDeviceImage bits = testing::DeviceImage(800, 600);
  std::ofstream out(std::string(dir) + "/" + name + ".pgm", std::ios::binary);
  out << "P5\n800 600\n255\n";
  for (std::uint8_t c : bits) out << static_cast<char>(c == 0 ? 255 : 0);
}

// Lit pixels of the device within two pixels of where the display maps the view point (x, y).
int HlLitNear(double x, double y) {
  const TDeviceMapping& m = DeviceMapping();
  const int px = static_cast<int>(std::lround(x * m.xScale + m.xOffset));
  const int py = static_cast<int>(std::lround(y * m.yScale + m.yOffset));
  if (px < 2 || py < 2 || px > 797 || py > 597) return -1;
  std::vector<std::uint8_t> bits(25);
  if (!DeviceGetBits(static_cast<std::int16_t>(px - 2), static_cast<std::int16_t>(py - 2),
                     static_cast<std::int16_t>(px + 2), static_cast<std::int16_t>(py + 2), bits)) {
    return -1;
  }
  return static_cast<int>(std::count_if(bits.begin(), bits.end(), [](std::uint8_t b) { return b != 0; }));
}

double HlDistanceToSegment(TVec3 p, TVec3 a, TVec3 b) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y, len = dx * dx + dy * dy;
  const double t = len > 0 ? std::clamp(((double{p.x} - a.x) * dx + (double{p.y} - a.y) * dy) / len, 0.0, 1.0) : 0;
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// A box in the isometric view, its every edge drawn: after the run the window shows the hidden-line
// picture alone. The visible edges are where the view shows the box; the stored lines, already in
// the view's coordinates, are not carried through the view a second time; the stretch of the far
// walls that the near walls hide, drawn before the run, is gone.
TEST_F(HiddenLineModes, FoundLinesShowWhereTheViewShowsTheBoxAndNowhereElse) {
  AddBox(0, 0, 100, 100);
  SetIsometricView();
  RepaintDrawing(1);
  THiddenLineSettingsView view(ViewState());
  view.SetIntoLayer(true);
  TDisplayContext before;
  InitDisplayContext(before);
  const TVec3 behind = TransformPoint(TVec3{100, 50, 0}, ViewStartMatrix(before));
  ASSERT_GT(HlLitNear(behind.x, behind.y), 0);  // the wireframe shows the far wall's bottom
  HlWriteShot("hidden_before");
  RunKept({kHlF1});
  HlWriteShot("hidden_after");
  const std::vector<TEntityRecord> found = ResultLines();
  ASSERT_GT(found.size(), 8u);
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  const TMat4 matrix = ViewStartMatrix(ctx);
  const double pixel = 1.0 / ZoomTable().CurrentFactor();
  auto nearFound = [&](TVec3 p) {
    return std::any_of(found.begin(), found.end(),
                       [&](const TEntityRecord& f) { return HlDistanceToSegment(p, f.pt1, f.pt2) < 4 * pixel; });
  };
  int shown = 0, turnedTwice = 0;
  for (const TEntityRecord& f : found) {
    const TVec3 middle{(f.pt1.x + f.pt2.x) / 2, (f.pt1.y + f.pt2.y) / 2, 0};
    EXPECT_GT(HlLitNear(middle.x, middle.y), 0) << middle.x << " " << middle.y;
    ++shown;
    const TVec3 again = TransformPoint(middle, matrix);
    if (!nearFound(again) && HlLitNear(again.x, again.y) > 0) ++turnedTwice;
  }
  EXPECT_EQ(shown, static_cast<int>(found.size()));
  EXPECT_EQ(turnedTwice, 0);
  // The far walls' bottoms lie behind the near walls, as high as the box is deep.
  const TVec3 hidden = TransformPoint(TVec3{100, 50, 0}, matrix);
  ASSERT_FALSE(nearFound(hidden));
  EXPECT_EQ(HlLitNear(hidden.x, hidden.y), 0);
}

// Join numbers go into the found lines' user0, where 100 marks a line of a numbered group (a
// double line): a run that numbers more than a hundred joins passes over 100. Plan view, 13 x 13
// tiles, one short 3D line across each tile's top right corner: it leaves its tile through the
// right and the top border, some 150 joins in all. Copied with the copy command, the result layer
// doubles: each line once, each copy numbered on its own, none a group member.
TEST_F(HiddenLineModes, JoinNumbersPassOverTheGroupMarker) {
  constexpr int kTiles = 13;
  const TViewWindow& w = ViewWindow();
  const float dx = (w.xmax - w.xmin) / kTiles, dy = (w.ymax - w.ymin) / kTiles;
  for (int i = 0; i < kTiles; ++i) {
    for (int j = 0; j < kTiles; ++j) {
      const float x = w.xmin + dx * static_cast<float>(i + 1), y = w.ymin + dy * static_cast<float>(j + 1);
      AddLine3({x - 0.2f * dx, y + 0.1f * dy, 0}, {x + 0.1f * dx, y - 0.2f * dy, 0}, 3);
    }
  }
  THiddenLineSettingsView view(ViewState());
  view.SetIntoLayer(true);
  view.SetLineOptions(0);
  view.SetTiling(true);
  view.SetClip(true);
  view.SetColumns(kTiles);
  view.SetRows(kTiles);
  RunKept({kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  std::vector<TEntityRecord> found = ResultLines();
  std::vector<std::int16_t> joins;
  for (const TEntityRecord& line : found) {
    EXPECT_NE(line.user0, 100) << line.pt1.x << " " << line.pt1.y;
    if (line.user0 != 0) joins.push_back(line.user0);
  }
  std::sort(joins.begin(), joins.end());
  EXPECT_GE(joins.size(), 150u);
  EXPECT_EQ(std::adjacent_find(joins.begin(), joins.end()), joins.end());

  constexpr int kCopySet = 8;
  ClearSelectionSet(kCopySet);
  for (TEntityRecord& line : found) ASSERT_TRUE(AddToSelectionSet(kCopySet, line));
  SetCopyOnMove(true);
  const TVec3 shift{10, 0, 0};
  MoveSelectionSet(shift, kCopySet);
  ClearSelectionSet(kCopySet);
  const std::vector<TEntityRecord> after = ResultLines();
  ASSERT_EQ(after.size(), 2 * found.size());
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const TEntityRecord& copy = after[found.size() + i];
    EXPECT_FLOAT_EQ(copy.pt1.x, found[i].pt1.x + shift.x) << i;
    EXPECT_EQ(copy.user0, found[i].user0) << i;
    EXPECT_NE(copy.user0, 100) << i;
    EXPECT_NE(copy.index, found[i].index) << i;
    numbers.push_back(copy.index);
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "copies sharing a group number";
}

TEST_F(HiddenLineModes, ToleranceFollowsTheExtents) {
  EXPECT_DOUBLE_EQ(HiddenLineTolerance(0, 0, 1), 0.12);
  EXPECT_DOUBLE_EQ(HiddenLineTolerance(30, 10, 100), 0.3);
  EXPECT_DOUBLE_EQ(HiddenLineTolerance(1e6, 10, 1), 0.35);
  EXPECT_EQ(FormatDuration(3 * 3600 + 7), "03:00:07");
  EXPECT_EQ(ElapsedSeconds(86390, 10), 20);
}

}  // namespace
}  // namespace kv
