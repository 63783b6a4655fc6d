// Deleting, emptying and ordering layers through the engine harness: the undo journal's view of a
// deleted or emptied layer, and the sort by name with its progress, its stop and the references
// the drawing keeps to layers.
#include "files/layers/layer_order.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/layer_select_modes.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "files/layers/layer_manager.h"
#include "files/layers/layer_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace layer_order_cases {

using testing::TEngineHarness;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// The harness with the layer modes and both undo journals ready.
class TOrderHarness : public TEngineHarness {
 public:
  explicit TOrderHarness(int layerCount) : TEngineHarness(layerCount) {
    RegisterLayerModes();
    registered = RegisterLayerManagerModes();
    journals = InitUndoJournals();
    ClearUndoJournals();
  }
  ~TOrderHarness() override { CloseUndoJournals(); }
  bool Shown(const std::string& info) {
    const std::vector<std::string> texts = InfoTexts();
    return std::find(texts.begin(), texts.end(), info) != texts.end();
  }
  // A numbered line on the layer, as a command leaves it.
  TEntityAddress NumberedLine(TEntityAddress layer, float x) {
    TEntityRecord r = testing::Read(AddLine(layer, x));
    EnsureEntityNumber(r);
    return r.addr;
  }
  // One undo step that puts a line on the layer.
  void LineStep(TEntityAddress layer, float x) {
    BeginUndoStep();
    TEntityRecord r = testing::Read(NumberedLine(layer, x));
    JournalEntityCreated(r);
    EndUndoStep(Msg(3279));
  }
  std::string Names() {
    std::string names;
    ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
      names += (names.empty() ? "" : ",") + std::string(layer.name, kLayerNameSize);
      return true;
    });
    return names;
  }
  bool registered = false;
  bool journals = false;
  testing::FakeLayerDisplay display;
  testing::FakeLayerShell shell;
  testing::FakeUndoShell undoShell;
};

TEntityAddress Named(const std::string& name) {
  TEntityAddress found;
  return FindLayerByName(name, found) ? found : NilAddress();
}

// A layer of 200 entities deleted between two other steps: undo gives back the layer at its place
// with its settings, attributes and entities; redo takes them again; the older step still undoes.
TEST(LayerOrder, DeletingALayerIsOneStepOfTheJournal) {
  TOrderHarness h(3);
  ASSERT_TRUE(h.registered && h.journals);
  const TEntityAddress l1 = h.layers[1];
  h.LineStep(l1, 0);
  for (int i = 1; i < 200; ++i) h.NumberedLine(l1, static_cast<float>(i));
  TLayerRecord layer = h.Layer(l1);
  layer.color = 5;
  WriteLayer(layer);
  SetLayerNote(l1, "POZNAMKA");
  const std::string before = testing::DumpDrawing();

  h.Text("L1"), h.Key(F(5)), h.Key(kBackKey);
  h.Run(kDeleteLayerMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(h.Shown("{1563}L1{1564}"));
  EXPECT_EQ(h.Names(), "L0      ,L2      ");
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
  h.LineStep(h.layers[0], 500);

  Undo();
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  const TEntityAddress back = Named("L1");
  ASSERT_FALSE(IsNilAddress(back));
  EXPECT_EQ(LayerListPosition(back), 2);
  EXPECT_EQ(h.Layer(back).color, 5);
  TShortString note;
  EXPECT_TRUE(GetLayerNote(back, note));
  EXPECT_EQ(note.Str(), "POZNAMKA");
  EXPECT_EQ(h.Chain(back).size(), 200u);
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");

  Redo();
  EXPECT_EQ(h.Names(), "L0      ,L2      ");
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");

  Undo();
  Undo();
  EXPECT_EQ(h.Chain(Named("L1")).size(), 199u) << "the older step took its own line";
  EXPECT_EQ(LastReplaySkippedGroups(), 0);
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

// Emptying keeps the layer and is undone as one step; a layer another user owns keeps its
// entities and the info line says why.
TEST(LayerOrder, EmptyingALayerIsUndoneAndAnOwnedLayerIsLeftAlone) {
  struct TCase {
    const char* what;
    const char* owner;  // of L1; nullptr: nobody
    std::size_t left;
    std::string info;
  };
  const TCase cases[] = {
      {"a free layer is emptied", nullptr, 0, "L1{302}"},
      {"another user's layer keeps its entities", "BOB", 3, "L1{2462}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOrderHarness h(2);
    ASSERT_TRUE(h.registered && h.journals);
    const TEntityAddress l1 = h.layers[1];
    for (int i = 0; i < 3; ++i) h.NumberedLine(l1, static_cast<float>(i));
    if (c.owner != nullptr) {
      Sys().userName = c.owner;
      TLayerRecord layer = h.Layer(l1);
      ASSERT_TRUE(ClaimLayer(layer));
    }
    Sys().userName = "ANNA";
    const std::string before = testing::DumpDrawing();
    h.ClearShown();
    h.Text("L1"), h.Key(F(5)), h.Key(kBackKey);
    h.Run(kEmptyLayerMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(h.Chain(l1).size(), c.left);
    EXPECT_TRUE(h.Shown(c.info));
    EXPECT_FALSE(h.Shown(c.left == 0 ? "L1{2462}" : "L1{302}"));
    EXPECT_EQ(Named("L1").block, l1.block) << "the layer stays";
    EXPECT_EQ(testing::CheckDrawingInvariants(), "");
    if (c.left == 0) {
      Undo();
      EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    }
  }
}

// The sort compares the stored 8-character names byte by byte, shows its progress, stops after a
// pass when a key is pressed, and the layer slots and named views keep naming their layers.
TEST(LayerOrder, SortingByNameKeepsTheReferencesToLayers) {
  struct TCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<int> breaks;  // answers of the break check after each pass
    std::string sorted;
    std::vector<std::string> progress;
  };
  const TCase cases[] = {
      {"three layers show 75 then 100", {"C", "B", "A"}, {}, "A       ,B       ,C       ",
       {"{2419}75{2420}", "{2419}100{2420}"}},
      {"a blank-padded name before a longer one, upper case before lower", {"ab", "AB", "Ab", "A"}, {},
       "A       ,AB      ,Ab      ,ab      ", {"{2419}56{2420}", "{2419}89{2420}", "{2419}100{2420}"}},
      {"a break after the first pass leaves that pass's order", {"D", "C", "B", "A"}, {kBreakStop},
       "C       ,B       ,A       ,D       ", {"{2419}56{2420}"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOrderHarness h(0);
    std::vector<TEntityAddress> made;
    for (const std::string& name : c.names) made.push_back(h.NewLayer(name));
    MakeLayerCurrent(made.back(), false);
    // Slot 1 names the first layer made, slot 2 the last (named views keep layers by address).
    DrawingSettings().SetLayerSlot(1, 1);
    DrawingSettings().SetLayerSlot(2, static_cast<std::int16_t>(made.size()));
    testing::FakeBreak breaks;
    breaks.breaks.assign(c.breaks.begin(), c.breaks.end());
    h.ClearShown();
    SortLayersByName();
    EXPECT_EQ(h.Names(), c.sorted);
    EXPECT_EQ(h.InputLines(), c.progress);
    EXPECT_TRUE(SameAddress(LayerAtListPosition(DrawingSettings().LayerSlot(1)), made.front()));
    EXPECT_TRUE(SameAddress(LayerAtListPosition(DrawingSettings().LayerSlot(2)), made.back()));
    EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), made.back()));
    int number = 0;
    ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
      EXPECT_EQ(layer.num, ++number);
      return true;
    });
    EXPECT_EQ(testing::CheckDrawingInvariants(), "");
  }
}

// Mode 1100 through its menu: moving a layer in front of its successor changes nothing, F1 moves
// a chosen layer in front of the target, F2 sorts; one layer only ends modes 557 and 1100 at once.
TEST(LayerOrder, TheOrderMenuMovesAndSorts) {
  {
    TOrderHarness h(0);
    for (const char* name : {"C", "A", "B"}) h.NewLayer(name);
    MakeLayerCurrent(Named("C"), false);
    h.Key(F(1)), h.Text("B"), h.Text("A");  // A in front of its successor B
    h.Key(kBackKey), h.Key(kBackKey);
    h.Run(kLayerOrderMode);
    EXPECT_TRUE(h.Waiting());
    EXPECT_EQ(h.Names(), "C       ,A       ,B       ");
    h.Key(F(1)), h.Text("C"), h.Text("B"), h.Key(kBackKey), h.Key(kBackKey);
    h.Run();
    EXPECT_EQ(h.Names(), "B       ,C       ,A       ");
    EXPECT_TRUE(h.Shown("B{2415}C"));
    h.Key(F(2)), h.Key(kBackKey);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(h.Names(), "A       ,B       ,C       ");
  }
  for (const std::int16_t mode : {kDeleteLayerMode, kLayerOrderMode}) {
    TOrderHarness h(1);
    h.Run(mode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_TRUE(h.Shown(mode == kDeleteLayerMode ? "{1559}" : "{2416}"));
  }
}

}  // namespace layer_order_cases
}  // namespace
}  // namespace kv
