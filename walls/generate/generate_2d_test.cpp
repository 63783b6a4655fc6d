// The 2D generation on a zone whose construction layer holds twenty walls with openings, a
// polyline of kind 3 and a line high above the floor: what each target receives, the fills and
// hatches of the walls, named targets in the drawing and in layer files, the settings blobs, the
// table record, and one undo step per run.
#include "walls/generate/generate_2d.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "annotation/ports/catalogue.h"
#include "annotation/testing/shipped_messages.h"
#include "foundation/core/context.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_dump.h"
#include "database/selection/selection_sets.h"
#include "database/testing/fake_ports.h"
#include "display/ports/symbols.h"
#include "database/testing/path_builder.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "walls/menus/building_requests.h"
#include "foundation/files/paths.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/library/layer_files.h"
#include "walls/generate/generation_settings.h"
#include "walls/generate/generation_targets.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/library_symbols.h"
#include "walls/outline/wall_outline.h"
#include "walls/ports/catalogue.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
namespace generate_2d_test {

// Checks Generate2DLayers, its settings and its mode against small drawings built in memory and in
// temporary folders. The Generate2D fixture builds the model; its tests run the generation, then
// read layers, attributes, files or whole drawing dumps back, and take many expected counts from
// the wall outline iterator itself. Separate tests cover the settings blobs and the table record
// with scripted ports, and the last fixture sends keys to the mode through the engine harness.
// Message hook, ports and undo journals are shared between tests, so the fixtures release them
// when they end.
constexpr float kBase = 100;
constexpr float kTop = 3000;
// The fake catalogue returns this key and also files the hatch names under it; both uses must
// agree or the walls find no hatch.
constexpr std::int32_t kHatchedKey = 7;
// The texts are loaded once, on the first call. A number without a text gives an empty string.
std::string ShippedGenerationText(int n) {
  static const auto texts = testing::ShippedMessageTexts();
  const auto it = texts.find(n);
  return it != texts.end() ? it->second : std::string();
}

// The name CROSS must match the hatchPattern set in the fixture.
constexpr const char* kPattern = "*CROSS,two families\n1,1,0,0,0,0,10\n1,1,90,0,0,0,10\n";

// Builds zone EG with 22 entities on its construction layer: 20 walls, one closed polyline and one
// line. Several tests rely on these counts and on the order of the walls.
class Generate2D : public ::testing::Test, public testing::TWallFixture {
 protected:
  Generate2D() {
    Hooks().messageText = ShippedGenerationText;
    InstallWallServices();
    SetPath(6, home.Path(""));
    // Layer files go to a temporary folder of their own, where the file test looks for them.
    SetPath(kLayerFilePathSlot, files.Path(""));
    home.Write("SRAFY.PAT", kPattern);
    EXPECT_TRUE(CreateZoneLayer("EG", "CON", kBase, kTop));
    EXPECT_TRUE(ActivateZoneConstructionLayer("EG"));
    // Taken only after the activation above, since that makes the zone's construction layer the
    // current one.
    con = DrawingSettings().CurrentLayer();
    for (int i = 0; i < 20; ++i) {
      TWallAxis axis = AlongX(0, 4000, 300);
      axis.vecx = 0;
      axis.vecy = 1;
      // dis runs from 0 to 19000 in steps of 1000, so no two walls share an axis.
      axis.dis = static_cast<float>(i * 1000);
      axis.base = kBase;
      axis.hite = kTop;
      TEntityRecord wall = AddWall(axis, con);
      // 241 and 250 lie above the highest fill colour of 240, while 3 lies within the range. The
      // fill test expects 1, 1 and then 3.
      wall.color = static_cast<std::int16_t>(i == 0 ? 241 : i == 1 ? 250 : 3);
      UpdateEntity(wall);
      // Two kinds of opening alternate, so the outline has to deal with both.
      TEntityRecord opening = Opening(wall, i % 2 == 0 ? 1 : 3, 1000, 900);
      opening.color = 2;
      AddItem(wall, opening);
      walls.push_back(wall.addr);
    }
    // A closed rectangle of four sides, at y from -3000 to -2000. The tests tell its pieces from
    // other lines by this y range.
    testing::TPathChain path = testing::BuildPath({{0, -3000}, {2000, -3000}, {2000, -2000}, {0, -2000}});
    TEntityRecord polyline;
    polyline.type = TEntityType::polyline;
    polyline.firstVertex = path.head;
    polyline.lastVertex = path.tail;
    polyline.pclos = true;
    polyline.Typ = 3;
    // 700 here and 900 for the line below both differ from kBase, which is 100, so a copy that was
    // not flattened shows in its z.
    polyline.base = 700;
    polyline.hite = 700;
    EXPECT_TRUE(AddEntity(polyline, CurrentEntityStyle(), con));
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = {0, -5000, 900};
    line.pt2 = {1000, -5000, 900};
    EXPECT_TRUE(AddEntity(line, CurrentEntityStyle(), con));
    catalogue.namedInt = kHatchedKey;
    TCatalogueSymbolNames names;
    names.hatchPattern = "CROSS";
    // The spacing is multiplied by the hatch scale: 20 stays 20 at scale 1 and becomes 50 at scale
    // 2.5.
    names.hatchSpacing = 20;
    catalogue.symbols[kHatchedKey] = names;
    settings = DefaultGenerate2DSettings();
  }
  ~Generate2D() override {
    // The port and the message hook are global; left in place they would reach into the next test.
    InstallWallServicesPort(nullptr);
    Hooks().messageText = nullptr;
  }

  // Expects the zone layer to exist. If it does not, the test fails with the kind as its message
  // and an unfilled record comes back.
  static TLayerRecord Zone(std::string_view kind) {
    TLayerRecord l;
    EXPECT_TRUE(FindZoneLayer(l, "EG", kind, false)) << kind;
    return l;
  }
  // Follows the layer's chain from first through next to the nil address and returns copies. A
  // layer that cannot be read gives an empty list, and an unreadable entity ends the walk.
  static std::vector<TEntityRecord> Entities(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    if (!ReadLayer(layer, l)) return out;
    for (TEntityAddress at = l.first; !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  // Entities per zone target.
  std::map<std::string, std::size_t> Counts() const {
    std::map<std::string, std::size_t> out;
    // Zone fails the test for a missing layer, so Counts may be used only after a run into the
    // zone layers.
    for (const char* kind : {"PL2", "PLA", "PLH", "PLS"}) out[kind] = Entities(Zone(kind).addr).size();
    return out;
  }
  // What the outline iterator gives for the walls with the generation's switches, by target kind.
  std::map<std::string, std::size_t> OutlineCounts() const {
    // All four kinds start at 0, because a kind without segments must still be in the map for it
    // to equal the one from Counts.
    std::map<std::string, std::size_t> out{{"PL2", 0}, {"PLA", 0}, {"PLH", 0}, {"PLS", 0}};
    for (TEntityAddress at : walls) {
      TEntityRecord wall;
      EXPECT_TRUE(ReadEntity(wall, at));
      TWallOutlineState state;
      BeginWallOutline(wall, state);
      // These two switches must be set after BeginWallOutline, which prepares the state, and
      // before the first segment is fetched.
      state.profileMarkedLines = 0;
      state.cutTest = 1;
      TEntityRecord r;
      while (NextWallOutlineSegment(wall, state, r, 0)) {
        // user0 decides the target: 2 and 3 go to PLA, 4 goes to PLS and the rest to PL2. PLH
        // stays 0, as the outline gives no hatch areas.
        ++out[r.user0 == 2 || r.user0 == 3 ? "PLA" : r.user0 == 4 ? "PLS" : "PL2"];
      }
    }
    return out;
  }
  static std::string LayerNameOf(TEntityAddress at) {
    TLayerRecord l;
    return ReadLayer(at, l) ? LayerNameText(l) : std::string();
  }

  testing::FakeCatalogue catalogue;
  testing::TTempFolder home{"kv_gen_home"}, files{"kv_gen_files"};
  TEntityAddress con;
  std::vector<TEntityAddress> walls;
  TGenerate2DSettings settings;
};

// The expected counts come from the outline iterator plus the two entities that are not walls, so
// they follow the outline code when that changes.
TEST_F(Generate2D, EachTargetGetsItsKindOfLineAndASecondRunGivesTheSame) {
  const std::map<std::string, std::size_t> outline = OutlineCounts();
  Generate2DLayers(con, "", settings);
  std::map<std::string, std::size_t> expected = outline;
  expected["PL2"] += 4 + 1;  // the polyline as four lines, the line
  EXPECT_EQ(Counts(), expected);
  EXPECT_GT(expected["PLA"], 0U);
  for (const char* kind : {"PL2", "PLA", "PLH", "PLS"}) EXPECT_FALSE(Zone(kind).Visible) << "a new target starts off";
  // The second run has to replace the contents of the targets; adding to them would double the
  // counts.
  Generate2DLayers(con, "", settings);
  EXPECT_EQ(Counts(), expected);
  // 20 walls, the polyline and the line. The openings hang on their walls and are not in the
  // layer's chain.
  EXPECT_EQ(Entities(con).size(), 22U) << "the model stays as it was";

  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(Generate2D, AKindThreePolylineBecomesLinesAndEverythingElseLiesAtTheWorkingBase) {
  // Set 15 is emptied for the pieces: a wall in it before leaves it.
  TEntityRecord before;
  ASSERT_TRUE(ReadEntity(before, walls[0]));
  // Puts an unrelated entity into the set, so that the checks at the end can show it was emptied
  // first.
  ASSERT_TRUE(AddToSelectionSet(15, before));
  Generate2DLayers(con, "", settings);
  int lines = 0, pieces = 0;
  for (const TEntityRecord& r : Entities(Zone("PL2").addr)) {
    if (r.type == TEntityType::polyline) ADD_FAILURE() << "a kind 3 polyline stays whole";
    if (r.type != TEntityType::line) continue;
    ++lines;
    EXPECT_FLOAT_EQ(r.pt1.z, kBase);
    EXPECT_FLOAT_EQ(r.pt2.z, kBase);
    EXPECT_NE(r.index, 0) << "numbered in its layer";
    EXPECT_TRUE(IsNilAddress(r.attrHead)) << "a flattened copy keeps no attributes";
    // The polyline's pieces are the lines below y = -1000 other than the copied line.
    const bool piece = r.pt1.y < -1000 && r.pt1.y > -4000;
    // Checked for each line in both directions: the four pieces are in set 15, and the wall lines
    // and the copied line are not.
    EXPECT_EQ(IsInSelectionSet(15, r), piece) << r.pt1.x << " " << r.pt1.y;
    if (piece) ++pieces;
  }
  // Four pieces and the copied line are the least there can be; the lines of the walls come on
  // top.
  EXPECT_GE(lines, 5);
  EXPECT_EQ(pieces, 4);
  // Together with the four pieces found above, this shows that the set holds nothing else.
  EXPECT_EQ(SelectionSetCount(15), 4);
  // Read again, because the record in hand dates from before the run.
  ASSERT_TRUE(ReadEntity(before, walls[0]));
  EXPECT_FALSE(IsInSelectionSet(15, before));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The fill port's calls: which entities were filled.
class RecordingFill final : public testing::TPortFake<TFillPort> {
 public:
  // Keeps the address and not the record, so the test can read the entity as it stands after the
  // run.
  std::int16_t FillEntityArea(const TEntityRecord& entity, const TMat4*, std::int16_t mode) override {
    filled.push_back({entity.addr, mode});
    return 0;
  }
  void DrawSidePanel() override {}
  std::vector<std::pair<TEntityAddress, std::int16_t>> filled;
};

// A fill colour given to a wall's area polygon draws the fills of the set new entities join; with
// no such set nothing is filled.
TEST_F(Generate2D, FilledWallsDrawTheFillsOfTheAutoSelectionSet) {
  settings.SetFlag(generation_at::kFillWalls, true);
  // With 0 the run must not fill anything. With 0x8004 the new polygon is expected in set 2, as
  // the last check of the loop shows.
  for (const std::uint16_t word : {std::uint16_t{0}, std::uint16_t{0x8004}}) {
    DrawingSettings().SetAutoSelection(word);
    // Made anew in each pass, so filled starts empty. It is not handed to the generation; existing
    // during the run is enough for it to receive the calls.
    RecordingFill fill;
    Generate2DLayers(con, "", settings);
    if (word == 0) {
      EXPECT_TRUE(fill.filled.empty());
      continue;
    }
    ASSERT_FALSE(fill.filled.empty());
    // The first wall's polygon is filled as soon as it has its colour: the set holds it alone.
    TEntityRecord first;
    // The first recorded call is enough: the entity must be a polygon that already carries its
    // fill colour.
    ASSERT_TRUE(ReadEntity(first, fill.filled.front().first));
    EXPECT_EQ(first.type, TEntityType::polyline);
    TAttributeRecord a;
    EXPECT_TRUE(FindAttribute(first.attrHead, "FILLCOLR", a));
    EXPECT_EQ(fill.filled.front().second, 1) << "drawn";
    EXPECT_TRUE(IsInSelectionSet(2, first));
  }
  DrawingSettings().SetAutoSelection(0);
}

// With both switches on, fill and hatch must land on the same polygon instead of producing two per
// wall.
TEST_F(Generate2D, FilledAndHatchedWallsShareOneAreaPolygonWithTheFillColourAndTheHatch) {
  settings.SetFlag(generation_at::kFillWalls, true);
  settings.SetFlag(generation_at::kHatchAreas, true);
  Generate2DLayers(con, "", settings);
  std::vector<TEntityRecord> areas;
  for (const TEntityRecord& r : Entities(Zone("PLH").addr))
    if (r.type == TEntityType::polyline && r.pclos) areas.push_back(r);
  // One per wall, and the hatched copy of the polyline (it has the component too).
  ASSERT_EQ(areas.size(), walls.size() + 1);
  // The areas are expected in the order of the walls, with the polyline's copy last, so index i
  // means the same wall in both lists.
  for (std::size_t i = 0; i < walls.size(); ++i) {
    TAttributeRecord fill, header;
    ASSERT_TRUE(FindAttribute(areas[i].attrHead, "FILLCOLR", fill)) << i;
    // Walls 0 and 1 have the colours 241 and 250 and fall back to 1; the others keep their 3.
    EXPECT_EQ(fill.Int, i < 2 ? 1 : 3) << "colours above 240 fill in colour 1";
    ASSERT_TRUE(ReadHatchHeaderAttribute(areas[i], header)) << i;
    THatchHeader h;
    ReadHatchHeader(header, h);
    EXPECT_FLOAT_EQ(h.scale, 20) << "a hatch scale of 1 leaves the spacing";
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The limit itself counts as no scaling: 1e-6 and 0 both leave the spacing at 20, while 2.5 gives
// 2.5 * 20 = 50.
TEST_F(Generate2D, AHatchScaleUpToOneMillionthLeavesTheSpacingUnscaled) {
  settings.SetFlag(generation_at::kHatchAreas, true);
  for (const auto& [scale, expected] : std::vector<std::pair<float, float>>{{1e-6f, 20}, {0, 20}, {2.5f, 50}}) {
    settings.SetHatchScale(scale);
    Generate2DLayers(con, "", settings);
    // Each run refills the same layer, so the first area belongs to the scale just set.
    const std::vector<TEntityRecord> areas = Entities(Zone("PLH").addr);
    ASSERT_FALSE(areas.empty());
    TAttributeRecord header;
    ASSERT_TRUE(ReadHatchHeaderAttribute(areas[0], header));
    THatchHeader h;
    ReadHatchHeader(header, h);
    EXPECT_FLOAT_EQ(h.scale, expected) << scale;
  }
}

// The rows use one line entity in turn, so their order matters: only the first call adds the
// attribute and returns true, and the later ones change its value.
TEST_F(Generate2D, SetFillColourKeepsColoursOneTo240AndAddsTheAttributeOnce) {
  TEntityRecord line;
  line.type = TEntityType::line;
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), layers[0]));
  for (const auto& [colour, stored, added] : std::vector<std::tuple<std::int16_t, std::int16_t, bool>>{
           {0, 1, true}, {240, 240, false}, {241, 1, false}, {-3, 1, false}, {17, 17, false}}) {
    EXPECT_EQ(SetFillColour(line, colour), added) << colour;
    // Reads the entity back, so the check sees what was stored and not what the call left in the
    // local record.
    ReadEntity(line, line.addr);
    TAttributeRecord a;
    ASSERT_TRUE(FindAttribute(line.attrHead, "FILLCOLR", a));
    EXPECT_EQ(a.Int, stored) << colour;
  }
}

// The stem PLAN gives PLAN1 to PLAN4. Only PLAN1 exists beforehand, so one run shows both the
// reuse of a layer and the making of new ones.
TEST_F(Generate2D, NamedTargetsMergeIntoAFoundLayerAndAreMadeSwitchedOffOtherwise) {
  TLayerRecord existing;
  ASSERT_EQ(CreateLayer(existing), 0);
  // Layer names fill eight characters with trailing blanks, hence the padded literal and the copy
  // of exactly 8 bytes.
  std::memcpy(existing.name, "PLAN1   ", 8);
  existing.Visible = true;
  ASSERT_TRUE(WriteLayer(existing));
  TEntityRecord old;
  old.type = TEntityType::line;
  // This line stands for earlier contents, which the run has to remove from the layer.
  ASSERT_TRUE(AddEntity(old, CurrentEntityStyle(), existing.addr));
  Generate2DLayers(con, "PLAN", settings);
  const std::map<std::string, std::size_t> outline = OutlineCounts();
  const std::vector<TEntityRecord> first = Entities(existing.addr);
  // The 5 are the four polyline pieces and the copied line. Had the old line stayed, the count
  // would be one higher.
  EXPECT_EQ(first.size(), outline.at("PL2") + 5) << "the old line went, the plan came";
  for (const TEntityRecord& r : first) EXPECT_FALSE(SameAddress(r.addr, old.addr));
  ReadLayer(existing.addr, existing);
  EXPECT_TRUE(existing.Visible) << "a found layer keeps its visibility";
  for (const char* name : {"PLAN2", "PLAN3", "PLAN4"}) {
    TEntityAddress at;
    // Target 3 takes the hatch areas, which are off in the default settings, so this layer stays
    // empty but must still be found.
    if (std::string(name) == "PLAN3") {
      EXPECT_TRUE(FindLayerByName(name, at)) << "an empty target is a layer all the same";
      continue;
    }
    ASSERT_TRUE(FindLayerByName(name, at)) << name;
    TLayerRecord l;
    ReadLayer(at, l);
    EXPECT_FALSE(l.Visible) << name;
  }
  TLayerRecord zoneLayer;
  EXPECT_FALSE(FindZoneLayer(zoneLayer, "EG", "PL2", false)) << "named targets leave the zone layers alone";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// When the stem already fills the eight characters, the digit replaces the last one: ABCDEFGH
// becomes ABCDEFG1 to ABCDEFG4. A shorter stem such as AB is extended to AB1.
TEST_F(Generate2D, AnEightCharacterNameStillGivesFourTargets) {
  Generate2DLayers(con, "ABCDEFGH", settings);
  for (const char* name : {"ABCDEFG1", "ABCDEFG2", "ABCDEFG3", "ABCDEFG4"}) {
    TEntityAddress at;
    EXPECT_TRUE(FindLayerByName(name, at)) << name;
  }
  EXPECT_EQ(TargetName2D("ABCDEFGH", 4), "ABCDEFG4");
  EXPECT_EQ(TargetName2D("AB", 1), "AB1");
}

TEST_F(Generate2D, LayerFilesHoldWhatTheDrawingLayersWouldHold) {
  settings.SetFlag(generation_at::kIntoDrawing, false);
  // Writing to files may use layers on the way, but the count must be back at this value
  // afterwards.
  const std::size_t layersBefore = static_cast<std::size_t>(DrawingState().layerCount);
  Generate2DLayers(con, "DATEI", settings);
  EXPECT_EQ(static_cast<std::size_t>(DrawingState().layerCount), layersBefore) << "no layer is made";
  settings.SetFlag(generation_at::kIntoDrawing, true);
  // The same model generated into the zone layers supplies the counts that the files are compared
  // with.
  Generate2DLayers(con, "", settings);
  const std::map<std::string, std::size_t> zone = Counts();
  // Target 3 is left out because hatch areas are off; the check after the loop covers its file.
  const std::map<int, std::string> kinds{{1, "PL2"}, {2, "PLA"}, {4, "PLS"}};
  for (const auto& [n, kind] : kinds) {
    const std::string name = TargetName2D("DATEI", n);
    if (zone.at(kind) == 0) continue;
    TLayerRecord read;
    // A new layer for each file, so its entity count comes from that file alone.
    ASSERT_EQ(CreateLayer(read), 0);
    ASSERT_EQ(ReadLayerFile(read.addr, files.Path(name), false, false), kLayerFileDone) << name;
    EXPECT_EQ(Entities(read.addr).size(), zone.at(kind)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(LayerFileName(files.Path("DATEI3")))) << "an empty target writes no file";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(Generate2D, ARunIsOneUndoStep) {
  Generate2DLayers(con, "", settings);  // the zone layers exist from here on
  settings.SetFlag(generation_at::kFillWalls, true);
  settings.SetFlag(generation_at::kHatchAreas, true);
  // The empty name refills layers that already exist. PLAN makes new layers, so there the undo has
  // to take back the layers as well.
  for (const char* name : {"", "PLAN"}) {
    const std::string before = testing::DumpDrawing();
    Generate2DLayers(con, name, settings);
    // Without a visible change, the comparison after Undo would pass even if nothing had been
    // generated.
    EXPECT_NE(testing::DumpDrawing(), before);
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << name;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << name;
  }
}

// layers[0] is not the construction layer con of zone EG. The run has to return without touching
// the drawing, so the two dumps must agree.
TEST_F(Generate2D, AZoneWithoutConstructionLayerGeneratesNothing) {
  const std::string before = testing::DumpDrawing();
  Generate2DLayers(layers[0], "", settings);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// ---- Settings and the table ---------------------------------------------------------------------

TEST(Generate2DSettings, BothBlobsComeBackByteForByteAndDefaultsStandInForAMissingOrOtherOne) {
  testing::TDrawingFixture d;
  // Set before the defaults are built, because their line type factor is taken from the current
  // style; the check below expects the same 384.
  CurrentEntityStyle().factor = 384;
  const TGenerate2DSettings defaults = DefaultGenerate2DSettings();
  EXPECT_TRUE(defaults.Flag(generation_at::kContourSymbols));
  EXPECT_TRUE(defaults.Flag(generation_at::kIntoDrawing));
  EXPECT_TRUE(defaults.Flag(generation_at::kCutTest));
  EXPECT_FALSE(defaults.Flag(generation_at::kHatchAreas));
  EXPECT_FLOAT_EQ(defaults.CutHeight(), 1259.84f);
  EXPECT_EQ(defaults.Colour(), 1);
  EXPECT_EQ(defaults.LineType(), 3);
  EXPECT_EQ(defaults.Width(), 1);
  EXPECT_FLOAT_EQ(defaults.LineTypeFactor(), 384);
  EXPECT_FLOAT_EQ(defaults.HatchScale(), 1);
  // Compares the raw bytes of both blobs, so a byte that no accessor reads is checked too.
  const auto same = [](const TGenerate2DSettings& a, const TGenerate2DSettings& b) {
    return std::memcmp(a.image.bytes, b.image.bytes, sizeof a.image.bytes) == 0 &&
           std::memcmp(a.folders.bytes, b.folders.bytes, sizeof a.folders.bytes) == 0;
  };
  EXPECT_TRUE(same(LoadGenerate2DSettings(), defaults)) << "no blobs yet";
  TGenerate2DSettings odd;
  // Neighbouring bytes differ, starting 3, 10, 17, so a shifted or lost byte shows up. The cast
  // wraps values above 255.
  for (int i = 0; i < kGenerationSettingsSize; ++i) odd.image.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (int i = 0; i < kGenerationFoldersSize; ++i) odd.folders.bytes[i] = static_cast<std::uint8_t>(200 - i);
  ASSERT_TRUE(StoreGenerate2DSettings(odd));
  EXPECT_TRUE(same(LoadGenerate2DSettings(), odd));
  TIdBlob<kGenerationFoldersSize> blob16{};
  // Only the folders blob is replaced, with version 2. The settings blob is still intact, yet both
  // parts must come back as defaults.
  ASSERT_TRUE(WriteIdBlob(kGenerationFoldersBlob, 2, blob16));
  EXPECT_TRUE(same(LoadGenerate2DSettings(), defaults)) << "blob 16 of another version";
}

// Notes each table it is asked for and answers with record R7. With choose set to false it refuses
// and leaves key untouched.
class ScriptedChooser final : public testing::TPortFake<TTableChooserPort> {
 public:
  bool ChooseTableRecord(std::string_view table, std::string& key) override {
    tables.emplace_back(table);
    if (!choose) return false;
    key = "R7";
    return true;
  }
  bool choose = true;
  std::vector<std::string> tables;
};

// Knows the single record R7, the key that ScriptedChooser gives. Another key returns 4 and a
// missing column 3, so erasing an entry of columns makes that field absent.
class ColumnTable final : public testing::TPortFake<TTableLookupPort> {
 public:
  int ReadTableField(std::string_view, std::string_view, std::int32_t, std::string_view key, std::string_view field,
                     std::string& value) override {
    if (key != "R7") return 4;
    const auto found = columns.find(std::string(field));
    if (found == columns.end()) return 3;
    value = found->second;
    return 0;
  }
  std::map<std::string, std::string> columns;
};

// Goes through one full record, then refused target names, then absent and empty fields, and at
// last a refused choice. The steps share s and target, so each builds on the values left by the
// one before.
TEST(Generate2DTable, APickedRecordSetsTheSettingsAndARefusedTargetNameStaysAsItWas) {
  testing::TDrawingFixture d;
  Hooks().messageText = ShippedGenerationText;
  ScriptedChooser chooser;
  ColumnTable table;
  // The chooser must receive this path joined with the table's name, as the check on
  // chooser.tables shows.
  SetPath(kDatabasePathSlot, "/db/");
  table.columns = {{"PROFDVERE", "DVEREPRO9"}, {"PROFOKNA", "OKNA"},   {"SYMBDVERE", "SD"},
                   {"SYMBOKNA", "SO"},         {"SYMBVRSTVY", "SV"},   {"VRSTVY", "1"},
                   {"SRAFY", "1x"},            {"SRAFMERITK", "2.5"},  {"SRAFPOZDI", "0"},
                   {"CIL", "PATRO"},           {"DOVYKRESU", "Ano"}};
  TGenerate2DSettings s = DefaultGenerate2DSettings();
  std::string target = "OLD";
  ASSERT_TRUE(ReadGenerationSettingsFromTable(s, target));
  EXPECT_EQ(chooser.tables, std::vector<std::string>{"/db/DETAILY"});
  // The column holds nine characters, DVEREPRO9, and the folder text keeps the first eight.
  EXPECT_EQ(s.Text(generation_at::kDoorFolder), "DVEREPRO");
  EXPECT_EQ(s.Text(generation_at::kWindowFolder), "OKNA");
  EXPECT_EQ(s.Folder(1), "SD");
  EXPECT_EQ(s.Folder(3), "SV");
  EXPECT_TRUE(s.Flag(generation_at::kWallLayers));
  // The column holds "1x", so text after the leading 1 does not matter. SRAFPOZDI with "0" gives
  // false.
  EXPECT_TRUE(s.Flag(generation_at::kHatchAreas));
  EXPECT_FALSE(s.Flag(generation_at::kHatchAlongWall));
  EXPECT_FLOAT_EQ(s.HatchScale(), 2.5f);
  EXPECT_TRUE(s.Flag(generation_at::kIntoDrawing));
  EXPECT_EQ(target, "PATRO");
  // Names with path or drive characters are refused one by one. The record is still read and the
  // call returns true; just the target keeps its value.
  for (const char* bad : {"../x", "a/b", "C:X", "x\\y"}) {
    table.columns["CIL"] = bad;
    target = "KEEP";
    ASSERT_TRUE(ReadGenerationSettingsFromTable(s, target));
    EXPECT_EQ(target, "KEEP") << bad;
  }
  table.columns.erase("SRAFMERITK");
  // An absent target name empties the target, unlike a refused one, which leaves it as it was.
  table.columns.erase("CIL");
  // An empty text switches the flag off, where "Ano" had switched it on.
  table.columns["DOVYKRESU"] = "";
  ASSERT_TRUE(ReadGenerationSettingsFromTable(s, target));
  EXPECT_FLOAT_EQ(s.HatchScale(), 2.5f) << "a missing scale leaves it";
  EXPECT_EQ(target, "");
  EXPECT_FALSE(s.Flag(generation_at::kIntoDrawing));
  chooser.choose = false;
  const TGenerate2DSettings kept = s;
  EXPECT_FALSE(ReadGenerationSettingsFromTable(s, target));
  // After a refused choice the settings image must be the same byte for byte.
  EXPECT_EQ(std::memcmp(kept.image.bytes, s.image.bytes, sizeof s.image.bytes), 0);
  Hooks().messageText = nullptr;
}

}  // namespace generate_2d_test
}  // namespace
}  // namespace kv

namespace kv {
namespace {
namespace generate_2d_mode_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted keys follow the ten plain ones: ShiftF(9) is key 19, which generates, and ShiftF(10) is
// key 20, which leaves.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

// Mode 1135 driven by keys: a toggle with its message, F10 loading the table through a chooser,
// Shift+F9 generating into the zone layers as one undo step, Shift+F10 leaving with the settings
// kept in the drawing and the console given back.
class Generate2DModeTest : public ::testing::Test {
 protected:
  Generate2DModeTest() {
    // The journals must be ready before the first change to the drawing, since the test ends with
    // an Undo.
    InitUndoJournals();
    ClearUndoJournals();
    InstallWallServices();
    RegisterWallModes();
    EXPECT_TRUE(CreateZoneLayer("EG", "CON", 0, 3000));
    // The mode generates from the current layer, so the construction layer has to be active before
    // the wall is added and the mode is run.
    EXPECT_TRUE(ActivateZoneConstructionLayer("EG"));
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = testing::TWallFixture::AlongX(0, 4000, 300);
    wall.Bound.hite = 3000;
    // Nil addresses mark an empty item list: this wall has no openings.
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  }
  ~Generate2DModeTest() override {
    InstallWallServicesPort(nullptr);
    CloseUndoJournals();
  }

  testing::TEngineHarness h;
  testing::FakeShell shell;
};

TEST_F(Generate2DModeTest, KeysToggleLoadTheTableGenerateAndLeaveWithTheSettingsStored) {
  generate_2d_test::ScriptedChooser chooser;
  // No columns are filled in, so each field of the record is reported as missing.
  generate_2d_test::ColumnTable table;
  h.Run(kGenerate2DMode);
  ASSERT_EQ(h.Frames().front(), 0);
  h.ClearShown();
  // The order matters: F9 switches hatching on, F10 then loads the record, which switches it off
  // again, Shift+F9 generates with the result and Shift+F10 leaves.
  h.Keys({F(9), F(10), ShiftF(9), ShiftF(10)});
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0}) << "the mode has left";
  const std::vector<std::string> infos = h.InfoTexts();
  // The harness shows a message as its number in braces. 6226 is the text for hatching switched
  // on.
  EXPECT_NE(std::find(infos.begin(), infos.end(), "{6226}"), infos.end()) << "hatching now on";
  EXPECT_EQ(chooser.tables.size(), 1U);
  TLayerRecord plan;
  ASSERT_TRUE(FindZoneLayer(plan, "EG", "PL2", false));
  EXPECT_GT(plan.cnt, 0);
  // The run must have closed its own undo step, or the Undo below would not cover it as a whole.
  EXPECT_TRUE(UndoStepOpen() == false);
  const TGenerate2DSettings kept = LoadGenerate2DSettings();
  EXPECT_TRUE(kept.Flag(generation_at::kTableProfile)) << "a record was loaded";
  EXPECT_FALSE(kept.Flag(generation_at::kHatchAreas)) << "the table's empty column switched it off again";
  // One push on entering and one pop on leaving; a second pop would take away a screen that is not
  // the mode's.
  EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "push"), 1);
  EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "pop"), 1);
  Undo();
  // One Undo must take back the whole run, so the layer is either gone again or empty.
  ASSERT_TRUE(FindZoneLayer(plan, "EG", "PL2", false) == false || plan.cnt == 0);
}

}  // namespace generate_2d_mode_test
}  // namespace
}  // namespace kv
