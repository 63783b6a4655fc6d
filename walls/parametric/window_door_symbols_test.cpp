// The editing cycle of the parametric window and door symbols against the scripted modules
// (libovtest.so: both modules in one, its dialogs answering the scripted results, each call
// logged) and against our own construction module.
#include "walls/parametric/window_door_symbols.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/undo_fixture.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/text_builders.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "geometry/tolerance.h"
#include "platform/text/codepages.h"
#include "platform/system/dynamic_library.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/symbol_define.h"
#include "symbols/library/symbol_files.h"
#include "walls/parametric/window_module_bindings.h"
#include "walls/testing/window_symbol_files.h"
#include "walls/ports/catalogue.h"

namespace kv {
namespace {
namespace window_symbols_test {

namespace fs = std::filesystem;
constexpr double kUnitsPerCentimetre = 10 / 0.79375;

// The scripted module's controls.
struct TScripted {
  TScripted() {
    std::int32_t error = 0;
    module = platform::LoadModule("ovtest", error);
    if (!module) return;
    const auto entry = [&](const char* name) { return platform::ModuleEntry(module, name); };
    reset = reinterpret_cast<decltype(reset)>(entry("OvTestReset"));
    dialog = reinterpret_cast<decltype(dialog)>(entry("OvTestDialogResults"));
    viewer = reinterpret_cast<decltype(viewer)>(entry("OvTestViewerResults"));
    failures = reinterpret_cast<decltype(failures)>(entry("OvTestFailures"));
    height = reinterpret_cast<decltype(height)>(entry("OvTestHeight"));
    block = reinterpret_cast<decltype(block)>(entry("OvTestBlock"));
    log = reinterpret_cast<decltype(log)>(entry("OvTestLog"));
    workFolder = reinterpret_cast<decltype(workFolder)>(entry("OvTestWorkFolder"));
    freed = reinterpret_cast<decltype(freed)>(entry("OvTestFreed"));
    reset();
  }
  ~TScripted() { platform::FreeModule(module); }
  void Dialog(std::vector<std::int32_t> r) { dialog(r.data(), std::int32_t(r.size())); }
  void Viewer(std::vector<std::int32_t> r) { viewer(r.data(), std::int32_t(r.size())); }
  std::string Log() const { return log(); }

  platform::TModuleHandle module = nullptr;
  void (*reset)() = nullptr;
  void (*dialog)(const std::int32_t*, std::int32_t) = nullptr;
  void (*viewer)(const std::int32_t*, std::int32_t) = nullptr;
  void (*failures)(std::int32_t, std::int32_t, std::int32_t) = nullptr;
  void (*height)(float) = nullptr;
  void (*block)(const void*, std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t) = nullptr;
  const char* (*log)() = nullptr;
  const char* (*workFolder)() = nullptr;
  std::int32_t (*freed)() = nullptr;
};

// A 2D editor that answers a script.
class TScriptedEditor final : public testing::TPortFake<TComponentEditorPort> {
 public:
  bool ComponentEditorPresent() override { return true; }
  int RunComponentEditor(int kind, const std::string& folder) override {
    calls.push_back(std::to_string(kind) + " " + folder);
    return at < answers.size() ? answers[at++] : 1;
  }
  std::vector<int> answers;
  std::size_t at = 0;
  std::vector<std::string> calls;
};

// A block of groups as a module builds it: header, groups, vertices.
struct TBlock {
  std::vector<winmod::TPolyGroup> groups;
  std::vector<winmod::TPolyVertex> vertices;

  // A group of the pairs (a, b), identity matrix and the translation.
  void Add(std::int32_t material, const std::vector<std::array<double, 6>>& pairs, std::array<double, 3> t = {}) {
    winmod::TPolyGroup g{};
    g.material = material;
    g.firstVertex = std::int32_t(vertices.size());
    g.vertexCount = std::int32_t(pairs.size());
    g.matrix[0] = g.matrix[4] = g.matrix[8] = 1;
    g.matrix[9] = t[0];
    g.matrix[10] = t[1];
    g.matrix[11] = t[2];
    groups.push_back(g);
    for (const auto& p : pairs) {
      winmod::TPolyVertex v{};
      std::memcpy(v.a, &p[0], sizeof v.a);
      std::memcpy(v.b, &p[3], sizeof v.b);
      vertices.push_back(v);
    }
  }
  // An axis box as a prism along x: B at x0, A at x1.
  void Prism(std::int32_t material, double x0, double x1, double y0, double y1, double z0, double z1) {
    Add(material, {{x1, y0, z0, x0, y0, z0}, {x1, y1, z0, x0, y1, z0}, {x1, y1, z1, x0, y1, z1}, {x1, y0, z1, x0, y0, z1}});
  }
  std::vector<std::uint8_t> Bytes(std::uint32_t& groupAt, std::uint32_t& vertexAt) const {
    groupAt = sizeof(winmod::TPolyBlockHeader);
    vertexAt = groupAt + std::uint32_t(groups.size() * sizeof(winmod::TPolyGroup));
    std::vector<std::uint8_t> bytes(vertexAt + vertices.size() * sizeof(winmod::TPolyVertex));
    const winmod::TPolyBlockHeader h{std::uint32_t(groups.size()), std::uint32_t(vertices.size()), {0, 0}};
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!groups.empty()) std::memcpy(bytes.data() + groupAt, groups.data(), groups.size() * sizeof(winmod::TPolyGroup));
    if (!vertices.empty())
      std::memcpy(bytes.data() + vertexAt, vertices.data(), vertices.size() * sizeof(winmod::TPolyVertex));
    return bytes;
  }
};

class WindowSymbols : public ::testing::Test {
 protected:
  WindowSymbols() : u(2) {
    GeometryState().WorldPixelSize = 0.01f;
    testing::UseShippedMessageTexts();
    InitConfigFileNames();
    fs::create_directories(HomeDirectory());
    SetWindowModuleNames("ovtest", "ovtest");
    work = temp.Path("VIDeda7") + "/";
    platform::HeadlessFileDialog().script.clear();
    platform::HeadlessFileDialog().shown.clear();
  }
  ~WindowSymbols() override {
    SetWindowModuleNames(kWindowDialogModuleName, kWindowConstructionModuleName);
    GeometryState().WorldPixelSize = 1;
    InitConfigFileNames();
  }

  void Script(const TBlock& b) {
    std::uint32_t g = 0, v = 0;
    const std::vector<std::uint8_t> bytes = b.Bytes(g, v);
    s.block(bytes.data(), std::uint32_t(bytes.size()), std::int32_t(b.groups.size()), v, g, std::uint32_t(bytes.size()));
  }
  void WritePar(const std::string& text) {
    fs::create_directories(work);
    testing::WriteFileBytes(WindowParameterFile(work), text);
  }
  std::string Par() const { return testing::ReadFileBytes(WindowParameterFile(work)); }
  bool SymbolMade() const { return fs::exists(WindowSymbolPath(work) + ".SM6"); }
  std::vector<TEntityRecord> Members(const std::string& path, const std::string& name) {
    return testing::SymbolFileMembers(path, name);
  }
  std::vector<std::string> LayerNames() const {
    std::vector<std::string> names;
    ForEachListLayer([&](TEntityAddress, const TLayerRecord& l) {
      names.emplace_back(l.name, kLayerNameSize);
      return true;
    });
    return names;
  }
  std::string Text(int id) const { return std::string(platform::ResourceString(id)); }

  testing::TUndoFixture u;
  testing::FakeMessageBoxes boxes;
  testing::TTempFolder temp;
  TScripted s;
  std::string work;
};

TEST_F(WindowSymbols, TheScriptedModuleLoads) { ASSERT_NE(s.module, nullptr) << "libovtest.so beside the tests"; }

// No symbol yet: the box comes once, the parameter file is cleared of the listed keys only, the
// module is set up, its window made and the dialog accepted, and both symbols are written.
TEST_F(WindowSymbols, WithoutASymbolTheDialogStartsOnAClearedParameterFile) {
  WritePar("[Basics]\r\nVersion=3\r\nElement=2\r\nOwn=5\r\n[Colors]\r\nFrame=3\r\n[Editor]\r\nKey=1\r\n");
  s.Dialog({1});
  const std::vector<std::string> before = LayerNames();
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  EXPECT_EQ(s.Log(),
            "DialogSetzeMassEinheit(2);FensterHoleInfos(0,0,-1,0,0,);FensterErzeuge(2,0,32,25,buffer);"
            "KV_FensterDialog(7)=1;FensterKonstHoleWerte(7);FensterGetPolyElemente(7);FreePolyElemente;");
  ASSERT_EQ(boxes.boxes.size(), 1U);
  EXPECT_EQ(boxes.boxes[0].text, Text(3212));
  EXPECT_EQ(s.workFolder(), work);
  const platform::TIniFile par = platform::TIniFile::FromBytes(Par());
  EXPECT_FALSE(par.SectionExists("Colors"));
  EXPECT_FALSE(par.KeyExists("Basics", "Version"));
  EXPECT_FALSE(par.KeyExists("Basics", "Element"));
  EXPECT_TRUE(par.KeyExists("Basics", "Own"));
  EXPECT_TRUE(par.KeyExists("Editor", "Key"));
  EXPECT_EQ(ReadSymbolFileVersion(WindowSymbolPath(work)), 1);
  EXPECT_EQ(Members(WindowSymbolPath(work), "W").size(), 1U);
  const std::vector<TEntityRecord> hole = Members(WindowHolePath(work), "H");
  ASSERT_EQ(hole.size(), 1U);
  EXPECT_EQ(hole[0].type, TEntityType::polygon);
  EXPECT_EQ(hole[0].npnts, 4);
  EXPECT_EQ(LayerNames(), before) << "no temporary layer is left";
}

TEST_F(WindowSymbols, ModuleParametersKeepTheParameterFile) {
  const std::string text = "[mb-Params]\r\nWidth=80\r\n[Colors]\r\nFrame=3\r\n";
  WritePar(text);
  s.Dialog({1});
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  EXPECT_EQ(Par(), text);
  EXPECT_TRUE(HasModuleParameters(work));
}

// A cancel asks first: No goes back to the dialog, Yes ends with 0 and no symbol.
TEST_F(WindowSymbols, ACancelAsksAndNoReturnsToTheDialog) {
  s.Dialog({0, 1});
  boxes.answer = platform::kIdNo;
  EXPECT_EQ(EditWindowDoor3DSymbol(kDoorSymbol, work), 1);
  EXPECT_NE(s.Log().find("KV_TuerDialog(7)=0;KV_TuerDialog(7)=1;"), std::string::npos) << s.Log();
  ASSERT_EQ(boxes.boxes.size(), 2U);
  EXPECT_EQ(boxes.boxes[1].caption, Text(3210));
  EXPECT_EQ(boxes.boxes[1].text, Text(3211));
  EXPECT_EQ(boxes.boxes[1].style, platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2);

  fs::remove_all(work);
  s.reset();
  s.Dialog({0});
  boxes.answer = platform::kIdYes;
  EXPECT_EQ(EditWindowDoor3DSymbol(kDoorSymbol, work), 0);
  EXPECT_FALSE(SymbolMade());
  EXPECT_EQ(s.Log().find("FensterGetPolyElemente"), std::string::npos);
}

// The 2D editor runs after an accepted dialog when it is there: 2 goes back to the dialog.
TEST_F(WindowSymbols, TheEditorsTwoReturnsToTheDialog) {
  TScriptedEditor editor;
  editor.answers = {2, 1};
  s.Dialog({2, 1});
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"1 " + work, "1 " + work}));
  EXPECT_TRUE(SymbolMade());
}

TEST_F(WindowSymbols, AFailingWindowEndsWithZeroAndAFailingListMakesNoSymbol) {
  s.Dialog({1});
  s.failures(1, 0, 0);
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 0);
  EXPECT_EQ(s.Log().find("KV_FensterDialog"), std::string::npos);
  s.reset();
  s.Dialog({1});
  s.failures(0, 1, 1);
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  EXPECT_FALSE(SymbolMade());
  EXPECT_EQ(s.Log().find("FreePolyElemente"), std::string::npos);
}

// A module that does not load is reported by the loader and nothing is called.
TEST_F(WindowSymbols, AMissingModuleIsReportedAndNothingIsCalled) {
  SetWindowModuleNames("ovmissing", "ovtest");
  s.Dialog({1});
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 0);
  EXPECT_EQ(s.Log(), "");
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_NE(boxes.boxes[0].text.find("ovmissing"), std::string::npos) << boxes.boxes[0].text;
}

// Loading another definition copies its symbol and parameter file into the work folder; a
// definition without a parameter file brings only its symbol (and so the viewer).
TEST_F(WindowSymbols, LoadingCopiesTheSymbolAndItsParameterFile) {
  s.Dialog({1});
  ASSERT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  const std::string library = temp.Path("lib") + "/";
  fs::create_directories(library);
  fs::copy_file(WindowSymbolPath(work) + ".SM6", library + "OKNO.SM6");
  testing::WriteFileBytes(library + "OKNO.PAR", "[mb-Params]\r\nWidth=120\r\n");
  fs::copy_file(WindowSymbolPath(work) + ".SM6", library + "HOLY.SM6");

  const std::string other = temp.Path("VIDeda8") + "/";
  platform::HeadlessFileDialog().Choose(library + "OKNO.SM6");
  s.reset();
  s.Dialog({3, 1});
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, other), 1);
  EXPECT_EQ(testing::ReadFileBytes(WindowParameterFile(other)), "[mb-Params]\r\nWidth=120\r\n");
  ASSERT_EQ(platform::HeadlessFileDialog().shown.size(), 1U);
  EXPECT_EQ(platform::HeadlessFileDialog().shown[0].kind, platform::TFileDialogKind::save);
  EXPECT_EQ(platform::HeadlessFileDialog().shown[0].defaultExtension, "SM6");

  platform::HeadlessFileDialog().Choose(library + "HOLY.SM6");
  testing::WriteFileBytes(WindowParameterFile(other), "[Basics]\r\nElement=1\r\n");
  s.reset();
  s.Viewer({3, 1});
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, other), 1);
  EXPECT_EQ(testing::ReadFileBytes(WindowParameterFile(other)), "[Basics]\r\nElement=1\r\n");
  EXPECT_EQ(testing::ReadFileBytes(WindowSymbolPath(other) + ".SM6"), testing::ReadFileBytes(library + "HOLY.SM6"));
  EXPECT_EQ(s.Log(), "DialogSetzeMassEinheit(2);FensterHoleInfos(0,0,-1,0,0,);KV_ViewerDialog=3;"
                     "DialogSetzeMassEinheit(2);FensterHoleInfos(0,0,-1,0,0,);KV_ViewerDialog=1;");
}

// A symbol without a version opens the viewer, which forgets the module's parameters each time;
// its 4 starts a new definition in the full dialog on a cleared parameter file.
TEST_F(WindowSymbols, AVersionZeroSymbolOpensTheViewerFirst) {
  fs::create_directories(work);
  TEntityRecord line = u.Line(0, 0);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), u.layers[1]));
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, u.layers[1]);
  TSymbolDefRecord def;
  ASSERT_TRUE(DefineSymbolFromEntities(def, filter, TVec3{}, "OLD", TDefineSymbolOptions{}));
  ASSERT_EQ(WriteSymbolFile(def, WindowSymbolPath(work)), kSymbolFileWritten);
  ASSERT_EQ(ReadSymbolFileVersion(WindowSymbolPath(work)), 0);
  WritePar("[mb-Params]\r\nWidth=1\r\n[Colors]\r\nFrame=2\r\n[Own]\r\nA=1\r\n");
  s.Viewer({4});
  s.Dialog({1});
  EXPECT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  EXPECT_NE(s.Log().find("KV_ViewerDialog=4;DialogSetzeMassEinheit(2);FensterHoleInfos(0,0,-1,0,0,);"
                         "FensterErzeuge(2,0,32,25,buffer);KV_FensterDialog(7)=1;"),
            std::string::npos)
      << s.Log();
  EXPECT_EQ(Par(), "[Own]\r\nA=1\r\n");
  EXPECT_EQ(ReadSymbolFileVersion(WindowSymbolPath(work)), 1);
}

// Prisms become slabs, a box on its side one slab, any other group 2 + n polygons, each in the
// colour of its material by [Colors].
TEST_F(WindowSymbols, GroupsBecomeSlabsAndPolygonsInTheirColours) {
  TBlock b;
  b.Prism(74, 0, -10, 0, 20, 0, 2);  // glass
  // A frame member standing upright, given lying on its side: front face B, back face A.
  b.Add(1, {{0, 20, 4, 0, 20, 0}, {-10, 20, 4, -10, 20, 0}, {-10, 0, 4, -10, 0, 0}, {0, 0, 4, 0, 0, 0}});
  // A panel of five pairs that differ in z: no prism.
  b.Add(79, {{0, 0, 1, 0, 0, 0}, {-5, 0, 1, -5, 0, 0}, {-6, 5, 1, -6, 5, 0}, {-3, 8, 1, -3, 8, 0}, {0, 5, 1, 0, 5, 0}});
  Script(b);
  WritePar("[mb-Params]\r\nA=1\r\n[Colors]\r\nFrame=3\r\nGlas=5\r\nPanel=6\r\n");
  s.Dialog({1});
  ASSERT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  const std::vector<TEntityRecord> members = Members(WindowSymbolPath(work), "W");
  ASSERT_EQ(members.size(), 2U + 7U);
  EXPECT_EQ(members[0].type, TEntityType::slab3d);
  EXPECT_EQ(members[0].color, 5);
  EXPECT_EQ(members[1].type, TEntityType::slab3d);
  EXPECT_EQ(members[1].color, 3);
  EXPECT_EQ(members[1].npnts, 4);
  for (std::size_t i = 2; i < members.size(); ++i) {
    EXPECT_EQ(members[i].type, TEntityType::polygon);
    EXPECT_EQ(members[i].color, 6);
  }
  EXPECT_EQ(members[2].npnts, 5);
  EXPECT_EQ(members[4].npnts, 4);
}

// A door's rule: with Material 0 the panel takes the glass colour, otherwise the glass the panel's.
TEST_F(WindowSymbols, ADoorsMaterialRuleSharesOneColour) {
  for (const int material : {0, 1}) {
    SCOPED_TRACE(material);
    TBlock b;
    b.Prism(74, 0, -10, 0, 20, 0, 2);
    b.Prism(80, 0, -10, 20, 30, 0, 2);
    Script(b);
    WritePar("[mb-Params]\r\nA=1\r\n[Basics]\r\nElement=2\r\n[Colors]\r\nGlas=5\r\nPanel=6\r\nMaterial=" +
             std::to_string(material) + "\r\n");
    s.Dialog({1});
    ASSERT_EQ(EditWindowDoor3DSymbol(kDoorSymbol, work), 1);
    const std::vector<TEntityRecord> members = Members(WindowSymbolPath(work), "D" + std::to_string(material));
    ASSERT_EQ(members.size(), 2U);
    const int expected = material == 0 ? 5 : 6;
    EXPECT_EQ(members[0].color, expected);
    EXPECT_EQ(members[1].color, expected);
  }
}

// Element 2, type 9: one slab over the outline, Thick centimetres high, in the frame colour.
TEST_F(WindowSymbols, APlainPanelDoorIsOneSlabOfItsThickness) {
  TBlock b;
  b.Prism(79, 0, -90, 0, 200, 0, 4);
  Script(b);
  WritePar("[mb-Params]\r\nA=1\r\n[Basics]\r\nElement=2\r\nType=9\r\n[Measures]\r\nThick=4\r\n[Colors]\r\nFrame=2\r\n");
  s.Dialog({1});
  ASSERT_EQ(EditWindowDoor3DSymbol(kDoorSymbol, work), 1);
  const std::vector<TEntityRecord> members = Members(WindowSymbolPath(work), "P");
  ASSERT_EQ(members.size(), 1U);
  const TEntityRecord& slab = members[0];
  EXPECT_EQ(slab.type, TEntityType::slab3d);
  EXPECT_EQ(slab.color, 2);
  EXPECT_NEAR(slab.thick.z - slab.poly[0].z, 4 * kUnitsPerCentimetre, 1e-3);
  EXPECT_EQ(slab.npnts, 4);
  EXPECT_EQ(ReadSymbolFileVersion(WindowSymbolPath(work)), 1);
}

// Forged blocks: a group whose vertices leave the list, whose count is 0 or 40, or whose record
// lies past the block is skipped, all of them counted in one message.
TEST_F(WindowSymbols, ForgedGroupsAreSkippedWithOneMessage) {
  TBlock b;
  b.Prism(1, 0, -10, 0, 20, 0, 2);
  b.Prism(1, 0, -10, 0, 20, 0, 2);
  b.Prism(1, 0, -10, 0, 20, 0, 2);
  b.Prism(1, 0, -10, 0, 20, 0, 2);
  b.groups[1].firstVertex = 14;  // 14..17 past the 16 vertices
  b.groups[2].vertexCount = 0;
  b.groups[3].vertexCount = 40;
  std::uint32_t g = 0, v = 0;
  const std::vector<std::uint8_t> bytes = b.Bytes(g, v);
  // Six groups declared: the last two records lie past the block.
  s.block(bytes.data(), std::uint32_t(bytes.size()), 6, v, g, std::uint32_t(bytes.size()));
  WritePar("[mb-Params]\r\nA=1\r\n");
  s.Dialog({1});
  testing::FakeStatus status;
  ASSERT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  EXPECT_EQ(Members(WindowSymbolPath(work), "F").size(), 1U);
  TShortString skipped;
  AssignMessageText(skipped, kShortStringMax, Msg(6738));
  int messages = 0;
  for (const std::string& call : status.calls)
    if (call.find(std::string(skipped.View())) != std::string::npos) {
      ++messages;
      EXPECT_NE(call.find(std::string(skipped.View()) + "5"), std::string::npos) << call;
    }
  EXPECT_EQ(messages, 1) << ::testing::PrintToString(status.calls);
  EXPECT_EQ(s.freed(), 1);
}

// The temporary layer's name is counted on past every layer that has it: no user's layer is
// taken, however many of the time counter's names are in use.
TEST_F(WindowSymbols, TheTemporaryLayerNeverTakesAUsersLayer) {
  const std::int32_t now = GetTimeTicks();
  std::vector<TEntityAddress> mine;
  for (int i = -2; i < 300; ++i) {
    TLayerRecord layer;
    ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
    char name[kLayerNameSize + 1];
    std::snprintf(name, sizeof name, "%-8d", (now + i) % 100000000);
    std::memcpy(layer.name, name, kLayerNameSize);
    ASSERT_TRUE(WriteLayer(layer));
    TEntityRecord line = u.Line(float(i), 0);
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), layer.addr));
    mine.push_back(layer.addr);
  }
  const std::vector<std::string> before = LayerNames();
  WritePar("[mb-Params]\r\nA=1\r\n");
  s.Dialog({1});
  ASSERT_EQ(EditWindowDoor3DSymbol(kWindowSymbol, work), 1);
  EXPECT_EQ(LayerNames(), before);
  for (const TEntityAddress at : mine) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(at, layer));
    EXPECT_EQ(layer.cnt, 1) << std::string(layer.name, kLayerNameSize);
  }
}

TEST_F(WindowSymbols, ResetRemovesExactlyTheListedKeys) {
  WritePar("[Basics]\r\nVersion=1\r\nElement=2\r\nElementname=D\r\nType=1\r\nTypename=T\r\nKeep=1\r\n"
           "[mb-Params]\r\nW=1\r\n[Colors]\r\nFrame=1\r\n[Measures]\r\nThick=5\r\n[Other]\r\nX=2\r\n");
  ResetParameterFile(work);
  EXPECT_EQ(Par(), "[Basics]\r\nKeep=1\r\n[Other]\r\nX=2\r\n");
}

}  // namespace window_symbols_test
}  // namespace
}  // namespace kv
