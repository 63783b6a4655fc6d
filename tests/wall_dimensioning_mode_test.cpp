// The wall dimensioning command through the engine on walls of a new drawing: clicks on wall
// sides make wall dimensions at once or in chains, the menus keep their settings in the drawing,
// clicks on wall dimensions restyle them, texts are moved by hand, and wall dimensions explode
// into plain entities.
#include "annotation/wall_dimensions/wall_dim_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/wall_dimensions/wall_dim_defaults.h"
#include "annotation/wall_dimensions/wall_dim_explode.h"
#include "annotation/wall_dimensions/wall_dim_text_pick.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/ports/annotation.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/undo/undo_journal.h"
#include "display/generators/dimension_generators.h"
#include "display/generators/wall_dimension_generator.h"
#include "display/ports/exchange.h"
#include "engine/input/key_conversion.h"
#include "engine/selection/selection_modes.h"
#include "foundation/testing/port_fake.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/length_format.h"
#include "geometry/wall_axis.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
namespace wall_dimensioning_mode_test {

namespace at = wall_dim_at;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr float kWidth = 300;
constexpr float kFace = kWidth / 2;
constexpr float kTextSize = 10;

// Walls by their box outline, wall dimensions by the lines and texts of their drawing, everything
// else by the basic vectoriser: what the picking of the command sees.
class TWallDimVectoriser final : public testing::TPortFake<TVectoriserPort> {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    context = TDisplayContext();
    context.kind = kind;
    context.viewMatrix = IdentityMatrix;
    context.pixelSize = 1;
  }
  void ProbeEntity(const TDisplayContext& context, const TEntityRecord& record, const TProbePointSink& point) override {
    VectoriseEntity(context, record, [&](const TVec3& a, const TVec3& b, const TMat4& m) {
      point(a, m);
      point(b, m);
    });
  }
  void VectoriseEntity(const TDisplayContext&, const TEntityRecord& record, const TSegmentSink& segment) override {
    if (record.type == TEntityType::wallDim) {
      struct TParts final : TWallDimSink {
        std::vector<TEntityRecord> parts;
        bool Part(TEntityRecord& part) override {
          parts.push_back(part);
          return true;
        }
      } parts;
      WalkWallDimension(record, parts);
      for (const TEntityRecord& part : parts.parts) {
        if (part.type == TEntityType::chars) {
          // A text by its base line.
          const double w = part.txtsiz * 4;
          segment(part.start,
                  TVec3{static_cast<float>(part.start.x + w * std::cos(part.ang)),
                        static_cast<float>(part.start.y + w * std::sin(part.ang)), part.start.z},
                  IdentityMatrix);
        } else {
          BasicVectoriseEntity(part, segment);
        }
      }
      return;
    }
    if (record.type != TEntityType::wall) return BasicVectoriseEntity(record, segment);
    TWallOutlineState state;
    BeginWallOutline(record, state);
    TEntityRecord piece;
    while (NextWallBoxSegment(record, state, piece)) BasicVectoriseEntity(piece, segment);
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord&) override {}
  void DrawEntityUntransformed(const TEntityRecord&, int) override {}
};

class WallDimensioningModeTest : public testing::TConstructionFixture {
 protected:
  WallDimensioningModeTest() { Fresh(); }
  ~WallDimensioningModeTest() override {
    vectoriser_.reset();
    picking_.reset();
  }

  void Fresh() {
    vectoriser_.reset();
    picking_.reset();
    TConstructionFixture::Fresh();
    vectoriser_.reset();
    picking_.emplace();
    vectoriser_.emplace();
    InstallWallServices();
    RegisterDimensionInputModes();
    RegisterSelectionModes();
    RegisterWallDimensioningMode();
    EXPECT_TRUE(CreateZoneLayer("A", "CON", 0, 2800));
    EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
    DrawingSettings().SetReal(settings_at::kDimTextSize, kTextSize);
    DrawingSettings().SetReal(settings_at::kDimTextAspect, 1);
  }

  TEntityRecord Wall(TVec3 from, TVec3 to) {
    TWallAxis a = InitAxis();
    MakeLineAxis(a, from, TVec3{to.x, to.y, 2800});
    SetAxisWidth(a, kWidth);
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    w.Bound = a;
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    EnsureEntityNumber(w);
    return w;
  }

  static std::vector<TEntityRecord> All(TEntityType type) {
    std::vector<TEntityRecord> found;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterScope(filter, 1);
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
      if (r.type == type) found.push_back(r);
    return found;
  }
  static std::vector<TEntityRecord> WallDims() { return All(TEntityType::wallDim); }

  static TWallDimDefaults Stored() {
    TWallDimDefaults d;
    ReadWallDimDefaults(d);
    return d;
  }
  static void Store(const TWallDimDefaults& d) { WriteWallDimDefaults(d); }

  // The y of the lines the wall dimension is drawn with, on average.
  static double RowsY(const TEntityRecord& dim) {
    struct TLines final : TWallDimSink {
      double sum = 0;
      int n = 0;
      bool Part(TEntityRecord& part) override {
        if (part.type == TEntityType::line) {
          sum += double{part.pt1.y} + part.pt2.y;
          n += 2;
        }
        return true;
      }
    } lines;
    WalkWallDimension(dim, lines);
    return lines.n > 0 ? lines.sum / lines.n : 0;
  }
  void Start() { h().Run(kWallDimensioningMode); }
  bool Shows(std::int16_t message) {
    const std::string tag = "{" + std::to_string(message) + "}";
    for (const std::string& t : h().InfoTexts())
      if (t.find(tag) != std::string::npos) return true;
    return false;
  }

 private:
  std::optional<testing::TWallPicking> picking_;
  std::optional<TWallDimVectoriser> vectoriser_;
};

// One click without position picking: the wall dimension of the whole side, the rows at the
// stored distances, the style fields from the settings, its link on the wall, one undo step.
TEST_F(WallDimensioningModeTest, OneClickOnAWallSideMakesItsWallDimensionAtOnce) {
  const TEntityRecord wall = Wall({0, 0, 0}, {3000, 0, 0});
  Start();
  h().Point(1500, kFace - 2); h().Run();
  const std::vector<TEntityRecord> dims = WallDims();
  ASSERT_EQ(dims.size(), 1u);
  const TEntityRecord& d = dims[0];
  EXPECT_EQ(d.Size, kTextSize);
  EXPECT_EQ(d.Typ, 2);  // the parts row nearest
  EXPECT_EQ(d.InnerType, 1);
  EXPECT_EQ(d.PartsType, 1);
  EXPECT_EQ(d.OuterType, 1);
  EXPECT_EQ(d.PartsDist, 5);  // 5 x the text size, over the size
  EXPECT_EQ(d.InnerDist, 5);
  EXPECT_EQ(d.OuterDist, 5);
  EXPECT_EQ(d.WallAlign, 1 | 4 | 8 | 16 | 32 | 64);
  EXPECT_EQ(d.ExtDIN, 1 | 96);
  EXPECT_EQ(d.ExtType, 4 | 8);
  EXPECT_EQ(d.MidType, 0);
  EXPECT_EQ(d.BRHColor, 10);
  EXPECT_EQ(d.RecessColor, 15);
  EXPECT_EQ(d.Bound.back, wall.Bound.back);
  EXPECT_EQ(d.Bound.front, wall.Bound.front);
  // The rows lie on the clicked side.
  EXPECT_GT(d.Normal.y, 0.99f);
  EXPECT_EQ(WallItemsOf(testing::Fresh(wall), TEntityType::wallDimLink).size(), 1u);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // Its rows stand beyond the clicked side, on either side of the wall.
  EXPECT_GT(RowsY(d), kFace);

  h().Point(1500, -kFace + 2); h().Run();
  ASSERT_EQ(WallDims().size(), 2u);
  EXPECT_LT(RowsY(WallDims().at(1)), -kFace);
  EXPECT_LT(WallDims()[1].Normal.y, -0.99f);

  Undo();
  Undo();
  EXPECT_TRUE(WallDims().empty());
  EXPECT_TRUE(WallItemsOf(testing::Fresh(wall), TEntityType::wallDimLink).empty());
}

TEST_F(WallDimensioningModeTest, ATextSizeOfZeroIsRefusedWithAMessage) {
  Wall({0, 0, 0}, {3000, 0, 0});
  for (float size : {0.0f, -1.0f, NAN}) {
    DrawingSettings().SetReal(settings_at::kDimTextSize, size);
    Start();
    h().ClearShown();
    h().Point(1500, kFace - 2); h().Run();
    EXPECT_TRUE(WallDims().empty()) << size;
    EXPECT_TRUE(Shows(6463)) << size;
    h().Key(kBackKey); h().Run();
  }
}

// With position picking three walls and then an empty point make three wall dimensions on one
// line, in one step and one group; a wall across the rows is not taken, a 21st wall is ignored.
TEST_F(WallDimensioningModeTest, ChainsOfWallsShareTheirLine) {
  std::vector<TEntityRecord> walls;
  for (int i = 0; i < 21; ++i) walls.push_back(Wall({i * 400.0f, 0, 0}, {i * 400.0f + 300, 0, 0}));
  const TEntityRecord across = Wall({300, 600, 0}, {300, 1500, 0});
  Start();
  h().Key(ShiftF(2)); h().Run();  // position picking
  EXPECT_TRUE(Stored().Flag(at::kPickPosition));
  for (int i = 0; i < 3; ++i) h().Point(i * 400.0f + 150, kFace - 2); h().Run();
  h().Point(300 + kFace - 2, 1000); h().Run();  // across the rows
  h().Point(600, 400); h().Run();
  std::vector<TEntityRecord> dims = WallDims();
  ASSERT_EQ(dims.size(), 3u);
  for (const TEntityRecord& d : dims) {
    EXPECT_EQ(d.WallAlign & 2, 2);
    EXPECT_EQ(d.PartsType, 2);
    // The line through the empty point: 400 - 150 from every side.
    EXPECT_NEAR(d.PartsDist * d.Size, 250, 0.01);
  }
  TEntityFilter group;
  InitEntityFilter(group);
  SetFilterGroup(group, dims[0]);
  FilterAllowType(group, static_cast<int>(TEntityType::wallDim));
  int members = 0;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(group); ReadEntity(r, a); a = NextFilteredEntity(r, group)) ++members;
  EXPECT_EQ(members, 3);
  EXPECT_TRUE(WallItemsOf(testing::Fresh(across), TEntityType::wallDimLink).empty());
  Undo();
  EXPECT_TRUE(WallDims().empty());

  for (int i = 0; i < 21; ++i) h().Point(i * 400.0f + 150, kFace - 2); h().Run();
  h().Point(600, 400); h().Run();
  EXPECT_EQ(WallDims().size(), 20u);
  EXPECT_TRUE(WallItemsOf(testing::Fresh(walls[20]), TEntityType::wallDimLink).empty());
}

// Menus: the last row on stays on; a drawing without settings starts as the table says; what the
// keys change is in the drawing.
TEST_F(WallDimensioningModeTest, TheMenusKeepTheirSettingsInTheDrawing) {
  TIdBlob<72> b1{};
  TIdBlob<68> b2{};
  TIdBlob<44> b3{};
  ASSERT_FALSE(ReadIdBlobs1to3(b1, b2, b3));
  const float height = DrawingSettings().Real(settings_at::kTextHeight);
  Start();
  TWallDimDefaults d = Stored();
  EXPECT_TRUE(d.Flag(at::kPartsRow) && d.Flag(at::kInnerRow) && d.Flag(at::kOuterRow));
  EXPECT_TRUE(d.Flag(at::kPartsNearer) && d.Flag(at::kSillTexts) && d.Flag(at::kAlongWall));
  EXPECT_TRUE(d.Flag(at::kDimension12) && d.Flag(at::kDimension3) && d.Flag(at::kDimensionRecesses));
  EXPECT_FALSE(d.Flag(at::kPickPosition) || d.Flag(at::kOpeningMiddles));

  h().Keys({F(7), F(8), F(9)}); h().Run();
  d = Stored();
  EXPECT_FALSE(d.Flag(at::kPartsRow));
  EXPECT_FALSE(d.Flag(at::kInnerRow));
  EXPECT_TRUE(d.Flag(at::kOuterRow));

  // Distances: the first row at a typed length.
  h().Keys({ShiftF(8), F(1)}); h().Run();
  h().Text("77"); h().Run();
  EXPECT_NE(Stored().Real(at::kFirstDistance), 5 * kTextSize);
  h().Keys({F(5), kBackKey}); h().Run();
  EXPECT_FALSE(Stored().Flag(at::kDimension12));

  // The drawing values are back when the command ends.
  EXPECT_EQ(DrawingSettings().Real(settings_at::kTextHeight), kTextSize);
  h().Key(kBackKey); h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(DrawingSettings().Real(settings_at::kTextHeight), height);
}

// A straight wall dimension restyles its whole group, its Orientation kept.
// The text values, the line type and the unit system the command sets for its texts are the
// drawing's again on every way out: the back key and a cancel.
TEST_F(WallDimensioningModeTest, EveryWayOutPutsTheDrawingValuesBack) {
  for (const std::int16_t end : {kBackKey, kKeyCtrlC}) {
    SCOPED_TRACE(end);
    TDrawingSettings& d = DrawingSettings();
    d.SetReal(settings_at::kTextHeight, 50);
    d.SetReal(settings_at::kTextAngle, 0.5f);
    d.SetShort(settings_at::kTextWidth, 3);
    d.SetReal(settings_at::kTextSlant, 0.2f);
    d.SetReal(settings_at::kTextAspect, 0.7f);
    d.SetLengthUnitSystem(kUnitsFeetInchDecimal);
    CurrentEntityStyle().linetype = 4;
    ViewState().SetWallDimUnitSwitch(true);
    ViewState().SetShort(view_at::kWallDimUnitSystem, kUnitsMetres);
    Start();
    EXPECT_EQ(d.Real(settings_at::kTextHeight), kTextSize);
    EXPECT_EQ(d.LengthUnitSystem(), kUnitsMetres);
    h().Key(end); h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(d.Real(settings_at::kTextHeight), 50);
    EXPECT_EQ(d.Real(settings_at::kTextAngle), 0.5f);
    EXPECT_EQ(d.Short(settings_at::kTextWidth), 3);
    EXPECT_EQ(d.Real(settings_at::kTextSlant), 0.2f);
    EXPECT_EQ(d.Real(settings_at::kTextAspect), 0.7f);
    EXPECT_EQ(d.LengthUnitSystem(), kUnitsFeetInchDecimal);
    EXPECT_EQ(CurrentEntityStyle().linetype, 4);
  }
}

TEST_F(WallDimensioningModeTest, ClickingAWallDimensionRestylesItsGroup) {
  for (int i = 0; i < 2; ++i) Wall({i * 400.0f, 0, 0}, {i * 400.0f + 300, 0, 0});
  Start();
  h().Key(ShiftF(2)); h().Run();
  h().Point(150, kFace - 2); h().Run();
  h().Point(550, kFace - 2); h().Run();
  h().Point(600, 400); h().Run();
  ASSERT_EQ(WallDims().size(), 2u);
  h().Key(ShiftF(2)); h().Run();  // position picking off
  h().Key(F(9)); h().Run();  // outer row off
  const std::int16_t orientation = WallDims()[0].Orientation;
  // A point on the first one's parts row.
  h().Point(150, 400); h().Run();
  for (const TEntityRecord& d : WallDims()) {
    EXPECT_EQ(d.OuterType, 0);
    EXPECT_EQ(d.Orientation, orientation);
    EXPECT_EQ(d.WallAlign & 2, 2);
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The texts of one wall dimension, as the drawing lays them out, in order.
struct TTexts final : TWallDimSink {
  bool Part(TEntityRecord&) override { return true; }
  void Text(const TWallDimTextOwner& o, const TEntityRecord& t) override {
    owners.push_back(o);
    texts.push_back(t);
  }
  std::vector<TWallDimTextOwner> owners;
  std::vector<TEntityRecord> texts;
};

TEST_F(WallDimensioningModeTest, ATextIsMovedByHandAndPutBack) {
  Wall({0, 0, 0}, {3000, 0, 0});
  Start();
  h().Point(1500, kFace - 2); h().Run();
  TEntityRecord dim = WallDims().at(0);
  TTexts laid;
  WalkWallDimension(dim, laid);
  ASSERT_FALSE(laid.texts.empty());
  // The outer row's text is the last.
  const TEntityRecord outer = laid.texts.back();
  const TVec3 at{outer.start.x + 2, outer.start.y + 2, 0};
  TWallDimTextPick pick;
  pick.PickX = at.x;
  pick.PickY = at.y;
  PickWallDimText(dim, pick);
  ASSERT_EQ(pick.Count, 1);
  EXPECT_EQ(pick.Chain, 0);
  EXPECT_EQ(pick.Slot, 1);
  // A point a fifth of the height below the base line still hits.
  pick = TWallDimTextPick{};
  pick.PickX = outer.start.x + 2;
  pick.PickY = outer.start.y - outer.txtsiz / 5;
  PickWallDimText(dim, pick);
  EXPECT_EQ(pick.Count, 1);

  h().Key(ShiftF(9)); h().Run();
  h().Point(at.x, at.y); h().Run();
  h().Point(at.x + 100, at.y + 300); h().Run();
  dim = WallDims().at(0);
  EXPECT_EQ(dim.ManText, kSlotShown | kSlotByHand);
  // The place given is the text's new start.
  EXPECT_NEAR(dim.ManPos.x, 102, 0.5);
  EXPECT_NEAR(dim.ManPos.y, 302, 0.5);
  // Found at its new place, its anchor still the default one.
  pick = TWallDimTextPick{};
  pick.PickX = at.x + 101;
  pick.PickY = at.y + 301;
  PickWallDimText(dim, pick);
  ASSERT_EQ(pick.Count, 1);
  EXPECT_NEAR(pick.Anchor.x, outer.start.x, 0.01);
  EXPECT_NEAR(pick.Anchor.y, outer.start.y, 0.01);
  pick = TWallDimTextPick{};
  pick.PickX = at.x;
  pick.PickY = at.y;
  PickWallDimText(dim, pick);
  EXPECT_EQ(pick.Count, 0);

  // F7 puts it back in one undo step.
  h().Point(at.x + 101, at.y + 301); h().Run();
  h().Key(F(7)); h().Run();
  EXPECT_EQ(WallDims().at(0).ManText, kSlotShown);
  Undo();
  EXPECT_EQ(WallDims().at(0).ManText, kSlotShown | kSlotByHand);

  // A suppressed text is never found.
  dim = WallDims().at(0);
  dim.ManText = kSlotSuppressed;
  pick = TWallDimTextPick{};
  pick.PickX = at.x + 101;
  pick.PickY = at.y + 301;
  PickWallDimText(dim, pick);
  EXPECT_EQ(pick.Count, 0);
}

TEST_F(WallDimensioningModeTest, ExplodedWallDimensionsBecomeDimensionsOfTheirRows) {
  const TEntityRecord wall = Wall({0, 0, 0}, {3000, 0, 0});
  Start();
  h().Point(1500, kFace - 2); h().Run();
  h().Key(kBackKey); h().Run();
  TEntityRecord dim = WallDims().at(0);
  const TEntityAddress layer = DrawingSettings().CurrentLayer();

  // The text menu's F1 explodes the wall dimensions of a window, each replaced by its rows.
  {
    Start();
    h().Key(ShiftF(9)); h().Run();
    h().Key(F(1)); h().Run();
    h().Key(F(3)); h().Run();
    h().Point(-500, -500); h().Run();
    h().Point(3500, 3000); h().Run();
    EXPECT_TRUE(WallDims().empty());
    EXPECT_EQ(All(TEntityType::disTxt).size(), 3u);
    h().Key(kBackKey); h().Run();
    h().Key(kBackKey); h().Run();
    Undo();
    ASSERT_EQ(WallDims().size(), 1u);
  }
  // Without replace it stays with its link.
  BeginUndoStep();
  EXPECT_TRUE(ExplodeWallDimension(dim, layer, false));
  EndUndoStep(6131);
  const std::vector<TEntityRecord> parts = All(TEntityType::disTxt);
  // The inner, parts and outer rows of a wall without items: one segment each.
  ASSERT_EQ(parts.size(), 3u);
  for (const TEntityRecord& p : parts) {
    EXPECT_EQ(p.dmtype, 2);
    EXPECT_NEAR(std::hypot(p.dmpt2.x - p.dmpt1.x, p.dmpt2.y - p.dmpt1.y), 3000, 0.01);
    EXPECT_FALSE(p.dmse1);
  }
  EXPECT_EQ(WallDims().size(), 1u);
  EXPECT_EQ(WallItemsOf(testing::Fresh(wall), TEntityType::wallDimLink).size(), 1u);
  Undo();
  EXPECT_TRUE(All(TEntityType::disTxt).empty());

  // A layer that refuses its parts: nothing is lost, the wall dimension stays.
  BeginUndoStep();
  EXPECT_FALSE(ExplodeWallDimension(dim, TEntityAddress{}, true));
  EndUndoStep(6131);
  EXPECT_EQ(WallDims().size(), 1u);
  EXPECT_TRUE(All(TEntityType::disTxt).empty());

  // All rows off: no part, and with replace it goes.
  dim = WallDims().at(0);
  dim.InnerType = dim.PartsType = dim.OuterType = 0;
  ASSERT_TRUE(UpdateEntity(dim));
  const std::size_t before =
      All(TEntityType::line).size() + All(TEntityType::arc).size() + All(TEntityType::chars).size();
  BeginUndoStep();
  EXPECT_TRUE(ExplodeWallDimension(dim, layer, true));
  EndUndoStep(6131);
  EXPECT_TRUE(WallDims().empty());
  EXPECT_TRUE(All(TEntityType::disTxt).empty());
  EXPECT_EQ(All(TEntityType::line).size() + All(TEntityType::arc).size() + All(TEntityType::chars).size(), before);
  EXPECT_TRUE(WallItemsOf(testing::Fresh(wall), TEntityType::wallDimLink).empty());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The explosion's edge cases on one wall dimension changed field by field: the dimensions (type
// 10) it yields and what they hold.
TEST_F(WallDimensioningModeTest, ExplosionCases) {
  Wall({0, 0, 0}, {3000, 0, 0});
  Start();
  h().Point(1500, kFace - 2); h().Run();
  h().Key(kBackKey); h().Run();
  const TEntityRecord made = WallDims().at(0);
  TEntityRecord blank;
  InitEntityRecord(blank, TEntityType::disTxt);
  const struct {
    const char* name;
    void (*change)(TEntityRecord&);
    std::size_t count;
    bool handPlaced;
    std::int16_t tick;
  } cases[] = {
      {"every text at its place", [](TEntityRecord&) {}, 3, false, 0},
      {"no delimiters", [](TEntityRecord& d) { d.DelimType = 3; }, 3, false, -1},
      {"an empty stretch", [](TEntityRecord& d) { d.Bound.front = d.Bound.back; }, 0, false, 0},
      {"the outer row alone, its text by hand",
       [](TEntityRecord& d) {
         d.InnerType = d.PartsType = 0;
         d.Typ = 3;
         d.ManText = kSlotShown | kSlotByHand;
       },
       1, true, 0},
  };
  for (const auto& c : cases) {
    TEntityRecord dim = made;
    c.change(dim);
    BeginUndoStep();
    EXPECT_TRUE(ExplodeWallDimension(dim, DrawingSettings().CurrentLayer(), false)) << c.name;
    EndUndoStep(6131);
    const std::vector<TEntityRecord> parts = All(TEntityType::disTxt);
    EXPECT_EQ(parts.size(), c.count) << c.name;
    for (const TEntityRecord& p : parts) {
      EXPECT_EQ(p.dmman, c.handPlaced) << c.name;
      EXPECT_EQ(p.dmtic, c.tick < 0 ? blank.dmtic : c.tick) << c.name;
      EXPECT_EQ(p.dmtxtsz, dim.TextSize) << c.name;
      EXPECT_NEAR(p.txtoff, dim.TextOffset * dim.Size, 1e-4) << c.name;
    }
    Undo();
    EXPECT_TRUE(All(TEntityType::disTxt).empty()) << c.name;
  }
}

// Two texts at one point: the pick takes them in the order the drawing lays them out, and F5 of
// the text move steps on to the next one, from the last back to the first.
TEST_F(WallDimensioningModeTest, TextsAtOnePointAreTakenInLayoutOrderAndF5WrapsAround) {
  Wall({0, 0, 0}, {3000, 0, 0});
  Start();
  h().Point(1500, kFace - 2); h().Run();
  TEntityRecord dim = WallDims().at(0);
  TTexts laid;
  WalkWallDimension(dim, laid);
  ASSERT_GE(laid.texts.size(), 2u);
  const TEntityRecord first = laid.texts.front(), outer = laid.texts.back();
  const std::int16_t firstChain = laid.owners.front().chain;
  ASSERT_NE(firstChain, 0);
  const TVec3 both{first.start.x + 2, first.start.y + 2, 0};
  auto pickAt = [&](const TVec3& at, std::int16_t target) {
    TWallDimTextPick pick;
    pick.PickX = at.x;
    pick.PickY = at.y;
    pick.Target = target;
    PickWallDimText(WallDims().at(0), pick);
    return pick;
  };
  // The outer row's text put by hand onto the first one.
  auto overlap = [&](const TVec3& from) {
    h().Point(from.x, from.y); h().Run();
    h().Point(first.start.x, first.start.y); h().Run();
  };
  h().Key(ShiftF(9)); h().Run();
  overlap(TVec3{outer.start.x + 2, outer.start.y + 2, 0});
  TWallDimTextPick pick = pickAt(both, 1);
  ASSERT_EQ(pick.Count, 2);
  EXPECT_EQ(pick.Chain, firstChain);
  pick = pickAt(both, 2);
  EXPECT_EQ(pick.Count, 2);
  EXPECT_EQ(pick.Chain, 0);
  EXPECT_EQ(pick.Slot, 1);

  // One F5: the second text moves.
  const TVec3 r1{first.start.x + 500, first.start.y + 700, 0};
  h().Point(both.x, both.y); h().Run();
  h().Key(F(5)); h().Run();
  h().Point(r1.x, r1.y); h().Run();
  pick = pickAt(TVec3{r1.x + 2, r1.y + 2, 0}, 1);
  EXPECT_EQ(pick.Count, 1);
  EXPECT_EQ(pick.Chain, 0);
  EXPECT_EQ(pickAt(both, 1).Chain, firstChain);

  // Overlapping again, two F5 wrap round to the first text.
  overlap(TVec3{r1.x + 2, r1.y + 2, 0});
  ASSERT_EQ(pickAt(both, 1).Count, 2);
  const TVec3 r2{first.start.x + 900, first.start.y - 800, 0};
  h().Point(both.x, both.y); h().Run();
  h().Key(F(5)); h().Run();
  h().Key(F(5)); h().Run();
  h().Point(r2.x, r2.y); h().Run();
  pick = pickAt(TVec3{r2.x + 2, r2.y + 2, 0}, 1);
  EXPECT_EQ(pick.Count, 1);
  EXPECT_EQ(pick.Chain, firstChain);
  pick = pickAt(both, 1);
  EXPECT_EQ(pick.Count, 1);
  EXPECT_EQ(pick.Chain, 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Every character as wide as the text is high.
class TWideTexts final : public testing::TPortFake<TTextMeasurePort> {
 public:
  float MeasureTextWidth(const TShortString& text, std::int16_t, const TLogFont*, float, float height) override {
    return static_cast<float>(text.View().size()) * height;
  }
  bool ReadLogFontAttribute(const TEntityRecord&, TLogFont&) override { return false; }
};

// The explosion's text heights, a text too wide for its stretch, and arc rows: a row inside an
// arc that would pass the centre gives nothing.
TEST_F(WallDimensioningModeTest, ExplosionTextHeightsAndArcRows) {
  Wall({0, 0, 0}, {3000, 0, 0});
  Start();
  h().Point(1500, kFace - 2); h().Run();
  h().Key(kBackKey); h().Run();
  const TEntityRecord made = WallDims().at(0);
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  auto explode = [&](const TEntityRecord& dim) {
    BeginUndoStep();
    EXPECT_TRUE(ExplodeWallDimension(dim, layer, false));
    EndUndoStep(6131);
    std::vector<TEntityRecord> parts = All(TEntityType::disTxt);
    for (TEntityType t : {TEntityType::line, TEntityType::arc, TEntityType::chars}) {
      for (const TEntityRecord& r : All(t)) parts.push_back(r);
    }
    Undo();
    return parts;
  };

  // The height from the drawing scale alone: 8.82 units a step up to 1:50, 4.41 above.
  const struct {
    float factor;
    double height;
  } scales[] = {{1.0f / 50, 441.0}, {1.0f / 51, 224.91}};
  for (const auto& c : scales) {
    ZoomTable().SetCurrentFactor(c.factor);
    TEntityRecord dim = made;
    dim.TextType = 2;
    const std::vector<TEntityRecord> parts = explode(dim);
    ASSERT_EQ(parts.size(), 3u);
    for (const TEntityRecord& p : parts) EXPECT_NEAR(p.dmtxtsz, c.height, 0.01) << c.factor;
  }
  ZoomTable().SetCurrentFactor(1);

  // A text wider than its stretch stands by hand.
  {
    const TWideTexts measure;
    TEntityRecord wide = made;
    wide.TextSize = 1000;
    const std::vector<TEntityRecord> parts = explode(wide);
    ASSERT_FALSE(parts.empty());
    for (const TEntityRecord& p : parts) EXPECT_TRUE(p.dmman);
  }

  // An arc wall whose rows (at 10, 5 and 15 units of Size 10) lie towards its centre: a row that
  // would pass the centre gives nothing, the others their line as an arc, and no row becomes a
  // dimension of its own.
  const struct {
    float radius;
    std::size_t rows;
  } arcs[] = {{40, 0}, {120, 2}, {8000, 3}};
  for (const auto& c : arcs) {
    TEntityRecord arc = made;
    MakeArcAxis(arc.Bound, {1500, c.radius, 0}, c.radius, -0.2f, 0.2f);
    arc.Bound.width = 20;
    arc.Normal = {-1, 0, 0};
    arc.Orientation = 0;
    std::size_t rows = 0;
    for (const TEntityRecord& p : explode(arc)) {
      EXPECT_NE(p.type, TEntityType::disTxt);
      rows += p.type == TEntityType::arc;
    }
    EXPECT_EQ(rows, c.rows) << c.radius;
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// A wall with a door and a window: the texts its wall dimension is drawn with are the texts of its
// explosion, the rows' length texts as the dimensions they became draw them and the openings' size
// texts as they were placed.
TEST_F(WallDimensioningModeTest, ExplodedRowsDrawTheTextsOfTheirWallDimension) {
  TEntityRecord wall = Wall({0, 0, 0}, {3000, 0, 0});
  for (const auto& [kind, back, length] : {std::tuple<std::int16_t, float, float>{2, 500, 900}, {1, 1800, 600}}) {
    TEntityRecord o = testing::TWallFixture::Opening(wall, kind, wall.Bound.back + back, length);
    o.Bound.base = kind == 1 ? 900 : 0;
    o.Bound.hite = 2100;
    o.Depth = kWidth;
    ASSERT_TRUE(AddWallItem(o, wall));
    ASSERT_TRUE(StoreEntity(wall, false, false, true));
  }
  Start();
  h().Point(1450, kFace - 2); h().Run();
  h().Key(kBackKey); h().Run();
  const TEntityRecord dim = WallDims().at(0);

  struct TTexts final : TWallDimSink {
    std::vector<std::string> texts;
    bool Part(TEntityRecord& part) override {
      if (part.type == TEntityType::chars) texts.push_back(part.txt.Str());
      return true;
    }
  } drawn;
  WalkWallDimension(dim, drawn);

  BeginUndoStep();
  ASSERT_TRUE(ExplodeWallDimension(dim, DrawingSettings().CurrentLayer(), false));
  EndUndoStep(6131);
  class TParts final : public testing::TPortFake<TExportWriterPort> {
   public:
    void ExportEntityRecord(const TEntityRecord& part) override {
      if (part.type == TEntityType::chars) texts.push_back(part.txt.Str());
    }
    void ExportTextWithFace(const TEntityRecord& text, std::string_view) override { texts.push_back(text.txt.Str()); }
    std::vector<std::string> texts;
  } exploded;
  const std::vector<TEntityRecord> rows = All(TEntityType::disTxt);
  ASSERT_GE(rows.size(), 5u);  // the inner and outer rows, and the parts row between the openings
  DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsExported);
  for (TEntityRecord row : rows) {
    TDisplayContext context;
    VectoriseDimension(context, row, 1, nullptr, nullptr, IdentityMatrix);
  }
  DrawingSettings().SetShort(kDimensionTargetAt, 0);
  for (const TEntityRecord& text : All(TEntityType::chars)) exploded.texts.push_back(text.txt.Str());
  std::sort(drawn.texts.begin(), drawn.texts.end());
  std::sort(exploded.texts.begin(), exploded.texts.end());
  EXPECT_EQ(exploded.texts, drawn.texts);
  EXPECT_GT(drawn.texts.size(), rows.size());  // the openings' size texts too
  Undo();
}

}  // namespace wall_dimensioning_mode_test
}  // namespace
}  // namespace kv
