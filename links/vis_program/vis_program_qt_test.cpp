// The visualisation program link against a fake KAVRELvis (python3-dbus) on a private bus, through
// the program's own bus client.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "automation/testing/private_bus.h"
#include "commands2d/testing/construction_fixture.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/headless_display.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "links/vis_program/vis_program.h"
#include "links/vis_program/vis_program_dbus_qt.h"
#include "links/vis_program/vis_program_link.h"
#include "platform/dialogs/message_box.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace vis_program_qt_test {

// The fake program: every request it is sent is one line on standard output. VIS_STATE is what
// the state query answers; VIS_TREE (python literal) the material tree: a list of items, each
// ('folder', [items]) or ('leaf', path, [names]).
const char kFakeProgram[] = R"(
import dbus, dbus.service, dbus.mainloop.glib, os, sys
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
P = 'cz.morvalin.KavrelVis'
def L(*a): print(*a, flush=True)
count = [0]
def path():
    count[0] += 1
    return '/cz/morvalin/KavrelVis/o%d' % count[0]
def verts(a): return ' '.join('%.4f,%.4f,%.4f,%.4f,%.4f' % tuple(round(float(x), 4) + 0.0 for x in v) for v in a)
class Obj(dbus.service.Object):
    def __init__(s, what):
        s.p = path(); s.what = what; dbus.service.Object.__init__(s, bus, s.p)
    @dbus.service.method(P + '.Object', in_signature='i')
    def SetKind(s, k): L('kind', s.what, int(k))
    @dbus.service.method(P + '.Object', in_signature='aai', out_signature='n')
    def SetMatrix(s, m):
        L('matrix', s.what, ';'.join(','.join(str(int(x)) for x in r) for r in m)); return 1
    @dbus.service.method(P + '.Object', in_signature='b', out_signature='n')
    def InsertIntoWorld(s, b): L('insert', s.what, bool(b)); return 1
class Part(dbus.service.Object):
    def __init__(s):
        s.p = path(); s.polys = 0; s.name = ''; dbus.service.Object.__init__(s, bus, s.p)
    @dbus.service.method(P + '.Part', in_signature='sii', out_signature='n')
    def SetName(s, name, a, b):
        s.name = str(name)
        if s.polys: L('name', s.name, int(a), int(b))
        return 1 if s.polys else 0
    @dbus.service.method(P + '.Part', in_signature='ii', out_signature='o')
    def Object(s, a, b):
        s.obj = Obj('part:' + s.name); return s.obj.p
    @dbus.service.method(P + '.Part', in_signature='na(ddddd)')
    def AddPolygon(s, n, a):
        s.polys += 1; L('poly', s.p, int(n), verts(a))
    @dbus.service.method(P + '.Part', in_signature='iia(ddddd)')
    def AddOpening(s, k, n, a): L('opening', s.p, int(k), int(n), verts(a))
    @dbus.service.method(P + '.Part', in_signature='ios')
    def SetMaterial(s, a, m, t): L('material', s.p, int(a), mats[str(m)], '[' + str(t) + ']')
mats = {}
class Material(dbus.service.Object):
    def __init__(s):
        s.p = path(); s.c = 0; dbus.service.Object.__init__(s, bus, s.p); mats[s.p] = 'm%d' % len(mats)
    @dbus.service.method(P + '.Material', in_signature='i')
    def SetColour(s, c): s.c = int(c); L('newmaterial', mats[s.p], s.c)
    @dbus.service.method(P + '.Material', out_signature='i')
    def Colour(s): return s.c
    @dbus.service.method(P + '.Material', in_signature='i')
    def SetDiffuse(s, v): pass
    @dbus.service.method(P + '.Material', in_signature='d')
    def SetAmbient(s, v): pass
    @dbus.service.method(P + '.Material', in_signature='d')
    def SetSpecular(s, v): pass
    @dbus.service.method(P + '.Material', in_signature='d')
    def SetShininess(s, v): pass
    @dbus.service.method(P + '.Material', in_signature='i')
    def SetTransparency(s, v): pass
    @dbus.service.method(P + '.Material', in_signature='i')
    def SetFlags(s, v): pass
class Tree(dbus.service.Object):
    def __init__(s, items):
        s.p = path(); s.items = items; dbus.service.Object.__init__(s, bus, s.p)
    @dbus.service.method(P + '.Tree', out_signature='i')
    def Count(s): return len(s.items)
    @dbus.service.method(P + '.Tree', in_signature='i', out_signature='bosas')
    def Item(s, i):
        it = s.items[i - 1]
        if it[0] == 'folder': return (True, Tree(it[1]).p, '', dbus.Array([], signature='s'))
        return (False, '/', it[1], dbus.Array(it[2], signature='s'))
class App(dbus.service.Object):
    def __init__(s): dbus.service.Object.__init__(s, bus, '/cz/morvalin/KavrelVis')
    @dbus.service.method(P + '.Application', out_signature='n')
    def WindowFlag(s): L('A1'); return 0
    @dbus.service.method(P + '.Application', in_signature='xiii', out_signature='n')
    def AttachWindow(s, w, a, b, c): L('A2', int(a), int(b), int(c)); return 1
    @dbus.service.method(P + '.Application', in_signature='i')
    def SetState(s, v): L('A3', int(v))
    @dbus.service.method(P + '.Application', out_signature='i')
    def State(s): return int(os.environ.get('VIS_STATE', '0'))
    @dbus.service.method(P + '.Application', out_signature='o')
    def CurrentScene(s): L('A5'); return Obj('scene').p
    @dbus.service.method(P + '.Application', out_signature='n')
    def SceneKept(s): return 1
    @dbus.service.method(P + '.Application', out_signature='o')
    def NewScene(s): L('A7'); return Obj('scene').p
    @dbus.service.method(P + '.Application', in_signature='o')
    def UseScene(s, o): L('A8')
    @dbus.service.method(P + '.Application', in_signature='a(ii)')
    def ConfigurePairs(s, a): L('A9 pairs', ' '.join('%d,%d' % (int(x), int(y)) for x, y in a))
    @dbus.service.method(P + '.Application', in_signature='i')
    def ConfigureValue(s, v): L('A9 value', int(v))
    @dbus.service.method(P + '.Application', in_signature='iiii')
    def ConfigureItem(s, a, b, c, d): L('A9 item', int(a), int(b), int(c), int(d))
    @dbus.service.method(P + '.Application', in_signature='ii', out_signature='o')
    def NewPart(s, a, b): return Part().p
    @dbus.service.method(P + '.Application', out_signature='o')
    def NewMaterial(s): return Material().p
    @dbus.service.method(P + '.Application', in_signature='siao', out_signature='o')
    def Group(s, name, n, objs):
        L('group', str(name), int(n), len(objs)); return Obj('group:' + str(name)).p
    @dbus.service.method(P + '.Application', out_signature='n')
    def Refresh(s): L('A13'); return 1
    @dbus.service.method(P + '.Application', in_signature='i')
    def RefreshWith(s, v): L('A13', int(v))
    @dbus.service.method(P + '.Application', out_signature='o')
    def MaterialTree(s): return Tree(eval(os.environ.get('VIS_TREE', '[]'))).p
app = App()
name = dbus.service.BusName(P, bus)
L('ready')
GLib.MainLoop().run()
)";

// The faces a line gives, by the line's start x: a scripted face generator stands in for solids.
struct TFace {
  // Goes into the record's user0; the tests here use 1 throughout.
  std::int16_t kind;
  std::int16_t colour;
  // Corners in drawing units. Their number becomes npnts, and their order is the order the program
  // receives them in.
  std::vector<TVec3> points;
};
// The face lists live in one function-local map because ScriptedFaces is registered as a plain
// function and cannot see the fixture. The fixture clears the map when it is built and when it
// ends, so no test inherits faces from the one before.
std::map<int, std::vector<TFace>>& Faces() {
  static std::map<int, std::vector<TFace>> faces;
  return faces;
}
// Called by the display pipeline in place of the real generator for a line. The line's own
// geometry is ignored: its start x, cut to a whole number, is the key into Faces(), so a line from
// (2,0,0) yields the list stored under 2. Lines that are to give different faces therefore need
// different whole start values.
void ScriptedFaces(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool, TFaceCallback face) {
  // An x without an entry gets an empty list here, so such a line yields no faces.
  for (const TFace& f : Faces()[static_cast<int>(entity.pt1.x)]) {
    // A new record for each face, so nothing of the previous polygon's points or colour stays in
    // it.
    TEntityRecord r;
    r.type = TEntityType::polygon;
    r.user0 = f.kind;
    r.color = f.colour;
    r.npnts = static_cast<std::int16_t>(f.points.size());
    for (std::size_t i = 0; i < f.points.size(); ++i) r.poly[i] = f.points[i];
    // The same record is passed for both entity arguments, and the caller's matrix goes through
    // unchanged.
    face(ctx, r, r, 0, 0, false, matrix);
  }
}

// One drawing unit is 0.79375 mm, so a metre is about 1259.84 units. A face of this size arrives
// as 1.0000 in the fake's log, and one of 10 units as 0.0079.
constexpr float kUnitsPerMetre = 1000 / 0.79375f;

// A square in the plane z = 0 with its lower left corner at (x, 0), counter-clockwise seen from
// above. The expected polygon lines depend on this corner order.
std::vector<TVec3> Square(float x, float size) {
  return {{x, 0, 0}, {x + size, 0, 0}, {x + size, size, 0}, {x, size, 0}};
}

// Sets up a drawing with scripted faces, a known palette, a texture file of its own and a client
// on a private bus. The fake program is not started here: a test calls StartFake when it wants the
// program to be reachable, runs a command and then reads Log.
class VisProgramLink : public testing::TConstructionFixture {
 protected:
  // The members are already built when this body runs, so the environment variables for the data
  // and config folders are in place before the file names are worked out from them.
  VisProgramLink() {
    InitConfigFileNames();
    Fresh(3);
    display.emplace(64, 64, false);
    // The drawing's name turns up in the part and group names, as in "{6658}|HAUS|L0|1".
    Sys().drawingName = "HAUS";
    RegisterFaceGenerator(TEntityType::line, TFaceVariant::plain, ScriptedFaces);
    // Colours 1 and 2 have the same RGB on purpose, so that the sharing of materials can be seen.
    // Colour 5 is used for the hidden layer alone; if it leaked through, a further material would
    // appear in the log.
    DeviceSetPaletteRGB(1, 255, 0, 0);
    DeviceSetPaletteRGB(2, 255, 0, 0);
    DeviceSetPaletteRGB(3, 0, 0, 255);
    DeviceSetPaletteRGB(4, 0, 255, 0);
    DeviceSetPaletteRGB(5, 9, 9, 9);
    Faces().clear();
    textures = home.Path("scene.kvt");
    // With a path already stored, the commands find the texture file without opening the save
    // dialog.
    WriteOptionString(kVisOptionSection, kVisOptionKey, textures);
    // Without a bus, client and before stay null; the tests check bus.Ok() first and stop there.
    if (bus.Ok()) {
      client = MakeVisProgramClient(bus.Connect());
      before = InstallVisProgram(client.get());
    }
  }
  // The earlier program is put back while client still exists, since members are destroyed after
  // this body. Otherwise the installed pointer would outlive its object.
  ~VisProgramLink() override {
    InstallVisProgram(before);
    StopFake();
    Faces().clear();
    display.reset();
  }
  // Starts the fake and returns true once it has printed "ready". It prints that after it has
  // taken its bus name, so the client can reach it from then on.
  bool StartFake(const std::string& state = "0", const std::string& tree = "[]") {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the fake's SessionBus() at the private bus instead of the user's own session.
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    env.insert("VIS_STATE", QString::fromStdString(state));
    env.insert("VIS_TREE", QString::fromStdString(tree));
    fake.setProcessEnvironment(env);
    fake.start("/usr/bin/python3", {"-c", kFakeProgram});
    if (!fake.waitForStarted(5000)) return false;
    // Waits at most 100 times 100 ms, about ten seconds, for the first line.
    for (int i = 0; i < 100 && !fake.canReadLine(); ++i) fake.waitForReadyRead(100);
    // Reading the line also removes it, so "ready" does not show up in Log. After a timeout the
    // line is empty and the result is false.
    return QString::fromUtf8(fake.readLine()).trimmed() == "ready";
  }
  // May be called again on a stopped fake, as happens when Log has ended it before the destructor
  // runs. Killing loses no logged lines because the fake flushes each one. The wait lets the same
  // QProcess be started again for a next case.
  void StopFake() {
    if (fake.state() == QProcess::NotRunning) return;
    fake.kill();
    fake.waitForFinished(3000);
  }
  // What the fake logged, line by line (the fake ended first).
  std::vector<std::string> Log() {
    // Gives the last lines up to 200 ms to arrive before the fake is ended. The output stays
    // readable afterwards, but reading it empties the buffer, so a test keeps the result or calls
    // this once per start.
    fake.waitForReadyRead(200);
    StopFake();
    std::vector<std::string> lines;
    std::istringstream in(fake.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines whose first words are exactly the given ones, in log order. The space after the word
  // keeps "A1" from matching "A13", while the second test catches a request logged without
  // arguments, such as a bare "A13".
  static std::vector<std::string> Of(const std::vector<std::string>& lines, const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.rfind(word + " ", 0) == 0 || l == word) out.push_back(l);
    return out;
  }
  void HideLayer(int n) {
    // This is a copy of the record; the change takes effect through WriteLayer.
    TLayerRecord layer = h().Layer(h().layers[static_cast<std::size_t>(n)]);
    layer.Visible = false;
    WriteLayer(layer);
  }

  // Declared before the two environment settings because their values are built from its path.
  testing::TTempFolder home{"kv_visprog"};
  testing::TScopedEnv data{"XDG_DATA_HOME", home.Dir() + "/data"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", home.Dir() + "/config"};
  testing::TPrivateBus bus;
  // Declared after the bus, so it is destroyed before it.
  std::unique_ptr<TVisProgram> client;
  TVisProgram* before = nullptr;
  QProcess fake;
  std::string textures;
  // Optional because it is built in the constructor's body, after the drawing has been made by
  // Fresh.
  std::optional<testing::THeadlessDisplay> display;
};

// Covers a whole transfer: which faces are sent, how they are split into parts and groups, and the
// materials and texture coordinates they get.
TEST_F(VisProgramLink, LayersBecomePartsPerColourGroupedAndInsertedOnce) {
  ASSERT_TRUE(bus.Ok());
  ASSERT_TRUE(StartFake());
  // L0 has a section without keys, so its colours fall back to "Dummy" + n and scale 1. L1 sets
  // both values for colour 4.
  home.Write("scene.kvt", "[L0]\r\n[L1]\r\nFarbe4=Brick\r\nSkalierung4=2\r\n");
  // L0: faces of colours 1, 2 (the RGB of 1) and 3, and a collinear one; L1: colour 4; L2 hidden.
  Line({0, 0, 0}, {1, 0, 0}, 0);
  // The start x picks the face list and the last argument the layer: starts 0 and 1 lie on layer
  // 0, start 2 on layer 1 and start 3 on layer 2.
  Line({1, 0, 0}, {2, 0, 0}, 0);
  Line({2, 0, 0}, {1, 0, 0}, 1);
  Line({3, 0, 0}, {1, 0, 0}, 2);
  Faces()[0] = {{1, 1, Square(0, kUnitsPerMetre)}, {1, 2, Square(2 * kUnitsPerMetre, 10)}};
  // Both faces have colour 3 and so end up in one part. The second has its three points on the x
  // axis and therefore no normal.
  Faces()[1] = {{1, 3, Square(4 * kUnitsPerMetre, 10)}, {1, 3, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}}};
  Faces()[2] = {{1, 4, Square(0, kUnitsPerMetre)}};
  Faces()[3] = {{1, 5, Square(0, 10)}};
  HideLayer(2);

  const TVisSendRun run = TViewOvrinOEM().run;
  EXPECT_TRUE(run.programFound);
  // Colours 1, 2 and 3 of L0 and colour 4 of L1. Parts follow the colour number, so 1 and 2 stay
  // separate although they share a material.
  EXPECT_EQ(run.parts, 4);
  EXPECT_EQ(run.layerGroups, 1);
  EXPECT_TRUE(run.inserted);
  const std::vector<std::string> log = Log();
  // The fake logs a name, and answers 1, for a part that has polygons; an empty part would leave
  // no line here.
  EXPECT_EQ(Of(log, "name"), (std::vector<std::string>{"name {6658}|HAUS|L0|1 -1 1", "name {6658}|HAUS|L0|2 -1 1",
                                                       "name {6658}|HAUS|L0|3 -1 1", "name {6658}|HAUS|L1|4 -1 1"}));
  // The numbers are the count passed and the length of the object list. L0's group holds three
  // parts; the drawing's group holds two objects, L0's group and L1's single part.
  EXPECT_EQ(Of(log, "group"), (std::vector<std::string>{"group {6659} HAUS L0 3 3", "group {6659} HAUS 2 2"}))
      << "a layer group for L0, L1's part directly, one drawing group";
  EXPECT_EQ(Of(log, "insert"), std::vector<std::string>{"insert group:{6659} HAUS False"});
  // Red is in the lowest byte: red gives 255, blue 255 * 65536 = 16711680 and green 255 * 256 =
  // 65280.
  EXPECT_EQ(Of(log, "newmaterial"), (std::vector<std::string>{"newmaterial m0 255", "newmaterial m1 16711680",
                                                              "newmaterial m2 65280"}))
      << "colours 1 and 2 share a material";
  // Polygons come in the order of layers and colours: 0 is colour 1, 1 is colour 2, 2 and 3 are
  // colour 3 with the collinear face last, and 4 is colour 4 on L1.
  const std::vector<std::string> polys = Of(log, "poly");
  ASSERT_EQ(polys.size(), 5u) << "nothing of the hidden layer";
  // A face in the xy plane with scale 1: u = y / 0.4, v = x / 0.4.
  EXPECT_NE(polys[0].find(" 4 0.0000,0.0000,0.0000,0.0000,0.0000 1.0000,0.0000,0.0000,0.0000,2.5000 "
                          "1.0000,1.0000,0.0000,2.5000,2.5000 "),
            std::string::npos)
      << polys[0];
  // The scale divides the coordinates: 1 / (0.4 * 2) = 1.25, where scale 1 gives 2.5.
  EXPECT_NE(polys[4].find("1.0000,1.0000,0.0000,1.2500,1.2500"), std::string::npos) << "scale 2: " << polys[4];
  EXPECT_NE(polys[3].find(" 3 0.0000,0.0000,0.0000,0.0000,0.0000 0.0079,0.0000,0.0000,0.0000,0.0000 "),
            std::string::npos)
      << "a collinear face: u = v = 0 " << polys[3];
  // One material line per polygon, in the same order, so the indices match those of polys.
  const std::vector<std::string> materials = Of(log, "material");
  ASSERT_EQ(materials.size(), 5u);
  EXPECT_NE(materials[0].find("-1 m0 [Dummy1]"), std::string::npos) << "a section without keys: " << materials[0];
  EXPECT_NE(materials[3].find("m1 []"), std::string::npos) << "a collinear face: no texture " << materials[3];
  EXPECT_NE(materials[4].find("m2 [Brick]"), std::string::npos) << materials[4];
  EXPECT_EQ(Of(log, "A9 value").size(), 13u);
  EXPECT_EQ(Of(log, "A9 item").size(), 10u);
  // State 0 opens the transfer and 31 closes it.
  EXPECT_EQ(Of(log, "A3"), (std::vector<std::string>{"A3 0", "A3 31"}));
  EXPECT_EQ(Of(log, "A13"), (std::vector<std::string>{"A13", "A13 262144"}));
}

// The fake reports state 1, which makes the transfer ask question 6655 first. Yes sends into the
// scene as it is, No has a new scene made and used, and Cancel sends no geometry.
TEST_F(VisProgramLink, AnOpenSceneIsAskedAboutAndCancelEndsTheTransfer) {
  ASSERT_TRUE(bus.Ok());
  home.Write("scene.kvt", "");
  Line({0, 0, 0}, {1, 0, 0}, 0);
  Faces()[0] = {{1, 1, Square(0, 10)}};
  const struct {
    int answer;
    std::vector<std::string> scene;  // what the program is told about its scene
    std::size_t polygons;
  } cases[] = {
      {platform::kIdYes, {}, 1},
      {platform::kIdNo, {"A5", "A7", "A8"}, 1},
      {platform::kIdCancel, {}, 0},
  };
  for (const auto& c : cases) {
    // Each case has a fake of its own, as Log ended the previous one. ClearShown keeps the message
    // of the last case out of the comparison below.
    ASSERT_TRUE(StartFake("1"));
    h().ClearShown();
    h().MessageBoxes().answer = c.answer;
    const TVisSendRun run = TViewOvrinOEM().run;
    EXPECT_EQ(h().BoxTexts(), std::vector<std::string>{"{6655}"}) << c.answer;
    const std::vector<std::string> log = Log();
    // Collected word by word, so the comparison covers which scene requests came and how often,
    // not their order in the log.
    std::vector<std::string> scene = Of(log, "A5");
    for (const std::string& l : Of(log, "A7")) scene.push_back(l);
    for (const std::string& l : Of(log, "A8")) scene.push_back(l);
    EXPECT_EQ(scene, c.scene) << c.answer;
    EXPECT_EQ(Of(log, "poly").size(), c.polygons) << c.answer;
    EXPECT_EQ(run.cancelled, c.answer == platform::kIdCancel);
    EXPECT_EQ(Of(log, "A3").size(), c.answer == platform::kIdCancel ? 1u : 2u) << "the end state only when sent";
  }
}

// Walks a material tree with a nested folder. A leaf's path carries the layer and the colour
// number after its bars, so 'x|WALLS|3' becomes key Farbe3 in section WALLS.
TEST_F(VisProgramLink, MaterialNamesOfTheProgramGoIntoTheTextureFileCutAtControlCharacters) {
  ASSERT_TRUE(bus.Ok());
  // The doubled backslashes reach Python as escapes, so the ROOF name holds real line breaks. The
  // cut at the first of them leaves "a"; written whole, the name would add a line "[EVIL]" that
  // reads as a section.
  ASSERT_TRUE(StartFake("1", "[('folder', [('leaf', 'x|WALLS|3', ['Lib>Brick', 'other'])]),"
                             " ('leaf', 'y|ROOF|7', ['a\\nb\\r\\n[EVIL]']), ('leaf', 'z', ['no section'])]"));
  home.Write("scene.kvt", "[ROOF]\r\nFarbe1=Tile\r\n");
  // Two names for three leaves: 'z' has no section or colour in its path and is passed over.
  EXPECT_EQ(StartOvrinOem(), 2);
  // The existing Farbe1 stays and Farbe7 joins its section, while WALLS is new and goes to the end
  // although its leaf is read first. Of the WALLS leaf's two names the first is used, from its ">"
  // onwards.
  EXPECT_EQ(home.Read("scene.kvt"), "[ROOF]\r\nFarbe1=Tile\r\nFarbe7=a\r\n[WALLS]\r\nFarbe3=>Brick\r\n");
  EXPECT_EQ(Of(Log(), "A3"), (std::vector<std::string>{"A3 0", "A3 31"}));
}

// A client is installed but no fake is started, so nobody answers on the bus. Both commands must
// report this and leave the texture file as it was.
TEST_F(VisProgramLink, WithoutTheProgramNothingIsSentAndTheUserIsTold) {
  ASSERT_TRUE(bus.Ok());
  home.Write("scene.kvt", "[L0]\r\nFarbe1=Stone\r\n");
  Line({0, 0, 0}, {1, 0, 0}, 0);
  Faces()[0] = {{1, 1, Square(0, 10)}};
  EXPECT_FALSE(TViewOvrinOEM().run.programFound);
  EXPECT_EQ(StartOvrinOem(), 0);
  EXPECT_EQ(h().BoxTexts(), (std::vector<std::string>{"{6665}", "{6665}"}));
  EXPECT_EQ(home.Read("scene.kvt"), "[L0]\r\nFarbe1=Stone\r\n");
  // Now there is no client at all, which has to end the same way, with a third message, and not in
  // a call through a null pointer.
  InstallVisProgram(nullptr);
  EXPECT_FALSE(TViewOvrinOEM().run.programFound);
  EXPECT_EQ(h().BoxTexts().size(), 3u);
}

}  // namespace vis_program_qt_test
}  // namespace
}  // namespace kv
