/*
 * Runs whole DXF imports in a test engine and reads the drawing back. The fixture writes DXF text
 * to a temporary folder and runs the import mode on it; the tests then check the layer chain, the
 * info texts, the zoom table, the kept settings or a dump of the drawing. Small views installed
 * for the assignment dialog choose the layers, cancel, or copy the model they are shown. Where
 * several imports run in one test they share one drawing, so later counts include what earlier
 * ones left. Registry values and the installed dialog have to be set before the import that is to
 * see them.
 */
#include "dxf/import/import_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands2d/exchange/exchange_settings.h"
#include "database/access/extents.h"
#include "database/layers/layer_names.h"
#include "database/ports/display.h"
#include "display/views/zoom_pan.h"
#include "database/drawing/dxf_import_settings.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/layer_records.h"
#include "database/records/entity_init.h"
#include "database/access/entity_access.h"
#include "dxf/import/entity_convert.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "commands2d/exchange/exchange_commands.h"
#include "dxf/dxf_services.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/port_fake.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// A file of three layers, A, B and a long-named one, with a line on each and a circle on A.
std::string ThreeLayerFile() {
  // A DXF text is a run of pairs, a group code on one line and its value on the next; g writes one
  // pair. The comma chains below keep the pairs of one record together.
  std::string s;
  const auto g = [&s](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1009"), g(0, "ENDSEC");
  // Code 70 announces three layers, matching the three names the loop writes.
  g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(70, "3");
  for (const char* name : {"A", "B", "Nosne konstrukce"}) g(0, "LAYER"), g(2, name), g(70, "0"), g(62, "3"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "ENTITIES");
  int i = 0;
  for (const char* name : {"A", "B", "Nosne konstrukce"}) {
    // Line i runs from (10i, 0) to (10i + 5, 20), so the three lines span x 0 to 25 and y 0 to 20.
    // The zoom tests rely on this size: in millimetres it becomes 25 / 0.79375 = 31.5 by 20 /
    // 0.79375 = 25.2 drawing units.
    g(0, "LINE"), g(8, name), g(10, std::to_string(10 * i)), g(20, "0"), g(30, "0"), g(11, std::to_string(10 * i + 5)),
        g(21, "20"), g(31, "0");
    ++i;
  }
  // Reaches from 3 to 7 in x and y, inside the span of the lines, so it adds a fourth entity
  // without changing the extents.
  g(0, "CIRCLE"), g(8, "A"), g(10, "5"), g(20, "5"), g(30, "0"), g(40, "2");
  g(0, "ENDSEC"), g(0, "EOF");
  return s;
}

// One layer, no entities.
std::string EmptyFile() {
  return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nA\n70\n0\n62\n1\n6\nCONTINUOUS\n"
         "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
}

// Plays a user who moves one layer to the list of those left out and confirms. The name goes to
// layersOff even if the file does not have it, and the match is exact, case included.
class ExcludeLayer final : public TImportAssignmentView {
 public:
  explicit ExcludeLayer(std::string name) : name_(std::move(name)) {}
  bool Show(TImportAssignmentModel& model) override {
    std::erase(model.layersOn, name_);
    model.layersOff.push_back(name_);
    return true;
  }

 private:
  std::string name_;
};

// The drawing's dump without its settings blob 48: the unit factor and the move vector are settings
// the drawing keeps from its last import, not edits, and no Undo takes settings back.
std::string DumpWithoutImportSettings() {
  // Splits the dump into lines and copies those that do not name the blob. Each piece keeps its
  // line break, so two filtered dumps can still be compared line by line; a last line without a
  // break ends at the end of the text.
  const std::string all = testing::DumpDrawing();
  std::string out;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    end = end == std::string::npos ? all.size() : end + 1;
    const std::string line = all.substr(at, end - at);
    at = end;
    if (line.find("name=\"ID@48\"") == std::string::npos) out += line;
  }
  return out;
}

// Gives each test a fresh folder, configuration and engine, and the helpers to import a text and
// count what came in. Without a view installed by the test the model is accepted as filled, so all
// layers of the file are imported.
class ImportDriverTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: the folder first, since the environment
  // variable points into it, and the engine last, so that it starts with the redirected
  // configuration. Changing the declarations' order would break this.
  ImportDriverTest() : config_("XDG_CONFIG_HOME", folder_.Path("config")) {
    InitUndoJournals();
    RegisterDxfModes();
    // Millimetres: file units are millimetres.
    WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
    // Nothing writes this file, so a test starts without a mapping unless it names a mapping file
    // of its own.
    SetMappingFileName(folder_.Path("none.dfg"));
  }
  // The maker is held outside the fixture and may capture a test's local variables by reference,
  // so it is taken out before the next test could call it.
  ~ImportDriverTest() override { InstallImportAssignmentDialog(nullptr); }

  // Writes the same file name each time, so a second import in one test replaces the first one's
  // text. The mode gets a pointer to the local request, which is valid until this method returns.
  // The cast keeps the flag bits as they are.
  void Import(const std::string& bytes, std::uint16_t flags = 0) {
    folder_.Write("in.dxf", bytes);
    TMode573Request request;
    request.name = TShortString(folder_.Path("in.dxf"));
    request.flags = static_cast<std::int16_t>(flags);
    h_.Run(kDxfImportMode, &request);
  }
  int LayerCount() const { return DrawingState().layerCount; }
  // Gives the records in the order of the layer's chain. An entity that cannot be read is left
  // out, so a count that is too low can also mean a damaged record.
  std::vector<TEntityRecord> OnLayer(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h_.Chain(layer)) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  // Follows the layers from the first through their next addresses and adds up the chain lengths,
  // without reading the entities. The bound of 1000 ends the walk should the layer chain ever run
  // in a circle.
  std::size_t AllEntities() {
    std::size_t n = 0;
    TEntityAddress at = DrawingState().firstLayer;
    for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
      n += h_.Chain(at).size();
      TLayerRecord l;
      if (!ReadLayer(at, l)) break;
      at = l.next;
    }
    return n;
  }

  // The order of these three matters: config_ takes its path from folder_, and h_ must start after
  // both. They are destroyed in reverse, so the engine goes before its folder.
  testing::TTempFolder folder_{"kv_dxfin"};
  testing::TScopedEnv config_;
  testing::TEngineHarness h_;
};

// With B left out, three of the file's four entities arrive: the line and the circle on A and the
// line on the long-named layer. One Undo has to remove them together with the new layers, and one
// Redo has to restore exactly the state after the import.
TEST_F(ImportDriverTest, LayersMadeAndOneUndoStep) {
  InstallImportAssignmentDialog([] { return std::make_unique<ExcludeLayer>("B"); });
  const int before = LayerCount();
  // Taken before the import and compared after each Undo; its partner below is compared after each
  // Redo.
  const std::string drawingBefore = DumpWithoutImportSettings();
  Import(ThreeLayerFile());
  const std::string drawingAfter = DumpWithoutImportSettings();
  // The root alone is left on the mode stack, so the import mode has ended by itself.
  EXPECT_EQ(h_.Frames(), (std::vector<std::int16_t>{0}));
  // The layer "0" the reader always lists, A and the long name; B left out.
  TEntityAddress a, b, longLayer;
  ASSERT_TRUE(FindLayerByName("A", a));
  EXPECT_FALSE(FindLayerByName("B", b));
  ASSERT_TRUE(FindLayerByName("Nosne konstrukce", longLayer));
  TShortString longName;
  ASSERT_TRUE(GetLayerLongName(longLayer, longName));
  EXPECT_EQ(longName.Str(), "Nosne konstrukce");
  TLayerRecord l;
  ASSERT_TRUE(ReadLayer(longLayer, l));
  EXPECT_EQ(std::string(l.name, kLayerNameSize).size(), 8u);
  EXPECT_EQ(OnLayer(a).size(), 2u);
  EXPECT_EQ(OnLayer(longLayer).size(), 1u);
  EXPECT_EQ(AllEntities(), 3u);
  EXPECT_GT(LayerCount(), before);

  // Undo takes the layers the import made with their entities; Redo brings both back.
  for (int round = 0; round < 2; ++round) {
    Undo();
    EXPECT_EQ(AllEntities(), 0u) << "the import is one step";
    EXPECT_EQ(LayerCount(), before);
    EXPECT_FALSE(FindLayerByName("A", a));
    EXPECT_FALSE(FindLayerByName("Nosne konstrukce", longLayer));
    // An empty text means that the dumps agree. The count of entities and layers alone would miss
    // a changed field.
    EXPECT_EQ(testing::DumpDifferences(drawingBefore, DumpWithoutImportSettings()), "") << round;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << round;
    EXPECT_EQ(LastReplaySkippedGroups(), 0);

    Redo();
    EXPECT_EQ(AllEntities(), 3u);
    // The layer was gone after Undo, so its address is looked up again instead of being reused.
    ASSERT_TRUE(FindLayerByName("A", a));
    EXPECT_EQ(OnLayer(a).size(), 2u);
    ASSERT_TRUE(FindLayerByName("Nosne konstrukce", longLayer));
    EXPECT_EQ(testing::DumpDifferences(drawingAfter, DumpWithoutImportSettings()), "") << round;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << round;
    EXPECT_EQ(LastReplaySkippedGroups(), 0);
  }
}

// The file's layer A exists already with two lines, the last of them no group end. Undo of the
// import gives the layer's records back exactly, the group end of its last line included.
TEST_F(ImportDriverTest, UndoGivesAnExistingLayerBackByteForByte) {
  InstallImportAssignmentDialog([] { return std::make_unique<ExcludeLayer>("B"); });
  TLayerRecord layer;
  ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
  // Layer names fill the field with blanks up to eight characters and have no terminator, so the
  // copy takes exactly kLayerNameSize bytes.
  std::memcpy(layer.name, "A       ", kLayerNameSize);
  ASSERT_TRUE(WriteLayer(layer));
  for (const float x : {100.0f, 200.0f}) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.pt1 = {x, 0, 0};
    line.pt2 = {x, 50, 0};
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), layer.addr));
    // The numbers are given and written back before the snapshot below, so that the compared bytes
    // are those of finished entities.
    EnsureEntityNumber(line);
    ASSERT_TRUE(UpdateEntity(line));
  }
  const std::string before = testing::LayerRecordBytes(layer.addr);
  Import(ThreeLayerFile());
  // Two lines from before and the file's line and circle on A: the import added to the existing
  // layer instead of making a second one.
  ASSERT_EQ(OnLayer(layer.addr).size(), 4u);
  Undo();
  EXPECT_EQ(OnLayer(layer.addr).size(), 2u);
  EXPECT_EQ(testing::LayerRecordBytes(layer.addr), before);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Reals of the file past what the drawing stores leave their entity out: one no Single holds
// (1e39) already in the reader, one past the drawing's range (1e20) at the writer, told on the
// info line. Tiny ones come in as they are.
TEST_F(ImportDriverTest, AnEntityWithARealTheDrawingCannotStoreIsLeftOut) {
  std::string s;
  const auto g = [&s](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
  // The file has no layer table and puts its points on layer "0", so nothing but the x value tells
  // the four points apart.
  g(0, "SECTION"), g(2, "ENTITIES");
  for (const char* x : {"1e39", "1e20", "6e-15", "-1e-30"})
    g(0, "POINT"), g(8, "0"), g(10, x), g(20, "0"), g(30, "0");
  g(0, "ENDSEC"), g(0, "EOF");
  // The converter's state is shared and outlives an import; it is cleared so that the counter
  // below tells of this import alone.
  DxfConvertState() = TDxfConvertState{};
  Import(s);
  // The points with 6e-15 and -1e-30 remain. A very small value is no reason to leave an entity
  // out.
  EXPECT_EQ(AllEntities(), 2u);
  // One and not two: 1e39 is above the largest Single, about 3.4e38, and is dropped in the reader
  // before this counter. 1e20 fits a Single and is refused at the writer, which counts it.
  EXPECT_EQ(DxfConvertState().refusedReals, 1);
  const std::vector<std::string> infos = h_.InfoTexts();
  EXPECT_TRUE(std::any_of(infos.begin(), infos.end(),
                          [](const std::string& t) { return t.find("7046") != std::string::npos; }))
      << ::testing::PrintToString(infos);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Two layers of the file exist already: "a" (its name differs from the file's in case alone) and
// one with the file's long name. The import rewrites them from the file (colour, visibility, number,
// name, long name); Undo gives them back as they were, Redo rewrites them again.
TEST_F(ImportDriverTest, UndoGivesRewrittenLayersBackTheirSettings) {
  InstallImportAssignmentDialog([] { return std::make_unique<ExcludeLayer>("B"); });
  // The array reference in the parameter makes the compiler accept only names of exactly eight
  // characters and a terminator, so a name without its padding blanks does not compile. A failed
  // ASSERT leaves this lambda only; the test itself goes on.
  const auto makeLayer = [](const char (&name)[kLayerNameSize + 1], std::int16_t colour, std::string_view longName) {
    TLayerRecord layer;
    ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
    std::memcpy(layer.name, name, kLayerNameSize);
    // The values differ from what the import writes, so that both the rewriting and its undoing
    // can be seen.
    layer.color = colour;
    layer.Visible = false;
    layer.num = 7;
    layer.snapgrid = true;
    ASSERT_TRUE(WriteLayer(layer));
    if (!longName.empty()) SetLayerLongName(layer.addr, longName);
  };
  makeLayer("a       ", 5, "");
  // The short name does not match the file's; the layer has to be found by its long name.
  makeLayer("NOSNE~1 ", 6, "Nosne konstrukce");
  const int before = LayerCount();
  const std::string drawingBefore = DumpWithoutImportSettings();
  Import(ThreeLayerFile());
  const std::string drawingAfter = DumpWithoutImportSettings();
  TEntityAddress a, longLayer;
  ASSERT_TRUE(FindLayerByName("A", a));
  ASSERT_TRUE(FindLayerByName("Nosne konstrukce", longLayer));
  TLayerRecord rewritten;
  ASSERT_TRUE(ReadLayer(a, rewritten));
  // Checks that the colour was rewritten without fixing the new value. Together with the two lines
  // below it proves that the import changed the layer, without which the Undo check would prove
  // nothing.
  ASSERT_NE(rewritten.color, 5);
  ASSERT_TRUE(rewritten.Visible);
  EXPECT_EQ(std::string(rewritten.name, kLayerNameSize), "A       ");
  EXPECT_EQ(OnLayer(a).size(), 2u);

  // No layer of the two may vanish on Undo, since both were there before; their old settings have
  // to return, which the dump shows.
  for (int round = 0; round < 2; ++round) {
    Undo();
    EXPECT_EQ(AllEntities(), 0u);
    EXPECT_EQ(LayerCount(), before);
    EXPECT_EQ(testing::DumpDifferences(drawingBefore, DumpWithoutImportSettings()), "") << round;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << round;
    EXPECT_EQ(LastReplaySkippedGroups(), 0);

    Redo();
    EXPECT_EQ(AllEntities(), 3u);
    EXPECT_EQ(testing::DumpDifferences(drawingAfter, DumpWithoutImportSettings()), "") << round;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << round;
    EXPECT_EQ(LastReplaySkippedGroups(), 0);
  }
}

// Two imports into one drawing. With the active-layer value set, no layer is made and all four
// entities go to the current layer. With the value off again and every layer excluded, the second
// import adds neither layers nor entities, so the total stays at four.
TEST_F(ImportDriverTest, ActiveLayerOnlyAndAllExcluded) {
  WriteUserRegistryValue(kDxfRegistrySubkey, kDxfActLayerValue, "TRUE");
  const int before = LayerCount();
  Import(ThreeLayerFile());
  EXPECT_EQ(LayerCount(), before);
  EXPECT_EQ(OnLayer(DrawingSettings().CurrentLayer()).size(), 4u);

  WriteUserRegistryValue(kDxfRegistrySubkey, kDxfActLayerValue, "FALSE");
  struct ExcludeAll final : TImportAssignmentView {
    bool Show(TImportAssignmentModel& m) override {
      // Copied before the clearing; the other way round both lists would be empty and no layer
      // would count as excluded.
      m.layersOff = m.layersOn;
      m.layersOn.clear();
      return true;
    }
  };
  InstallImportAssignmentDialog([] { return std::make_unique<ExcludeAll>(); });
  Import(ThreeLayerFile());
  EXPECT_EQ(LayerCount(), before);
  EXPECT_EQ(AllEntities(), 4u) << "nothing more";
}

// A refused dialog must leave the drawing without entities and still end the mode, so that the
// root alone remains on the stack.
TEST_F(ImportDriverTest, CancelledDialogImportsNothing) {
  struct Cancel final : TImportAssignmentView {
    bool Show(TImportAssignmentModel&) override { return false; }
  };
  InstallImportAssignmentDialog([] { return std::make_unique<Cancel>(); });
  Import(ThreeLayerFile());
  EXPECT_EQ(AllEntities(), 0u);
  EXPECT_EQ(h_.Frames(), (std::vector<std::int16_t>{0}));
}

// A file without entities says that nothing usable was found; one whose extents have no width (one
// vertical line) says that the zoom has no area. Neither moves the view.
TEST_F(ImportDriverTest, EmptyExtentsKeepTheView) {
  // Both ends have x = 5, so the extents are 20 high in file units but have no width, and no zoom
  // factor can be derived from it.
  const std::string upright = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n5\n20\n0\n30\n0\n11\n5\n21\n20\n31\n0\n"
                              "0\nENDSEC\n0\nEOF\n";
  // Each case names the message that must appear and the one that must not, so the two outcomes
  // cannot be taken for each other.
  const struct {
    std::string file;
    const char* shown;
    const char* notShown;
  } cases[] = {{EmptyFile(), "{7487}", "{294}"}, {upright, "{294}", "{7487}"}};
  for (const auto& c : cases) {
    const auto step = ZoomTable().Step();
    const float originX = ZoomTable().OriginX();
    // The texts shown pile up over the imports; without clearing, the first case's message would
    // be found in the second and fail its notShown check.
    h_.ClearShown();
    Import(c.file);
    const auto info = h_.InfoTexts();
    EXPECT_EQ(ZoomTable().Step(), step);
    EXPECT_EQ(ZoomTable().OriginX(), originX);
    EXPECT_NE(std::find(info.begin(), info.end(), c.shown), info.end()) << ::testing::PrintToString(info);
    EXPECT_EQ(std::find(info.begin(), info.end(), c.notShown), info.end()) << ::testing::PrintToString(info);
  }
}

// An import run with the place flag puts its entities into selection set 15, from which they can
// be placed afterwards. An entity drawn beforehand must stay out of it, or it would be placed
// along with the import.
TEST_F(ImportDriverTest, PlacedImportJoinsItsSet) {
  TEntityRecord other = testing::TDrawingFixture::Line(100, 100);
  ASSERT_TRUE(AddEntity(other, CurrentEntityStyle(), h_.layers[0]));
  Import(ThreeLayerFile(), kExchangePlaceImport);
  std::size_t inSet = 0;
  TEntityAddress at = DrawingState().firstLayer;
  for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
    for (TEntityAddress e : h_.Chain(at)) {
      TEntityRecord r;
      // Unlike in OnLayer, an unreadable entity fails the test here, as skipping it would falsify
      // the count.
      ASSERT_TRUE(ReadEntity(r, e));
      inSet += IsInSelectionSet(15, r);
    }
    TLayerRecord l;
    if (!ReadLayer(at, l)) break;
    at = l.next;
  }
  // All four entities of the file, since no dialog is installed and layer B is imported too.
  EXPECT_EQ(inSet, 4u);
  EXPECT_FALSE(IsInSelectionSet(15, other));
}

// The factor for millimetres is 1 / 0.79375 = 1.2598, so the line's start at x = 100 becomes
// 125.98. With the original position kept it stays there, with flag 0 and no move. Otherwise the
// move of -125.98 brings it to 0, and the drawing keeps flag 1 and that vector. The move is
// therefore in drawing units, after the scaling.
TEST_F(ImportDriverTest, UnitFactorAndMoveVectorKeptInTheDrawing) {
  std::string file = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n100\n20\n50\n30\n0\n11\n110\n21\n60\n31\n0\n"
                     "0\nENDSEC\n0\nEOF\n";
  const float f = static_cast<float>(1 / 0.79375);  // millimetres
  struct Case {
    const char* position;
    float startX;
    std::uint8_t flag;
    double moveX;
  } cases[] = {
      {"TRUE", 100 * f, 0, 0},
      {"FALSE", 0, 1, -100 * f},  // moved by the reader's proposal, which the drawing keeps
  };
  for (const Case& c : cases) {
    WriteUserRegistryValue(kDxfRegistrySubkey, kDxfOriginalPositionValue, c.position);
    Import(file);
    // No layer table: the line lands on the current layer.
    const auto lines = OnLayer(DrawingSettings().CurrentLayer());
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines.back().pt1.x, c.startX, 1e-3) << c.position;
    const TDxfImportSettings kept = DxfImportSettings();
    EXPECT_NEAR(kept.unitFactor, f, 1e-6);
    EXPECT_EQ(kept.moveFlag, c.flag) << c.position;
    EXPECT_NEAR(kept.moveVector[0], c.moveX, 1e-3) << c.position;
  }
}

// Runs the command as a user would: a key chooses the file, then two points place the import
// twice. It covers the way from the command through the import mode to the set the copies are made
// from.
TEST_F(ImportDriverTest, TheImportCommandPlacesCopiesOfARealImport) {
  RegisterExchangeModes();
  // The mode that asks for a file is replaced by one that answers at once and leaves, so the
  // command gets its file name without a dialog. The old registration has to go first.
  UnregisterMode(504);
  const std::string file = folder_.Path("in.dxf");
  folder_.Write("in.dxf", ThreeLayerFile());
  RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                        [&file](char&, TOpenFileRequest& b) {
                          // Status 0 goes with a chosen file. The request takes the bare name and
                          // the full path separately.
                          b.status = 0;
                          *b.name = TShortString("in.dxf");
                          *b.fullName = TShortString(file);
                          return kModeLeave;
                        },
                        [](char&, TOpenFileRequest&) { return kModeLeave; }));
  TExchangeSettings x = ExchangeSettings();
  x.options = kExchangePlaceImport | kExchangeUnitBit4;
  ASSERT_TRUE(SetExchangeSettings(x));
  // The key and the points are put in before Run, which then works through them in this order: the
  // file has to be chosen before the first point can place anything.
  h_.Key(FunctionKeyCode(18));  // Shift+F8: the file
  h_.Point(500, 500);
  h_.Point(-500, 300);
  h_.Run(kImportDxfCommandMode);
  EXPECT_EQ(SelectionSetCount(kImportSet), 4) << "the import, found in its set";
  // The imported entities stay in the drawing beside the copies: 4 + 2 × 4 = 12.
  EXPECT_EQ(AllEntities(), 4u + 2 * 4u) << "two placed copies";
  const auto frames = h_.Frames();
  EXPECT_NE(std::find(frames.begin(), frames.end(), kImportDxfCommandMode), frames.end()) << "placing goes on";
}

// The import is requested through a block the caller owns, while Run gets no pointer to it. Four
// entities show that the file was found all the same, and the last request must still hold its
// full path.
TEST_F(ImportDriverTest, ARequestFromOutsideAModeKeepsItsFileName) {
  folder_.Write("in.dxf", ThreeLayerFile());
  h_.Run();  // the root waits, reading into the parameter pointer
  std::int16_t mode = 0;
  TMode573Request block;
  RequestMode573(folder_.Path("in.dxf"), 1, 0, block, mode);
  ASSERT_EQ(mode, kDxfImportMode);
  h_.Run(mode);  // the root's event lands in the block; the mode is entered without one
  EXPECT_EQ(AllEntities(), 4u);
  EXPECT_EQ(LastMode573Request().name.Str(), folder_.Path("in.dxf"));
}

// Keeps what the dialog was shown.
class SeeModel final : public TImportAssignmentView {
 public:
  // Takes a reference, so the model it fills has to outlive the view and the import. The whole
  // model is copied during Show, and confirming it lets the import go on.
  explicit SeeModel(TImportAssignmentModel& seen) : seen_(seen) {}
  bool Show(TImportAssignmentModel& model) override {
    seen_ = model;
    return true;
  }

 private:
  TImportAssignmentModel& seen_;
};

// The file names two line types, two fonts and two hatch patterns; one of each kind is known and
// the other tests a fallback or a replacement. The view copies the model as it was filled, before
// any choice of a user.
TEST_F(ImportDriverTest, TheGridsArePrefilledFromTheMappingFileAndTheProgramsTables) {
  std::string file;
  const auto g = [&file](int code, const std::string& value) { file += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "TABLES");
  g(0, "TABLE"), g(2, "LTYPE"), g(70, "2");
  for (const char* name : {"DASHED", "ODD"}) g(0, "LTYPE"), g(2, name), g(70, "0"), g(3, ""), g(72, "65"), g(73, "0"), g(40, "0");
  g(0, "ENDTAB");
  g(0, "TABLE"), g(2, "STYLE"), g(70, "2");
  g(0, "STYLE"), g(2, "A"), g(70, "0"), g(40, "0"), g(41, "1"), g(3, "arial.ttf");
  g(0, "STYLE"), g(2, "B"), g(70, "0"), g(40, "0"), g(41, "1"), g(3, "simplex");
  g(0, "ENDTAB"), g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "ENTITIES");
  for (const char* name : {"BRICK.PAT", "MYSTERY"}) g(0, "HATCH"), g(8, "0"), g(2, name), g(70, "1"), g(71, "0"), g(91, "0");
  g(0, "ENDSEC"), g(0, "EOF");

  TShortString dashed;
  // The program's own name of the line type is read from its messages, so the mapping file and the
  // check below agree whatever the text is.
  AssignMessageText(dashed, kShortStringMax, Msg(137));
  // ODD points to a line type the program does not have and must fall back to the default. The
  // hatch entry gives the pattern and, after the comma, its scale.
  folder_.Write("map.dfg", "[LINETYPE]\r\nDASHED=" + std::string(dashed.View()) + "\r\nODD=NOSUCH\r\n[HATCH]\r\nBRICK=BRICK,3\r\n");
  SetMappingFileName(folder_.Path("map.dfg"));
  std::filesystem::create_directories(folder_.Path("lang"));
  folder_.Write("lang/SRAFY.PAT", "*ANSI31,iron\n0, 0,0, 0,.125\n*BRICK,brick\n0, 0,0, 0,.25\n");
  // The pattern file is looked for in this folder, whose path is given with its closing slash.
  SetPath(6, folder_.Path("lang") + "/");
  TImportAssignmentModel seen;
  InstallImportAssignmentDialog([&seen] { return std::make_unique<SeeModel>(seen); });
  Import(file);

  ASSERT_EQ(seen.lineTypes.size(), 2u);
  EXPECT_EQ(seen.lineTypes[0].programName, dashed.Str());
  EXPECT_EQ(seen.lineTypes[1].programName, seen.lineTypeChoices.front()) << "unknown: the default line type";
  ASSERT_EQ(seen.fonts.size(), 2u);
  EXPECT_EQ(seen.fonts[0].programName, "arial.ttf") << "a font file's name is kept";
  // The style's font simplex has no file ending and is replaced by a font of the program, whereas
  // arial.ttf above is kept.
  EXPECT_EQ(seen.fonts[1].programName, "ROMAN");
  EXPECT_TRUE(seen.hatchPage);
  ASSERT_EQ(seen.hatches.size(), 2u);
  // The file says BRICK.PAT; the ending is dropped, which is how the entry BRICK of the mapping
  // file matches.
  EXPECT_EQ(seen.hatches[0].fileName, "BRICK");
  EXPECT_EQ(seen.hatches[0].scale, "3");
  // MYSTERY is not in the mapping file, so it gets the default pattern and the scale 1.00.
  EXPECT_EQ(seen.hatches[1].programName, "ANSI31") << "the default pattern";
  EXPECT_EQ(seen.hatches[1].scale, "1.00");
  EXPECT_EQ(seen.hatchChoices, (std::vector<std::string>{"ANSI31", "BRICK"}));
  ASSERT_EQ(seen.colours.size(), 255u);
  // The list starts at 0 and the file's colours at 1, so index 6 belongs to colour 7, which maps
  // to itself here.
  EXPECT_EQ(seen.colours[6], 7);
  EXPECT_EQ(DxfImportLists().hatches.size(), 0u) << "released after the import";

  // Without the pattern file the hatch grid stays empty.
  std::filesystem::remove(folder_.Path("lang/SRAFY.PAT"));
  // The view overwrites the whole copy, so the checks below see the second import. The page is
  // still shown because it depends on the file having patterns, while the rows need the program's
  // patterns to choose from.
  Import(file);
  EXPECT_TRUE(seen.hatchPage);
  EXPECT_TRUE(seen.hatches.empty());
}

// The import must pick the largest factor at which it still fits the window, and centre it.
// Factors are pixels per drawing unit: 31.5 × 16 = 504 is wider than 400, while 31.5 × 8 = 252 and
// 25.2 × 8 = 202 fit. That is entry 3 in the first table and entry 2 in the second.
TEST_F(ImportDriverTest, TheViewTakesTheClosestEntryThatHoldsTheImportCentred) {
  struct Window final : testing::TPortFake<TDrawingWindowPort> {
    void DrawingWindowSize(int& w, int& h) override { w = 400, h = 300; }
    void UpdateViewWindow() override {}
  } window;
  // Entries from the closest view outwards; in the second table only the first is too close, and
  // it must not be taken for being the first.
  const std::vector<std::vector<float>> tables = {{32, 16, 8, 4, 2, 1, 0.5f, 0.25f}, {32, 8, 4}};
  for (const std::vector<float>& factors : tables) {
    // Moves the factor away from 8, so that the result of the first table cannot pass for that of
    // the second.
    ZoomTable().SetCurrentFactor(1);
    // The number of entries goes into the settings and the factors into the table, which counts
    // from 1; the two have to agree.
    DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(factors.size()));
    for (std::size_t i = 0; i < factors.size(); ++i) ZoomTable().SetFactor(static_cast<int>(i + 1), factors[i]);
    Import(ThreeLayerFile());
    TVec3 min{}, max{}, centre{};
    GetDrawingExtents(min, max, centre, true);
    int width = 0, height = 0;
    DrawingWindowPort().DrawingWindowSize(width, height);
    const TZoomTable& t = ZoomTable();
    const int k = t.Step();
    ASSERT_GE(k, 1);
    ASSERT_LE(k, ZoomEntryCount());
    EXPECT_FLOAT_EQ(t.CurrentFactor(), t.Factor(k));
    const auto fits = [&](int i) {
      return (max.x - min.x) * t.Factor(i) <= width + 1e-3 && (max.y - min.y) * t.Factor(i) <= height + 1e-3;
    };
    // The widest entry is allowed even if it does not fit, as there is none beyond it; the check
    // of the factor below rules that case out for these tables.
    EXPECT_TRUE(fits(k) || k == ZoomEntryCount());
    if (k > 1) EXPECT_FALSE(fits(k - 1)) << "the entry one closer would cut it";
    // The origin is the window's corner in drawing units, and half the window divided by the
    // factor leads to its centre. At factor 8 half the width is 200 / 8 = 25 units.
    EXPECT_NEAR(t.OriginX() + width / 2.0 / t.CurrentFactor(), (min.x + max.x) / 2, 1e-2);
    EXPECT_NEAR(t.OriginY() + height / 2.0 / t.CurrentFactor(), (min.y + max.y) / 2, 1e-2);
    EXPECT_EQ(t.CurrentFactor(), 8) << "16 cuts the import (31.5 x 25 units in 400 x 300 pixels), 8 holds it";
  }
}

// A file larger than the widest entry shows (say, millimetres read as metres) is held whole by a
// free zoom, not cut to its middle at the widest entry.
TEST_F(ImportDriverTest, AnImportLargerThanEveryEntryIsHeldWhole) {
  struct Window final : testing::TPortFake<TDrawingWindowPort> {
    void DrawingWindowSize(int& w, int& h) override { w = 400, h = 300; }
    void UpdateViewWindow() override {}
  } window;
  // Even the widest entry, 16, shows just 400 / 16 = 25 by 300 / 16 = 18.75 units, less than the
  // import's 31.5 by 25.2. To hold it the factor may be at most about 11.9, set by the height (300
  // / 25.2), which is in none of the entries.
  const std::vector<float> factors = {64, 32, 16};
  ZoomTable().SetCurrentFactor(1);
  DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(factors.size()));
  for (std::size_t i = 0; i < factors.size(); ++i) ZoomTable().SetFactor(static_cast<int>(i + 1), factors[i]);
  Import(ThreeLayerFile());
  TVec3 min{}, max{}, centre{};
  GetDrawingExtents(min, max, centre, true);
  const TZoomTable& t = ZoomTable();
  const double f = t.CurrentFactor();
  ASSERT_GT(f, 0);
  EXPECT_LT(f, 16) << "16 cuts the import (31.5 x 25 units in 400 x 300 pixels)";
  EXPECT_LE((max.x - min.x) * f, 400 + 1e-3);
  EXPECT_LE((max.y - min.y) * f, 300 + 1e-3);
  // The same centring as with a table entry, with a wider tolerance; 200 and 150 are half the
  // window in pixels.
  EXPECT_NEAR(t.OriginX() + 200 / f, (min.x + max.x) / 2, 1e-1);
  EXPECT_NEAR(t.OriginY() + 150 / f, (min.y + max.y) / 2, 1e-1);
}

// Starting an import from the file menu settles the exchange options anew. Of the bits 2, 4, 8, 16
// and 0x8000 set beforehand, 8 alone stands afterwards, and this holds although the named file
// does not exist.
TEST(ImportUnits, FileMenuStartOptions) {
  testing::TEngineHarness h;
  TExchangeSettings x = ExchangeSettings();
  x.options = 0x1e | 0x8000;
  ASSERT_TRUE(SetExchangeSettings(x));
  StartImportWithOptions("/nonexistent/none.dxf", 1, false, false);
  EXPECT_EQ(ExchangeSettings().options, 8);
}

}  // namespace
}  // namespace kv
