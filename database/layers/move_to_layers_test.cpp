#include "database/layers/move_to_layers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

class MoveToLayersTest : public ::testing::Test {
 protected:
  MoveToLayersTest() : d(4) {}

  // A line on the layer carrying, unless home is nil, the attribute that names its home layer.
  TEntityAddress AddMember(TEntityAddress layer, float x, TEntityAddress home, std::int16_t kind = kAttrAddress) {
    const TEntityAddress at = d.AddLine(layer, x);
    if (IsNilAddress(home)) return at;
    TEntityRecord r;
    ReadEntity(r, at);
    TAttributeRecord a;
    InitAttribute(a, kind);
    a.name = TShortString(MessageText(Msg(166)));
    a.Adr = home;
    EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    EXPECT_TRUE(StoreEntity(r, false, false, false));
    return at;
  }
  // The x of the start of every line of the layer, in chain order, with "*" for one that still
  // carries an attribute.
  std::string Lines(TEntityAddress layer) {
    std::string text;
    for (TEntityAddress at : d.Chain(layer)) {
      TEntityRecord r;
      ReadEntity(r, at);
      text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(r.pt1.x));
      if (!IsNilAddress(r.attrHead)) text += "*";
    }
    return text;
  }

  testing::TDrawingFixture d;
  testing::FakeVectoriser vectoriser;
};

TEST_F(MoveToLayersTest, EveryEntityGoesHomeOrStays) {
  const TEntityAddress source = d.layers[0], home = d.layers[1], current = d.layers[2], locked = d.layers[3];
  AddMember(source, 1, home);
  AddMember(source, 2, source);   // its home is the layer itself
  AddMember(source, 3, locked);   // its home may not be edited
  AddMember(source, 4, DrawingState().scratchLayer);  // not a layer of the list
  AddMember(source, 5, TEntityAddress{});  // no attribute
  AddMember(source, 6, home, kAttrInteger);  // an attribute of the name that holds no address
  AddMember(source, 7, home);
  TLayerRecord layer = d.Layer(locked);
  layer.owneratr = true;
  WriteLayer(layer);
  ASSERT_TRUE(MakeLayerCurrent(current, false));

  TEntityAddress target = home;
  std::int32_t count = 0;
  EXPECT_EQ(MoveLayerEntitiesToLayers(source, target, count, true, false), 2);
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(SameAddress(target, home));
  // Nothing was lost: what could not move stays, the locked layer's member with its attribute.
  EXPECT_EQ(Lines(source), "2 3*");
  EXPECT_EQ(Lines(home), "1 7");
  EXPECT_EQ(Lines(current), "4 5 6");
  EXPECT_EQ(Lines(locked), "");
  EXPECT_EQ(d.Layer(source).cnt, 2);
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
  EXPECT_EQ(vectoriser.calls.front(), "init 0");
  EXPECT_EQ(std::count(vectoriser.calls.begin(), vectoriser.calls.end(), "draw 1"), 7);
}

TEST_F(MoveToLayersTest, AllToOneLayer) {
  const TEntityAddress source = d.layers[0], target = d.layers[1], locked = d.layers[3];
  d.AddLine(source, 1);
  d.AddLine(source, 2);
  d.AddLine(target, 9);
  TEntityAddress to = target;
  std::int32_t count = 0;
  EXPECT_EQ(MoveLayerEntitiesToLayers(source, to, count, false, true), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Lines(source), "");
  EXPECT_EQ(Lines(target), "9 1 2");
  EXPECT_EQ(vectoriser.calls.back(), "draw untransformed 1");

  // Naming the layer itself or a locked layer moves nothing and deletes nothing.
  TLayerRecord layer = d.Layer(locked);
  layer.owneratr = true;
  WriteLayer(layer);
  for (TEntityAddress where : {target, locked}) {
    to = where;
    EXPECT_EQ(MoveLayerEntitiesToLayers(target, to, count, false, false), 3);
    EXPECT_EQ(Lines(target), "9 1 2");
  }
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST_F(MoveToLayersTest, LayersInTheList) {
  EXPECT_TRUE(IsLayerInList(d.layers[2]));
  EXPECT_FALSE(IsLayerInList(DrawingState().scratchLayer));
  TEntityAddress nil;
  SetNilAddress(nil);
  EXPECT_FALSE(IsLayerInList(nil));
  EXPECT_FALSE(IsLayerInList(TEntityAddress{0, 32}));
}

}  // namespace
}  // namespace kv
