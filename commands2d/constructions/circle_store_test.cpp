/*
 * Runs mode 362 against a simulated display, catalogue and wall services, and checks what it
 * stores, what it shows and what it gives back. A test writes the drawing settings with Apply,
 * hands the fixture's record over with Start, answers the side prompt with a point or a key where
 * one comes up, and then reads the layer's chain back through Stored and Seen. The settings are
 * global state, so they must be in place before Start. The stack of mode frames tells where the
 * run stands: 0 alone means finished, 0, 362, 3 means that the side is being asked for.
 */
#include "commands2d/constructions/circle_store.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/commands/line_drawing.h"
#include "engine/ports/display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_file.h"
#include "geometry/constants.h"

namespace kv {
namespace {

constexpr int kStoreScreenWidth = 640;
constexpr int kStoreScreenHeight = 480;
constexpr std::int16_t kStoreCtrlC = 3;
constexpr float kStoreW = 10;
constexpr float kStoreR0 = 50;
// Plain and emphasised styles differ in colour, width and attribute, so that Seen can tell a full
// style from a half-applied one.
constexpr std::int16_t kPlainColour = 2;
constexpr std::int16_t kEmphColour = 5;
constexpr std::int16_t kEmphWidth = 3;

// The settings a case runs with.
struct TStoreSettings {
  // The cases fill this struct by position, so a field moved or inserted here silently changes the
  // meaning of their tables.
  std::int16_t doubleLineMode = 0;
  bool centred = false;
  bool emphasis = false;
  bool onConstructed = false;
  // Sets building mode only; a wall also needs doubleLineMode 1, as the case "building mode,
  // single lines" shows by expecting a plain circle.
  bool walls = false;
};

// One stored entity as the tests see it: its type, its radius (a wall's axis radius) and whether
// it carries the emphasis style.
struct TStoredCurve {
  TEntityType type;
  float radius;
  bool emphasised;
};

// Each case on a new drawing with its display: a circle of radius 50 about (200, 150), a double-line
// spacing of 10, walls with their axis half a width outside the constructed curve.
class CircleStoreTest : public ::testing::Test {
 protected:
  // The fakes sit in optionals so that this body decides when they come into being: the harness
  // first, then the journals and the view, then the wall services and the catalogue. The
  // destructor takes them down in the opposite order.
  CircleStoreTest() {
    harness_.emplace(kStoreScreenWidth, kStoreScreenHeight);
    InitUndoJournals();
    ClearUndoJournals();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    walls_.emplace();
    catalogue_.emplace();
    RegisterCircleStoreModes();
    TEntityStyle& style = CurrentEntityStyle();
    style.color = kPlainColour;
    style.width = 0;
    style.attr = 0;
    DrawingSettings().SetDoubleLineSpacing(kStoreW);
    DrawingSettings().SetEmphasisColour(kEmphColour);
    DrawingSettings().SetEmphasisWidth(kEmphWidth);
    DrawingSettings().SetDefaultBase(0);
    DrawingSettings().SetDefaultHeight(250);
    // With the spacing of 10 this puts a wall's axis at 50 + 0.5 * 10 = 55, the radius that the
    // wall cases expect.
    ViewState().SetWallAxisFactor(0.5f);
    // The view state and the fake catalogue must start with the same kind, since the wall test
    // compares the catalogue's kind with this one after the mode has ended.
    ViewState().SetComponentKind("ZDI");
    catalogue_->kind = "ZDI";
    InitEntityRecord(record, TEntityType::circle);
    record.Center = {200, 150, 0};
    record.Radius = kStoreR0;
  }
  ~CircleStoreTest() override {
    catalogue_.reset();
    walls_.reset();
    CloseUndoJournals();
    harness_.reset();
  }

  testing::TDisplayHarness& h() { return *harness_; }
  testing::FakeCatalogue& catalogue() { return *catalogue_; }
  testing::FakeWallServices& wallServices() { return *walls_; }

  // Writes all five settings each time, so a case inherits nothing from the one before it.
  void Apply(const TStoreSettings& s) {
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineMode(s.doubleLineMode);
    d.SetDoubleLineCentred(s.centred);
    d.SetDoubleLineEmphasis(s.emphasis);
    d.SetEmphasisOnConstructed(s.onConstructed);
    ViewState().SetBuildingMode(s.walls);
  }

  // Starts mode 362 on the record, as a construction hands it over.
  void Start() {
    std::int16_t result = 0;
    // The waiting root reads its event through the parameter pointer: the request must not move it.
    void* const waiting = ModeParameterPointer();
    RequestStoreCircle(record, 1, io, result);
    EXPECT_EQ(ModeParameterPointer(), &io);
    ModeParameterPointer() = waiting;
    // A failed ASSERT leaves Start but not the test that called it; the checks after the call
    // still run.
    ASSERT_EQ(result, kStoreCircleMode);
    h().Run(result, &io);
  }

  // Keeps the order of the chain, which the cases rely on when they compare by position; an entity
  // that cannot be read is left out.
  std::vector<TEntityRecord> Stored() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  // A wall has its radius in Bound.dis, the other types in Radius. A style that is neither wholly
  // plain nor wholly emphasised fails the test here, so a mixture cannot pass as plain.
  static TStoredCurve Seen(const TEntityRecord& r) {
    const bool emph = r.color == kEmphColour && r.width == kEmphWidth && r.attr == kStoreEmphasisAttribute;
    const bool plain = r.color == kPlainColour && r.width == 0 && r.attr == 0;
    EXPECT_TRUE(emph || plain) << "style " << r.color << " " << r.width << " " << r.attr;
    const float radius = r.type == TEntityType::wall ? r.Bound.dis : r.Radius;
    return {r.type, radius, emph};
  }
  std::vector<std::uint8_t> Screen() { return testing::DeviceImage(kStoreScreenWidth, kStoreScreenHeight); }
  int InfoCount(const std::string& call) {
    int n = 0;
    for (const std::string& c : h().engine.calls) n += c == call ? 1 : 0;
    return n;
  }

  // The request points at this record and the mode goes on using it after the side prompt. As
  // fixture members, both outlive the separate Run calls of a test.
  TEntityRecord record;
  TStoreCircleRequest io;

 private:
  std::optional<testing::TDisplayHarness> harness_;
  std::optional<testing::FakeWallServices> walls_;
  std::optional<testing::FakeCatalogue> catalogue_;
};

TEST_F(CircleStoreTest, StoresByTheDoubleLineAndWallSettings) {
  const TEntityType circle = TEntityType::circle, wall = TEntityType::wall;
  struct TCase {
    const char* name;
    TStoreSettings settings;
    // Left empty, it also claims that the mode must finish without asking, because the frames are
    // then checked straight after Start.
    std::optional<TVec3> side;  // the side point, when the mode asks for one
    std::vector<TStoredCurve> stored;
  };
  // Measured from the centre (200, 150), the first point is 100 away and so outside the radius of
  // 50, the second is 5 away and so inside.
  const TVec3 outside{300, 150, 0}, inside{205, 150, 0};
  // A centred pair lies half the spacing to either side, 50 + 5 and 50 - 5; a one-sided pair keeps
  // 50 and adds 60 or 40 by the side point. The order matters too: with emphasis a centred pair
  // begins with the curve on the chosen side, while a one-sided pair begins with the constructed
  // curve. A wall is one entity at 55 even when the point lies inside.
  const std::vector<TCase> cases = {
      {"single line", {0, true, true, true, false}, {}, {{circle, 50, false}}},
      {"centred pair", {1, true, false, false, false}, {}, {{circle, 55, false}, {circle, 45, false}}},
      {"centred emphasis outside", {1, true, true, false, false}, outside, {{circle, 55, true}, {circle, 45, false}}},
      {"centred emphasis inside", {1, true, true, false, false}, inside, {{circle, 45, true}, {circle, 55, false}}},
      {"one-sided on constructed", {1, false, true, true, false}, outside, {{circle, 50, true}, {circle, 60, false}}},
      {"one-sided on offset", {1, false, true, false, false}, inside, {{circle, 50, false}, {circle, 40, true}}},
      {"one-sided without emphasis", {1, false, false, true, false}, outside,
       {{circle, 50, false}, {circle, 60, false}}},
      {"wall centred", {1, true, false, false, true}, {}, {{wall, 55, false}}},
      {"wall centred emphasis", {1, true, true, false, true}, inside, {{wall, 55, true}}},
      {"wall one-sided on constructed", {1, false, true, true, true}, {}, {{wall, 55, true}}},
      {"building mode, single lines", {0, true, false, false, true}, {}, {{circle, 50, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case stored, since the cases share one drawing and the count below
    // must cover this case alone.
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) DeleteEntity(r);
    }
    record.Radius = kStoreR0;
    Apply(c.settings);
    Start();
    if (c.side) {
      EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kStoreCircleMode, 3}));
      h().Point(c.side->x, c.side->y);
      h().Run();
    }
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    const std::vector<TEntityRecord> stored = Stored();
    ASSERT_EQ(stored.size(), c.stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      const TStoredCurve seen = Seen(stored[i]);
      EXPECT_EQ(seen.type, c.stored[i].type) << i;
      EXPECT_NEAR(seen.radius, c.stored[i].radius, 1e-5) << i;
      EXPECT_EQ(seen.emphasised, c.stored[i].emphasised) << i;
      // One sum serves circles and walls alike: for either type it must come to the 200 of the
      // constructed centre.
      EXPECT_NEAR(stored[i].Center.x + stored[i].Bound.vecx, 200, 1e-5) << i;
      // One construction is one group: it ends at its last entity.
      EXPECT_EQ(stored[i].last, i + 1 == stored.size()) << i;
      EXPECT_NE(stored[i].index, 0) << i;
      if (stored[i].type == wall) {
        EXPECT_FLOAT_EQ(stored[i].Bound.width, kStoreW);
        EXPECT_FLOAT_EQ(stored[i].Bound.hite, 250);
      } else {
        EXPECT_FLOAT_EQ(stored[i].hite, 250);
      }
    }
    // The two curves of a pair are separate entities, so they must not share an index.
    if (stored.size() == 2) {
      EXPECT_NE(stored[0].index, stored[1].index);
    }
    // The curves were stored at other radii such as 55 and 45, yet the caller's record must hold
    // its 50 again.
    EXPECT_FLOAT_EQ(record.Radius, kStoreR0);
  }
}

TEST_F(CircleStoreTest, WallsSwitchLinkAndKindOnlyWhileTheModeRuns) {
  // Both ways of leaving: a side point, and a cancel at the side prompt.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "side point");
    catalogue().calls.clear();
    Apply({1, true, true, false, true});
    // Link off and switch 1 are the opposite of what the mode sets, so a value that is not given
    // back shows up at the end.
    ViewState().SetLinkNewEntities(false);
    SetBuildingModeSwitchable(1);
    Start();
    ASSERT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kStoreCircleMode, 3}));
    EXPECT_TRUE(ViewState().LinkNewEntities());
    EXPECT_EQ(catalogue().kind, FetchMessage(5857, false));
    EXPECT_EQ(BuildingModeSwitchable(), 0);
    if (cancel) {
      h().Key(kStoreCtrlC);
    } else {
      h().Point(300, 150);
    }
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_FALSE(ViewState().LinkNewEntities());
    EXPECT_EQ(catalogue().kind, "ZDI");
    // The exact list proves that the kind is selected once and restored once, on either way out.
    EXPECT_EQ(catalogue().calls, (std::vector<std::string>{"component info", "select kind " + FetchMessage(5857, false),
                                                           "restore kind ZDI"}));
    EXPECT_EQ(BuildingModeSwitchable(), 1);
    EXPECT_FLOAT_EQ(record.Radius, kStoreR0);
  }
  // These calls are not cleared between the two passes: the single entry comes from the pass with
  // the side point, and the cancelled pass took no wall number.
  EXPECT_EQ(wallServices().calls, (std::vector<std::string>{"number wall"}));
}

TEST_F(CircleStoreTest, ArcWithEqualAnglesBecomesACircleExceptAsAWall) {
  for (const bool walls : {false, true}) {
    SCOPED_TRACE(walls ? "wall" : "line");
    InitEntityRecord(record, TEntityType::arc);
    record.Center = {200, 150, 0};
    record.Radius = kStoreR0;
    record.Startang = record.Endang = 1;
    // Walls need double-line mode 1 as well as building mode, hence the two values derived from
    // the same flag.
    Apply({std::int16_t(walls ? 1 : 0), true, false, false, walls});
    Start();
    EXPECT_EQ(record.type, walls ? TEntityType::arc : TEntityType::circle);
    EXPECT_FLOAT_EQ(record.Startang, 0);
    EXPECT_FLOAT_EQ(record.Endang, TwoPi);
  }
  // The layer is not emptied between the passes, so it holds the circle of the first and the wall
  // of the second.
  const std::vector<TEntityRecord> stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].type, TEntityType::circle);
  EXPECT_EQ(stored[1].type, TEntityType::wall);
}

// The constructed curve is only shown while a side is asked for: every way out takes it off.
TEST_F(CircleStoreTest, LeavingTheSidePromptLeavesTheScreenAsBefore) {
  struct TCase {
    const char* name;
    TStoreSettings settings;
    std::int16_t key;
  };
  // The two reasons for a side prompt, choosing the emphasised curve and choosing where the second
  // curve goes, are each left with both keys.
  const std::vector<TCase> cases = {
      {"emphasis side, back key", {1, true, true, false, false}, kBackKey},
      {"emphasis side, Ctrl+C", {1, true, true, false, false}, kStoreCtrlC},
      {"second side, back key", {1, false, false, true, false}, kBackKey},
      {"second side, Ctrl+C", {1, false, false, true, false}, kStoreCtrlC},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.settings);
    record.Radius = kStoreR0;
    // Taken after the settings are applied and before the mode starts, so a difference can come
    // only from the run itself.
    const std::vector<std::uint8_t> before = Screen();
    ASSERT_FALSE(before.empty());
    Start();
    ASSERT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kStoreCircleMode, 3}));
    // Without this check the comparison at the end would also pass if the curve had not been drawn
    // at all.
    EXPECT_NE(Screen(), before) << "the curve is shown while the side is asked for";
    h().Key(c.key);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(Screen(), before);
    EXPECT_TRUE(Stored().empty());
    EXPECT_FLOAT_EQ(record.Radius, kStoreR0);
  }
}

TEST_F(CircleStoreTest, ALockedLayerStoresNothingAndSaysSoOnce) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  // The lock goes into the stored layer record, so it holds for all the cases below.
  layer.owneratr = true;
  WriteLayer(layer);
  struct TCase {
    const char* name;
    TStoreSettings settings;
    std::optional<TVec3> side;
  };
  // A pair means two curves to store, so a message given per curve would be counted twice; the
  // count of 1 rules that out.
  const std::vector<TCase> cases = {
      {"centred pair", {1, true, false, false, false}, {}},
      {"one-sided pair", {1, false, false, true, false}, TVec3{300, 150, 0}},
      {"wall", {1, true, false, false, true}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    h().engine.calls.clear();
    Apply(c.settings);
    Start();
    if (c.side) {
      h().Point(c.side->x, c.side->y);
      h().Run();
    }
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(InfoCount("info 5041"), 1);
    EXPECT_TRUE(Stored().empty());
    EXPECT_FLOAT_EQ(record.Radius, kStoreR0);
  }
}

}  // namespace
}  // namespace kv
