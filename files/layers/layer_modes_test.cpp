// The layer menu's everyday commands driven through the engine harness by scripted keys: one
// table, each case a drawing, a script and what the drawing, the info line and the automation
// client show afterwards.
#include "files/layers/layer_modes.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_names.h"
#include "database/layers/layer_patterns.h"
#include "database/layers/layer_select_modes.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "engine/testing/engine_harness.h"
#include "files/layers/layer_import_form.h"
#include "files/layers/layer_manager.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace layer_modes_cases {

using testing::TEngineHarness;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// The harness with the layer choice and the layer manager's modes, and recording fakes of the
// layer display and the automation client.
class TLayerHarness : public TEngineHarness {
 public:
  // Registers the layer modes before a case queues its keys. The second registration's result is
  // kept, not asserted here, because a constructor cannot use a fatal assertion; the loop checks
  // it before running the mode.
  explicit TLayerHarness(int layerCount) : TEngineHarness(layerCount) {
    RegisterLayerModes();
    registered = RegisterLayerManagerModes();
  }
  // The layer of that name; nil when there is none.
  TEntityAddress Named(const std::string& name) {
    TEntityAddress found;
    return FindLayerByName(name, found) ? found : NilAddress();
  }
  // The name must exist in the drawing: for an unknown one Named hands the nil address on to
  // Layer.
  bool Visible(const std::string& name) { return Layer(Named(name)).Visible; }
  void Hide(const std::string& name) {
    TLayerRecord layer = Layer(Named(name));
    layer.Visible = false;
    WriteLayer(layer);
  }
  // The stored name is a fixed field padded with blanks and without a terminator, so it is taken
  // by length and cut after its last non-blank character: "L0" followed by six blanks becomes
  // "L0". A name of blanks only gives an empty string, as npos + 1 is 0.
  std::string Current() {
    std::string name(Layer(DrawingSettings().CurrentLayer()).name, kLayerNameSize);
    return name.erase(name.find_last_not_of(' ') + 1);
  }
  // Matches one whole info text at any place in the list. Order, repeats and further texts go
  // unnoticed, so a case that cares about them compares InfoTexts() itself.
  bool Shown(const std::string& info) {
    const std::vector<std::string> texts = InfoTexts();
    return std::find(texts.begin(), texts.end(), info) != texts.end();
  }
  bool registered = false;
  testing::FakeLayerDisplay display;
  testing::FakeLayerShell shell;
  testing::FakeAutomation automation;
};

// The count lives as long as the process, not as long as a harness. Only the import form case adds
// to it, so its two keys give exactly 2.
int& FormsShown() {
  static int shown = 0;
  return shown;
}

// One case of the table. The loop runs setUp, script and check in that order, with the mode
// started between script and check; setUp may be nullptr when the fresh layers are enough.
struct TLayerCase {
  const char* what;
  int layerCount;  // L0, L1, ...; L0 current
  std::function<void(TLayerHarness&)> setUp;
  std::int16_t mode;
  std::function<void(TLayerHarness&)> script;
  std::function<void(TLayerHarness&)> check;
  // Compared as a whole and in order, so an empty list demands that the client was told nothing.
  // Each text is the event number and the stored name with its padding blanks.
  std::vector<std::string> events;  // of the automation client
};

TEST(LayerModes, EachCommandChangesTheLayersAsAsked) {
  const TLayerCase cases[] = {
      {"522 on the current layer makes the next visible one current, wrapping to the first", 4,
       [](TLayerHarness& h) {
         // L3 is the last of the four layers, so the search for a new current layer leaves the end
         // of the list and starts again at L0. L0 is visible and is taken before the hidden L1 is
         // reached.
         h.Hide("L1");
         MakeLayerCurrent(h.Named("L3"), false);
       },
       kLayerOnOffMode, [](TLayerHarness& h) { h.Text("L3"), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         EXPECT_EQ(h.Current(), "L0");
         EXPECT_FALSE(h.Visible("L3"));
         // A message appears in the recorded texts as its number in braces. Both 299 and 1479 are
         // expected because the layer switched off was the current one.
         EXPECT_TRUE(h.Shown("L3{299}{1479}"));
       },
       {"122 L3      "}},
      {"522 on the only visible layer refuses with 297", 2, [](TLayerHarness& h) { h.Hide("L1"); }, kLayerOnOffMode,
       [](TLayerHarness& h) { h.Text("L0"), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         EXPECT_TRUE(h.Visible("L0"));
         EXPECT_EQ(h.Current(), "L0");
         EXPECT_TRUE(h.Shown("{297}"));
       },
       {}},
      {"522 switches another layer off and a hidden one on", 3, [](TLayerHarness& h) { h.Hide("L2"); },
       kLayerOnOffMode, [](TLayerHarness& h) { h.Text("L1"), h.Text("L2"), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         EXPECT_FALSE(h.Visible("L1"));
         EXPECT_TRUE(h.Visible("L2"));
         EXPECT_TRUE(h.Shown("L2{298}"));
         // The display fake records the layer and then 0 for erasing or 1 for drawing. Both calls
         // appear because the redraw switch is on here.
         EXPECT_EQ(h.display.calls, (std::vector<std::string>{"draw L1 0", "draw L2 1"}));
       },
       {"122 L1      ", "121 L2      "}},
      {"523 asked for 5 at 998 layers makes 2 and reports the limit", 2,
       [](TLayerHarness& h) {
         // The harness has already made L0 and L1, so the loop adds L2 to L997 and brings the
         // drawing to 998 layers.
         for (int i = 2; i < 998; ++i) h.NewLayer("L" + std::to_string(i));
       },
       kCreateLayersMode, [](TLayerHarness& h) { h.Text("5"); },
       [](TLayerHarness& h) {
         // Only two of the five layers asked for fit: 998 + 2 = 1000.
         EXPECT_EQ(DrawingState().layerCount, 1000);
         EXPECT_TRUE(h.Shown("{653}1000{6276}"));
       },
       {}},
      {"523 makes layers with unique names and the current layer's colour", 2,
       [](TLayerHarness& h) {
         // The colour is changed on L0 because it is the current layer, whose colour the new
         // layers have to take over.
         TLayerRecord current = h.Layer(h.Named("L0"));
         current.color = 5;
         WriteLayer(current);
       },
       kCreateLayersMode, [](TLayerHarness& h) { h.Text("2"); },
       [](TLayerHarness& h) {
         // A failing ASSERT leaves only this lambda; the loop still makes its own checks and goes
         // on to the next case.
         ASSERT_EQ(DrawingState().layerCount, 4);
         const TLayerRecord last = h.Layer(DrawingState().lastLayer);
         EXPECT_EQ(last.color, 5);
         EXPECT_TRUE(last.Visible);
         // The number of layers made comes before the message and the new total after it: 2 made,
         // 2 + 2 = 4 in all.
         EXPECT_TRUE(h.Shown("2{1294}4"));
       },
       {}},
      {"525 with 8 characters stores the name without a long name", 2, nullptr, kRenameLayerMode,
       [](TLayerHarness& h) { h.Text("L1"), h.Text("ABCDEFGH"), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         const TEntityAddress renamed = h.Named("ABCDEFGH");
         ASSERT_FALSE(IsNilAddress(renamed));
         TShortString longName;
         // A long name that is absent and one that is present but empty both pass.
         EXPECT_FALSE(GetLayerLongName(renamed, longName) && !longName.Empty());
       },
       {}},
      {"525 with 9 characters stores a ~ name and the long name", 2, nullptr, kRenameLayerMode,
       [](TLayerHarness& h) { h.Text("L1"), h.Text("ABCDEFGHI"), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         // Nine characters do not fit the stored field, so it holds the first six, a tilde and a
         // number, here 0. The full name is kept apart, and the display name prefers it.
         const TEntityAddress renamed = h.Named("ABCDEF~0");
         ASSERT_FALSE(IsNilAddress(renamed));
         TShortString longName, shown;
         EXPECT_TRUE(GetLayerLongName(renamed, longName));
         EXPECT_EQ(longName.Str(), "ABCDEFGHI");
         GetLayerDisplayName(h.Layer(renamed), shown);
         EXPECT_EQ(shown.Str(), "ABCDEFGHI");
       },
       {}},
      {"525 asks again after a bad character, a name in use and an empty name", 2, nullptr, kRenameLayerMode,
       [](TLayerHarness& h) {
         // Three refusals in a row, each followed by another question for the name: the asterisk
         // gives 1179, the name of an existing layer 1178, and the emptied input 1180. Only then
         // is NEW accepted.
         h.Text("L1"), h.Text("A*B"), h.Text("L0");
         h.Keys({testing::kBackspaceKey, testing::kEnterKey});
         h.Text("NEW"), h.Key(kBackKey);
       },
       [](TLayerHarness& h) {
         EXPECT_TRUE(h.Shown("{1179}"));
         EXPECT_TRUE(h.Shown("{1178}"));
         EXPECT_TRUE(h.Shown("{1180}"));
         EXPECT_FALSE(IsNilAddress(h.Named("NEW")));
         EXPECT_TRUE(IsNilAddress(h.Named("L1")));
       },
       {}},
      {"526 on a hidden layer shows it and makes it current", 2, [](TLayerHarness& h) { h.Hide("L1"); },
       kCurrentLayerMode, [](TLayerHarness& h) { h.Text("L1"); },
       [](TLayerHarness& h) {
         EXPECT_EQ(h.Current(), "L1");
         EXPECT_TRUE(h.Visible("L1"));
       },
       {"121 L1      "}},
      {"F4 leaves one visible layer, the chosen one, current", 3, [](TLayerHarness& h) { h.Hide("L2"); },
       kLayerManagerMode, [](TLayerHarness& h) { h.Key(F(4)), h.Text("L2"), h.Key(kBackKey), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         // L2 starts hidden, so leaving it as the only visible layer takes three changes: L0 and
         // L1 go off, then L2 comes on. The expected events hold that order.
         EXPECT_EQ(h.Current(), "L2");
         EXPECT_FALSE(h.Visible("L0"));
         EXPECT_FALSE(h.Visible("L1"));
         EXPECT_TRUE(h.Visible("L2"));
       },
       {"122 L0      ", "122 L1      ", "121 L2      "}},
      {"F2 with the pattern W? switches on only the matching hidden layers", 1,
       [](TLayerHarness& h) {
         // The question mark stands for exactly one character, so W1 matches while WAB is too long
         // and X1 starts wrongly. W2 matches too but was never hidden, so it causes no event.
         for (const char* name : {"W1", "WAB", "X1", "W2"}) h.NewLayer(name);
         for (const char* name : {"W1", "WAB", "X1"}) h.Hide(name);
         ASSERT_TRUE(SetLayerPattern("W?"));
       },
       kLayerManagerMode, [](TLayerHarness& h) { h.Key(F(2)), h.Key(F(5)), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         EXPECT_TRUE(h.Visible("W1"));
         EXPECT_FALSE(h.Visible("WAB"));
         EXPECT_FALSE(h.Visible("X1"));
       },
       {"121 W1      "}},
      {"Shift+F5 claims a free layer and releases it again; another user's layer only names its owner", 3,
       [](TLayerHarness& h) {
         // The claim takes the owner from the user name in force, so L2 is claimed as BOB before
         // the command runs as ANNA.
         Sys().userName = "BOB";
         TLayerRecord layer = h.Layer(h.Named("L2"));
         ASSERT_TRUE(ClaimLayer(layer));
         Sys().userName = "ANNA";
       },
       kLayerManagerMode,
       [](TLayerHarness& h) {
         // Shift with a function key is the key's number plus 10, so 15 is Shift+F5. L1 is chosen
         // twice: the first choice claims it, the second releases it.
         h.Key(FunctionKeyCode(15)), h.Text("L1"), h.Text("L1"), h.Text("L2"), h.Key(kBackKey), h.Key(kBackKey);
       },
       [](TLayerHarness& h) {
         // The whole list is compared, so the three answers must come in this order with nothing
         // else on the info line: claimed (2456), released (2457), owned by another (2458).
         EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{2451}L1{2456}ANNA", "{2451}L1{2457}ANNA",
                                                            "{2451}L2{2458}BOB"}));
         TLayerRecord l1 = h.Layer(h.Named("L1")), l2 = h.Layer(h.Named("L2"));
         TShortString owner;
         EXPECT_FALSE(GetLayerOwnerName(l1, owner));
         EXPECT_TRUE(GetLayerOwnerName(l2, owner));
         // Only the first three characters count, so whatever follows the name in the stored owner
         // does not matter.
         EXPECT_EQ(owner.Str().substr(0, 3), "BOB");
       },
       {}},
      {"F8 keeps the current layer's note; Shift+F6 opens the layer view, whose back returns to the menu; "
       "Shift+F8 answers as an unknown command",
       2, nullptr, kLayerManagerMode,
       [](TLayerHarness& h) {
         h.Key(F(8)), h.Text("POZNAMKA"), h.Key(FunctionKeyCode(16)), h.Key(kBackKey);
         h.Key(FunctionKeyCode(18)), h.Key(kBackKey);
       },
       [](TLayerHarness& h) {
         TShortString note;
         EXPECT_TRUE(GetLayerNote(h.Named("L0"), note));
         EXPECT_EQ(note.Str(), "POZNAMKA");
         // The menu passes on a key it does not handle, and that is the only one expected here:
         // Shift+F8. Shift+F6 was handled by the menu itself.
         EXPECT_EQ(h.GlobalCommands(), std::vector<std::int16_t>{FunctionKeyCode(18)});
       },
       {}},
      {"Shift+F3 and Shift+F4 show the layer import form where there is one, and the menu stays", 2,
       [](TLayerHarness&) { InstallLayerImportForm([] { ++FormsShown(); }); }, kLayerManagerMode,
       [](TLayerHarness& h) { h.Key(FunctionKeyCode(13)), h.Key(FunctionKeyCode(14)), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         EXPECT_EQ(FormsShown(), 2);
         EXPECT_TRUE(h.GlobalCommands().empty());
         // The form is installed outside the harness and would stay for later cases, so it is
         // taken out again here.
         InstallLayerImportForm({});
       },
       {}},
      {"Shift+F9 flips the redraw switch, and a layer switched off is then not erased", 2, nullptr,
       kLayerManagerMode,
       [](TLayerHarness& h) { h.Key(FunctionKeyCode(19)), h.Key(F(1)), h.Text("L1"), h.Key(kBackKey), h.Key(kBackKey); },
       [](TLayerHarness& h) {
         EXPECT_FALSE(ViewState().LayerRedraw());
         EXPECT_TRUE(h.Shown("{1397}"));
         EXPECT_FALSE(h.Visible("L1"));
         // The redraw switch governs only the drawing: L1 is hidden and the client still gets its
         // event 122, but nothing is erased.
         EXPECT_TRUE(h.display.calls.empty());
       },
       {"122 L1      "}},
  };
  for (const TLayerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new harness for each case gives it a drawing and recording fakes of its own.
    TLayerHarness h(c.layerCount);
    ASSERT_TRUE(h.registered);
    if (c.setUp) c.setUp(h);
    // Drops what the set-up put on the info line, so the checks see only the command's texts.
    h.ClearShown();
    // The script only queues its keys; they are consumed by Run, so it has to come first.
    c.script(h);
    h.Run(c.mode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << "the command ended";
    c.check(h);
    EXPECT_EQ(h.automation.events, c.events);
    EXPECT_EQ(testing::CheckDrawingInvariants(), "");
  }
}

}  // namespace layer_modes_cases
}  // namespace
}  // namespace kv
