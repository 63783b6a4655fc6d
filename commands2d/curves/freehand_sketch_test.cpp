// The freehand sketch through the engine harness: the start point, vertices added as the rubber
// band is drawn at the cursor, the end point, and what each output kind leaves in the drawing; the
// path never stays in the store without an owner.
#include "commands2d/curves/freehand_sketch.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "commands2d/change/stretch_settings.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/layers/layers.h"
#include "database/records/path_chains.h"
#include "database/testing/path_builder.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

constexpr std::int16_t kSketchCtrlC = 3;

class FreehandSketchTest : public testing::TConstructionFixture {
 protected:
  FreehandSketchTest() { Fresh(); }
  void Fresh() {
    screen.reset();
    TConstructionFixture::Fresh();
    screen.emplace();
    RegisterFreehandSketchMode();
  }
  // The square (0, 0), (10, 0), (10, 10) sketched and ended on (0, 10), closed by F5 when asked.
  void Sketch(std::int16_t kind, bool closed) {
    SetSketchOutputKind(kind);
    if (closed) h().Key(kKeyF1 + 4);
    Points({MakeVec(0, 0, 0)});
    h().Run(kFreehandSketchMode);
    EchoSketchPath(MakeVec(10, 0, 0));
    EchoSketchPath(MakeVec(10, 10, 0));
    Points({MakeVec(0, 10, 0)});
    h().Key(kBackKey);
    h().Run();
  }
  void LockLayer(bool locked) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h().layers[0], layer));
    layer.owneratr = locked;
    WriteLayer(layer);
  }
  std::optional<testing::FakeEchoDraw> screen;
};

TEST_F(FreehandSketchTest, EachOutputKindStoresThePath) {
  struct TCase {
    const char* name;
    std::int16_t kind;
    bool closed;
    std::vector<TEntityType> types;
  };
  const std::vector<TCase> cases = {
      {"lines", 0, false, {TEntityType::line, TEntityType::line, TEntityType::line}},
      {"closed lines, the closing one first", 0, true,
       {TEntityType::line, TEntityType::line, TEntityType::line, TEntityType::line}},
      {"3D lines", 1, false, {TEntityType::line3, TEntityType::line3, TEntityType::line3}},
      {"one polyline", 2, true, {TEntityType::polyline}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Sketch(c.kind, c.closed);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    const std::vector<TEntityRecord> e = Entities();
    std::vector<TEntityType> types;
    for (const TEntityRecord& r : e) types.push_back(r.type);
    EXPECT_EQ(types, c.types);
    EXPECT_TRUE(screen->Shown().empty()) << "the echo is gone";
    if (e.empty()) continue;
    if (c.kind == 0 && c.closed) {
      EXPECT_FLOAT_EQ(e[0].pt1.y, 10);
      EXPECT_FLOAT_EQ(e[0].pt2.y, 0);
    }
    if (c.kind == 1) EXPECT_EQ(e[0].pt2.z, e[0].pt1.z);
    if (c.kind == 2) {
      EXPECT_TRUE(e[0].pclos);
      EXPECT_EQ(testing::ReadPath(e[0].firstVertex).size(), 4u);
    }
  }
}

TEST_F(FreehandSketchTest, ARefusedStoreOrACancelLeavesTheStoreAsItBegan) {
  for (std::int16_t kind : {0, 2}) {
    SCOPED_TRACE(kind);
    Fresh();
    LockLayer(true);
    // The output kind's settings record is written first: it is no part of the sketch.
    SetSketchOutputKind(kind);
    const std::int32_t before = testing::UsedPieces(DrawingStore());
    h().engine.calls.clear();
    Sketch(kind, false);
    EXPECT_TRUE(Entities().empty());
    EXPECT_EQ(testing::UsedPieces(DrawingStore()), before);
    if (kind == 2) EXPECT_EQ(Shown(5041), 1);
    if (kind == 0) {
      const std::vector<std::string> infos = h().InfoTexts();
      ASSERT_FALSE(infos.empty());
      EXPECT_NE(infos.back().find("0"), std::string::npos) << infos.back();
    }
  }
  Fresh();
  const std::int32_t before = testing::UsedPieces(DrawingStore());
  Points({MakeVec(0, 0, 0)});
  h().Run(kFreehandSketchMode);
  EchoSketchPath(MakeVec(10, 0, 0));
  EchoSketchPath(MakeVec(10, 10, 0));
  EXPECT_FALSE(screen->Shown().empty());
  h().Key(kSketchCtrlC);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(testing::UsedPieces(DrawingStore()), before);
  EXPECT_TRUE(screen->Shown().empty()) << "the echo is gone";
}

}  // namespace
}  // namespace kv
