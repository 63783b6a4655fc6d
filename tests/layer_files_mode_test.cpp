// Layer files from the layer menu, through the engine harness on the headless display: writing
// and reading with the name rules and the clash answers, one undo taking a replacing read back,
// the transfer of the layer import form by name, and the previews of a layer file and of one layer
// with their zoom put back and their messages.
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layer_names.h"
#include "database/layers/layer_select_modes.h"
#include "database/objects/integrity_check.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "files/layers/layer_files_modes.h"
#include "files/layers/layer_manager.h"
#include "files/layers/layer_transfer.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/layer_files.h"
#include "symbols/symbol_services.h"

namespace kv {
namespace {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// A drawing on the headless display with layers L0 (three lines) and L1 (one line), the layer
// menu's modes and the symbol library's layer files, and the undo journal.
class TLayerFiles {
 public:
  // The members exist before this body runs, so the modes, services and messages are set up on a
  // started harness. The test lines come last.
  TLayerFiles() {
    EXPECT_TRUE(RegisterLayerModes());
    EXPECT_TRUE(RegisterLayerManagerModes());
    RegisterLayerFileModes();
    InstallSymbolServices();
    EXPECT_TRUE(InitUndoJournals());
    // The layer files' extension and identification as shipped; every other message as its number.
    Hooks().messageText = [](int n) -> std::string {
      // With numbers for texts the tests can name a message exactly: 1178 shows as "{1178}", and a
      // text joined from two messages round a name as "{3102}L1{3103}". The extension has to be
      // real, because File() builds its paths with the same ".LY6".
      return n == 308 ? ".LY6" : n == 2172 ? "KAVREL - soubor hladiny V" : "{" + std::to_string(n) + "}";
    };
    ClearUndoJournals();
    // The file-name input answers the next name, in the test's folder with the layer files'
    // extension; "#" cancels.
    UnregisterMode(504);
    // The handler leaves at once, so a mode asking for a file name gets its answer without any
    // keys. It captures this and reads the queue at each call, so names pushed after construction
    // count too.
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            // An empty queue answers as a cancel. A mode that asks again after a
                            // refused or missing file therefore ends instead of asking for ever.
                            const std::string next = names.empty() ? "#" : names.front();
                            if (!names.empty()) names.pop_front();
                            // An empty string in the queue is still an answer with status 0, so it
                            // reaches the mode's own name check. Only "#" gives status 2 and the
                            // back key, and then both name buffers stay as the caller left them.
                            b.status = next == "#" ? 2 : 0;
                            b.key = next == "#" ? kBackKey : 0;
                            if (b.status != 0) return kModeLeave;
                            *b.name = TShortString(next);
                            *b.fullName = TShortString(File(next));
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
    // This is the view that the previews must put back; the window is updated after both zoom
    // values are set.
    ZoomTable().SetOrigin(-10, -10);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
    // The starts are (0, 0), (10, 5) and (20, 10). The preview test relies on these places for its
    // box from (0, 0) to (21, 11), and on the count of three for its number of polls.
    for (int i = 0; i < 3; ++i) h.AddLine(h.layers[0], float(10 * i), float(5 * i));
    // One line far from those of L0: its count tells L1 from L0 after a replacing read, and a
    // preview of L0 that took it in would no longer fit L0's box.
    h.AddLine(h.layers[1], 500, 500);
  }
  // The body runs before the members are destroyed, so the journals close while the harness and
  // the folder still exist.
  ~TLayerFiles() { CloseUndoJournals(); }
  // The handler of mode 504 holds this object's address, so a copy would leave it reading the
  // queue of the original.
  TLayerFiles(const TLayerFiles&) = delete;
  TLayerFiles& operator=(const TLayerFiles&) = delete;

  std::string File(const std::string& name) const { return folder.Path(name + ".LY6"); }
  TEntityAddress Named(const std::string& name) {
    TEntityAddress found;
    // The address is used only when the lookup succeeds; an unknown name gives the nil address.
    return FindLayerByName(name, found) ? found : NilAddress();
  }
  int Count(const std::string& name) { return static_cast<int>(h.Chain(Named(name)).size()); }
  std::vector<std::string> Layers() { return LayerNameList(); }
  bool Shown(const std::string& info) {
    const std::vector<std::string> texts = h.InfoTexts();
    // The whole text must match, so "{1211}" alone does not find a message that goes on with a
    // file name.
    return std::find(texts.begin(), texts.end(), info) != texts.end();
  }
  // Layer L0 written as the file `name` by mode 528, back at the layer choice afterwards.
  void WriteL0(const std::string& name) {
    // The mode takes "L0" at the layer choice and this name from the file input, then meets the
    // back key at the next layer choice and ends.
    names.push_back(name);
    h.Text("L0");
    h.Key(kBackKey);
    h.Run(kWriteLayerFileMode);
  }

  testing::TDisplayHarness h{320, 200, 2};
  testing::TTempFolder folder{"kv_layer_files"};
  std::deque<std::string> names;
};

TEST(LayerFileModes, WritingAndReadingFollowTheNameRulesAndTheClashAnswers) {
  const struct {
    const char* what;
    std::function<void(TLayerFiles&)> run;
    std::function<void(TLayerFiles&)> check;
  } cases[] = {
      {"a file name of nine characters gives a \"~\" layer with that long name",
       [](TLayerFiles& t) {
         // Nine characters are one more than the short name holds: the first six and "~0" make the
         // eight of "DLOUHY~0", while the layer list shows the long name.
         t.WriteL0("DLOUHYNAZ");
         t.names.push_back("DLOUHYNAZ");
         t.h.Run(kReadLayerFileMode);
       },
       [](TLayerFiles& t) {
         EXPECT_EQ(t.Layers(), (std::vector<std::string>{"L0", "L1", "DLOUHYNAZ"}));
         const TEntityAddress read = DrawingState().lastLayer;
         EXPECT_EQ(std::string(t.h.Layer(read).name, kLayerNameSize), "DLOUHY~0");
         EXPECT_EQ(t.h.Chain(read).size(), 3U);
       }},
      {"a clash answered No asks a name: one in use gives 1178, \"a*b\" 1179, back drops the read layer",
       [](TLayerFiles& t) {
         t.WriteL0("L0");
         t.names.push_back("L0");
         t.h.Key(F(6));  // no
         // The layer is called "L1", so a refusal of "l1" shows that the clash check ignores case.
         t.h.Text("l1");
         t.h.Text("a*b");
         t.h.Key(kBackKey);
         t.h.Run(kReadLayerFileMode);
       },
       [](TLayerFiles& t) {
         EXPECT_TRUE(t.Shown("{1178}")) << ::testing::PrintToString(t.h.InfoTexts());
         EXPECT_TRUE(t.Shown("{1179}"));
         EXPECT_EQ(t.Layers(), (std::vector<std::string>{"L0", "L1"}));
         // By the time the name is asked the layer has been read, so backing out has to remove it
         // and leave the store consistent.
         EXPECT_EQ(CheckDrawingStore(), kCheckSound);
       }},
      {"a clash answered No with a free name reads a second layer, made current",
       [](TLayerFiles& t) {
         t.WriteL0("L0");
         t.names.push_back("L0");
         t.h.Key(F(6));  // no
         t.h.Text("KOPIE");
         t.h.Run(kReadLayerFileMode);
       },
       [](TLayerFiles& t) {
         EXPECT_EQ(t.Layers(), (std::vector<std::string>{"L0", "L1", "KOPIE"}));
         EXPECT_EQ(t.Count("KOPIE"), 3);
         EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), t.Named("KOPIE")));
       }},
      {"\"+\" and \";\" give 114, 81 characters 111 and an empty name 112; the name is asked again",
       [](TLayerFiles& t) {
         // Four refusals are expected in this order: 114 twice, 111, then 112.
         for (const std::string& name : {std::string("A+B"), std::string("A;B"), std::string(81, 'A'), std::string()}) {
           t.names.push_back(name);
         }
         t.names.push_back("#");
         t.h.Text("L0");
         t.h.Key(kBackKey);
         t.h.Run(kWriteLayerFileMode);
       },
       [](TLayerFiles& t) {
         // Other texts may be shown in between, so just the three refusals are kept, in the order
         // they came.
         std::vector<std::string> refused;
         for (const std::string& info : t.h.InfoTexts()) {
           if (info == "{114}" || info == "{111}" || info == "{112}") refused.push_back(info);
         }
         EXPECT_EQ(refused, (std::vector<std::string>{"{114}", "{114}", "{111}", "{112}"}));
         // A refused name must not leave even an empty file behind.
         EXPECT_TRUE(std::filesystem::is_empty(t.folder.Dir()));
       }},
      {"a missing file shows the file error of code 2 and asks again",
       [](TLayerFiles& t) {
         // Just one name is queued: the second asking finds the queue empty and is cancelled,
         // which ends the mode.
         t.names.push_back("NIC");
         t.h.Run(kReadLayerFileMode);
       },
       [](TLayerFiles& t) {
         TShortString text;
         BuildFileErrorText(2, t.File("NIC"), text);
         EXPECT_TRUE(t.Shown(text.Str())) << ::testing::PrintToString(t.h.InfoTexts());
         EXPECT_EQ(t.Layers(), (std::vector<std::string>{"L0", "L1"}));
       }},
      {"a replacing read is undone whole: the old layer back with its entity, the new one gone",
       [](TLayerFiles& t) {
         // L0's three lines go into a file named L1, so reading it clashes with the layer L1,
         // which has one line. The count then tells which is present: 3 after the replacement, 1
         // after the undo.
         t.WriteL0("L1");
         t.names.push_back("L1");
         t.h.Key(F(5));  // yes
         t.h.Run(kReadLayerFileMode);
         EXPECT_EQ(t.Layers(), (std::vector<std::string>{"L0", "L1"}));
         EXPECT_EQ(t.Count("L1"), 3);
         EXPECT_TRUE(t.Shown("{3102}L1{3103}"));
         EXPECT_EQ(CheckDrawingStore(), kCheckSound);
         // A single call must take back both the removal of the old layer and the reading of the
         // new one.
         Undo();
       },
       [](TLayerFiles& t) {
         EXPECT_EQ(t.Layers(), (std::vector<std::string>{"L0", "L1"}));
         EXPECT_EQ(t.Count("L1"), 1);
         EXPECT_EQ(t.Count("L0"), 3);
         EXPECT_EQ(CheckDrawingStore(), kCheckSound);
       }},
      {"the transfer finds a layer by its long name, and no layer gives -1",
       [](TLayerFiles& t) {
         TLayerRecord layer = t.h.Layer(t.h.layers[1]);
         // Exactly eight characters are copied, without a terminator, as the record's name is a
         // field of fixed size.
         std::copy_n("DLOUHA~0", kLayerNameSize, layer.name);
         WriteLayer(layer);
         SetLayerLongName(layer.addr, "DLOUHANAZEV");
       },
       [](TLayerFiles& t) {
         EXPECT_EQ(ExportLayerFile("DLOUHANAZEV", t.folder.Path("VEN")), 0);
         EXPECT_TRUE(std::filesystem::exists(t.File("VEN")));
         // Once a layer has a long name, its short form no longer finds it.
         EXPECT_EQ(ExportLayerFile("DLOUHA~0", t.folder.Path("VEN2")), kNoSuchLayer);
         EXPECT_EQ(ExportLayerFile("NIC", t.folder.Path("VEN3")), kNoSuchLayer);
         // The list keeps two names, so the import took the place of the layer and did not add a
         // second one.
         EXPECT_EQ(ImportLayerFile("DLOUHANAZEV", t.folder.Path("VEN"), true), 0);
         EXPECT_EQ(t.Layers(), (std::vector<std::string>{"L0", "DLOUHANAZEV"}));
         EXPECT_EQ(ImportLayerFile("X", t.folder.Path("NIC"), false), 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is made inside the loop and outlives both steps, so the check sees what the run
    // left and the next case starts afresh.
    TLayerFiles t;
    c.run(t);
    c.check(t);
  }
}

// The view while a preview draws, taken at each poll of the break check (one per entity).
class TViewWhileDrawing final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override {
    ++checks;
    // Each poll overwrites the last, so what remains is the view at the latest entity drawn, while
    // checks goes on counting until a test resets it.
    factor = ZoomTable().CurrentFactor();
    x = ZoomTable().OriginX();
    y = ZoomTable().OriginY();
    // This answer lets the drawing go on to its end; a break would cut the count short.
    return kBreakNone;
  }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  int checks = 0;
  float factor = 0, x = 0, y = 0;
};

// The view seen holds the box and fits it along one side, to a pixel.
void ExpectFitted(const TViewWhileDrawing& view, TVec3 lo, TVec3 hi) {
  int width = 0, height = 0;
  DrawingWindowPort().DrawingWindowSize(width, height);
  // A factor of 0 means that no poll took place. The assertion returns here, before the divisions
  // below.
  ASSERT_GT(view.factor, 0);
  // The window's size in pixels divided by the factor is its size in drawing units, so these are
  // the far edges of the view.
  const double right = view.x + width / view.factor, top = view.y + height / view.factor;
  // Within a pixel: the view's origin lies on the pixel grid.
  const double tolerance = 1.0 / view.factor;
  EXPECT_LE(view.x, lo.x + tolerance);
  EXPECT_LE(view.y, lo.y + tolerance);
  EXPECT_GE(right, hi.x - tolerance);
  EXPECT_GE(top, hi.y - tolerance);
  // Both edges may be off by a pixel, hence twice the tolerance. One direction is enough, since a
  // box of other proportions than the window leaves room along the other.
  const bool alongX = std::fabs((right - view.x) - (hi.x - lo.x)) < 2 * tolerance;
  const bool alongY = std::fabs((top - view.y) - (hi.y - lo.y)) < 2 * tolerance;
  EXPECT_TRUE(alongX || alongY) << view.x << " " << view.y << " " << right << " " << top;
}

TEST(LayerPreviews, FitTheContentsWidenByThePercentageAndPutTheZoomBack) {
  TLayerFiles t;
  // The writer is given the path without an extension and the previews below the full name from
  // File().
  ASSERT_EQ(WriteLayerFile(t.h.layers[0], t.folder.Path("STENA")), kLayerFileDone);
  // L0's lines run from (0, 0) to (21, 11).
  const TVec3 lo{0, 0, 0}, hi{21, 11, 0};
  const float factorBefore = ZoomTable().CurrentFactor(), xBefore = ZoomTable().OriginX();
  {
    TViewWhileDrawing view;
    DrawLayerFilePreview(t.File("STENA"), true, true, 100);
    EXPECT_EQ(view.checks, 3);
    ExpectFitted(view, lo, hi);
    // At 80 percent the missing 20 are added on each side: 0.2 of 21 is 4.2 and 0.2 of 11 is 2.2,
    // so x runs from -4.2 to 25.2 and y from -2.2 to 13.2.
    DrawLayerFilePreview(t.File("STENA"), true, false, 80);
    // A fifth of the size more on each side.
    ExpectFitted(view, {-4.2f, -2.2f, 0}, {25.2f, 13.2f, 0});
    ShowLayerAlone(t.h.layers[0], true, true, 100);
    ExpectFitted(view, lo, hi);
  }
  // The comparison is exact: the saved values must come back, not ones computed anew.
  EXPECT_EQ(ZoomTable().CurrentFactor(), factorBefore);
  EXPECT_EQ(ZoomTable().OriginX(), xBefore);

  // Through the modes: the zoom switched on by F3, the file or the layer chosen by F1, back.
  TViewWhileDrawing view;
  t.names.push_back("STENA");
  t.h.Keys({F(3), F(1), kBackKey});
  t.h.Run(kViewLayerFileMode);
  EXPECT_TRUE(ViewState().LayerViewZoom());
  EXPECT_EQ(ViewState().LayerViewFill(), 100);
  EXPECT_TRUE(t.Shown("{1212}"));
  EXPECT_TRUE(t.Shown("{1211}" + t.File("STENA") + "{278}")) << ::testing::PrintToString(t.h.InfoTexts());
  ExpectFitted(view, lo, hi);
  // The "80" typed after F7 becomes the percentage, which the widened box below confirms.
  t.h.Keys({F(6), F(7)});
  t.h.Text("80");
  t.h.Key(F(1));
  t.h.Text("L0");
  t.h.Key(kBackKey);
  t.h.Key(kBackKey);
  t.h.Run(kViewLayerMode);
  EXPECT_TRUE(t.Shown("{1581}L0{278}"));
  ExpectFitted(view, {-4.2f, -2.2f, 0}, {25.2f, 13.2f, 0});
  EXPECT_EQ(t.h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ZoomTable().CurrentFactor(), factorBefore);
  EXPECT_EQ(ZoomTable().OriginX(), xBefore);

  // A macro's preview: its record names the file, the zoom and clear flags and the percentage.
  TMode559Request macro;
  macro.name = TShortString(t.File("STENA"));
  macro.flag = 1;
  macro.flag2 = 1;
  // The integer field carries the bits of a float. Assigning 80 directly would store another
  // pattern, which read as a float is almost zero.
  macro.value = std::bit_cast<std::int32_t>(80.0f);
  // The same view has counted the two previews before, so it starts again from 0 to count this
  // one's three lines.
  view.checks = 0;
  t.h.Run(kPreviewLayerFileMode, &macro);
  EXPECT_EQ(view.checks, 3);
  ExpectFitted(view, {-4.2f, -2.2f, 0}, {25.2f, 13.2f, 0});
  EXPECT_EQ(t.h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST(LayerPreviews, EmptyAndDamagedFilesAndEmptyLayersAreReported) {
  TLayerFiles t;
  TLayerRecord empty;
  ASSERT_EQ(CreateLayer(empty), kCreateLayerOk);
  // Writing an empty layer succeeds, so the preview meets a sound file with nothing to draw,
  // reported apart from an empty layer in the drawing.
  ASSERT_EQ(WriteLayerFile(empty.addr, t.folder.Path("PRAZDNA")), kLayerFileDone);
  ASSERT_EQ(WriteLayerFile(t.h.layers[0], t.folder.Path("STENA")), kLayerFileDone);
  std::filesystem::copy_file(t.File("STENA"), t.File("CUT"));
  // The copy keeps the first 5096 bytes of a good file. The file must be longer than that, as
  // resizing a shorter one would extend it.
  std::filesystem::resize_file(t.File("CUT"), 4096 + 1000);
  const struct {
    std::function<void()> show;
    const char* info;
  } cases[] = {
      {[&] { DrawLayerFilePreview(t.File("PRAZDNA"), true, true, 100); }, "{1609}"},
      {[&] { ShowLayerAlone(empty.addr, true, true, 100); }, "{1610}"},
      {[&] { DrawLayerFilePreview(t.File("CUT"), true, true, 100); }, "{5027}"},
      {[&] { DrawLayerFilePreview(t.File("NIC"), true, true, 100); }, "{5027}"},
  };
  for (const auto& c : cases) {
    // Texts from the case before are dropped, so the comparison below also proves that one message
    // and no other was shown.
    t.h.ClearShown();
    TViewWhileDrawing view;
    c.show();
    EXPECT_EQ(t.h.InfoTexts(), (std::vector<std::string>{c.info}));
    // No poll means that no entity was drawn: even the cut file is refused before its first line
    // appears.
    EXPECT_EQ(view.checks, 0);
  }
}

}  // namespace
}  // namespace kv
