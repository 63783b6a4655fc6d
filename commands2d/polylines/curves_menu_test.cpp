#include "commands2d/polylines/curves_menu.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "commands2d/testing/zone_stand.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace curves_menu_test {

constexpr std::int16_t kSequenceMode = 18;
constexpr std::int16_t kCtrlC = 3;
// Numbers 11 to 20 are the shifted keys: F(16) is Shift+F6, the polyline key, and 20 is Shift+F10,
// the index the menu compares for going back.
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// What the point-sequence input was handed each time it was asked.
struct TSequenceAsked {
  std::int16_t prompt;
  std::uint8_t restart, closed, echo, closedToggle;
  std::int16_t option;
  std::int16_t menu;
};

// Kept in the mode's frame because the event reader is given the address of `event` and fills it
// while this mode waits.
struct TSequenceFakeState {
  TInputEvent event;
  std::int32_t count;
};

// Each test runs on a new drawing with the menu, the layer modes (the zone command) and a stand-in
// for the point-sequence input that builds a real vertex chain as the full input does: a point
// appends a vertex, F5 flips the closed flag, Shift+F10 finishes a chain of two or more vertices
// (clearing a shorter one and ending with the key), any other key ends the input with the chain
// kept.
class CurvesMenuTest : public testing::TConstructionFixture {
 protected:
  CurvesMenuTest() {
    Fresh();
    fakes_.emplace();
    RegisterCurvesMenuModes();
    RegisterLayerModes();
    UnregisterMode(kSequenceMode);
    RegisterMode(kSequenceMode, DefineMode<TSequenceFakeState, TPointSequenceRequest>(
                                    [this](TSequenceFakeState& s, TPointSequenceRequest& b) {
                                      // Recorded before the restart flag is cleared; afterwards a
                                      // new chain and a continued one would look the same.
                                      asked.push_back({b.prompt, *b.restart, *b.closed, b.echo, b.closedToggle,
                                                       b.restartKind, GetMenuNumber()});
                                      if (*b.restart) {
                                        // A restart forgets the old addresses without freeing
                                        // their vertices. The menu must by then have given the
                                        // chain to a polyline or freed it, or the slots would stay
                                        // used.
                                        SetNilAddress(*b.firstVertex);
                                        SetNilAddress(*b.lastVertex);
                                        *b.restart = 0;
                                      }
                                      // Counted from the chain itself, so a continued request
                                      // starts with the vertices already there and needs no second
                                      // new point to finish.
                                      s.count = CountPathVertices(*b.firstVertex);
                                      return Wait(s);
                                    },
                                    [this](TSequenceFakeState& s, TPointSequenceRequest& b) {
                                      return SequenceEvent(s, b);
                                    }));
    TDrawingSettings& d = DrawingSettings();
    // With this mode at 0 the menu does not ask for a zone. The base and height below are values
    // that the polylines must carry later.
    d.SetDoubleLineMode(0);
    d.SetDefaultBase(10);
    d.SetDefaultHeight(250);
  }
  ~CurvesMenuTest() override {
    UnregisterMode(kSequenceMode);
    fakes_.reset();
  }

  // Sets up the next event read. The pointer has to be set again for each wait, so every branch
  // that goes on waiting returns through here.
  static std::int16_t Wait(TSequenceFakeState& s) {
    s.event.wanted = 0;
    ModeParameterPointer() = &s.event;
    return kModeReadEvent;
  }
  std::int16_t SequenceEvent(TSequenceFakeState& s, TPointSequenceRequest& b) {
    if (s.event.kind == kInputEventPoint) {
      TPathCursor vertex;
      InitPathCursor(vertex);
      vertex.pnt = MakeVec(s.event.point[0], s.event.point[1], 0);
      // Appending writes the first and last vertex through the request's pointers, which lead into
      // the menu's frame; that is how the menu comes to hold the chain.
      if (AppendPathVertex(vertex, *b.firstVertex, *b.lastVertex)) ++s.count;
      return Wait(s);
    }
    const std::int16_t key = s.event.key;
    if (key == F(5)) {
      *b.closed = *b.closed ? 0 : 1;
      return Wait(s);
    }
    // Ended by a key is the default answer, with the chain left alone. Only the back key with two
    // or more vertices turns it into a finished sequence.
    b.key = key;
    b.functionKey = FunctionKeyIndex(key);
    b.resultKind = kOutlineKeyEnded;
    if (key == kBackKey && s.count >= 2) {
      b.resultKind = kOutlineFinished;
      b.restartKind = optionOut;
    } else if (key == kBackKey) {
      // Too short for a polyline: the chain is freed, but the result stays ended by the back key,
      // which sends the menu to its key page.
      FreePathChain(DrawingStore(), *b.firstVertex, *b.lastVertex);
    }
    return kModeLeave;
  }

  void Start() { h().Run(kCurvesMenuMode); }
  std::vector<std::int16_t> Frames(std::initializer_list<std::int16_t> above) {
    std::vector<std::int16_t> frames{0};
    frames.insert(frames.end(), above);
    return frames;
  }
  std::vector<TEntityRecord> Polylines(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(layer)) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::polyline) out.push_back(r);
    }
    return out;
  }
  std::vector<TEntityRecord> Polylines() { return Polylines(h().layers[0]); }
  // Counts the message shown when an entity could not be stored. Calls add up over a test, so a
  // test with several cases clears them first.
  int NotStoredReports() {
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), "info 5041"));
  }
  // The store's total of used slots. A count that is the same before and after a sequence shows
  // that none of its vertices was left behind.
  static std::int32_t UsedSlots() { return DrawingStore().UsedTotal; }
  int Drawn() { return fakes_->editDisplay.Count("draw 25/"); }

  std::vector<TSequenceAsked> asked;
  std::int16_t optionOut = 0;

 private:
  struct TFakes {
    testing::FakeLayerDisplay layerDisplay;
    testing::FakeLayerShell layerShell;
    testing::FakeEditDisplay editDisplay;
  };
  // Optional, so that the fakes are created after the drawing is fresh and destroyed in the
  // destructor's body, before the base fixture is taken down.
  std::optional<TFakes> fakes_;
};

TEST_F(CurvesMenuTest, EveryKeyStartsItsModeAndTheMenuComesBack) {
  struct TCase {
    int key;
    std::int16_t mode;
  };
  // Key 16 is absent because it starts no mode of its own: the menu draws polylines itself through
  // the sequence input.
  const TCase cases[] = {
      {1, 361},  {2, 364},  {3, 365},  {4, 366},  {5, 367},  {6, 375},  {7, 376},  {8, 377},  {9, 363},
      {10, 384}, {11, 369}, {12, 370}, {13, 371}, {14, 383}, {15, 368}, {17, 372}, {18, 373}, {19, 379},
  };
  std::vector<std::int16_t> reached;
  for (const TCase& c : cases) {
    UnregisterMode(c.mode);
    RegisterMode(c.mode, DefineMode<char, void*>(
                             [&reached, mode = c.mode](char&, void*) {
                               reached.push_back(mode);
                               return kModeLeave;
                             },
                             [](char&, void*) { return kModeLeave; }));
  }
  Start();
  EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, 11, 3}));
  EXPECT_EQ(GetMenuNumber(), kCurvesMenuNumber);
  EXPECT_EQ(h().InputLines().back(), "{471}");
  EXPECT_EQ(testing::KeyMenuLabels(),
            "1:{3288} 2:{3289} 3:{3560} 4:{3566} 5:{3561} 6:{3562} 7:{3563} 8:{3564} 9:{3565} 10:{4087} "
            "11:{3293} 12:{3294} 13:{3295} 14:{4055} 15:{3291} 16:{3875} 17:{3520} 18:{3522} 19:{3724} 20:{3480}");
  // The polyline key has no start function, so the menu gives it the number of the sequence input
  // as the mode to look for.
  EXPECT_EQ(GetKey(16)->mode, 18);
  for (const TCase& c : cases) {
    EXPECT_EQ(GetKey(c.key)->mode, c.mode) << c.key << ": the window dims it while the mode is missing";
    reached.clear();
    h().Key(F(c.key));
    h().Run();
    EXPECT_EQ(reached, std::vector<std::int16_t>{c.mode}) << c.key;
    EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, 11, 3})) << c.key << ": back at the menu";
  }
  // None of the construction keys may reach the point-sequence input.
  EXPECT_TRUE(asked.empty());
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), Frames({}));
}

TEST_F(CurvesMenuTest, TheRootMenuOpensIt) {
  h().UseRealRootMenu();
  h().Key(F(15));
  h().Run();
  EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, 11, 3}));
}

TEST_F(CurvesMenuTest, PolylinesInARowAreOneUndoStepEach) {
  // Any value other than the initial 0 would do: it shows that the word the input returns is the
  // one handed over next time.
  optionOut = 2;
  Start();
  h().Key(F(16));
  Points({{0, 0}, {100, 0}, {100, 50}});
  h().Key(kBackKey);
  Points({{200, 0}, {300, 0}});
  // F5 opens only this polyline. The menu sets the closed flag again before each request, so the
  // third one is closed without another F5.
  h().Keys({F(5), kBackKey});
  Points({{0, 100}, {50, 100}, {50, 150}, {0, 150}});
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, kSequenceMode})) << "the next polyline is asked at once";
  const std::vector<TEntityRecord> lines = Polylines();
  ASSERT_EQ(lines.size(), 3u);
  const int vertices[] = {3, 2, 4};
  const bool closed[] = {true, false, true};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CountPathVertices(lines[i].firstVertex), vertices[i]) << i;
    EXPECT_EQ(lines[i].pclos, closed[i]) << i;
    EXPECT_EQ(lines[i].base, 10) << i;
    EXPECT_EQ(lines[i].hite, 250) << i;
    EXPECT_TRUE(lines[i].last) << i << ": each polyline is a group of its own";
  }
  EXPECT_EQ(Drawn(), 3);
  // Three requests became polylines and the fourth is still waiting for points.
  ASSERT_EQ(asked.size(), 4u);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const TSequenceAsked& a = asked[i];
    EXPECT_EQ(a.prompt, 1577) << i;
    EXPECT_EQ(a.restart, 1) << i << ": every polyline starts a new chain";
    EXPECT_EQ(a.closed, 1) << i;
    EXPECT_EQ(a.echo, 1) << i;
    EXPECT_EQ(a.closedToggle, 1) << i;
    EXPECT_EQ(a.option, i == 0 ? 0 : 2) << i << ": the option word comes back";
    EXPECT_EQ(a.menu, kPolylineMenuNumber) << i;
  }
  // Each undo takes away exactly one polyline, 3 to 2 to 1 to 0, and the label is checked before
  // each.
  for (std::size_t left = 3; left > 0; --left) {
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kPolylineLabel));
    Undo();
    EXPECT_EQ(Polylines().size(), left - 1);
  }

  // Back at the menu the option word is forgotten.
  h().Keys({kBackKey, F(16)});
  h().Run();
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked.back().option, 0);
  EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, kSequenceMode}));
}

TEST_F(CurvesMenuTest, BackFromAShortSequenceCreatesNothing) {
  for (int points : {0, 1}) {
    // Taken before the menu starts, so that the single vertex of the second round must be gone
    // again by the comparison.
    const std::int32_t slots = UsedSlots();
    Start();
    h().Key(F(16));
    if (points == 1) Points({{10, 10}});
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, 11, 3})) << points;
    EXPECT_TRUE(Polylines().empty()) << points;
    EXPECT_EQ(testing::LastUndoLabel(), "") << points;
    EXPECT_EQ(UsedSlots(), slots) << points;
    // Leaves the menu as well, so that the next round starts from the root.
    h().Key(kBackKey);
    h().Run();
  }
}

TEST_F(CurvesMenuTest, AChainNoPolylineTakesIsFreed) {
  struct TCase {
    std::string name;
    bool locked;
    std::int16_t endKey;
    int reports;
    std::vector<std::int16_t> frames;
  };
  const std::vector<TCase> cases = {
      {"refused by a locked layer", true, kBackKey, 1, {0, kCurvesMenuMode, kSequenceMode}},
      {"cancelled", false, kCtrlC, 0, {0}},
  };
  for (const TCase& c : cases) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h().layers[0], layer));
    // Written for both cases, so the second one also unlocks the layer that the first one locked.
    layer.owneratr = c.locked;
    WriteLayer(layer);
    h().engine.calls.clear();
    asked.clear();
    const std::int32_t slots = UsedSlots();
    Start();
    h().Key(F(16));
    Points({{0, 0}, {100, 0}, {100, 50}});
    h().Key(c.endKey);
    h().Run();
    // A refusal stays in the polyline step and asks for points again, while a cancel ends the menu
    // too and leaves only the root frame.
    EXPECT_EQ(h().Frames(), c.frames) << c.name;
    EXPECT_TRUE(Polylines().empty()) << c.name;
    EXPECT_EQ(Drawn(), 0) << c.name;
    EXPECT_EQ(NotStoredReports(), c.reports) << c.name;
    EXPECT_EQ(UsedSlots(), slots) << c.name << ": the vertices went back to the store";
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << c.name;
    // Only the refused case is still waiting for points: one back key ends the empty sequence, the
    // second leaves the menu.
    if (c.frames.size() > 1) {
      ASSERT_EQ(asked.size(), 2u) << c.name;
      EXPECT_EQ(asked[1].restart, 1) << c.name << ": asked again with a new chain";
      h().Key(kBackKey);
      h().Key(kBackKey);
      h().Run();
    }
    EXPECT_EQ(h().Frames(), Frames({})) << c.name;
  }
}

// A key the sequence does not handle ends it, but the points stay: the menu asks again and the
// polyline goes on from them.
TEST_F(CurvesMenuTest, ASequenceEndedByAKeyGoesOn) {
  Start();
  h().Key(F(16));
  Points({{0, 0}, {100, 0}, {100, 50}});
  // The menu has no use for F6 here. It neither frees the chain nor sets the restart flag, so the
  // next request goes on from the three vertices.
  h().Key(F(6));
  Points({{0, 50}});
  h().Key(kBackKey);
  h().Run();
  // The first request, the one after F6 and the one that follows the finished polyline.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].restart, 0) << "asked again with the chain as it was";
  const std::vector<TEntityRecord> lines = Polylines();
  ASSERT_EQ(lines.size(), 1u);
  // Three vertices from before the key and one from after it.
  EXPECT_EQ(CountPathVertices(lines[0].firstVertex), 4);
  h().Key(kBackKey);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), Frames({}));
}

TEST_F(CurvesMenuTest, TheDrawingsLinkGoesOnlyWhenNewEntitiesAreLinked) {
  TDbLink link;
  link.table = TShortString("OKNA");
  link.extension = TShortString("DBF");
  link.key = TShortString("K1");
  ASSERT_TRUE(WriteDrawingDbLink("OKNA", link, true));
  Start();
  h().Key(F(16));
  h().Run();
  for (bool linked : {false, true}) {
    // Switched while the sequence input is already waiting: the menu reads the setting when it
    // stores the polyline, not when it opens.
    ViewState().SetLinkNewEntities(linked);
    Points({{0, 0}, {100, 0}});
    h().Key(kBackKey);
    h().Run();
    const std::vector<TEntityRecord> lines = Polylines();
    ASSERT_FALSE(lines.empty());
    TDbLink read;
    // The polylines add up over the two rounds, so the last one is the one just drawn.
    EXPECT_EQ(ReadEntityDbLink(lines.back(), read, "OKNA"), linked);
    if (linked) {
      EXPECT_EQ(read.key.View(), "K1");
    }
  }
}

class CurvesMenuZoneTest : public CurvesMenuTest {
 protected:
  // Initialised after the base constructor, which turned the double-line mode off, so zones are on
  // when the test body starts.
  TEntityAddress zoneLayer = testing::SwitchZonesOnWithZoneOne();
};

TEST_F(CurvesMenuZoneTest, WithoutACurrentZoneOneIsChosenFirst) {
  Start();
  // Guards the access to the third frame below, which is the zone question standing above the
  // menu.
  ASSERT_GE(h().Frames().size(), 3u);
  EXPECT_EQ(h().Frames()[2], 1134);
  const std::vector<std::string> prompts = h().InputLines();
  EXPECT_NE(std::find(prompts.begin(), prompts.end(), "{3105}"), prompts.end());
  EXPECT_EQ(testing::KeyMenuLabels().find("{3288}"), std::string::npos) << "no curve keys yet";
  // Answers the zone question. The menu then goes on to the step it had put aside, its key page.
  h().Text("1");
  h().Run();
  EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, 11, 3}));
  EXPECT_EQ(AddressKey(DrawingSettings().CurrentLayer()), AddressKey(zoneLayer)) << "the zone's construction layer";
  EXPECT_FALSE(IsLayerVisible(h().layers[1])) << "layers outside the zone are switched off";
  EXPECT_TRUE(IsLayerVisible(zoneLayer));
  h().Key(F(16));
  Points({{0, 0}, {100, 0}});
  h().Key(kBackKey);
  h().Run();
  const std::vector<TEntityRecord> lines = Polylines(zoneLayer);
  ASSERT_EQ(lines.size(), 1u);
  // The workspace has replaced the base 10 and height 250 that the fixture set.
  EXPECT_EQ(lines[0].base, 100) << "the zone's workspace";
  EXPECT_EQ(lines[0].hite, 2900);
}

TEST_F(CurvesMenuZoneTest, AZoneAlreadyCurrentIsTakenWithoutAsking) {
  MakeLayerCurrent(zoneLayer, false);
  // A base that differs from the zone's, so the 100 found afterwards must have been set on
  // entering the menu.
  DrawingSettings().SetDefaultBase(0);
  Start();
  EXPECT_EQ(h().Frames(), Frames({kCurvesMenuMode, 11, 3}));
  EXPECT_EQ(DrawingSettings().DefaultBase(), 100);
  EXPECT_EQ(DrawingSettings().DefaultHeight(), 2900);
}

TEST_F(CurvesMenuZoneTest, AKeyAtTheZoneQuestionLeaves) {
  // Queued before the menu starts, so the zone question is the first to read it. Without a chosen
  // zone the menu leaves and the current layer stays as it was.
  h().Key(kBackKey);
  Start();
  EXPECT_EQ(h().Frames(), Frames({}));
  EXPECT_EQ(AddressKey(DrawingSettings().CurrentLayer()), AddressKey(h().layers[0]));
}

}  // namespace curves_menu_test
}  // namespace
}  // namespace kv
