// The export read by its peers: a drawing of every kind it meets, written at every version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/annotation_services.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/testing/path_builder.h"
#include "database/testing/symbol_fixture.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/symbol_services.h"
#include "walls/testing/wall_fixture.h"
#include "walls/outline/wall_display_port.h"
#include "walls/wall_services.h"
#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "dxf/dialogs/export_settings_form.h"
#include "dxf/dxf_services.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_run.h"
#include "dxf/export/testing/peer_summary.h"
#include "dxf/mapping/export_assignment.h"
#include "foundation/core/system_variables.h"
#include "platform/text/codepages.h"

namespace kv {
namespace export_peers_test {
namespace {

using testing::Has;
using testing::ModelCount;
using testing::RunPeer;
using testing::Summary;

constexpr double kMetre = 1259.8425;

TEntityRecord PeerLine(TVec3 a, TVec3 b) {
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = a;
  r.pt2 = b;
  return r;
}
TEntityRecord PeerArc(TEntityType type, float start, float end) {
  TEntityRecord r;
  r.type = type;
  r.Center = {10, 20, 0};
  r.Radius = 5;
  r.Startang = start;
  r.Endang = end;
  return r;
}

// The settings dialog answered as a user would: the version box set to a text, then OK.
class TVersionChosen final : public TExportAssignmentView {
 public:
  explicit TVersionChosen(std::string text) : text_(std::move(text)) {}
  int ShowExportAssignment(TExportAssignmentModel& model) override {
    TAssignFormOut form(model);
    form.SetVersionText(text_);
    return kExportAssignmentOk;
  }

 private:
  std::string text_;
};

// The peers read a drawing of every kind the export meets clean at every version, the one chosen
// (in the target dialog, or changed in the settings dialog) named in the file: the symbol and the wall as
// inserts of their blocks, the polylines
// as light-weight polylines (from 14) or polylines (12, 13), in metres, each on its own layer.
TEST(ExportPeers, AFullerDrawingReadsCleanAtEveryVersion) {
  testing::TAnnotationHarness h;
  testing::TScopedEnv config("XDG_CONFIG_HOME", h.Folder().Path("config"));
  testing::UseNewDrawingSettings();
  InstallSymbolServices();
  InstallWallServices();
  InstallWallDisplay();
  InstallDxfServices();
  DrawingSettings().SetLengthUnitSystem(3);
  const TEntityAddress layer = h.layers[0];
  auto add = [&](TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer)) << static_cast<int>(r.type);
    return r;
  };
  add(PeerLine({0, 0, 0}, {kMetre, 0, 0}));
  TEntityRecord arc = PeerArc(TEntityType::arc, 0, 1);
  add(arc);
  add(PeerArc(TEntityType::circle, 0, static_cast<float>(2 * std::numbers::pi)));
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.start = {100, 100, 0};
  text.txtsiz = 200;
  text.aspect = 1;
  text.txt = TShortString(platform::Utf8ToOem("Příliš žluťoučký kůň"));
  add(text);
  // A polyline with an arc edge, and a closed one hatched with one family of lines 100 apart.
  auto polyline = [&](const std::vector<testing::TPathPoint>& points, bool closed) {
    const testing::TPathChain path = testing::BuildPath(points);
    TEntityRecord r;
    r.type = TEntityType::polyline;
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = closed;
    return add(r);
  };
  polyline({{0, 0}, {kMetre, 0, 0.5f}, {kMetre, kMetre}}, false);
  TEntityRecord square = polyline({{2000, 0}, {3000, 0}, {3000, 1000}, {2000, 1000}}, true);
  ASSERT_TRUE(ReadEntity(square, square.addr));
  THatchHeader header;
  InitHatchHeader(header);
  TAttributeRecord attribute;
  WriteHatchHeaderAttribute(attribute, header, true);
  ASSERT_TRUE(AddAttribute(attribute, square.attrHead, square.attrTail));
  THatchLine family;
  family.offset = {0, 100, 0};
  WriteHatchLineAttribute(attribute, family, true);
  ASSERT_TRUE(AddAttribute(attribute, square.attrHead, square.attrTail));
  square.hatched = true;
  ASSERT_TRUE(UpdateEntity(square));
  TEntityRecord disc = add(PeerArc(TEntityType::circle, 0, static_cast<float>(2 * std::numbers::pi)));
  disc.Center = {4000, 500, 0};
  disc.Radius = 500;
  WriteHatchHeaderAttribute(attribute, header, true);
  ASSERT_TRUE(AddAttribute(attribute, disc.attrHead, disc.attrTail));
  WriteHatchLineAttribute(attribute, family, true);
  ASSERT_TRUE(AddAttribute(attribute, disc.attrHead, disc.attrTail));
  disc.hatched = true;
  ASSERT_TRUE(UpdateEntity(disc));
  // An insert of a symbol of two lines, a dimension and a wall.
  const TEntityAddress definition = testing::TSymbolFixture::Define("OKNO");
  testing::TSymbolFixture::AddMember(definition, PeerLine({0, 0, 0}, {500, 0, 0}));
  testing::TSymbolFixture::AddMember(definition, PeerLine({0, 0, 0}, {0, 500, 0}));
  TSymbolDefRecord extents = testing::TSymbolFixture::Def(definition);
  extents.min = {0, 0, 0};
  extents.max = {500, 500, 0};
  WriteSymbolDef(extents);
  TEntityRecord insert = testing::TSymbolFixture::Insert("OKNO");
  insert.modmat.m[12] = 5000;
  add(insert);
  TEntityRecord dimension;
  InitLinearDimension(dimension, {0, -1000, 0}, {kMetre, -1000, 0}, {0, -1500, 0});
  EXPECT_TRUE(AddEntity(dimension, CurrentEntityStyle(), h.NewLayer("KOTY")));
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = testing::TWallFixture::AlongX(0, 2 * kMetre, 300);
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  add(wall);

  struct Version {
    const char* setting;
    const char* chosenInSettings;  // none: the settings dialog keeps the version
    const char* acadver;
    const char* polyline;
  } versions[] = {
      {"AutoCad Version 2000", nullptr, "AC1015", "LWPOLYLINE"},
      {"AutoCad Version 14", nullptr, "AC1014", "LWPOLYLINE"},
      {"AutoCad Version 13", nullptr, "AC1012", "POLYLINE"},
      {"AutoCad Version 12", nullptr, "AC1009", "POLYLINE"},
      {"AutoCad Version 12", "AutoCad Version 2000", "AC1015", "LWPOLYLINE"},
      {"AutoCad Version 2000", "AutoCad Version 13", "AC1012", "POLYLINE"},
  };
  for (const Version& v : versions) {
    const std::string name =
        std::string(v.setting) + (v.chosenInSettings ? std::string(" > ") + v.chosenInSettings : "");
    WriteUserRegistryValue(kExportRegistryKey, "DXFOUT_VERSION", v.setting);
    TExportAssignmentViewMaker settingsDialog;
    if (v.chosenInSettings) settingsDialog = [&v] { return std::make_unique<TVersionChosen>(v.chosenInSettings); };
    const TExportAssignmentViewMaker previous = InstallExportAssignmentDialog(settingsDialog);
    BuildExportLayerList(kExportAllLayers);
    const std::filesystem::path target = h.Folder().Path("fuller.dxf");
    ASSERT_EQ(RunDxfExport(target.string()), TDxfExportResult::written) << name;
    InstallExportAssignmentDialog(previous);
    const std::vector<std::string> lines = Summary(target);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    // From version 14 the hatched square and disc are hatches (their outlines the hatches'
    // boundaries); before it their outlines and the hatch lines. The dimension is a dimension of
    // its own style with its block everywhere, its text in the block.
    const bool hatches = v.polyline == std::string("LWPOLYLINE");
    const std::vector<std::string> wanted = {"errors 0", "model ARC 1", hatches ? "model CIRCLE 1" : "model CIRCLE 2",
                                             "text TEXT Příliš žluťoučký kůň", "loaded " + std::string(v.acadver),
                                             "layered DIMENSION KOTY 1"};
    for (const std::string& line : wanted)
      EXPECT_TRUE(Has(lines, line)) << name << ": " << line << "\n" << all;
    EXPECT_EQ(ModelCount(lines, v.polyline), hatches ? 1 : 2) << name << "\n" << all;
    EXPECT_EQ(ModelCount(lines, "HATCH"), hatches ? 2 : 0) << name;
    EXPECT_EQ(ModelCount(lines, "DIMENSION"), 1) << name;
    // The symbol and the wall are inserts of their blocks.
    EXPECT_EQ(ModelCount(lines, "INSERT"), 2) << name;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("block *D1 LINE LINE LINE") && l.find("POINT POINT POINT") != std::string::npos;
    })) << name << "\n" << all;
    EXPECT_TRUE(Has(lines, "block OKNO LINE LINE")) << name << "\n" << all;
    // Each export goes on with the wall blocks' numbers: one "W" block a file, of the wall's lines.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.starts_with("block W") && l.find("LINE LINE LINE LINE") != std::string::npos;
              }),
              1)
        << name << "\n" << all;
    // Nothing of the model lies on layer 0: every entity lies on L0 or KOTY.
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      std::istringstream words(l);
      std::string tag, kind, on;
      return words >> tag >> kind >> on && tag == "layered" && on == "0";
    })) << name << "\n" << all;
    // The line; before 14 the square's ten hatch lines and the disc's nine too.
    EXPECT_GE(ModelCount(lines, "LINE"), 1 + (hatches ? 0 : 10 + 9)) << name << "\n" << all;
    // LibreCAD prints it.
    const auto pdf = h.Folder().Path("fuller.pdf");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_EQ(RunPeer({"/usr/bin/librecad", "dxf2pdf", "-a", target.string()}), 0) << name;
    EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0) << name;
    std::filesystem::remove(pdf);
  }
}

}  // namespace
}  // namespace export_peers_test
}  // namespace kv

#include "dxf/export/export_state.h"
#include "model3d/kern_dll.h"

namespace kv {
namespace export_peers_test {
namespace {

// Polygons, slabs, a 3D element and dimensions, at 12 and 2000: the peers read them clean with
// their faces, the element's one polyface mesh ("DXFOUT_ELEMENTE" "FALSE"), the hatch (from 14)
// and the two dimensions with a block each but one style.
TEST(ExportPeers, FacesMeshesHatchesAndDimensionsReadClean) {
  testing::TAnnotationHarness h;
  testing::TScopedEnv config("XDG_CONFIG_HOME", h.Folder().Path("config"));
  testing::UseNewDrawingSettings();
  InstallSymbolServices();
  InstallDxfServices();
  InstallSolidKernel();
  DrawingSettings().SetLengthUnitSystem(3);
  const TEntityAddress layer = h.layers[0];
  auto add = [&](TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer)) << static_cast<int>(r.type);
    return r;
  };
  auto polygon = [](TEntityType type, std::vector<TVec3> points) {
    TEntityRecord p;
    p.type = type;
    p.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      p.poly[i] = points[i];
      p.isln[i] = true;
    }
    return p;
  };
  // A hatched triangle, a pentagon (kernel pieces) and a slab of four corners 300 high.
  TEntityRecord triangle = add(polygon(TEntityType::polygon, {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}));
  ASSERT_TRUE(ReadEntity(triangle, triangle.addr));
  THatchHeader header;
  InitHatchHeader(header);
  TAttributeRecord attribute;
  WriteHatchHeaderAttribute(attribute, header, true);
  ASSERT_TRUE(AddAttribute(attribute, triangle.attrHead, triangle.attrTail));
  THatchLine family;
  family.offset = {0, 100, 0};
  WriteHatchLineAttribute(attribute, family, true);
  ASSERT_TRUE(AddAttribute(attribute, triangle.attrHead, triangle.attrTail));
  triangle.hatched = true;
  ASSERT_TRUE(UpdateEntity(triangle));
  add(polygon(TEntityType::polygon, {{2000, 0, 0}, {3000, 0, 0}, {3500, 500, 0}, {3000, 1000, 0}, {2000, 1000, 0}}));
  TEntityRecord slab = polygon(TEntityType::slab3d, {{4000, 0, 0}, {5000, 0, 0}, {5000, 1000, 0}, {4000, 1000, 0}});
  slab.thick = {4000, 0, 300};
  add(slab);
  TEntityRecord box;
  box.type = TEntityType::skewbox;
  box.spnt1 = {6000, 0, 0};
  box.spnt2 = {7000, 0, 0};
  box.spnt3 = {6000, 1000, 0};
  box.spnt4 = {6000, 0, 1000};
  add(box);
  for (const float y : {-1000.0f, -3000.0f}) {
    TEntityRecord dimension;
    InitLinearDimension(dimension, {0, y, 0}, {kMetre, y, 0}, {0, y - 500, 0});
    add(dimension);
  }
  WriteUserRegistryValue(kExportRegistryKey, "DXFOUT_ELEMENTE", "FALSE");
  for (const char* version : {"AutoCad Version 2000", "AutoCad Version 12"}) {
    const bool hatches = version == std::string("AutoCad Version 2000");
    WriteUserRegistryValue(kExportRegistryKey, "DXFOUT_VERSION", version);
    BuildExportLayerList(kExportAllLayers);
    const std::filesystem::path target = h.Folder().Path("solids.dxf");
    ASSERT_EQ(RunDxfExport(target.string()), TDxfExportResult::written) << version;
    const std::vector<std::string> lines = Summary(target);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_TRUE(Has(lines, "errors 0")) << version << "\n" << all;
    // The pentagon's pieces (2 or more), the slab's bottom, top and four sides, and the triangle
    // where it is no hatch boundary.
    EXPECT_GE(ModelCount(lines, "3DFACE"), 2 + 6 + (hatches ? 0 : 1)) << version << "\n" << all;
    EXPECT_EQ(ModelCount(lines, "POLYLINE"), 1) << version << "\n" << all;
    EXPECT_EQ(ModelCount(lines, "HATCH"), hatches ? 1 : 0) << version << "\n" << all;
    EXPECT_EQ(ModelCount(lines, "DIMENSION"), 2) << version << "\n" << all;
    for (const char* block : {"block *D1 ", "block *D2 "})
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(block); }))
          << version << ": " << block << "\n" << all;
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("block *D3"); }));
    EXPECT_EQ(DxfExportState().dimStyles.size(), 1u) << version;
    // LibreCAD prints it.
    const auto pdf = h.Folder().Path("solids.pdf");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_EQ(RunPeer({"/usr/bin/librecad", "dxf2pdf", "-a", target.string()}), 0) << version;
    EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0) << version;
    std::filesystem::remove(pdf);
  }
}

}  // namespace
}  // namespace export_peers_test
}  // namespace kv

#include "annotation/wall_dimensions/wall_dim_association.h"
#include "building/rooms/room_label_settings.h"
#include "building/rooms/room_labels.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/undo/undo_journal.h"
#include "dxf/export/block_conversion.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_joins.h"

namespace kv {
namespace export_peers_test {
namespace {

// A small flat at 2000: two walls joined at a corner, a door in the first, the first's wall
// dimension, a table that came in from a peer's file as a block placed on two layers, and a room
// labelled with its name. ezdxf audits the file clean and finds the walls, the dimension and the
// table as inserts of their blocks, the table's block once per layer; LibreCAD prints it (KV_SHOT_DIR
// keeps the PDF to be looked at).
TEST(ExportPeers, AFlatWithWallsADimensionATableAndARoom) {
  testing::TAnnotationHarness h;
  testing::TScopedEnv config("XDG_CONFIG_HOME", h.Folder().Path("config"));
  testing::UseNewDrawingSettings();
  InstallSymbolServices();
  InstallWallServices();
  InstallWallDisplay();
  InstallDxfServices();
  InitUndoJournals();
  RegisterDxfModes();
  DrawingSettings().SetLengthUnitSystem(3);
  BlockCounters() = {};  // a fresh program run

  // The table, written by ezdxf in metres and imported.
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1000");
  SetMappingFileName(h.Folder().Path("none.dfg"));
  const std::string peer = h.Folder().Path("table.dxf");
  ASSERT_EQ(RunPeer({"/usr/bin/python3", testing::FindSourceDir() + "/tools/dxf_peers/make_peer_files.py", "--symbol",
                     peer}),
            0)
      << "ezdxf could not write the file (scripts/install_deps.sh --peers)";
  TMode573Request request;
  request.name = TShortString(peer);
  h.Run(kDxfImportMode, &request);

  const TEntityAddress layer = h.layers[0];
  DrawingSettings().SetCurrentLayer(layer);
  auto wall = [&](TVec3 from, TVec3 to) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, from, to);
    SetAxisWidth(w.Bound, 0.3f * kMetre);
    SetAxisTop(w.Bound, 2.6f * kMetre);
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), layer));
    EnsureEntityNumber(w);
    return w;
  };
  const float m = kMetre;
  TEntityRecord a = wall({0, 0, 0}, {5 * m, 0, 0});
  TEntityRecord b = wall({5 * m, 0, 0}, {5 * m, 4 * m, 0});
  ASSERT_TRUE(JoinWallsAtCorner(a, b, {5 * m, 0, 0}, false, false));
  ASSERT_TRUE(ReadEntity(a, a.addr));
  TEntityRecord door;
  door.type = TEntityType::wallOpen;
  door.Kind = 2;
  door.Bound = a.Bound;
  door.Bound.back = a.Bound.back + 1 * m;
  door.Bound.front = door.Bound.back + 0.9f * m;
  door.Bound.base = 0;
  door.Bound.hite = 2.1f * m;
  door.Depth = 0.3f * m;
  ASSERT_TRUE(AddWallItem(door, a));
  ASSERT_TRUE(StoreEntity(a, false, false, true));
  TWallDimRequest dimensionRequest;
  InitEntityRecord(dimensionRequest.style, TEntityType::wallDim);
  dimensionRequest.style.WallAlign = 1 | 16 | 32 | 64;
  dimensionRequest.style.ExtType = 4 | 8;
  dimensionRequest.style.TextOffset = 0.3f;  // in units of Size, as the command gives them
  dimensionRequest.style.Overshut = 0.5f;
  TEntityRecord dimension;
  BeginUndoStep();
  ASSERT_TRUE(CreateWallDimension(a, dimensionRequest, dimension));
  EndUndoStep(3279);

  const testing::TPathChain outline = testing::BuildPath({{0.15f * m, 0.15f * m}, {4.85f * m, 0.15f * m},
                                                          {4.85f * m, 4 * m}, {0.15f * m, 4 * m}});
  TEntityRecord room;
  room.type = TEntityType::polyline;
  room.firstVertex = outline.head;
  room.lastVertex = outline.tail;
  room.pclos = true;
  room.Typ = 1;
  ASSERT_TRUE(AddEntity(room, CurrentEntityStyle(), layer));
  RoomLabelSettings labels;
  ReadRoomLabelSettings(labels);
  TLabelTexts texts;
  texts[0] = TShortString(platform::Utf8ToOem("Obývák"));
  texts[1] = TShortString("18.33 m2");
  texts[2] = TShortString("17.40 m");
  texts[3] = TShortString("1.01");
  ASSERT_TRUE(WriteRoomLabel(room.addr, labels, texts, 0, {1.5f * m, 3 * m, 0}));

  WriteUserRegistryValue(kExportRegistryKey, "DXFOUT_VERSION", "AutoCad Version 2000");
  BuildExportLayerList(kExportAllLayers);
  const std::string on = ExportLayerName(layer);
  const std::filesystem::path target = h.Folder().Path("flat.dxf");
  ASSERT_EQ(RunDxfExport(target.string()), TDxfExportResult::written);
  const std::vector<std::string> lines = Summary(target);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_TRUE(Has(lines, "errors 0")) << all;
  EXPECT_TRUE(Has(lines, "loaded AC1015")) << all;
  for (const std::string& insert :
       std::vector<std::string>{"insert W1 " + on, "insert W2 " + on, "insert STUL Nabytek", "insert STUL1 Vybaveni"})
    EXPECT_TRUE(Has(lines, insert)) << insert << "\n" << all;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("insert WALLDIM1 "); }))
      << all;
  for (const std::string block : {"block STUL CIRCLE LINE LINE LINE LINE", "block STUL1 CIRCLE LINE LINE LINE LINE"})
    EXPECT_TRUE(Has(lines, block)) << block << "\n" << all;
  // The room, no facility-management export having run, is its outline.
  EXPECT_TRUE(Has(lines, "layered LWPOLYLINE " + on + " 1")) << all;

  const auto pdf = h.Folder().Path("flat.pdf");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_EQ(RunPeer({"/usr/bin/librecad", "dxf2pdf", "-a", target.string()}), 0);
  EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0);
  if (const char* shots = std::getenv("KV_SHOT_DIR"))
    std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "dxf_flat.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  CloseUndoJournals();
}

}  // namespace
}  // namespace export_peers_test
}  // namespace kv
