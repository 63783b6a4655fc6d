/*
 * Checks the layer list operations by their effect on a whole drawing: the order of the names, the
 * ten slots, the current and output layer, the named views and the number of store pieces in use.
 * Each table case builds a fresh six-layer drawing, numbers the list and fills the slots before it
 * acts; the fixture class does the same in its constructor. Results are read back through NameOf,
 * Order and Slots, so a wrong reference shows as a wrong name or number. Several tests also run
 * the invariant checker over the drawing they leave behind.
 */
#include "database/layers/layer_list.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

// An unreadable address gives "?", so a dangling reference fails a comparison by name instead of
// ending the test.
std::string NameOf(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return "?";
  std::string name(layer.name, kLayerNameSize);
  // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The names along the list, with each layer's num checked against its position.
std::string Order() {
  std::string order;
  int position = 0;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    // Tests that link and unlink by hand call RenumberLayers before coming here. After RemoveLayer
    // and MoveLayerBefore there is no such call, so those two must leave num right themselves.
    EXPECT_EQ(layer.num, ++position) << NameOf(at);
    order += (order.empty() ? "" : " ") + NameOf(at);
    return true;
  });
  return order;
}

std::vector<std::int16_t> Slots() {
  std::vector<std::int16_t> slots;
  for (int n = 1; n <= kLayerSlotCount; ++n) slots.push_back(DrawingSettings().LayerSlot(n));
  return slots;
}

// Needs a value for every slot: slot n takes element n - 1, and a shorter vector would be read
// past its end.
void SetSlots(const std::vector<std::int16_t>& slots) {
  for (int n = 1; n <= kLayerSlotCount; ++n) DrawingSettings().SetLayerSlot(n, slots[static_cast<std::size_t>(n - 1)]);
}

// One empty slot, one slot for each of the positions 1 to 6, second slots for 3 and 5 so that
// shared positions are covered, and a 9 that lies beyond the six layers.
const std::vector<std::int16_t> kSlots{0, 1, 2, 3, 4, 5, 6, 3, 5, 9};

using testing::Nil;

class LayerListTest : public ::testing::Test {
 protected:
  // The members are constructed before this body runs, so the six layers of d already exist when
  // they are numbered.
  LayerListTest() {
    RenumberLayers();
    SetSlots(kSlots);
  }

  TDrawingFixture d{6};  // L0 .. L5 at positions 1 .. 6
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::FakeLayerDisplay display;
  testing::FakeLayerStatus layerStatus;
};

// Each case on a drawing of its own: L0 .. L5, the ten slots as kSlots.
TEST(LayerListTables, RemovalTable) {
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  testing::FakeLayerStatus layerStatus;
  const struct {
    const char* name;
    int removed;  // index into d.layers
    int current;  // index of the current layer before
    int output;   // index of the output layer, -1 another
    const char* order;
    const char* current_after;
    const char* output_after;
    std::vector<std::int16_t> slots;
  } cases[] = {
      // Position 3 goes: its slots take the current layer's position, those above it one less.
      {"middle", 2, 0, 2, "L0 L1 L3 L4 L5", "L0", "L0", {0, 1, 2, 1, 3, 4, 5, 1, 4, 8}},
      {"middle, current after it", 2, 4, 1, "L0 L1 L3 L4 L5", "L4", "L1", {0, 1, 2, 4, 3, 4, 5, 4, 4, 8}},
      // The current layer goes: the next becomes current first.
      {"current first", 0, 0, 0, "L1 L2 L3 L4 L5", "L1", "L1", {0, 1, 1, 2, 3, 4, 5, 2, 4, 8}},
      // ... the previous one at the end of the list.
      {"current last", 5, 5, 3, "L0 L1 L2 L3 L4", "L4", "L3", {0, 1, 2, 3, 4, 5, 5, 3, 5, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDrawingFixture f(6);
    RenumberLayers();
    SetSlots(kSlots);
    ASSERT_TRUE(MakeLayerCurrent(f.layers[static_cast<std::size_t>(c.current)], false));
    DrawingSettings().SetOutputLayer(f.layers[static_cast<std::size_t>(c.output)]);
    // Counted before the two lines are added, so the comparison after the removal holds only if
    // both lines went with the layer.
    const std::int32_t used = f.Store().UsedTotal;
    f.AddLine(f.layers[static_cast<std::size_t>(c.removed)], 1);
    f.AddLine(f.layers[static_cast<std::size_t>(c.removed)], 2);

    // With position 3 removed and L4 current, L4 moves from position 5 to 4. Slots holding 3
    // therefore become 4, those holding 5 also become 4, and the 9 becomes 8 although no layer
    // stands there.
    ASSERT_TRUE(RemoveLayer(f.layers[static_cast<std::size_t>(c.removed)]));
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(NameOf(DrawingSettings().CurrentLayer()), c.current_after);
    EXPECT_EQ(NameOf(DrawingSettings().OutputLayer()), c.output_after);
    EXPECT_EQ(Slots(), c.slots);
    EXPECT_EQ(DrawingState().layerCount, 5);
    EXPECT_EQ(f.Store().UsedTotal, used - kLayerPieces) << "the layer and its lines are freed";
    EXPECT_EQ(testing::TInvariantChecker().Check(), "");
  }
}

TEST_F(LayerListTest, ALockedLayerGoesWithItsEntitiesAndTheOnlyLayerStays) {
  // The layer is claimed under one user name and removed under another; the check in between
  // proves that it really is locked for the second user.
  Sys().userName = "ANNA";
  d.AddLine(d.layers[3], 1);
  TLayerRecord locked;
  ASSERT_TRUE(ReadLayer(d.layers[3], locked));
  ASSERT_TRUE(ClaimLayer(locked));
  Sys().userName = "BOB";
  ASSERT_FALSE(IsLayerEditableFor(d.layers[3]));
  ASSERT_TRUE(RemoveLayer(d.layers[3]));
  EXPECT_EQ(Order(), "L0 L1 L2 L4 L5");
  EXPECT_EQ(testing::TInvariantChecker().Check(), "") << "no entity is left on a freed layer";

  EXPECT_FALSE(RemoveLayer(DrawingState().scratchLayer)) << "not in the list";
  // L3 is already gone, so the current layer passes from L0 to L1, L2, L4 and at last L5, the one
  // left over.
  for (int i : {0, 1, 2, 4}) ASSERT_TRUE(RemoveLayer(d.layers[static_cast<std::size_t>(i)]));
  const std::int32_t used = d.Store().UsedTotal;
  EXPECT_FALSE(RemoveLayer(d.layers[5])) << "the only layer stays";
  EXPECT_EQ(DrawingState().layerCount, 1);
  EXPECT_EQ(d.Store().UsedTotal, used);
  EXPECT_EQ(NameOf(DrawingSettings().CurrentLayer()), "L5");
}

TEST_F(LayerListTest, RemovalFixesTheNamedViews) {
  TEntityAddress head, tail;
  SetNilAddress(head);
  SetNilAddress(tail);
  for (const char* name : {"A", "B"}) {
    TViewRecord view;
    InitViewRecord(view);
    view.name = name;
    ASSERT_TRUE(AddNamedView(view, head, tail));
  }
  ViewState().SetNamedViewFirst(head);
  ViewState().SetNamedViewLast(tail);
  // View A holds L2 and L3 with L2 current; view B holds only L2.
  TViewRecord a, b;
  ASSERT_TRUE(ReadView(a, head));
  // Any set the view already has is freed first, so that it holds exactly the layers added below.
  FreeLayerSet(a);
  ASSERT_TRUE(AddLayerToSet(a.layerHead, a.layerTail, d.layers[2], false));
  ASSERT_TRUE(AddLayerToSet(a.layerHead, a.layerTail, d.layers[3], false));
  a.currentLayer = d.layers[2];
  // The removal works on the stored views, so the changed record has to be written before it and
  // read again after it.
  ASSERT_TRUE(WriteView(a));
  ASSERT_TRUE(ReadView(b, tail));
  FreeLayerSet(b);
  ASSERT_TRUE(AddLayerToSet(b.layerHead, b.layerTail, d.layers[2], false));
  b.currentLayer = d.layers[4];
  ASSERT_TRUE(WriteView(b));
  const std::int32_t used = d.Store().UsedTotal;

  ASSERT_TRUE(RemoveLayer(d.layers[2]));
  ASSERT_TRUE(ReadView(a, head));
  ASSERT_TRUE(ReadView(b, tail));
  EXPECT_EQ(LayerSetAddresses(d.Store(), a.layerHead).size(), 1u);
  EXPECT_TRUE(SameAddress(LayerSetAddresses(d.Store(), a.layerHead)[0], d.layers[3]));
  EXPECT_EQ(NameOf(a.currentLayer), "L0") << "the current layer stands in";
  EXPECT_TRUE(IsNilAddress(b.layerHead)) << "an emptied set piece is freed";
  EXPECT_EQ(NameOf(b.currentLayer), "L4");
  // The one extra piece is the emptied set of view B. The set of view A keeps its piece, because
  // L3 is still in it.
  EXPECT_EQ(d.Store().UsedTotal, used - kLayerPieces - 1);
}

// Moving a layer: every slot goes on naming the layer it named.
TEST(LayerListTables, ReorderTable) {
  const struct {
    int a, b;
    const char* order;
    std::vector<std::int16_t> slots;
  } cases[] = {
      {1, 4, "L0 L2 L3 L1 L4 L5", {0, 1, 4, 2, 3, 5, 6, 2, 5, 9}},  // down: b keeps its slot
      {4, 1, "L0 L4 L1 L2 L3 L5", {0, 1, 3, 4, 5, 2, 6, 4, 2, 9}},  // up: a lands at b's place
      {0, 5, "L1 L2 L3 L4 L0 L5", {0, 5, 1, 2, 3, 4, 6, 2, 4, 9}},
      {5, 0, "L5 L0 L1 L2 L3 L4", {0, 2, 3, 4, 5, 6, 1, 4, 6, 9}},
      {2, 3, "L0 L1 L2 L3 L4 L5", {0, 1, 2, 3, 4, 5, 6, 3, 5, 9}},  // already before it
      {3, 2, "L0 L1 L3 L2 L4 L5", {0, 1, 2, 4, 3, 5, 6, 4, 5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " before " + std::to_string(c.b));
    TDrawingFixture f(6);
    RenumberLayers();
    SetSlots(kSlots);
    // For L1 before L4 the positions become L2 = 2, L3 = 3 and L1 = 4, so a slot holding 2 turns
    // into 4, 3 into 2 and 4 into 3, while 5 and 6 stay.
    ASSERT_TRUE(MoveLayerBefore(f.layers[static_cast<std::size_t>(c.a)], f.layers[static_cast<std::size_t>(c.b)]));
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(Slots(), c.slots);
    for (int n = 1; n <= kLayerSlotCount; ++n) {
      const int p = kSlots[static_cast<std::size_t>(n - 1)];
      // A slot value p named L(p - 1) before the move. The 0 and the 9 name no layer, so there is
      // no name to compare.
      if (p >= 1 && p <= 6) {
        EXPECT_EQ(NameOf(LayerAtListPosition(DrawingSettings().LayerSlot(n))), "L" + std::to_string(p - 1)) << n;
      }
    }
    EXPECT_EQ(DrawingState().layerCount, 6);
    EXPECT_EQ(testing::TInvariantChecker().Check(), "");
    EXPECT_FALSE(MoveLayerBefore(f.layers[1], f.layers[1]));
    EXPECT_FALSE(MoveLayerBefore(f.layers[1], DrawingState().scratchLayer));
  }
}

TEST_F(LayerListTest, LinkingAtTheEnds) {
  TLayerRecord l3;
  ASSERT_TRUE(ReadLayer(d.layers[3], l3));
  UnlinkLayer(l3);
  LinkLayer(l3, Nil(), true);  // no anchor: the head
  RenumberLayers();
  EXPECT_EQ(Order(), "L3 L0 L1 L2 L4 L5");
  // Read again because RenumberLayers has written the layers since, and UnlinkLayer joins the
  // neighbours from the links in the record it is given.
  ASSERT_TRUE(ReadLayer(d.layers[3], l3));
  UnlinkLayer(l3);
  LinkLayer(l3, Nil(), false);  // the tail
  // The variable now holds L5, whose stored links changed when L3 was put behind it at the tail.
  ASSERT_TRUE(ReadLayer(d.layers[5], l3));
  UnlinkLayer(l3);
  LinkLayer(l3, d.layers[0], true);  // directly after L0
  RenumberLayers();
  EXPECT_EQ(Order(), "L0 L5 L1 L2 L4 L3");
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

TEST_F(LayerListTest, SwitchingLayersAndTheOutputLayer) {
  TLayerRecord l1;
  ASSERT_TRUE(ReadLayer(d.layers[1], l1));
  SwitchLayer(l1, false, true, true);
  SwitchLayer(l1, false, true, true);  // already off: nothing
  EXPECT_FALSE(IsLayerVisible(d.layers[1]));
  // Switched on without the message but with the redraw, which is why two draw calls but only one
  // info line are expected below.
  SwitchLayer(l1, true, false, true);
  EXPECT_TRUE(IsLayerVisible(d.layers[1]));
  EXPECT_EQ(display.calls, (std::vector<std::string>{"draw L1 0", "draw L1 1"}));
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info L1{299}"}));

  TShortString name;
  EXPECT_TRUE(GetOutputLayerSetting(name)) << "not in use";
  DrawingSettings().SetOutputLayer(d.layers[2]);
  DrawingSettings().SetOutputLayerOn(true);
  TLayerRecord l2;
  ASSERT_TRUE(ReadLayer(d.layers[2], l2));
  // Hides the layer silently, so the calls recorded later come from SwitchOnOutputLayer alone.
  SwitchLayer(l2, false, false, false);
  EXPECT_FALSE(GetOutputLayerSetting(name));
  EXPECT_EQ(name, "L2");
  display.calls.clear();
  status.calls.clear();
  display.redrawSwitch = false;
  SwitchOnOutputLayer(true);
  EXPECT_TRUE(GetOutputLayerSetting(name));
  EXPECT_TRUE(display.calls.empty()) << "the redraw switch is off";
  SwitchOnOutputLayer(false);
  EXPECT_FALSE(DrawingSettings().OutputLayerOn());
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info L2{298}", "info {1234}"}));
}

TEST_F(LayerListTest, CopyingLayerProperties) {
  TLayerRecord source;
  ASSERT_TRUE(ReadLayer(d.layers[0], source));
  source.gridorg = {1, 2, 3};
  source.snapdivs = {4, 5, 0};
  source.snapgrid = true;
  source.angleSteps = 7;
  source.color = 12;
  // The copy takes its source by address, so the values must be in the store first.
  ASSERT_TRUE(WriteLayer(source));
  TLayerRecord target;
  ASSERT_TRUE(ReadLayer(d.layers[1], target));
  // Only the record in memory is filled, so the checks look at target and do not read L1 again.
  CopyLayerProperties(target, d.layers[0]);
  EXPECT_EQ(target.gridorg, (TVec3{1, 2, 3}));
  EXPECT_EQ(target.snapdivs, (TVec3{4, 5, 0}));
  EXPECT_TRUE(target.snapgrid);
  EXPECT_EQ(target.angleSteps, 7);
  EXPECT_EQ(target.color, 12);
  EXPECT_EQ(std::string(target.name, 2), "L1") << "the name stays";
}

}  // namespace
}  // namespace kv
