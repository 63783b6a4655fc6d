// The input a client asks the user for, through the engine harness with a client's sink connected:
// the selection mode 3022 (its gathering, its endings and the box it reports) and the viewing
// direction 3023 in both variants, with the arrow builder and a layer that refuses the arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "automation/automation_modes.h"
#include "automation/automation_services.h"
#include "automation/modes/selection_mode.h"
#include "automation/modes/view_direc_input.h"
#include "automation/objects/value_objects.h"
#include "automation/server/object_table.h"
#include "automation/testing/client_sink.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/selection_modes.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
namespace client_input_modes_test {

// The shifted function keys follow the ten plain ones, so ShiftF(8) is the code of key 18.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr std::int16_t kCtrlC = 3;
// A metre in drawing units: 100 cm / 0.079375 cm per unit is about 1259.84.
constexpr float kMetre = 1259.84f;

using TKey = std::pair<int, int>;
// A pair has ordering and equality, so addresses can be sorted and compared as vectors.
TKey Key(TEntityAddress a) { return {a.block, a.offset}; }

// The walk ends when ReadEntity fails on the address after the last member. Sorting makes the
// result independent of the order in which the filter delivers entities, so expected lists must be
// sorted too.
std::vector<TKey> Members(int set) {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, static_cast<std::int16_t>(set));
  std::vector<TKey> out;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
    out.push_back(Key(a));
  std::sort(out.begin(), out.end());
  return out;
}

// The box as the client reads it: the drawing-unit corners in centimetres.
std::vector<double> ClientBox(TVec3 lo, TVec3 hi) {
  TMeasureConv::ToClientPoint(lo);
  TMeasureConv::ToClientPoint(hi);
  return {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
}

// The offset differs by event: the selection event has its set number at 0 and its box from 1,
// while the direction event starts with its six coordinates at 0.
std::vector<double> Reals(const testing::THeardEvent& e, std::size_t from, std::size_t count) {
  std::vector<double> out;
  for (std::size_t i = from; i < from + count; ++i) out.push_back(e.Real(i));
  return out;
}

// The size check returns before the loop could index past the shorter vector, but it leaves only
// this helper; the calling test goes on.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-3) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "at " << i;
}

class ClientInputModes : public ::testing::Test {
 protected:
  // Aperture, zoom factor and pixel size are pinned, so that what a click picks doesn't depend on
  // values left by another test.
  ClientInputModes() {
    InstallAutomationServices();
    RegisterSelectionModes();
    RegisterAutomationModes();
    DrawingSettings().SetShort(kPickApertureAt, 3);
    ZoomTable().SetCurrentFactor(1);
    GeometryState().WorldPixelSize = 1;
    SetWindowShape(kWindowShapeRectangle);
    DrawingSettings().SetSelectionKind(2);  // windows: two corners a selection
  }
  ~ClientInputModes() override { ClearAutomationObjects(); }

  // The address returned is the one AddEntity wrote into the record.
  TEntityAddress AddLine(TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = a;
    r.pt2 = b;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    return r.addr;
  }
  // The two corners are only queued here; the mode consumes them at the next Run.
  void Window(float x1, float y1, float x2, float y2) {
    h.Point(x1, y1);
    h.Point(x2, y2);
  }
  // A mode has ended when nothing but the root mode is left on the stack.
  bool Left() const { return h.Frames() == std::vector<std::int16_t>{kRootMode}; }
  // A message can surface as the text "{n}" among the info lines or as an "info n" call to the
  // engine, so both places are counted.
  int Shown(int n) const {
    const std::vector<std::string> info = h.InfoTexts();
    return int(std::count(info.begin(), info.end(), "{" + std::to_string(n) + "}")) +
           int(std::count(h.engine.calls.begin(), h.engine.calls.end(), "info " + std::to_string(n)));
  }
  // Setting owneratr is what makes the layer refuse new entities; the changed record must be
  // written back to take effect.
  void LockLayer(TEntityAddress address) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(address, layer));
    layer.owneratr = true;
    WriteLayer(layer);
  }
  // The polylines of the current layer.
  std::vector<TEntityRecord> Arrows() const {
    TEntityFilter f;
    InitEntityFilter(f);
    std::vector<TEntityRecord> out;
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
      if (r.type == TEntityType::polyline) out.push_back(r);
    return out;
  }
  // Follows the chain from the first vertex and stops once the last one has been added. The limit
  // of 20 steps ends the walk even if a faulty chain never reaches its last vertex.
  static std::vector<TVec3> Vertices(const TEntityRecord& r) {
    std::vector<TVec3> out;
    TPathCursor c;
    TEntityAddress at = r.firstVertex;
    for (int i = 0; i < 20 && ReadPathVertex(c, at, r.firstVertex); ++i) {
      out.push_back(c.pnt);
      if (SameAddress(at, r.lastVertex)) break;
      at = c.next;
    }
    return out;
  }
  static void ExpectPoints(const std::vector<TVec3>& got, const std::vector<TVec3>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 0.01) << "vertex " << i;
      EXPECT_NEAR(got[i].y, want[i].y, 0.01) << "vertex " << i;
      EXPECT_NEAR(got[i].z, want[i].z, 0.01) << "vertex " << i;
    }
  }

  testing::TEngineHarness h;
};

// ---- Mode 3022 -------------------------------------------------------------------------------------

TEST_F(ClientInputModes, GatheredSelectionsEndWithShiftF8InOneEventReadableInsideIt) {
  const TEntityAddress a = AddLine({0, 0, 0}, {100, 50, 0});
  const TEntityAddress b = AddLine({200, -20, 0}, {300, 10, 0});
  ComConnInfo().SelectWithContinue = true;
  auto sink = testing::ConnectClientSink();
  // The set is emptied when the mode leaves, so its members can only be observed from inside the
  // event.
  std::vector<TKey> during;
  sink->onEvent = [&](const testing::THeardEvent& e) {
    if (e.name == "OnSelectionFinished") during = Members(kClientSelectionSet);
  };
  // This window encloses the first line only; the second starts at x = 200.
  Window(-10, -10, 110, 60);
  // With continue set, the mode takes the selection and then stays, waiting for more input.
  h.Run(kAutomationSelectionMode);
  EXPECT_EQ(Members(kClientSelectionSet), std::vector<TKey>{Key(a)});
  EXPECT_EQ(Shown(1482), 1) << "the gathering is told once the set has members";
  EXPECT_TRUE(GetKey(18)->set) << "Shift+F8 ends the gathering";
  Window(190, -30, 310, 20);
  h.Key(ShiftF(8));
  h.Run();
  EXPECT_TRUE(Left());
  ASSERT_EQ(sink->Names(), std::vector<std::string>{"OnSelectionFinished"});
  const testing::THeardEvent& e = sink->heard[0];
  EXPECT_EQ(std::get<std::int16_t>(e.args[0]), kClientSelectionSet);
  // The box of both lines, x 0..300 and y -20..50, widened by 300 / 50 in x and y.
  ExpectNear(Reals(e, 1, 6), ClientBox(MakeVec(-6, -26, 0), MakeVec(306, 56, 0)));
  // Sorted to match the order in which Members returns its keys.
  std::vector<TKey> both{Key(a), Key(b)};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(during, both);
  EXPECT_EQ(SelectionSetCount(kClientSelectionSet), 0);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0) << "the highlight goes with the mode";
}

TEST_F(ClientInputModes, SelectionEndings) {
  struct Case {
    const char* name;
    bool withContinue;
    bool sink;
    bool selectA;
    std::int16_t key;  // 0: none
    std::vector<std::string> events;
    std::int16_t setNumber;
    std::vector<double> box;
  };
  const std::vector<double> zeros(6, 0.0);
  // The second case has a box of 100 by 50, so its margin is 100 / 50 = 2 on each side, and it
  // reports the engine's result set because nothing was gathered. Finishing without a selection is
  // not a cancellation: the client gets its own set number with a zero box. In the last case the
  // set number and box are never compared, as no event is expected.
  const Case cases[] = {
      {"Shift+F10 cancels", true, true, true, kBackKey, {"OnSelectionFinished"}, -1, zeros},
      {"one selection without continue", false, true, true, 0, {"OnSelectionFinished"}, kSelectionResultSet,
       ClientBox(MakeVec(-2, -2, 0), MakeVec(102, 52, 0))},
      {"Shift+F8 without a selection", true, true, false, ShiftF(8), {"OnSelectionFinished"}, kClientSelectionSet,
       zeros},
      {"no client listening", false, false, true, 0, {}, 0, {}},
  };
  const TEntityAddress a = AddLine({0, 0, 0}, {100, 50, 0});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ComConnInfo().SelectWithContinue = k.withContinue;
    // The sink object exists even when it isn't connected, so the check on its names can show that
    // it heard nothing.
    std::shared_ptr<testing::TClientSink> sink = std::make_shared<testing::TClientSink>();
    ComConnInfo().Sink = k.sink ? sink : nullptr;
    if (k.selectA) Window(-10, -10, 110, 60);
    if (k.key != 0) h.Key(k.key);
    h.Run(kAutomationSelectionMode);
    EXPECT_TRUE(Left());
    ASSERT_EQ(sink->Names(), k.events);
    if (!k.events.empty()) {
      EXPECT_EQ(std::get<std::int16_t>(sink->heard[0].args[0]), k.setNumber);
      ExpectNear(Reals(sink->heard[0], 1, 6), k.box);
    }
    // Whatever the ending, both sets must be empty; a leftover member would also leak into the
    // next case.
    EXPECT_EQ(SelectionSetCount(kClientSelectionSet), 0);
    EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  }
  (void)a;
}

// Ctrl+C (what the client's QuitMenu types) aborts the selection: no event, nothing left gathered
// or highlighted.
TEST_F(ClientInputModes, AbortedSelectionSendsNothing) {
  AddLine({0, 0, 0}, {100, 50, 0});
  ComConnInfo().SelectWithContinue = true;
  auto sink = testing::ConnectClientSink();
  Window(-10, -10, 110, 60);
  h.Run(kAutomationSelectionMode);
  // Proves that something was gathered, so that the zero counts below show the abort removing it.
  ASSERT_EQ(SelectionSetCount(kClientSelectionSet), 1);
  h.Key(kCtrlC);
  h.Run();
  EXPECT_TRUE(Left());
  EXPECT_TRUE(sink->heard.empty());
  EXPECT_EQ(SelectionSetCount(kClientSelectionSet), 0);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
}

// ---- Mode 3023 -------------------------------------------------------------------------------------

TEST_F(ClientInputModes, TwoPointArrowEndsWithItsTipOnTheFirstPoint) {
  ComConnInfo().ViewDirecInputMode = 1;
  ComConnInfo().ViewDirecColour = 3;
  auto sink = testing::ConnectClientSink();
  h.Point(0, 0);
  h.Point(1000, 0);
  h.Run(kViewDirecInputMode);
  // The arrow stands a metre long from the first point towards the second, and the mode waits.
  ASSERT_EQ(Arrows().size(), 1u);
  // The mode keeps the arrow in the client's selection set while it is still being handled, and
  // empties that set when it ends.
  EXPECT_EQ(Members(kClientSelectionSet).size(), 1u);
  EXPECT_EQ(sink->Names(), std::vector<std::string>{"OnEntityCreated"});
  // The third click only confirms: its position shows up neither in the event nor in the final
  // vertices.
  h.Point(5, 5);
  h.Run();
  ASSERT_EQ(sink->Names(), (std::vector<std::string>{"OnEntityCreated", "OnViewDirecDefined"}));
  const testing::THeardEvent& e = sink->heard[1];
  // Variant 1 reports the clicked points in drawing units, so 1000 stays 1000 and doesn't become
  // 79.375.
  ExpectNear(Reals(e, 0, 6), {0, 0, 0, 1000, 0, 0});
  EXPECT_EQ(e.Text(6), sink->heard[0].Text(0)) << "the event names the arrow made";
  // The event has gone out, but the mode stays until one more click.
  EXPECT_FALSE(Left());
  h.Point(5, 5);
  h.Run();
  EXPECT_TRUE(Left());
  EXPECT_EQ(sink->heard.size(), 2u);
  const std::vector<TEntityRecord> arrows = Arrows();
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_TRUE(arrows[0].pclos);
  EXPECT_EQ(arrows[0].color, 3);
  // The shaft from a metre behind the origin to its tip there; the barbs 0.4 m back, 0.1 m aside.
  ExpectPoints(Vertices(arrows[0]), {MakeVec(-kMetre, 0, 0), MakeVec(0, 0, 0), MakeVec(-0.4f * kMetre, -0.1f * kMetre, 0),
                                     MakeVec(-0.4f * kMetre, 0.1f * kMetre, 0), MakeVec(0, 0, 0)});
  EXPECT_EQ(SelectionSetCount(kClientSelectionSet), 0);
}

TEST_F(ClientInputModes, PlacedArrowReportsCentimetresAndStandsAtTheThirdClick) {
  ComConnInfo().ViewDirecInputMode = 2;
  ComConnInfo().ViewDirecColour = 5;
  auto sink = testing::ConnectClientSink();
  // Taken before any arrow exists, to be compared once the finished arrow has been deleted.
  const std::int32_t usedBefore = DrawingStore().UsedTotal;
  h.Point(0, 0);
  h.Point(kMetre, 0);
  h.Run(kViewDirecInputMode);
  // The open arrow follows the cursor until it is placed.
  EXPECT_EQ(Sys().echoKind, kEchoDraggedSet);
  ASSERT_EQ(Members(kClientSelectionSet).size(), 1u);
  ASSERT_EQ(Arrows().size(), 1u);
  // The arrow is open while it is dragged and closed only in its final form.
  EXPECT_FALSE(Arrows()[0].pclos);
  h.Point(500, 500);
  h.Run();
  EXPECT_EQ(Sys().echoKind, kEchoArrowToTarget);
  // After the third click at x = 500 the target lies one metre further along the direction of the
  // first two points.
  EXPECT_FLOAT_EQ(Sys().arrowTarget[0], 500 + kMetre);
  EXPECT_EQ(h.InputLines().back(), "{7479}");
  // The fourth click lies 300 units from the third, which becomes the length of the final shaft.
  h.Point(800, 500);
  h.Run();
  EXPECT_TRUE(Left()) << "the key the mode posts to itself ends it";
  EXPECT_EQ(Sys().echoKind, 0);
  ASSERT_EQ(sink->Names(), (std::vector<std::string>{"OnEntityCreated", "OnViewDirecDefined"}));
  const testing::THeardEvent& e = sink->heard[1];
  // Variant 2 converts to centimetres: the second point, a metre away, arrives as 100. The points
  // are the first two clicks, not the place where the arrow ends up.
  ExpectNear(Reals(e, 0, 6), {0, 0, 0, 100, 0, 0});
  EXPECT_EQ(e.Text(6), sink->heard[0].Text(0));
  const std::vector<TEntityRecord> arrows = Arrows();
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_TRUE(arrows[0].pclos);
  EXPECT_EQ(arrows[0].color, 5);
  // At the third click, along the first two, as long as the third and fourth clicks lie apart.
  const std::vector<TVec3> v = Vertices(arrows[0]);
  // Two vertices for the shaft, two for the barbs and the tip once more.
  ASSERT_EQ(v.size(), 5u);
  ExpectPoints({v[0], v[1]}, {MakeVec(500, 500, 0), MakeVec(800, 500, 0)});
  // The chain of the dragged arrow was given back: deleting the arrow leaves the store as it was.
  TEntityRecord arrow = arrows[0];
  ASSERT_TRUE(DeleteEntity(arrow));
  EXPECT_EQ(DrawingStore().UsedTotal, usedBefore);
}

TEST_F(ClientInputModes, CancelledAndUnknownInputs) {
  struct Case {
    const char* name;
    std::int16_t inputMode;
    bool firstPoint;
    std::int16_t key;
    std::vector<std::string> events;
  };
  // Before the arrow exists, Shift+F10 and Ctrl+C alike send a direction event marked as
  // cancelled. An input mode other than 1 or 2 leaves at once, without needing a point and without
  // an event.
  const Case cases[] = {
      {"Shift+F10 at the second point, two points", 1, true, kBackKey, {"OnViewDirecDefined"}},
      {"Shift+F10 at the second point, placing", 2, true, kBackKey, {"OnViewDirecDefined"}},
      {"Ctrl+C at the second point", 1, true, kCtrlC, {"OnViewDirecDefined"}},
      {"input mode 3", 3, false, 0, {}},
      {"input mode 0", 0, false, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ComConnInfo().ViewDirecInputMode = k.inputMode;
    auto sink = std::make_shared<testing::TClientSink>();
    ComConnInfo().Sink = sink;
    if (k.firstPoint) h.Point(100, 200);
    if (k.key != 0) h.Key(k.key);
    h.Run(kViewDirecInputMode);
    EXPECT_TRUE(Left());
    ASSERT_EQ(sink->Names(), k.events);
    if (!k.events.empty()) {
      // The first point is sent as clicked and the second as zeros. This holds for variant 2 as
      // well: x stays 100 here, though a completed input would be converted to centimetres.
      ExpectNear(Reals(sink->heard[0], 0, 6), {100, 200, 0, 0, 0, 0});
      EXPECT_EQ(sink->heard[0].Text(6), "CANCELLED");
    }
    EXPECT_TRUE(Arrows().empty());
  }
}

// An abort once the arrow stands owes the client nothing: no event at all, the arrow stays.
TEST_F(ClientInputModes, AbortAfterTheArrowSendsNoEvent) {
  ComConnInfo().ViewDirecInputMode = 1;
  auto sink = testing::ConnectClientSink();
  h.Point(0, 0);
  h.Point(1000, 0);
  // Queued behind the two points, the abort reaches the mode only when the arrow has been made.
  h.Key(kCtrlC);
  h.Run(kViewDirecInputMode);
  EXPECT_TRUE(Left());
  EXPECT_EQ(sink->Names(), std::vector<std::string>{"OnEntityCreated"});
  ASSERT_EQ(Arrows().size(), 1u);
  // Vertex 1 is the tip. It still lies a metre from the first point, because the third click that
  // would bring it back to the origin never came.
  ExpectPoints({Vertices(Arrows()[0])[1]}, {MakeVec(kMetre, 0, 0)});
}

// A layer that refuses the arrow: nothing is numbered or written, no piece stays taken, the user
// is told, and the client hears of no arrow.
TEST_F(ClientInputModes, RefusedArrowIsNeitherNumberedNorWritten) {
  LockLayer(DrawingSettings().CurrentLayer());
  auto sink = testing::ConnectClientSink();
  const std::int32_t usedBefore = DrawingStore().UsedTotal;
  for (std::int16_t inputMode : {1, 2}) {
    SCOPED_TRACE(inputMode);
    sink->heard.clear();
    // Shown counts both the texts and the engine calls, so both are cleared; otherwise the second
    // variant would find the message twice.
    h.ClearShown();
    h.engine.calls.clear();
    ComConnInfo().ViewDirecInputMode = inputMode;
    // Four points are queued, enough for either variant to run to its end had the arrow been
    // accepted.
    h.Point(0, 0);
    h.Point(1000, 0);
    h.Point(300, 300);
    h.Point(400, 300);
    h.Run(kViewDirecInputMode);
    EXPECT_TRUE(Left());
    EXPECT_TRUE(Arrows().empty());
    EXPECT_EQ(Shown(5041), 1);
    ASSERT_EQ(sink->Names(), std::vector<std::string>{"OnViewDirecDefined"});
    // The direction event still goes out, with an empty id, which sets a refusal apart from the
    // text "CANCELLED".
    EXPECT_EQ(sink->heard[0].Text(6), "");
    EXPECT_EQ(DrawingStore().UsedTotal, usedBefore);
  }
  // Starts non-empty, so that the empty result shows the builder clearing the id.
  std::string cadId = "x";
  CreateArrowEntity(MakeVec(0, 0, 0), MakeVec(100, 0, 0), 3, cadId);
  EXPECT_EQ(cadId, "");
  EXPECT_EQ(DrawingStore().UsedTotal, usedBefore);
  // The layer's counter hasn't moved, so no number was used up for the refused arrow.
  EXPECT_EQ(GetLayerLastNumber(DrawingSettings().CurrentLayer()), 0);
  EXPECT_TRUE(sink->Of("OnEntityCreated").empty());
}

TEST_F(ClientInputModes, CreateArrowEntityColourHeightAndEvent) {
  CurrentEntityStyle().color = 7;
  auto sink = testing::ConnectClientSink();
  // Colours 0 to 15 are stored as given, with both ends of the range tested. The values just
  // outside, -1 and 16, fall back to the current style's colour 7.
  const struct {
    std::int16_t colour, stored;
  } cases[] = {{3, 3}, {-1, 7}, {16, 7}, {0, 0}, {15, 15}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.colour);
    sink->heard.clear();
    std::string cadId;
    // The two points differ in height on purpose: the first one's z of 5 applies to the base, the
    // height and every vertex, and the 9 is ignored. With a length of 100 the barbs lie 40 back
    // from the tip, at x = 60, and 10 to either side.
    CreateArrowEntity(MakeVec(0, 0, 5), MakeVec(100, 0, 9), k.colour, cadId);
    ASSERT_FALSE(cadId.empty());
    ASSERT_EQ(sink->Names(), std::vector<std::string>{"OnEntityCreated"});
    EXPECT_EQ(sink->heard[0].Text(0), cadId);
    // Arrows of earlier cases stay in the drawing, so the newest is the last one found.
    const TEntityRecord arrow = Arrows().back();
    EXPECT_EQ(arrow.color, k.stored);
    EXPECT_TRUE(arrow.pclos);
    EXPECT_FLOAT_EQ(arrow.base, 5);
    EXPECT_FLOAT_EQ(arrow.hite, 5);
    ExpectPoints(Vertices(arrow), {MakeVec(0, 0, 5), MakeVec(100, 0, 5), MakeVec(60, -10, 5), MakeVec(60, 10, 5),
                                   MakeVec(100, 0, 5)});
  }
}

}  // namespace client_input_modes_test
}  // namespace
}  // namespace kv
