/*
 * Tests of the stored views and their layer sets, run against the record store of a drawing
 * fixture, with fakes in place of the display, the engine, the status and the info line. Several
 * tests note the store's used-slot total and compare it later, so that a leaked or needlessly
 * added piece shows as a difference. Records are written and then read into fresh variables,
 * because fields such as the inverse matrix exist only in memory and are rebuilt on the way in.
 * The zoom table filled in the test class's constructor supplies the numbers that the capture test
 * expects.
 */
#include "database/drawing/named_views.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

// Turns each address into one number so that whole lists can be compared and printed by the test
// library. Block 30, offset 32 gives 30 * 65536 + 32 = 1966112; a 16-bit offset spans 65536
// values, so two different addresses cannot share a key.
std::vector<long> Keys(const std::vector<TEntityAddress>& addresses) {
  std::vector<long> keys;
  for (TEntityAddress a : addresses) keys.push_back(long(a.block) * 65536 + a.offset);
  return keys;
}

using testing::Nil;

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() {
    // Step n gets the factor n / 10, hence 0.1 to 1.8, and step 3 is current.
    // CaptureAndShowRoundTrip relies on this: it expects step 3, a zoom of 0.3 and an origin x of
    // 10.
    for (int n = 1; n <= 18; ++n) ZoomTable().SetFactor(n, float(n) / 10);
    ZoomTable().SetStep(3);
    ZoomTable().SetOrigin(10, 20);
  }

  // The record has no address yet; AddNamedView allocates it. The name is set after InitViewRecord
  // so that the initialisation cannot overwrite it.
  TViewRecord Named(const std::string& name) {
    TViewRecord view;
    InitViewRecord(view);
    view.name = TShortString(name);
    return view;
  }

  // The names of the list from its head, checked against the walk from its tail.
  std::string Names(TEntityAddress head, TEntityAddress tail) {
    // Both walks stop after 20 records, so a chain linked into a ring ends in a failed comparison
    // instead of an endless loop. The backward walk inserts at the front, which puts its names
    // into head-to-tail order. The brackets in the result make the padding blanks visible.
    std::vector<std::string> forward, backward;
    for (TEntityAddress at = head; !IsNilAddress(at) && forward.size() < 20;) {
      TViewRecord v;
      if (!ReadView(v, at)) break;
      forward.push_back(v.name.Str());
      at = v.next;
    }
    for (TEntityAddress at = tail; !IsNilAddress(at) && backward.size() < 20;) {
      TViewRecord v;
      if (!ReadView(v, at)) break;
      backward.insert(backward.begin(), v.name.Str());
      at = v.prev;
    }
    EXPECT_EQ(forward, backward);
    std::string text;
    for (const std::string& s : forward) text += "[" + s + "]";
    return text;
  }

  // Four layers, the number that ViewsBringTheirLayers expects in its list of visible flags.
  TDrawingFixture d{4};
  testing::FakeViewDisplay display;
  testing::FakeEngine engine;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
};

TEST_F(ViewTest, NameRules) {
  // Trailing blanks go before the length is judged: "ABCDEFGH  " counts as 8 characters and
  // passes, and three blanks count as empty. A blank inside a name remains and is refused. The
  // last name has six letters but eight bytes in UTF-8, just within the limit, and its bytes above
  // 127 must not be taken for negative codes below 32.
  const struct {
    const char* name;
    std::int16_t message;
  } cases[] = {
      {"A.B", 114}, {"A B", 114}, {"NINELETTR", 111}, {"abc", 0},  {"ABCDEFGH  ", 0}, {"", 112},
      {"   ", 112}, {"A\"B", 114}, {"A\tB", 114},      {"A/B", 114}, {"A=B", 114},      {"Přední", 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that the check also sets the message, to 0, when the name is valid.
    std::int16_t message = -1;
    EXPECT_EQ(ValidateViewName(c.name, message), c.message == 0) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
  }
}

TEST_F(ViewTest, NamedViewsAreAListOfStoredRecords) {
  TEntityAddress head = Nil(), tail = Nil();
  const std::int32_t empty = d.Store().UsedTotal;
  for (const char* name : {"abc", "MID", "LAST"}) {
    TViewRecord view = Named(name);
    ASSERT_TRUE(AddNamedView(view, head, tail)) << name;
  }
  // Stored as typed, padded with blanks to 8.
  EXPECT_EQ(Names(head, tail), "[abc     ][MID     ][LAST    ]");
  TViewRecord bad = Named("a.b");
  EXPECT_FALSE(AddNamedView(bad, head, tail));
  EXPECT_EQ(status.calls.back(), "info {114}");

  // The deletions cover a record with two neighbours, then the head, then the only one left, which
  // must leave both ends nil.
  const struct {
    int index;
    const char* after;
  } cases[] = {{1, "[abc     ][LAST    ]"}, {0, "[LAST    ]"}, {0, ""}};
  for (const auto& c : cases) {
    TEntityAddress at = head;
    TViewRecord view;
    // The record is read from the store anew for each deletion, since deleting a neighbour changes
    // the stored links; a copy kept from before would carry old ones.
    for (int i = 0; i <= c.index; ++i) {
      ASSERT_TRUE(ReadView(view, at));
      at = view.next;
    }
    DeleteView(view, head, tail, true);
    EXPECT_EQ(Names(head, tail), c.after);
  }
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  EXPECT_EQ(d.Store().UsedTotal, empty);
}

TEST_F(ViewTest, TheStoredForm) {
  Dev().scaleCorrect = 2;
  TViewRecord view;
  ASSERT_TRUE(CreateView(view));
  view.name = "PLAN";
  view.zoom = 3;
  view.scaleIndex = -1;
  view.flag2 = true;
  view.camera1 = {1, 2, 3};
  view.camera2 = {4, 5, 6};
  view.parallel = MakeTranslation(7, 8, 9);
  ASSERT_TRUE(WriteView(view));
  const std::uint8_t* p = RecordPointer(d.Store(), view.addr, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 16), 8), "PLAN    ");
  EXPECT_EQ(p[26], 1);
  // The first address in piece 1 leads to piece 2, whose zoom is stored as 3 * 2 / 0.5 = 12.
  // Reading has to undo this with the same scale correction to get 3 back.
  EXPECT_EQ(GetF32(RecordPointer(d.Store(), GetAddress(p, 0), false), 12), 12.0f);
  TViewRecord back;
  ASSERT_TRUE(ReadView(back, view.addr));
  EXPECT_EQ(back.zoom, 3.0f);
  EXPECT_EQ(back.scaleIndex, -1);
  EXPECT_TRUE(back.flag2 && !back.boxOn && !back.flag3);
  EXPECT_EQ(back.camera1, view.camera1);
  EXPECT_EQ(back.camera2, view.camera2);
  EXPECT_EQ(back.parallel.m[13], 8.0f);
  // The inverse is not stored, so -8 against the translation of 8 shows that reading rebuilt it
  // from the parallel matrix.
  EXPECT_EQ(back.inverse.m[13], -8.0f);

  // A stored zoom of 0 counts as 1; no scale correction divides by zero.
  Dev().scaleCorrect = 0;
  view.zoom = 0;
  ASSERT_TRUE(WriteView(view));
  ASSERT_TRUE(ReadView(back, view.addr));
  EXPECT_EQ(back.zoom, 1.0f);

  // An elevation is never written.
  const std::string before(reinterpret_cast<const char*>(p), kSlotSize);
  // The address still belongs to the stored plan view, so a write would change the bytes compared
  // below. Skipping an elevation counts as success.
  view.kind = 6;
  view.name = "ELEV";
  EXPECT_TRUE(WriteView(view));
  p = RecordPointer(d.Store(), view.addr, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), kSlotSize), before);

  d.ClearErrors();
  EXPECT_FALSE(ReadViewOrFail(back, Nil()));
  EXPECT_EQ(d.Errors(), std::vector<int>{kViewErrorRead});
}

TEST_F(ViewTest, LayerSetPieces) {
  TEntityAddress head = Nil(), tail = Nil();
  const std::int32_t empty = d.Store().UsedTotal;
  std::vector<TEntityAddress> layers;
  // Six layers fill the first piece and the seventh opens a second one, hence two used slots. The
  // addresses are made up: adding to a set does not ask whether they name layers.
  for (int i = 1; i <= 7; ++i) {
    layers.push_back(TEntityAddress{30, static_cast<std::int16_t>(32 * i)});
    ASSERT_TRUE(AddLayerToSet(head, tail, layers.back(), false));
  }
  EXPECT_FALSE(SameAddress(head, tail));
  EXPECT_EQ(d.Store().UsedTotal, empty + 2);
  EXPECT_EQ(Keys(LayerSetAddresses(d.Store(), head)), Keys(layers));

  // The last layer of a piece that is not the only one: the piece goes.
  ASSERT_TRUE(RemoveLayerFromSet(head, tail, layers[6]));
  EXPECT_TRUE(SameAddress(head, tail));
  EXPECT_EQ(d.Store().UsedTotal, empty + 1);
  // A freed slot is taken again before a new piece.
  ASSERT_TRUE(RemoveLayerFromSet(head, tail, layers[2]));
  ASSERT_TRUE(AddLayerToSet(head, tail, layers[6], false));
  EXPECT_EQ(d.Store().UsedTotal, empty + 1);
  // This layer's slot now holds layers[6], so the removal finds nothing and must leave the set as
  // it is.
  EXPECT_FALSE(RemoveLayerFromSet(head, tail, layers[2]));
  for (TEntityAddress layer : {layers[0], layers[1], layers[3], layers[4], layers[5], layers[6]}) {
    ASSERT_TRUE(RemoveLayerFromSet(head, tail, layer));
  }
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  EXPECT_EQ(d.Store().UsedTotal, empty);
  // Unlinking pieces reports a mismatched head or tail as an internal error, so an empty list also
  // vouches for the links between the pieces.
  EXPECT_TRUE(d.Errors().empty());
}

TEST_F(ViewTest, ViewsBringTheirLayers) {
  TLayerRecord hidden = d.Layer(d.layers[2]);
  hidden.Visible = false;
  ASSERT_TRUE(WriteLayer(hidden));
  TEntityAddress head = Nil(), tail = Nil();
  TViewRecord view = Named("LAYERS");
  ASSERT_TRUE(AddNamedView(view, head, tail));
  EXPECT_EQ(Keys(LayerSetAddresses(d.Store(), view.layerHead)), Keys({d.layers[0], d.layers[1], d.layers[3]}));
  EXPECT_TRUE(SameAddress(view.currentLayer, d.layers[0]));

  // Everything visible, another layer current, and an address in the set that is no layer.
  for (TEntityAddress a : d.layers) {
    // The state is made to differ from the captured one in both respects: layer 2 has to be hidden
    // again, and layer 0 has to become current in place of layer 3.
    TLayerRecord layer = d.Layer(a);
    layer.Visible = true;
    ASSERT_TRUE(WriteLayer(layer));
  }
  ASSERT_TRUE(MakeLayerCurrent(d.layers[3], false));
  ASSERT_TRUE(AddLayerToSet(view.layerHead, view.layerTail, TEntityAddress{40, 64}, true));
  ApplyLayerSet(view);
  std::vector<bool> visible;
  for (TEntityAddress a : d.layers) visible.push_back(d.Layer(a).Visible);
  EXPECT_EQ(visible, (std::vector<bool>{true, true, false, true}));
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), d.layers[0]));
  // Read from the store rather than taken from the variable, to show the set as the stored view
  // now refers to it, without the address that names no layer.
  TViewRecord stored;
  ASSERT_TRUE(ReadView(stored, view.addr));
  EXPECT_EQ(Keys(LayerSetAddresses(d.Store(), stored.layerHead)), Keys({d.layers[0], d.layers[1], d.layers[3]}));
  EXPECT_TRUE(IsLayerInDrawing(d.layers[1]));
  EXPECT_FALSE(IsLayerInDrawing(TEntityAddress{40, 64}));
}

TEST_F(ViewTest, CaptureAndShowRoundTrip) {
  display.matrices.parallel = MakeTranslation(1, 2, 3);
  display.camera.point1 = {5, 5, 5};
  display.camera.planReference = {100, 0, 0};
  display.camera.perspectiveFirst = {1, 1, 1};
  display.camera.perspectiveSecond = {2, 2, 2};
  display.camera.perspectiveValue = 0.5f;
  TViewRecord plan;
  InitViewRecord(plan);
  CaptureView(plan);
  EXPECT_EQ(plan.kind, 0);
  EXPECT_EQ(plan.scaleIndex, 3);
  EXPECT_FLOAT_EQ(plan.zoom, 0.3f);
  // The kind decides which camera points are taken: a plan view records the plan reference, a
  // kind-3 view the first perspective point.
  EXPECT_EQ(plan.camera1, (TVec3{100, 0, 0}));

  ViewState().SetViewKind(3);
  TViewRecord perspective;
  InitViewRecord(perspective);
  CaptureView(perspective);
  EXPECT_EQ(perspective.camera1, (TVec3{1, 1, 1}));

  // Another display; showing the plan view brings its values back but leaves the perspective
  // camera, which only a kind-3 view restores.
  display.matrices.parallel = MakeTranslation(0, 0, 0);
  display.camera = TViewCamera();
  // Step 0 with a free factor of 7 differs from the captured step 3, so both the step and its
  // factor 0.3 have to come from the record.
  ZoomTable().SetStep(0);
  ZoomTable().SetCurrentFactor(7);
  ZoomTable().SetOrigin(0, 0);
  ShowView(plan);
  EXPECT_EQ(ViewState().ViewKind(), 0);
  EXPECT_EQ(display.matrices.effective.m[13], 2.0f);
  EXPECT_EQ(display.matrices.inverse.m[13], -2.0f);
  EXPECT_EQ(ZoomTable().Step(), 3);
  EXPECT_FLOAT_EQ(ZoomTable().CurrentFactor(), 0.3f);
  EXPECT_EQ(ZoomTable().OriginX(), 10.0f);
  EXPECT_EQ(display.camera.planReference, (TVec3{100, 0, 0}));
  EXPECT_EQ(display.camera.perspectiveFirst, (TVec3{0, 0, 0}));
  ShowView(perspective);
  EXPECT_EQ(display.camera.perspectiveFirst, (TVec3{1, 1, 1}));
  EXPECT_EQ(display.camera.perspectiveValue, 0.5f);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"scale", "scale"}));
}

TEST_F(ViewTest, ElevationsAreComputedAndNeverStored) {
  TLayerRecord current = d.Layer(d.layers[0]);
  current.gridorg = {0, 0, 50};
  ASSERT_TRUE(WriteLayer(current));
  display.camera.planReference = {100, 0, 0};
  // A new drawing has no stored views: they are made as the display goes into them.
  EXPECT_TRUE(IsNilAddress(ViewSlotAddress(0)));
  // Leaving the plan view stores it in slot 0, and SaveCurrentView then makes slot 1 for the
  // projected kind. From here on the used-slot total must stay the same.
  SwitchViewKind(1, false);
  SaveCurrentView();
  ASSERT_FALSE(IsNilAddress(ViewSlotAddress(0)));
  ASSERT_FALSE(IsNilAddress(ViewSlotAddress(1)));
  const std::int32_t slots = d.Store().UsedTotal;

  SwitchViewKind(7, true);
  EXPECT_EQ(ViewState().ViewKind(), 7);
  // A copy, because the switches below replace the display's matrices.
  const TMat4 first = display.matrices.effective;
  // The grid origin lies in the picture plane; height runs up the screen.
  EXPECT_NEAR(TransformPoint({0, 0, 50}, first).z, 0.0f, 1e-4);
  // Subtracting the image of the origin cancels the translation and leaves only the direction that
  // a unit of height takes.
  const TVec3 up = SubVec(TransformPoint({0, 0, 1}, first), TransformPoint({0, 0, 0}, first));
  EXPECT_NEAR(std::fabs(up.y), 1.0f, 1e-6);
  EXPECT_EQ(d.Store().UsedTotal, slots);
  TViewRecord projected;
  ASSERT_TRUE(ReadView(projected, ViewSlotAddress(1)));
  // Kind 7 shares slot 1 with kind 1, yet the record there must still be the projected view.
  EXPECT_EQ(projected.kind, 1);

  // Back and again: recomputed, the same.
  SwitchViewKind(1, false);
  SwitchViewKind(7, false);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(display.matrices.effective.m[i], first.m[i]) << i;
  SwitchViewKind(5, false);
  EXPECT_GT(std::fabs(display.matrices.effective.m[0] - first.m[0]), 0.5f);
}

TEST_F(ViewTest, ShowingTheNthNamedView) {
  TEntityAddress head = Nil(), tail = Nil();
  for (const char* name : {"ONE", "TWO"}) {
    TViewRecord view = Named(name);
    CaptureView(view);
    ASSERT_TRUE(AddNamedView(view, head, tail));
  }
  // ShowNamedView takes the list from the view state, so the ends that AddNamedView returned in
  // the local variables have to be put there first.
  ViewState().SetNamedViewFirst(head);
  ViewState().SetNamedViewLast(tail);
  ShowNamedView(2);
  EXPECT_EQ(status.calls.back(), "info {5691}TWO{5692}");
  EXPECT_EQ(display.calls.back(), "refresh");
  EXPECT_TRUE(engine.calls.empty());
  // With two views in the list, 3 lies past its end and 0 before its first number.
  for (int n : {3, 0}) {
    ShowNamedView(n);
    EXPECT_EQ(engine.calls.back(), "info 5023") << n;
  }
}

}  // namespace
}  // namespace kv
