// The program's own DXF writer and the VRML export: the group lines, a fixture drawing against a
// golden file and its peers, a full disk, DWG targets and the VRML face blocks.
#include "dxf/ownwriter/own_dxf_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/entity_init.h"
#include "foundation/core/system_variables.h"
#include "platform/files/registry.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/symbol_fixture.h"
#include "display/display_services.h"
#include "dxf/converter/converter_dll.h"
#include "dxf/dialogs/import_forms.h"
#include "dxf/export/testing/peer_summary.h"
#include "dxf/ownwriter/face_callbacks.h"
#include "dxf/vrml/vrml_export.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "model3d/kern_dll.h"
#include "platform/testing/full_disk_for.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/codepages.h"
#include "symbols/symbol_services.h"

namespace kv {
namespace own_dxf_export_test {
namespace {

using testing::TSymbolFixture;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an error of its own.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Matches do not overlap: the search goes on behind the whole match, so two neighbours sharing one
// line break would count once. The searched text must not be empty, as the position would then
// never move on.
std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The part may stand anywhere in a recorded call, so a test names only the text it cares about and
// not the whole form of the call.
bool HasCall(const std::vector<std::string>& calls, const std::string& part) {
  return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.find(part) != std::string::npos; });
}

// Builds a polygon or a slab with every edge switched on; a slab made this way therefore gets a
// side for each edge until a test clears isln. The number of points is not checked against the
// room in poly.
TEntityRecord Polygon(TEntityType type, std::vector<TVec3> points) {
  TEntityRecord p;
  InitEntityRecord(p, type);
  ApplyEntityStyle(CurrentEntityStyle(), p);
  p.npnts = static_cast<std::int16_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    p.poly[i] = points[i];
    p.isln[i] = true;
  }
  return p;
}

// One corner and the ends of the three edges leaving it, each 320 long, so the export has exactly
// six four-cornered faces to give.
TEntityRecord Cube() {
  TEntityRecord box;
  InitEntityRecord(box, TEntityType::skewbox);
  ApplyEntityStyle(CurrentEntityStyle(), box);
  box.spnt1 = {0, 0, 0};
  box.spnt2 = {320, 0, 0};
  box.spnt3 = {0, 320, 0};
  box.spnt4 = {0, 0, 320};
  return box;
}

TEntityRecord Line(TVec3 a, TVec3 b) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.pt1 = a;
  r.pt2 = b;
  return r;
}

// Each test gets its own drawing, temporary folder and recording ports. The status and info line
// fakes are read afterwards through status.calls to see which messages an export showed.
struct OwnWriter : ::testing::Test {
  testing::TDrawingFixture drawing{2};
  testing::TTempFolder folder;
  std::map<int, std::string> texts = testing::ShippedMessageTexts();
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;

  void SetUp() override {
    // A number without a shipped text becomes the number in braces, 9999 giving "{9999}", so two
    // unknown messages still differ and a failure shows which one was asked for.
    Hooks().messageText = [this](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : "{" + std::to_string(n) + "}";
    };
    InstallDisplayServices();
    InstallSolidKernel();
    InstallSymbolServices();
    std::filesystem::create_directories(folder.Path("lang"));
    // The module name is held by reference for the whole process, so it is set back before each
    // test as well as after it.
    ConverterModuleName() = std::string(kConverterDllName);
    // The configuration directory moves into the temporary folder, which keeps the user's own
    // settings apart from what a test stores. KAVREL is cleared because the converter's folder is
    // looked up from it.
    setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
    unsetenv("KAVREL");
  }
  void TearDown() override { ConverterModuleName() = std::string(kConverterDllName); }

  // The record is taken by value, so the caller's copy does not learn its address. Whoever wants
  // to change the stored entity has to read it back through the returned address, as the fixture's
  // slab shows. A failed store is reported but does not end the test.
  TEntityAddress Add(TEntityRecord r, int layer = 0) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), drawing.layers[static_cast<std::size_t>(layer)]));
    return r.addr;
  }

  // The fixture drawing: two layers, a dimension, two symbols whose names end alike, a text, a
  // slab of the building part 4610 with six vertices and a cube.
  void FixtureDrawing() {
    Add(Line({0, 0, 0}, {320, 0, 0}), 0);
    TEntityRecord dim;
    InitEntityRecord(dim, TEntityType::disTxt);
    ApplyEntityStyle(CurrentEntityStyle(), dim);
    dim.dmpt1 = {0, 0, 0};
    dim.dmpt2 = {320, 0, 0};
    dim.dmpt3 = {160, 64, 0};
    Add(dim, 1);
    // The two names differ in folder, separator and case, yet both shorten to DOOR. The first
    // definition keeps that name and the second has to become CFLCT__1, which the golden test
    // looks for.
    for (const char* name : {"LIB1/DOOR", "LIB2\\door"}) {
      const TEntityAddress def = TSymbolFixture::Define(name);
      TSymbolFixture::AddMember(def, Line({0, 0, 0}, {32, 32, 0}));
      TEntityRecord insert = TSymbolFixture::Insert(name);
      // The insert is tied to its own definition by address, so that each of the two inserts
      // refers to a different block.
      insert.defAddr = def;
      Add(insert, 1);
    }
    TEntityRecord text;
    InitEntityRecord(text, TEntityType::chars);
    ApplyEntityStyle(CurrentEntityStyle(), text);
    text.txt = TShortString(std::string("50%\xF8\xCD"));
    text.txtsiz = 64;
    Add(text, 0);
    // Six vertices are too many for the direct face path of WriteVrmlSlab, which takes up to four;
    // only so does the slab reach the test of user0 that makes it a POLYLINE.
    TEntityRecord slab = Polygon(TEntityType::slab3d, {{0, 0, 0}, {640, 0, 0}, {960, 320, 0}, {640, 640, 0},
                                                       {0, 640, 0}, {-320, 320, 0}});
    // The thickness is given as the point above the first vertex, not as a length. Here the base
    // lies at height 0, so both readings give 96.
    slab.thick = {0, 0, 96};
    // Storing clears the user words: the part's kind is written after.
    TEntityRecord stored;
    // An ASSERT in a helper leaves only the helper: the test would go on with a drawing that lacks
    // the cube.
    ASSERT_TRUE(ReadEntity(stored, Add(slab, 0)));
    stored.user0 = kSlabPolylineKindA;
    WriteEntityRecord(stored);
    Add(Cube(), 1);
  }
};

// Reals carry sixteen decimals and an exponent without plus sign or padding: 384 is 3.84 times ten
// squared and ends in "e2". A value as small as 1e-31 is written like zero, as "0.0".
TEST(OwnDxfGroups, RealsCodesAndTexts) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1, "1.0000000000000000e0"},   {-125, "-1.2500000000000000e2"}, {0.5, "5.0000000000000000e-1"},
               {1e-31, "0.0"},                {0, "0.0"},                      {384, "3.8400000000000000e2"}};
  for (const Case& c : cases) EXPECT_EQ(FormatDxfReal(c.value), c.text) << c.value;

  // No file is opened for this writer; the records gather in pending, where the test reads them.
  TDxfWriter w;
  WriteDxfGroupCode(w, 0);
  WriteDxfGroupCode(w, 10);
  WriteDxfGroupCode(w, 100);
  // A text keeps "%" tripled, 248 as "%%d", 205 as the digit 5; a Czech letter in CP1250.
  WriteDxfString(w, 1, std::string("a%\xF8\xCD") + platform::Utf8ToOem("č"));
  // Names take base letters; a character 30 would split the group and becomes "_".
  WriteDxfString(w, 8, platform::Utf8ToOem("Stěna") + "\x1E" + "x");
  // Group codes fill three columns, hence two blanks before 0 and one before 10. Of the five
  // percent signs in the text, three come from the single "%" and two belong to "%%d"; the 5 after
  // it stands for byte 205.
  EXPECT_EQ(w.pending, "  0\r\n 10\r\n100\r\n  1\r\na%%%%%d5\xE8\r\n  8\r\nStena_x\r\n");

  TEntityRecord e;
  e.linetype = 1;
  e.color = 10;
  e.factor = 314.96063232f;
  // Pending only grows, so it is emptied before each header to let the counts speak of that header
  // alone.
  w.pending.clear();
  WriteDxfEntityHeader(w, "L0", e);
  EXPECT_EQ(CountOf(w.pending, " 48\r\n"), 0u) << "a quarter metre writes no scale";
  // Colour 10 of the drawing leaves as colour number 1 in group 62.
  EXPECT_NE(w.pending.find(" 62\r\n1\r\n"), std::string::npos);
  // Nothing but the factor changes between the two headers, so the line type scale in group 48 has
  // to come from it.
  e.factor = 384;
  w.pending.clear();
  WriteDxfEntityHeader(w, "L0", e);
  EXPECT_EQ(CountOf(w.pending, " 48\r\n"), 1u);
}

// The writer remembers the names it has given, so the order of these calls matters. A slash, a
// backslash and a colon each end the folder part: the three doors all shorten to DOOR, and the
// second and third take the next free CFLCT number. "okno" meets no other name and is merely
// upper-cased.
TEST_F(OwnWriter, BlockNamesClashOnlyByTheirFileNamePart) {
  TDxfWriter w;
  EXPECT_EQ(RegisterDxfBlockName(w, "LIB1/door"), "DOOR");
  EXPECT_EQ(RegisterDxfBlockName(w, "C:\\sym\\DOOR"), "CFLCT__1");
  EXPECT_EQ(RegisterDxfBlockName(w, "x:door"), "CFLCT__2");
  EXPECT_EQ(RegisterDxfBlockName(w, "okno"), "OKNO");
}

// The fixture through mode 572's export: HEADER, TABLES and BLOCKS as the golden file holds them,
// the whole file read clean by ezdxf, the cube as six faces.
TEST_F(OwnWriter, FixtureDrawingMatchesGoldenAndReadsClean) {
  FixtureDrawing();
  const std::filesystem::path target = folder.Path("plan.dxf");
  ASSERT_EQ(ExportDxfDwg(target.string(), 0, 384, 384, 384), TOwnDxfResult::written);
  const std::string text = ReadAll(target);
  const std::size_t entities = text.find("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
  ASSERT_NE(entities, std::string::npos);
  // Only the part before ENTITIES is compared byte for byte. The entities are checked further down
  // by counting records and by letting other programs read the file.
  const std::string head = text.substr(0, entities);
  const std::filesystem::path golden = testing::SourceDir() + "/dxf/ownwriter/testdata/own_writer_golden.dxf";
  // With KV_WRITE_GOLDEN set, the present output replaces the golden file and the comparison below
  // passes by itself, so the new golden file has to be looked through by hand. The stream is a
  // temporary and is closed before the file is read again.
  if (std::getenv("KV_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << head;
  EXPECT_EQ(head, ReadAll(golden));
  EXPECT_NE(head.find("CFLCT__1"), std::string::npos);
  EXPECT_NE(head.find("DEFPOINTS"), std::string::npos);
  EXPECT_NE(head.find("*D0"), std::string::npos);
  EXPECT_NE(head.find("ANSI_1250"), std::string::npos);
  EXPECT_TRUE(text.ends_with("  0\r\nEOF\r\n"));
  // The line breaks belong to the pattern, so a longer word that merely ends in POLYLINE is not
  // counted.
  EXPECT_EQ(CountOf(text, "\r\nPOLYLINE\r\n"), 1u) << "the slab of part 4610 with six vertices";
  // A finished export renames its scratch file to the target, so nothing may remain under the
  // scratch name.
  EXPECT_FALSE(std::filesystem::exists(OwnWriterScratchName(target.string())));

  const std::vector<std::string> summary = testing::Summary(target);
  EXPECT_TRUE(testing::Has(summary, "errors 0")) << ReadAll(target.string() + ".txt");
  // The cube alone accounts for the six faces: the slab goes out as a polyline, and the two
  // symbols stay inserts and are not broken up.
  EXPECT_EQ(testing::ModelCount(summary, "3DFACE"), 6);
  EXPECT_EQ(testing::ModelCount(summary, "INSERT"), 2);
  EXPECT_EQ(testing::ModelCount(summary, "POLYLINE"), 1);
  EXPECT_GT(testing::ModelCount(summary, "LINE"), 0);

  // LibreCAD prints it.
  if (!std::filesystem::exists("/usr/bin/librecad")) GTEST_SKIP() << "scripts/install_deps.sh --peers installs librecad";
  // The command is given no output name; the PDF is expected beside the drawing under the same
  // base name.
  const std::filesystem::path pdf = folder.Path("plan.pdf");
  // The offscreen platform lets the Qt program run on a machine without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_EQ(testing::RunPeer({"/usr/bin/librecad", "dxf2pdf", "-a", target.string()}), 0);
  EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0);
}

TEST_F(OwnWriter, WithoutDimensionsNoDefpointsNorPointBlocks) {
  Add(Line({0, 0, 0}, {320, 0, 0}));
  const std::filesystem::path target = folder.Path("plain.dxf");
  ASSERT_EQ(ExportDxfDwg(target.string(), 0, 384, 384, 384), TOwnDxfResult::written);
  const std::string text = ReadAll(target);
  EXPECT_EQ(text.find("DEFPOINTS"), std::string::npos);
  EXPECT_EQ(text.find("*D"), std::string::npos);
  // The plain line comes out as a single segment, so exactly one LINE record is expected in the
  // whole file.
  EXPECT_EQ(CountOf(text, "\r\nLINE\r\n"), 1u);

  // A target that cannot be created: nothing written, nothing left beside it.
  EXPECT_EQ(ExportDxfDwg(folder.Path("missing/plain.dxf"), 0, 384, 384, 384), TOwnDxfResult::notCreated);
  // The export must not create the folder of its target on the way to failing.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("missing")));
}

// A full disk: message 2108, a key awaited, and the file that was there before left as it was.
TEST_F(OwnWriter, AFullDiskKeepsThePreviousFile) {
  FixtureDrawing();
  const std::filesystem::path target = folder.Path("plan.dxf");
  std::ofstream(target, std::ios::binary) << "previous";
  {
    // Scratch names end in "~", so this fills the disk for the scratch file only. The block ends
    // the state before the files are read and checked.
    platform::TFullDiskFor full("~");
    EXPECT_EQ(ExportDxfDwg(target.string(), 0, 384, 384, 384), TOwnDxfResult::failed);
  }
  EXPECT_EQ(ReadAll(target), "previous");
  EXPECT_FALSE(std::filesystem::exists(OwnWriterScratchName(target.string())));
  EXPECT_TRUE(HasCall(status.calls, "info " + MessageText(2108)));
  EXPECT_TRUE(HasCall(status.calls, MessageText(281))) << "a key is awaited";

  {
    platform::TFullDiskFor full("~");
    // The VRML export goes through the same opening and closing of the scratch file. Here no
    // earlier file exists, so after the failure the target must still be absent.
    EXPECT_FALSE(ExportVrmlFile(folder.Path("plan.wrl")));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path("plan.wrl")));
}

// A ".dwg" target: the module here writes no DWG, so the DXF is kept beside it under a free
// NAME.dxf and the info line names it; a module answering 0 leaves the file under ".dwg".
TEST_F(OwnWriter, DwgTargetsKeepTheDxfUnlessConverted) {
  Add(Line({0, 0, 0}, {320, 0, 0}));
  const std::string dwg = folder.Path("plan.dwg");
  // With plan.dxf taken, the first free name is plan_1.dxf, and the file already there must keep
  // its content.
  std::ofstream(folder.Path("plan.dxf")) << "taken";
  EXPECT_EQ(ExportDxfDwg(dwg, 0, 384, 384, 384), TOwnDxfResult::keptAsDxf);
  EXPECT_FALSE(std::filesystem::exists(dwg));
  EXPECT_EQ(ReadAll(folder.Path("plan.dxf")), "taken");
  ASSERT_TRUE(std::filesystem::exists(folder.Path("plan_1.dxf")));
  // The file name follows the message text directly, so the two are searched for as one string.
  EXPECT_TRUE(HasCall(status.calls, MessageText(1812) + folder.Path("plan_1.dxf")));

  // Written .Dwg is no DWG target: the DXF goes under that name.
  EXPECT_EQ(ExportDxfDwg(folder.Path("other.Dwg"), 0, 384, 384, 384), TOwnDxfResult::written);

  // This module answers 0 and leaves its mark at the end of the file, which shows that the ".dwg"
  // holds the module's output and not the renamed DXF.
  ConverterModuleName() = "kvtest_dxfdwg_done.dll";
  EXPECT_EQ(ExportDxfDwg(dwg, 0, 384, 384, 384), TOwnDxfResult::written);
  EXPECT_TRUE(ReadAll(dwg).ends_with("converted\r\n"));
  // By now plan.dxf and plan_1.dxf both exist, so a DXF kept by mistake would have landed in
  // plan_2.dxf.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("plan_2.dxf")));

  ConverterModuleName() = "kvtest_dxfdwg_noinit.dll";
  // The file of the case before has to go, or the check for a missing ".dwg" would find that one.
  std::filesystem::remove(dwg);
  EXPECT_EQ(ExportDxfDwg(dwg, 0, 384, 384, 384), TOwnDxfResult::keptAsDxf);
  EXPECT_FALSE(std::filesystem::exists(dwg));
  EXPECT_TRUE(HasCall(status.calls, "adinit.dat"));
}

// Conversion is asked for a file that does not exist and still answers that there is no writer.
// The folder is then looked up in rising order of strength: nothing set gives an empty name, the
// environment variable KAVREL gives its folder, and the registry value Path wins over both.
TEST_F(OwnWriter, ConverterBindsAllEntriesAndFindsItsFolder) {
  TConverterDll dll;
  ASSERT_TRUE(dll.Load());
  for (std::string_view name : kConverterEntryNames) EXPECT_TRUE(dll.Bound(name)) << name;
  EXPECT_EQ(dll.Convert("/nonexistent.dxf", ""), kConverterNoWriter);
  EXPECT_TRUE(dll.Close());
  dll.Unload();

  EXPECT_EQ(GetConverterFolder(), "");
  setenv("KAVREL", "/opt/kavrel", 1);
  EXPECT_EQ(GetConverterFolder(), "/opt/kavrel");
  platform::TRegistry registry(platform::TRootKey::kLocalMachine);
  ASSERT_TRUE(registry.OpenKey(std::string(kConverterRegistryKey), true));
  ASSERT_TRUE(registry.WriteString("Path", "/srv/dxfdwg"));
  EXPECT_EQ(GetConverterFolder(), "/srv/dxfdwg");
  // The variable belongs to the process and would otherwise reach whatever runs next.
  unsetenv("KAVREL");
}

// ---- VRML ---------------------------------------------------------------------------------------

struct Vrml : OwnWriter {
  // The export's success is checked here; a failed one lets the test go on with an empty text
  // unless an earlier file stands under the name.
  std::string Export(const std::string& name) {
    const std::string target = folder.Path(name);
    EXPECT_TRUE(ExportVrmlFile(target));
    return ReadAll(target);
  }
  // tovrmlx3d reads the file and writes it again without a word on its error output.
  void ReadsClean(const std::string& name) {
    // The skip leaves only this helper. The checks after the call still run, though the test is
    // then reported as skipped.
    if (!std::filesystem::exists("/usr/bin/tovrmlx3d")) GTEST_SKIP() << "tovrmlx3d is not installed";
    const std::string in = folder.Path(name);
    // The peer runs through a small shell script because its output and its errors have to be
    // redirected into files of their own, beside the exported one. The quoted argument allows
    // blanks in the path.
    const std::string script = folder.Path("peer.sh");
    std::ofstream(script) << "#!/bin/sh\n/usr/bin/tovrmlx3d \"$1\" > \"$1.out\" 2> \"$1.err\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    EXPECT_EQ(testing::RunPeer({"/bin/sh", script, in}), 0);
    EXPECT_EQ(ReadAll(in + ".err"), "");
    EXPECT_FALSE(ReadAll(in + ".out").empty());
  }
};

TEST_F(Vrml, ATwoDimensionalDrawingGivesTheHeadAndTheBrace) {
  Add(Line({0, 0, 0}, {320, 0, 0}));
  // WriteVrmlEntity turns a line away at once, so the file consists of the fixed head and the
  // closing brace: the expected ending is the last head lines, two blank ones and the brace.
  const std::string text = Export("flat.wrl");
  EXPECT_TRUE(text.starts_with("#VRML V1.0 ascii\r\n# KAVREL"));
  EXPECT_TRUE(text.ends_with("    value PER_FACE\r\n  }\r\n \r\n \r\n}\r\n"));
  ReadsClean("flat.wrl");
}

TEST_F(Vrml, FacesOfACubeAPentagonAndASlab) {
  Add(Cube());
  std::string text = Export("cube.wrl");
  // Each four-cornered face writes its own index line counting from 0, so the number of such lines
  // is the number of faces.
  EXPECT_EQ(CountOf(text, "\r\n   0,1,2,3,-1\r\n"), 6u);
  EXPECT_EQ(CountOf(text, "  Material {\r\n    diffuseColor \r\n"), 6u);
  // KV_SHOT_DIR keeps the file, to be rendered and looked at (view3dscene --screenshot).
  if (const char* keep = std::getenv("KV_SHOT_DIR"))
    std::filesystem::copy_file(folder.Path("cube.wrl"), std::string(keep) + "/cube.wrl",
                               std::filesystem::copy_options::overwrite_existing);
  ReadsClean("cube.wrl");

  // The cube stays in the drawing. Its six faces and at least two pieces of the pentagon make the
  // eight face sets asked for below. Pieces have four vertices at most, so five corners split into
  // a quadrilateral and a triangle or into three triangles, and a triangle turns up either way.
  TEntityAddress a = Add(Polygon(TEntityType::polygon, {{0, 0, 0}, {320, 0, 0}, {400, 200, 0}, {160, 400, 0},
                                                        {-80, 200, 0}}));
  text = Export("pentagon.wrl");
  EXPECT_GE(CountOf(text, "\r\n   0,1,2,-1\r\n"), 1u) << "the pentagon in pieces";
  EXPECT_GE(CountOf(text, "IndexedFaceSet"), 8u);
  ReadsClean("pentagon.wrl");
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, a));
  DeleteEntity(r);

  // A slab whose edges are all off: its base and its top, no sides.
  TEntityRecord slab = Polygon(TEntityType::slab3d, {{0, 0, 0}, {320, 0, 0}, {320, 320, 0}, {0, 320, 0}});
  for (bool& edge : slab.isln) edge = false;
  slab.thick = {0, 0, 96};
  TDxfWriter w;
  w.target = TOwnWriterTarget::vrml;
  // The piece callbacks have no writer among their parameters and find it through this pointer, so
  // it has to be set before a slab is cut by the kernel.
  CurrentDxfWriter() = &w;
  WriteVrmlSlab(w, slab, w.layer);
  EXPECT_EQ(CountOf(w.pending, "\r\n   0,1,2,3,-1\r\n"), 2u);
  // One edge switched on adds one side: base, top and side make three faces.
  slab.isln[0] = true;
  w.pending.clear();
  WriteVrmlSlab(w, slab, w.layer);
  EXPECT_EQ(CountOf(w.pending, "\r\n   0,1,2,3,-1\r\n"), 3u);

  // A large slab of part 4610 gives no DXF records in VRML: its pieces are faces.
  TEntityRecord big = Polygon(TEntityType::slab3d, {{0, 0, 0}, {640, 0, 0}, {960, 320, 0}, {640, 640, 0},
                                                    {0, 640, 0}, {-320, 320, 0}});
  big.user0 = kSlabPolylineKindA;
  big.thick = {0, 0, 96};
  w.pending.clear();
  WriteVrmlSlab(w, big, w.layer);
  EXPECT_EQ(w.pending.find("POLYLINE"), std::string::npos);
  // Six corners do not fit into one piece of four, so base and top need more than one face each.
  EXPECT_GT(CountOf(w.pending, "IndexedFaceSet"), 2u);

  // Once the writer has stopped, an element gives nothing more.
  w.pending.clear();
  w.error = 1;
  WriteVrmlSlab(w, big, w.layer);
  TDisplayContext ctx;
  // The face callback gets its writer through the context, while the two piece callbacks use the
  // current writer. All three are called directly, since an enumeration already under way may
  // still call them after the writer has stopped.
  ctx.targetData = &w;
  TMat4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  OwnWriterFaceCallback(ctx, slab, slab, 0, 0, false, identity);
  const TVec3 piece[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::uint8_t flags[3] = {1, 1, 1};
  OwnWriterPolygonPieceCallback(3, piece, flags, slab);
  OwnWriterSlabPieceCallback(3, piece, flags, big);
  EXPECT_EQ(w.pending, "");
  // The writer is a local variable, so the pointer must not outlive it.
  CurrentDxfWriter() = nullptr;
}

// "Storno" of the progress form stops the export: the file that was there stays, no scratch is left.
TEST_F(Vrml, StornoKeepsThePreviousFile) {
  // An entity is needed for this test: the cancel is read only inside the export's loop over
  // entities, so an empty drawing would be exported to the end.
  Add(Cube());
  struct TCancelling final : TProgressFormView {
    std::string* caption;
    // The view is made and owned elsewhere, so the caption is copied out to a string of the test,
    // which can still be read after the export.
    explicit TCancelling(std::string* c) : caption(c) {}
    void Update(Tanzeige& model) override {
      *caption = model.caption;
      // The button is pressed at the very first update, before the loop has reached an entity.
      model.AbbruchClick();
    }
  };
  std::string caption;
  const TProgressFormViewMaker old =
      InstallProgressFormView([&caption] { return std::make_unique<TCancelling>(&caption); });
  const std::string target = folder.Path("plan.wrl");
  std::ofstream(target, std::ios::binary) << "previous";
  EXPECT_FALSE(ExportVrmlFile(target));
  // The former maker goes back in because the one installed above refers to a local string of this
  // test.
  InstallProgressFormView(old);
  EXPECT_EQ(ReadAll(target), "previous");
  EXPECT_FALSE(std::filesystem::exists(OwnWriterScratchName(target)));
  EXPECT_FALSE(HasCall(status.calls, "info " + MessageText(2108))) << "a cancel is no write error";
  EXPECT_EQ(caption, MessageText(6660));
}

// A kernel piece of a slab keeps the source slab's thickness above its own first vertex.
TEST_F(Vrml, SlabPiecesKeepTheThickness) {
  TDxfWriter w;
  w.target = TOwnWriterTarget::vrml;
  CurrentDxfWriter() = &w;
  TEntityRecord source = Polygon(TEntityType::slab3d, {{0, 0, 10}, {320, 0, 10}, {320, 320, 10}, {0, 320, 10}});
  // The base lies at 10 and the top at 106, so the slab is 96 thick. A piece that kept this point
  // unchanged would be extruded by the difference to its own first vertex, (100, 100, 10), and
  // lean by -100 in x and y. The expected line is that vertex moved straight up to 106.
  source.thick = {0, 0, 106};
  const TVec3 piece[3] = {{100, 100, 10}, {200, 100, 10}, {100, 200, 10}};
  // With the edges off no sides are written, so the line searched for can come only from the top
  // face.
  const std::uint8_t flags[3] = {0, 0, 0};
  OwnWriterSlabPieceCallback(3, piece, flags, source);
  EXPECT_NE(w.pending.find("   100.0 100.0 106.0"), std::string::npos) << w.pending;
  CurrentDxfWriter() = nullptr;
}

}  // namespace
}  // namespace own_dxf_export_test
}  // namespace kv
