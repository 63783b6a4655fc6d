/*
 * Checks the import from the pipe up to the command the user runs. ExportHouse has the
 * visualisation link write a small house with known faces to an O2C file, and the import tests
 * read that file back, so units, colours and geometry are compared across both directions. The
 * command tests queue keys and points first and then run the mode, which consumes them in that
 * order. Module name, file dialog, link port and dropped file are shared by the whole process, so
 * what a test replaces is put back by it or by the fixture.
 */
#include "links/objects/o2c_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands2d/testing/construction_fixture.h"
#include "engine/input/key_buffer.h"
#include "engine/input/key_conversion.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/headless_display.h"
#include "engine/core/command_objects.h"
#include "foundation/core/crc32.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/dropped_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "links/commands/numbered_commands.h"
#include "links/links_services.h"
#include "shell/ports/links.h"
#include "links/objects/geom_pipe.h"
#include "links/visualisation/ov_visu.h"
#include "platform/dialogs/file_dialog.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/commands/symbol_menu_modes.h"

namespace kv {
namespace {
namespace o2c_import_test {

constexpr float kUnits = static_cast<float>(o2cabi::kUnitsPerMetre);
// The tolerance for coordinates that have been through the file.
constexpr float kMillimetre = kUnits / 1000;

// The drawing's layers as the drawing lists them.
std::vector<std::pair<int, int>> LayerList() {
  // Addresses are compared rather than contents, so an added, lost or reordered layer shows. The
  // limit of 100 ends the walk should the chain form a ring.
  std::vector<std::pair<int, int>> out;
  TLayerRecord layer;
  for (TEntityAddress a = DrawingState().firstLayer; out.size() < 100 && ReadLayer(a, layer); a = layer.next)
    out.emplace_back(a.block, a.offset);
  return out;
}

// Follows the chain from the definition's first entity until a read fails, with a limit of 10000
// against a ring.
std::vector<TEntityRecord> Members(const TSymbolDefRecord& def) {
  std::vector<TEntityRecord> out;
  TEntityRecord r;
  for (TEntityAddress a = def.first; out.size() < 10000 && ReadEntity(r, a); a = r.next) out.push_back(r);
  return out;
}

// The faces the house's lines give, as the visualisation link walks them: a 4 m x 4 m slab with a
// 1 m opening in red, a blue wall face 3 m high.
struct TFace {
  std::int16_t kind, colour;
  std::vector<TVec3> points;
};
// The opening comes before the slab it belongs to and carries kind 2, the other faces kind 1. It
// spans x from 1 m to 2 m and y from 0 to 1 m, so it touches the slab's edge. The wall face is a
// triangle; together the faces fill a box of 4 x 4 x 3 m, which the import must give back.
std::vector<TFace> HouseFaces() {
  const auto square = [](float x, float size) {
    return std::vector<TVec3>{{x, 0, 0}, {x + size, 0, 0}, {x + size, size, 0}, {x, size, 0}};
  };
  return {{2, 1, square(kUnits, kUnits)},
          {1, 1, square(0, 4 * kUnits)},
          {1, 3, {{0, 0, 0}, {4 * kUnits, 0, 0}, {4 * kUnits, 0, 3 * kUnits}}}};
}
// The entity handed in is ignored: each line exported yields the whole house, so the drawing must
// hold exactly one line for the faces to come once.
void HouseFaceGenerator(TDisplayContext& ctx, const TEntityRecord&, const TMat4& matrix, bool, TFaceCallback face) {
  for (const TFace& f : HouseFaces()) {
    TEntityRecord r;
    r.type = TEntityType::polygon;
    r.user0 = f.kind;
    r.color = f.colour;
    r.npnts = static_cast<std::int16_t>(f.points.size());
    for (std::size_t i = 0; i < f.points.size(); ++i) r.poly[i] = f.points[i];
    face(ctx, r, r, 0, 0, false, matrix);
  }
}

// Stands in for the system's dialog. An empty answer counts as cancelled, and each call leaves its
// title behind, so an empty titles list proves that no dialog was opened.
class TSaveAs final : public platform::TFileDialog {
 public:
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest& request) override {
    titles.push_back(request.title);
    platform::TFileDialogAnswer a;
    a.accepted = !answer.empty();
    a.fileName = answer;
    return a;
  }
  std::string answer;
  std::vector<std::string> titles;
};

class ObjectImportTest : public testing::TConstructionFixture {
 protected:
  ObjectImportTest() {
    Fresh();
    Sys().devicePaletteSize = kPaletteSize;
    SetDefaultPalette(ColourPalette());
    // Entries 1 and 2 are the same red. An equally near entry does not displace entry 1, so red
    // faces must come back as colour 1 and never as 2.
    for (int n : {1, 2}) ColourPalette().entries[static_cast<std::size_t>(n)] = {255, 0, 0};
    ColourPalette().entries[3] = {0, 0, 255};
    SetO2cImportModuleName("");
  }
  // The drop and the house file would outlive the test, the drop as state of the process and the
  // file on disk.
  ~ObjectImportTest() override {
    ClearDroppedFile();
    if (!house.empty()) std::filesystem::remove(house);
  }

  // The house written by the visualisation link's own modules; its OEM name.
  std::string ExportHouse() {
    display.emplace(64, 64, false);
    // The display gets the same reds and blue as the drawing's palette in the constructor, so the
    // colours exported and those matched on import agree.
    for (int n : {1, 2}) DeviceSetPaletteRGB(static_cast<std::int16_t>(n), 255, 0, 0);
    DeviceSetPaletteRGB(3, 0, 0, 255);
    RegisterFaceGenerator(TEntityType::line, TFaceVariant::plain, HouseFaceGenerator);
    // One line is enough to make the face generator run; its own coordinates do not matter.
    Line({0, 0, 0}, {1, 0, 0});
    // ctest runs the tests of this fixture in parallel processes: each writes a house of its own.
    const std::string file = ::testing::TempDir() + "/kv_house_import_" + std::to_string(::getpid()) + ".O2C";
    house = file;
    // A file left from an earlier run would let the existence check below pass without an export.
    std::filesystem::remove(file);
    TSaveAs dialog;
    dialog.answer = file;
    platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
    TViewOvrin().ExportO2C();
    platform::InstallFileDialog(before);
    display.reset();
    EXPECT_TRUE(std::filesystem::exists(file));
    // The import takes OEM names, while the export and the file system here use the system's.
    std::string oem;
    EXPECT_TRUE(SystemNameToOem(file, oem));
    return oem;
  }

  std::optional<testing::THeadlessDisplay> display;
  std::string house;
};

TEST_F(ObjectImportTest, ThePipeKeeps36PointsTakesEntryOneOnATieAndFreesItsLayer) {
  const std::vector<std::pair<int, int>> layersBefore = LayerList();
  // Only entries 0, 1 and 5 differ from white. Red 20 lies 10 from entry 0 and 10 from entry 1, a
  // tie that entry 1 wins; (198, 201, 200) differs from entry 5 by only 2, 1 and 0.
  for (TRgb& c : ColourPalette().entries) c = {255, 255, 255};
  ColourPalette().entries[0] = {10, 0, 0};
  ColourPalette().entries[1] = {30, 0, 0};
  ColourPalette().entries[5] = {200, 200, 200};
  TSymbolDefRecord def;
  {
    TGeomPipeToLayer pipe;
    TGeomPipeCInterface face(pipe);
    ASSERT_TRUE(pipe.Prepare());
    o2cabi::TPipeRecord* record = face.Record();
    EXPECT_EQ(static_cast<void*>(record), static_cast<void*>(&record->sink)) << "the module gets the first field";

    record->colour(record, 20, 0, 0);
    EXPECT_EQ(pipe.Mode().style.color, 1) << "as near to entry 0 as to entry 1";
    record->colour(record, 198, 201, 200);
    EXPECT_EQ(pipe.Mode().style.color, 5);

    std::vector<float> points;
    std::vector<std::uint8_t> flags(40, 1);
    // Each point's z is its index, so z = 35 at the last kept place shows that the first 36 of the
    // 40 points were taken, in order.
    for (int i = 0; i < 40; ++i) {
      const float a = static_cast<float>(i) * 0.15f;
      points.insert(points.end(), {100 * std::cos(a), 100 * std::sin(a), static_cast<float>(i)});
    }
    // A single cleared flag among set ones shows that flags stay with their points: index 2 must
    // be off and index 3 on.
    flags[2] = 0;
    record->polygon(record, 40, points.data(), flags.data());
    // The layer can only be reached through the pipe's own store and address, as it is not in the
    // drawing's list.
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayerIn(pipe.Store(), pipe.Layer(), layer));
    TEntityRecord polygon;
    ASSERT_TRUE(ReadEntity(polygon, layer.first));
    EXPECT_EQ(polygon.type, TEntityType::polygon);
    EXPECT_EQ(polygon.npnts, 36);
    EXPECT_EQ(polygon.color, 5) << "the style of the mode";
    EXPECT_FLOAT_EQ(polygon.poly[35].z, 35);
    EXPECT_FALSE(polygon.isln[2]);
    EXPECT_TRUE(polygon.isln[3]);
    EXPECT_EQ(LayerList(), layersBefore) << "the collecting layer is never in the list";
    ASSERT_TRUE(pipe.MakeSymbol(def, "PIPE"));
  }
  // The pipe is gone by now: its layer must have been freed without taking along the entity that
  // went into the symbol.
  EXPECT_EQ(LayerList(), layersBefore);
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "PIPE", def));
  EXPECT_EQ(Members(def).size(), 1u);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound) << "no entity of the freed layer is left behind";
}

TEST_F(ObjectImportTest, UrlsNameTheFetchedFileAndTheSymbol) {
  struct TCase {
    const char* url;
    const char* name;
  };
  // The expected name joins host and last path part with "_" and adds the extension once more. A
  // query is dropped, backslashes turn into "_", and a URL without a folder between host and file
  // gets the fixed download name.
  const TCase cases[] = {
      {"http://www.example.cz/objekty/okno.O2C", "www.example.cz_okno.O2C.O2C"},
      {"http://www.example.cz//objekty/dvere.ovo?v=2", "www.example.cz_dvere.ovo.ovo"},
      {"http://www.example.cz/okno.O2C", "kv_dropdownload.O2C"},
      {"okno.O2C", "kv_dropdownload.O2C"},
      {"http://h/a/..\\..\\zlo.O2C", "h_.._.._zlo.O2C.O2C"},
  };
  SetPath(11, "/tmp/kv_drop/");
  for (const TCase& c : cases) {
    SetDownloadedFile(c.url);
    EXPECT_EQ(DroppedFile().name, std::string("/tmp/kv_drop/") + c.name) << c.url;
    EXPECT_EQ(DroppedFile().url, c.url);
  }
  EXPECT_TRUE(DropFileIsKind(".o2c")) << "compared without case";

  const std::string url = "http://www.example.cz/objekty/okno.O2C";
  char hex[9];
  // The one-call checksum is the reference for the one O2cSymbolName builds from an update and an
  // inversion.
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(Crc32(url.data(), static_cast<std::uint16_t>(url.size()))));
  EXPECT_EQ(O2cSymbolName(url), std::string(hex) + "...okno.O2C");
  EXPECT_EQ(O2cSymbolName(url), O2cSymbolName(url));
  EXPECT_NE(O2cSymbolName(url), O2cSymbolName(url + "x"));
  // The last 50 characters hold no separator, since the colon of "file:" lies before them, so all
  // 50 are kept.
  const std::string longTail = "file:" + std::string(120, 'a');
  EXPECT_EQ(O2cSymbolName(longTail).size(), 61u) << "8 + 3 + the last 50 characters";
  EXPECT_EQ(O2cSymbolName(longTail).substr(8), "..." + std::string(50, 'a'));
  EXPECT_EQ(O2cSymbolName("C:\\objekty\\okno.OVO").substr(8), "...okno.OVO");
}

TEST_F(ObjectImportTest, ALongUrlIsKeptInPiecesOf80AndReadBackWhole) {
  TSymbolDefRecord def;
  {
    TGeomPipeToLayer pipe;
    const TVec3 p[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    // Prepare is not called here, so the test also expects the pipe to set up its layer by itself,
    // and to take a polygon without flags.
    pipe.Polygon(3, p, nullptr);
    ASSERT_TRUE(pipe.MakeSymbol(def, "URL"));
  }
  // The letters run through the alphabet, and 80 is no multiple of 26, so pieces that were swapped
  // or repeated would not read back as the same URL.
  std::string url = "http://www.example.cz/";
  while (url.size() < 200) url += static_cast<char>('a' + url.size() % 26);
  ASSERT_TRUE(SetSymbolUrl(def, url));
  // Read anew from the store, so the checks below see the attribute chain as it was written and
  // not the copy in memory.
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "URL", def));
  std::vector<std::size_t> sizes;
  // Looks one number further than the three pieces expected; a fourth would add an entry to sizes.
  for (int n = 0; n < 4; ++n) {
    TAttributeRecord a;
    if (FindAttributeIn(DrawingStore(), def.attrHead, "SYMBOL_URL" + std::to_string(n), a)) {
      EXPECT_EQ(a.typ, 2);
      sizes.push_back(a.str.View().size());
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{80, 80, 40}));
  EXPECT_EQ(GetSymbolUrl(def), url);
  // This URL fits in one piece, so pieces 1 and 2 of the former must be gone.
  ASSERT_TRUE(SetSymbolUrl(def, "file:/tmp/okno.O2C"));
  EXPECT_EQ(GetSymbolUrl(def), "file:/tmp/okno.O2C") << "no piece of the longer URL is read on";
}

TEST_F(ObjectImportTest, AnExportedHouseComesBackAsASymbolOfTheSameBoxAndColours) {
  const std::string file = ExportHouse();
  const std::string url = "http://www.example.cz/domy/dum.O2C";
  ASSERT_TRUE(ImportO2cObject(file, O2cSymbolName(url), url));
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), O2cSymbolName(url), def));
  EXPECT_EQ(GetSymbolUrl(def), url);
  const std::vector<TEntityRecord> faces = Members(def);
  ASSERT_FALSE(faces.empty());
  // Starts inside out, beyond any coordinate of the house, so the first point sets both corners.
  TVec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  std::set<int> colours;
  for (const TEntityRecord& f : faces) {
    EXPECT_EQ(f.type, TEntityType::polygon);
    colours.insert(f.color);
    for (int i = 0; i < f.npnts; ++i) {
      lo = {std::min(lo.x, f.poly[i].x), std::min(lo.y, f.poly[i].y), std::min(lo.z, f.poly[i].z)};
      hi = {std::max(hi.x, f.poly[i].x), std::max(hi.y, f.poly[i].y), std::max(hi.z, f.poly[i].z)};
    }
  }
  EXPECT_NEAR(lo.x, 0, kMillimetre);
  EXPECT_NEAR(lo.y, 0, kMillimetre);
  EXPECT_NEAR(lo.z, 0, kMillimetre);
  EXPECT_NEAR(hi.x, 4 * kUnits, kMillimetre);
  EXPECT_NEAR(hi.y, 4 * kUnits, kMillimetre);
  EXPECT_NEAR(hi.z, 3 * kUnits, kMillimetre);
  // Three faces but two colours: slab and opening are both red.
  EXPECT_EQ(colours, (std::set<int>{1, 3}));

  // The same URL again: the same name, and the definition replaced rather than doubled.
  const std::size_t count = faces.size();
  // An added second definition would make the count 2, and members appended to the old one would
  // raise the number of faces.
  ASSERT_TRUE(ImportO2cObject(file, O2cSymbolName(url), url));
  int named = 0;
  TSymbolDefRecord d;
  for (TEntityAddress a = FirstSymbolDef(); ReadSymbolDef(d, a); a = NextSymbolDef(d))
    named += d.name.View() == O2cSymbolName(url);
  EXPECT_EQ(named, 1);
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), O2cSymbolName(url), def));
  EXPECT_EQ(Members(def).size(), count);
  EXPECT_EQ(GetSymbolUrl(def), url);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(ObjectImportTest, ADroppedObjectIsImportedAndPlacedWithItsKeys) {
  const std::string file = ExportHouse();
  // The export's display measured the view its own way: the points go to a new drawing.
  Fresh();
  RegisterNumberedCommandMode();
  RegisterCommandObjectModes();
  RegisterSymbolMenuModes();
  TSymbolInsertSettings settings = SymbolInsertSettings();
  // Pointing is on at the start, so the F5 below switches it off, and only that direction asks for
  // an angle.
  settings.angleByPointing = true;
  settings.xScale = 1;
  SetSymbolInsertSettings(settings);
  SetDroppedFile(file);
  // The queue in the order the command takes it: F1 asks for the x scale and 1e-7 is refused, F5
  // asks for the angle and gets 30, the point places the symbol, the back key ends the command.
  // The file itself comes from the drop, so no name is queued.
  h().Key(kKeyF1);
  h().Text("1e-7");
  h().Key(kKeyF1 + 4);
  h().Text("30");
  h().Point(100, 100);
  h().Key(kBackKey);
  TMode3003Request block;
  block.word = 134;
  h().Run(kNumberedCommandMode, &block);
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  const std::vector<std::string> info = h().InfoTexts();
  EXPECT_NE(std::find(info.begin(), info.end(), "{1620}"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "{1585}"), info.end()) << "F5 asked the angle";
  EXPECT_EQ(SymbolInsertSettings().xScale, 1) << "the refused scale is not kept";
  // The angle is typed in degrees and kept in radians: 30 becomes about 0.5236.
  EXPECT_NEAR(SymbolInsertSettings().angle, 30 * 3.14159265f / 180, 1e-4);
  EXPECT_TRUE(DroppedFile().name.empty()) << "the drop is used once";
  int inserts = 0;
  for (const TEntityRecord& r : Entities())
    if (r.type == TEntityType::symbol) {
      ++inserts;
      // A drop without a URL of its own is named after "file:" and the file name.
      EXPECT_EQ(r.symname.View(), O2cSymbolName("file:" + file));
    }
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// A name typed ahead (a macro's keys) is taken without the dialog: the object is imported and
// placed as a chosen one is.
TEST_F(ObjectImportTest, ANameTypedAheadIsImportedWithoutTheDialog) {
  const std::string file = ExportHouse();
  Fresh();
  RegisterNumberedCommandMode();
  RegisterCommandObjectModes();
  RegisterSymbolMenuModes();
  TSaveAs dialog;
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  // Converted through unsigned char because an OEM name may hold bytes above 127, which would be
  // negative as plain char. Each push is checked, as a name cut short by a full buffer would fail
  // much later and less clearly.
  for (const char c : file) ASSERT_TRUE(PushKey(static_cast<unsigned char>(c)));
  ASSERT_TRUE(PushKey(kKeyEnter));
  h().Point(100, 100);
  h().Key(kBackKey);
  TMode3003Request block;
  block.word = 134;
  h().Run(kNumberedCommandMode, &block);
  platform::InstallFileDialog(before);
  EXPECT_TRUE(dialog.titles.empty()) << "no dialog";
  int inserts = 0;
  for (const TEntityRecord& r : Entities())
    if (r.type == TEntityType::symbol) {
      ++inserts;
      EXPECT_EQ(r.symname.View(), O2cSymbolName("file:" + file));
    }
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(ObjectImportTest, TheMenuItemShowsWithTheModuleAndPostsCommand134) {
  // Takes the port out for this test and keeps the former one, which the last line installs again.
  TLinkMenuPort* before = InstallPort<TLinkMenuPort>(nullptr);
  InstallLinkServices();
  TLinkMenuPort& menu = LinkMenuPort();
  bool listed = false;
  for (const TLinkMenuItem& item : menu.LinkMenuItems())
    if (item.item == "MnuO2CImport") {
      listed = true;
      EXPECT_EQ(item.path[0], "Soubor");
      EXPECT_EQ(item.path[2], "Z O2C souboru...");
    }
  EXPECT_TRUE(listed);
  EXPECT_TRUE(menu.LinkMenuItemShown("MnuO2CImport"));
  // The item's visibility follows the module file: with a name that does not exist it must vanish,
  // and it is asked for again without reinstalling the services.
  SetO2cImportModuleName("KvO2cMissing.dll");
  EXPECT_FALSE(menu.LinkMenuItemShown("MnuO2CImport"));
  SetO2cImportModuleName("");
  menu.RunLinkMenuItem("MnuO2CImport");
  // The item only posts a key; it reaches the root's keys once the loop runs.
  h().Run();
  EXPECT_NE(std::find(h().RootKeys().begin(), h().RootKeys().end(), 8134), h().RootKeys().end());
  InstallPort<TLinkMenuPort>(before);
}

TEST_F(ObjectImportTest, WithoutTheModuleTheCommandNamesItAndEnds) {
  SetO2cImportModuleName("KvO2cMissing.dll");
  RegisterNumberedCommandMode();
  RegisterCommandObjectModes();
  TSaveAs dialog;
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  TMode3003Request block;
  block.word = 134;
  h().Run(kNumberedCommandMode, &block);
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  // Exactly one box: the missing module is reported a single time, and the command ends before it
  // reaches the choice of a file.
  ASSERT_EQ(h().BoxTexts().size(), 1u);
  EXPECT_NE(h().BoxTexts()[0].find("KvO2cMissing.dll"), std::string::npos) << h().BoxTexts()[0];
  EXPECT_TRUE(dialog.titles.empty()) << "no file is asked for";
  platform::InstallFileDialog(before);
  SetO2cImportModuleName("");
}

}  // namespace o2c_import_test
}  // namespace
}  // namespace kv
