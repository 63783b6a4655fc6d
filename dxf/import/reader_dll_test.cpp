/*
 * Checks the DXF reader module through its real binding. Small DXF files are built as text here,
 * or written by a Python script or the program's own writer, then opened in the module, and the
 * raw bytes it answers are compared at fixed offsets. TScratch holds the files, TReader loads the
 * module and walks a space, and Field and Name take values out of a record. A file has to be
 * opened before a space is read, and the lists behind a record can be followed only while that
 * record is held, which is inside the callback given to Space.
 */
#include "dxf/export/testing/peer_summary.h"
#include "dxf/import/reader_dll.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/rududor/reader_walk.h"
#include "dxf/export/writer_dll.h"
#include "dxf/export/writer_records.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "platform/text/codepages.h"
#include "platform/files/program_folder.h"

namespace kv {
namespace reader_test {
namespace {

using dxfin::kArc;
using dxfin::kAttribute;
using dxfin::kCircle;
using dxfin::kDimension;
using dxfin::kEllipse;
using dxfin::kEntityRecordSize;
using dxfin::kErrorBufferSize;
using dxfin::kFace;
using dxfin::kHatch;
using dxfin::kInsert;
using dxfin::kLine;
using dxfin::kLwPolyline;
using dxfin::kNameSize;
using dxfin::kPoint;
using dxfin::kPolyline;
using dxfin::kSeqEnd;
using dxfin::kSpline;
using dxfin::kText;
using dxfin::kTextSize;
using dxfin::kVertex;
using dxfin::TDxfEntityRecord;
using dxfin::TDxfHatchRecord;
using dxfin::TDxfLayerRecord;
namespace fs = std::filesystem;

// A temporary folder for one test. Its name carries the process number, so test processes running
// side by side do not share it, but two objects alive in one process would.
class TScratch {
 public:
  TScratch() : path_(fs::temp_directory_path() / ("dxf_in_" + std::to_string(getpid()))) {
    // Files left by an earlier process with the same number are cleared away, which matters to the
    // test that goes through the whole folder.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TScratch() { fs::remove_all(path_); }
  // Writes the bytes as they are and answers the full path. Binary mode keeps CR LF, zero bytes
  // and other code pages unchanged.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened gives an empty text, so a missing golden file shows up as a
// difference from the dump.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class T>
T Field(const std::uint8_t* r, std::size_t at) {
  // The value is copied out byte by byte, because fields lie at offsets such as 106 or 130 where a
  // four-byte value is not aligned.
  T value;
  std::memcpy(&value, r + at, sizeof value);
  return value;
}

// Reads a fixed text field up to its zero. A field without one is taken at its full size, so the
// read stays inside the field.
std::string Name(const std::uint8_t* r, std::size_t at, std::size_t size = kNameSize) {
  const void* end = std::memchr(r + at, 0, size);
  return std::string(reinterpret_cast<const char*>(r + at),
                     end ? static_cast<const std::uint8_t*>(end) - (r + at) : size);
}

// Builds the string form the module takes: a length byte that counts the closing zero, the text,
// then the zero. "OKNO" becomes 5, O, K, N, O, 0. The single length byte limits the text to 254
// characters.
std::vector<std::uint8_t> Prefixed(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() + 2, 0);
  out[0] = static_cast<std::uint8_t>(text.size() + 1);
  std::memcpy(out.data() + 1, text.data(), text.size());
  return out;
}

// The reader module loaded for one test, its info texts recorded.
struct TReader {
  TReader() {
    // The hook is set before loading, because a failed load asks for message 119 and would show it
    // through this hook.
    Hooks().messageText = [](int n) { return "<" + std::to_string(n) + ">"; };
    loaded = LoadDxfReaderDll();
  }
  ~TReader() { FreeDxfReaderDll(); }
  std::int32_t Open(const std::string& file) {
    // The buffer is cleared before opening, so a text found in it afterwards comes from this call.
    // It is the only trace of a file that opened but was damaged.
    std::memset(error, 0, sizeof error);
    // The temporary strings live until the call returns, which is long enough as long as the
    // module does not keep their addresses.
    return DxfReader.InitAcad(Prefixed(file).data(), Prefixed("/").data(), error);
  }
  // The records of one space, each a copy of its whole block up to the record's size.
  std::vector<std::vector<std::uint8_t>> Space(const char* name, std::function<void(const std::uint8_t*)> each = {}) {
    std::vector<std::vector<std::uint8_t>> records;
    // A space the module does not know gives an empty list, the same as a space without entities.
    if (DxfReader.ReadSpace(Prefixed(name).data(), error) == -1) return records;
    std::int16_t unused = 0;
    while (TDxfEntityRecord* record = DxfReader.GetEntity(&unused)) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
      // The callback runs before the record is freed and sees the module's own block, with the
      // lists that lie behind the fixed part.
      if (each) each(bytes);
      // Only the fixed part is copied. List offsets in the copy still hold their numbers, but
      // there is nothing behind them to follow.
      records.emplace_back(bytes, bytes + kEntityRecordSize);
      DxfReader.FreeEntity(record);
    }
    return records;
  }
  std::vector<std::int16_t> Kinds(const char* space) {
    std::vector<std::int16_t> kinds;
    // The kind is the 16-bit number at the very start of a record.
    for (const auto& r : Space(space)) kinds.push_back(Field<std::int16_t>(r.data(), 0));
    return kinds;
  }

  // The context and the fakes are members, so they exist before the constructor's body loads the
  // module and are still there when the destructor frees it.
  testing::FreshContext fresh;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  bool loaded = false;
  char error[kErrorBufferSize] = {};
};

// Group lines of a DXF file from code and value pairs.
std::string Groups(std::initializer_list<std::pair<int, std::string>> groups, const char* end = "\n") {
  std::string text;
  // A pair takes two lines, code and value: {0, "LINE"} gives "0", a line end, "LINE" and another
  // line end. The line end can be replaced to make CR LF files.
  for (const auto& [code, value] : groups) text += std::to_string(code) + end + value + end;
  return text;
}

std::string Section(const char* name, const std::string& body) {
  return Groups({{0, "SECTION"}, {2, name}}) + body + Groups({{0, "ENDSEC"}});
}

// One hand-written file with different numbers in its fields, so that a value read from a
// neighbouring offset would show. It covers the layer list, a line, an insert with its block's
// contents, and the block's base point.
TEST(DxfReaderRecords, FieldsLieAtTheirDocumentedOffsets) {
  TScratch scratch;
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  const std::string file = scratch.Write(
      "offsets.dxf",
      Section("TABLES", Groups({{0, "TABLE"},
                                {2, "LAYER"},
                                {0, "LAYER"},
                                {2, "Zdi"},
                                {62, "-3"},
                                {70, "1"},
                                {0, "LAYER"},
                                {2, "0"},
                                {62, "7"},
                                {0, "ENDTAB"}})) +
          Section("BLOCKS", Groups({{0, "BLOCK"},
                                    {2, "OKNO"},
                                    {10, "1"},
                                    {20, "2"},
                                    {30, "0"},
                                    {0, "ARC"},
                                    {10, "0"},
                                    {20, "0"},
                                    {40, "2"},
                                    {50, "90"},
                                    {51, "180"},
                                    {0, "ENDBLK"}})) +
          Section("ENTITIES",
                  Groups({{0, "LINE"}, {8, "Zdi"},    {6, "CARKA"}, {62, "5"}, {39, "2.5"}, {48, "0.5"}, {10, "1"},
                          {20, "2"},   {30, "3"},     {11, "4"},    {21, "5"}, {31, "6"},   {210, "0"},  {220, "0"},
                          {230, "-1"}, {0, "INSERT"}, {2, "OKNO"},  {10, "7"}, {20, "8"},   {41, "2"},   {50, "90"}})) +
          Groups({{0, "EOF"}}));
  ASSERT_EQ(reader.Open(file), 0) << reader.error;
  TDxfLayerRecord* layers = nullptr;
  ASSERT_EQ(DxfReader.GetAcadLayers(&layers), 0);
  // The layers come as one block of 44-byte records: name at 0, colour at 34, the on flag at 36,
  // the flags at 38 and the offset of the next record at 40.
  const auto* l = reinterpret_cast<const std::uint8_t*>(layers);
  EXPECT_EQ(Name(l, 0), "Zdi");
  EXPECT_EQ(Field<std::int16_t>(l, 34), 3);
  EXPECT_EQ(Field<std::int16_t>(l, 36), 0) << "a negative colour switches the layer off";
  EXPECT_EQ(Field<std::int16_t>(l, 38), 1);
  // The second record starts at 44, right behind the first, and its own link at 44 + 40 = 84 is
  // zero, which ends the list.
  EXPECT_EQ(Field<std::uint32_t>(l, 40), 44u);
  EXPECT_EQ(Name(l, 44), "0");
  EXPECT_EQ(Field<std::uint32_t>(l, 84), 0u);
  DxfReader.FreeLayerMem(layers);

  int seen = 0;
  reader.Space("*MODEL_SPACE", [&](const std::uint8_t* r) {
    // The line is the first record of the space and the insert the second. The count is checked
    // after the walk, since a callback that never ran would pass without a word.
    if (seen++ == 0) {
      EXPECT_EQ(Field<std::int16_t>(r, 0), kLine);
      EXPECT_EQ(Field<std::int16_t>(r, 2), 5);
      EXPECT_EQ(Field<float>(r, 4), 2.5f);
      EXPECT_EQ(Field<float>(r, 8), 0.5f);
      // The extrusion's z follows its x and y. The -1 from group 230 must arrive as given.
      EXPECT_EQ(Field<float>(r, 20), -1.0f);
      EXPECT_EQ(Name(r, 24), "CARKA");
      EXPECT_EQ(Name(r, 58), "Zdi");
      EXPECT_EQ(Field<float>(r, 92), 1.0f);
      EXPECT_EQ(Field<float>(r, 100), 3.0f);
      EXPECT_EQ(Field<float>(r, 112), 6.0f);
      return;
    }
    EXPECT_EQ(Field<std::int16_t>(r, 0), kInsert);
    EXPECT_EQ(Field<float>(r, 96), 7.0f);
    EXPECT_EQ(Field<float>(r, 108), 2.0f);
    // The file gives no group 42, so the y scale has to be 1, while the x scale 2 comes from group
    // 41.
    EXPECT_EQ(Field<float>(r, 112), 1.0f);
    // Angles are in degrees in the file and in radians in the record: 90 becomes 1.5707964.
    EXPECT_NEAR(Field<float>(r, 120), 1.5707964f, 1e-6);
    EXPECT_EQ(Name(r, 142), "OKNO");
    // The block's entities: a node (next, record) behind the record, counted from its start.
    const std::uint32_t node = Field<std::uint32_t>(r, 92);
    ASSERT_GE(node, kEntityRecordSize);
    EXPECT_EQ(Field<std::uint32_t>(r, node), 0u);
    // A node begins with the four-byte offset of the next one, and the nested record follows it
    // with the same layout as a record of the space.
    const std::uint8_t* arc = r + node + 4;
    EXPECT_EQ(Field<std::int16_t>(arc, 0), kArc);
    EXPECT_EQ(Field<float>(arc, 104), 2.0f);
    EXPECT_NEAR(Field<float>(arc, 108), 1.5707964f, 1e-6);
    EXPECT_NEAR(Field<float>(arc, 112), 3.1415927f, 1e-6);
  });
  EXPECT_EQ(seen, 2);
  float base[3];
  ReadDxfBlockBase(base, "OKNO");
  EXPECT_EQ(base[0], 1.0f);
  EXPECT_EQ(base[1], 2.0f);
}

// Runs python3 with ezdxf; its exit code.
int RunPython(const std::vector<std::string>& args) {
  std::vector<std::string> copies = {"/usr/bin/python3"};
  copies.insert(copies.end(), args.begin(), args.end());
  return testing::RunPeer(copies);
}

TEST(DxfReaderRecords, EveryPeerFileDeliversItsGoldenDump) {
  TScratch scratch;
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  const std::string source = testing::FindSourceDir();
  // The script fills the empty scratch folder, so whatever the loop below finds there is a file to
  // be compared.
  ASSERT_EQ(RunPython({source + "/tools/dxf_peers/make_peer_files.py", scratch.Path().string()}), 0)
      << "ezdxf could not write the peer files (scripts/install_deps.sh --peers installs python3-ezdxf)";
  const fs::path golden = fs::path(source) / "dxf/import/testdata/reader";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(scratch.Path())) {
    const std::string name = entry.path().stem().string();
    // The walk opens the file and turns what the module delivers into text, which keeps the golden
    // files readable and easy to compare.
    const std::string dump = kv::dxf::WalkDxfReader(DxfReader, entry.path().string()).text;
    const fs::path expected = golden / (name + ".txt");
    // With this variable set the golden file is rewritten just before the comparison, which then
    // cannot fail. Changes in the golden files have to be read by eye after such a run.
    if (std::getenv("KV_UPDATE_GOLDEN")) std::ofstream(expected, std::ios::binary) << dump;
    EXPECT_EQ(dump, ReadFile(expected)) << name;
    ++files;
  }
  // The number guards the loop itself: a file the script no longer writes would otherwise go
  // unnoticed. A new file in the script needs this number raised and a golden dump added.
  EXPECT_EQ(files, 52);
}

using dxfout::TDxfPoint;

// The writer's drawing of every kind it writes; version 12 leaves out what it writes as polylines.
void WriteEveryKind(std::int16_t version, const std::string& target) {
  // A failing ASSERT leaves only this function, and the caller goes on to open the file, where the
  // failure shows again.
  ASSERT_EQ(DxfInitAcad("/"), 0);
  ASSERT_EQ(DxfCreateNewFile(version), 0);
  ASSERT_TRUE(DxfAddStyleFont("POPIS", "isocp.shx"));
  const auto layers = DxfLayerList({{"Zdi", 1, 1, true, 0}});
  DxfAddVxadLayers(layers, true);
  // The style shared by the entities: colour 3, thickness 0.5 and layer Zdi are what the test
  // expects to read back.
  const TDxfOutCommon wall{"", 1, 3, 0.5f, false, {}, "Zdi"};
  // The block is finished before model space is entered, and the insert further down refers to it
  // by name.
  ASSERT_EQ(DxfCreateNewBlock("OKNO"), 0);
  DxfAddVxadEntity(DxfLine(wall, {0, 0, 0}, {1, 0, 0}));
  DxfAddVxadEntity(DxfAttDef(wall, {{0, 1, 0}, 0, 0, 1, 0.25f, "POPIS"}, "TYP", "O1"));
  DxfEndBlock();
  DxfSettoModelSpace();
  DxfAddVxadEntity(DxfLine(wall, {0.125f, 1.5f, 2}, {1.23456f, 2.5f, 2}));
  DxfAddVxadEntity(DxfPoint(wall, {3, 3.75f, 0}));
  DxfAddVxadEntity(DxfCircle(wall, {1, 1, 0}, 0.75f));
  DxfAddVxadEntity(DxfArc(wall, {1, 1, 0}, 2, 0.5235988f, 3.1415927f));
  DxfAddVxadEntity(DxfText(wall, {{1, 4, 0}, 0.7853982f, 0.1f, 0.8f, 0.35f, "POPIS"}, "Plan"));
  // An insert with attributes is a sequence: the insert itself, its attributes, then the end
  // record. The classic polyline below follows the same pattern with its vertices.
  DxfAddVxadEntity(DxfInsert(wall, "OKNO", {5, 1, 0}, 2, 3, 1, 1.5707964f, true));
  DxfAddVxadEntity(DxfAttrib(wall, {{5, 2, 0}, 0, 0, 1, 0.25f, "POPIS"}, "TYP", "O2", 1));
  DxfAddVxadEntity(DxfSeqEnd(wall));
  DxfAddVxadEntity(DxfPolylineHeader(wall, 1, 0, 0, 0));
  // The bulge of 0.5 belongs to the first vertex, and the test looks for it in the first vertex
  // record.
  DxfAddVxadEntity(DxfVertex(wall, 0, {0, 0, 0}, 0.5f));
  DxfAddVxadEntity(DxfVertex(wall, 0, {4, 0, 0}, 0));
  DxfAddVxadEntity(DxfSeqEnd(wall));
  const TDxfPoint corners[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  DxfAddVxadEntity(DxfFace(wall, corners, 2));
  dxfout::TDxfOutDimStyle style{};
  style.textHeight = 0.25f;
  ASSERT_EQ(DxfAddVxadDimStyle(style, 1), 0);
  // The dimension's picture is an unnamed block of its own, made before the dimension that uses
  // it.
  ASSERT_EQ(DxfCreateNewBlock("*D1"), 0);
  DxfAddVxadEntity(DxfLine(wall, {0, -1, 0}, {4, -1, 0}));
  DxfEndBlock();
  const TDxfPoint definition[3] = {{0, 0, 0}, {4, 0, 0}, {4, -1, 0}};
  DxfAddVxadEntity(DxfDimension(wall, 1, 1, definition, {2, -0.75f, 0}, 0, 32));
  // These kinds are written for version 2000 only, so the expected list in the test grows under
  // the same condition. Changing one means changing the other.
  if (version == 2000) {
    DxfAddVxadEntity(DxfEllipse(wall, {8, 2, 0}, {1.5f, 0, 0}, 0.5f, 0.25f, 3.0f));
    TDxfSplineData spline;
    spline.points = {{0, 5, 0}, {1, 6, 0}, {2, 5, 0}, {3, 6, 0}};
    spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    DxfAddVxadEntity(DxfSpline(wall, spline));
    DxfAddVxadEntity(DxfLwPolyline(wall, {{0, 0, 0, 0, 0.1f, 0.2f}, {2, 0, 0, 1, 0.2f, 0.1f}, {2, 2, 0, 0, 0, 0}}, true,
                                   12, 0, 1.5f));
    // The boundary mark, the outline and the pattern make up one hatch. The outline after the mark
    // is not expected back as a polyline of its own.
    DxfAddVxadEntity(DxfHatchBoundary(wall));
    DxfAddVxadEntity(DxfLwPolyline(wall, {{10, 0}, {14, 0}, {14, 3}}, true, 0, 0, 0));
    TDxfOutRecord hatch(dxfout::kHatchPattern, wall);
    ASSERT_TRUE(DxfHatchPattern(wall, "KRIZ", 0.5f, 200, {{0, 0, 0, 0.5f, 0, {}}}, hatch));
    DxfAddVxadEntity(hatch);
  }
  ASSERT_EQ(DxfSaveFile(target, version), 0);
  DxfCloseAll();
}

// The tolerance grows with the value: for 3.75 it is 4.75e-6. The numbers pass through decimal
// text and 32-bit floats, so an exact comparison would be too strict.
void ExpectPoint(const std::uint8_t* r, std::size_t at, TDxfPoint p, const std::string& what) {
  const float got[3] = {Field<float>(r, at), Field<float>(r, at + 4), Field<float>(r, at + 8)};
  const float want[3] = {p.x, p.y, p.z};
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(got[axis], want[axis], 1e-6 * (1 + std::fabs(want[axis]))) << what;
}

void ExpectReal(const std::uint8_t* r, std::size_t at, float want, const std::string& what) {
  EXPECT_NEAR(Field<float>(r, at), want, 1e-6 * (1 + std::fabs(want))) << what;
}

// Sends the writer's output through the reader and compares the values. What it checks is that the
// two modules agree with each other; the offsets by themselves are covered by the hand-written
// file above.
TEST(DxfReaderRecords, EveryKindTheWriterWritesComesBackWithItsValues) {
  TScratch scratch;
  testing::FakeMessageBoxes boxes;
  ASSERT_TRUE(LoadDxfOutDll());
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  for (const std::int16_t version : {12, 2000}) {
    const std::string file = (scratch.Path() / ("every_" + std::to_string(version) + ".dxf")).string();
    WriteEveryKind(version, file);
    ASSERT_EQ(reader.Open(file), 0) << reader.error;
    // The copies hold the fixed part of the records only, which is enough for the checks by
    // position. The nested lists need the second pass below.
    const auto records = reader.Space("*MODEL_SPACE");
    std::vector<std::int16_t> kinds;
    for (const auto& r : records) kinds.push_back(Field<std::int16_t>(r.data(), 0));
    // The order is that of the calls in WriteEveryKind, and the positions used below, such as
    // at(5) for the insert, depend on it. Version 2000 adds its kinds at the end, so the earlier
    // positions hold for both.
    std::vector<std::int16_t> expected = {kLine,   kPoint,    kCircle, kArc,    kText,   kInsert, kAttribute,
                                          kSeqEnd, kPolyline, kVertex, kVertex, kSeqEnd, kFace,   kDimension};
    // Four kinds are added although two light-weight polylines were written: the second is the
    // hatch's outline and comes back inside the hatch.
    if (version == 2000) expected.insert(expected.end(), {kEllipse, kSpline, kLwPolyline, kHatch});
    ASSERT_EQ(kinds, expected) << version;
    const std::string v = " @" + std::to_string(version);
    const auto at = [&](std::size_t i) { return records[i].data(); };
    for (const auto& r : records) {
      EXPECT_EQ(Name(r.data(), 58), "Zdi") << v;
      // End and vertex records are left out of the colour check; their layer is checked all the
      // same.
      if (Field<std::int16_t>(r.data(), 0) != kSeqEnd && Field<std::int16_t>(r.data(), 0) != kVertex)
        EXPECT_EQ(Field<std::int16_t>(r.data(), 2), 3) << v;
    }
    ExpectPoint(at(0), 92, {0.125f, 1.5f, 2}, "line start" + v);
    ExpectPoint(at(0), 104, {1.23456f, 2.5f, 2}, "line end" + v);
    ExpectReal(at(0), 4, 0.5f, "thickness" + v);
    ExpectPoint(at(1), 92, {3, 3.75f, 0}, "point" + v);
    ExpectReal(at(2), 104, 0.75f, "circle radius" + v);
    ExpectReal(at(3), 108, 0.5235988f, "arc start" + v);
    ExpectReal(at(3), 112, 3.1415927f, "arc end" + v);
    ExpectPoint(at(4), 92, {1, 4, 0}, "text point" + v);
    ExpectReal(at(4), 104, 0.35f, "text height" + v);
    ExpectReal(at(4), 108, 0.7853982f, "text rotation" + v);
    ExpectReal(at(4), 112, 0.1f, "text oblique" + v);
    ExpectReal(at(4), 116, 0.8f, "text width" + v);
    // The text was written with the style POPIS, but the record names that style's font, without
    // the .shx extension.
    EXPECT_EQ(Name(at(4), 128, kTextSize), "isocp") << v;
    ExpectPoint(at(5), 96, {5, 1, 0}, "insert point" + v);
    ExpectReal(at(5), 108, 2, "x scale" + v);
    ExpectReal(at(5), 112, 3, "y scale" + v);
    ExpectReal(at(5), 120, 1.5707964f, "insert rotation" + v);
    EXPECT_EQ(Name(at(5), 142), "OKNO");
    // The block's line and its attribute definition, tag first (lists read while the record is held).
    ASSERT_EQ(reader.Open(file), 0);
    reader.Space("*MODEL_SPACE", [&](const std::uint8_t* insert) {
      // The callback runs for the other records of the space too, which are passed over here.
      if (Field<std::int16_t>(insert, 0) != kInsert) return;
      std::vector<std::int16_t> inner;
      const std::uint8_t* definition = nullptr;
      // The walk follows the links from the insert's list head at 92 until an offset of zero. The
      // offsets count from the insert, so they are added to its address.
      for (std::uint32_t node = Field<std::uint32_t>(insert, 92); node != 0;
           node = Field<std::uint32_t>(insert, node)) {
        inner.push_back(Field<std::int16_t>(insert, node + 4));
        if (inner.back() == kAttribute) definition = insert + node + 4;
      }
      EXPECT_EQ(inner, (std::vector<std::int16_t>{kLine, kAttribute})) << v;
      ASSERT_NE(definition, nullptr);
      // The same kind of record serves definitions and attributes: 1 at offset 128 marks a
      // definition, and the attribute checked below has 0 there.
      EXPECT_EQ(Field<std::int16_t>(definition, 128), 1) << "a definition" << v;
      // Tag and text are lists of their own, headed at 130 and 134. Their offsets count from the
      // definition record, not from the insert around it, and the text starts behind the node's
      // four-byte link.
      EXPECT_EQ(Name(definition, Field<std::uint32_t>(definition, 130) + 4, kTextSize), "TYP") << v;
      EXPECT_EQ(Name(definition, Field<std::uint32_t>(definition, 134) + 4, kTextSize), "O1") << v;
      ExpectReal(definition, 104, 0.25f, "definition height" + v);
    });
    EXPECT_EQ(Field<std::int16_t>(at(6), 128), 0) << "an attribute" << v;
    ExpectPoint(at(6), 92, {5, 2, 0}, "attribute point" + v);
    // Only bit 1 is compared, so other flags in the header do not disturb the check.
    EXPECT_EQ(Field<std::int16_t>(at(8), 92) & 1, 1) << "closed polyline" << v;
    // Record 9 is the first vertex and record 10 the second, right behind the polyline header at
    // 8.
    ExpectReal(at(9), 106, 0.5f, "bulge" + v);
    ExpectPoint(at(10), 94, {4, 0, 0}, "vertex" + v);
    ExpectPoint(at(12), 130, {0, 1, 1}, "face corner 4" + v);
    EXPECT_EQ(Field<std::int16_t>(at(12), 92), 2) << v;
    ExpectPoint(at(13), 366, {0, 0, 0}, "dimension point 1" + v);
    ExpectPoint(at(13), 378, {4, 0, 0}, "dimension point 2" + v);
    ExpectPoint(at(13), 390, {4, -1, 0}, "dimension line" + v);
    ExpectPoint(at(13), 402, {2, -0.75f, 0}, "dimension text" + v);
    if (version == 2000) {
      ExpectPoint(at(14), 104, {1.5f, 0, 0}, "major axis");
      ExpectReal(at(14), 116, 0.25f, "start parameter");
      ExpectReal(at(14), 120, 3.0f, "end parameter");
      ExpectReal(at(14), 124, 0.5f, "ratio");
      // The four control points come back as a count of -4, so code that uses this number as a
      // length has to take its sign into account.
      EXPECT_EQ(Field<std::int16_t>(at(15), 140), -4) << "control points";
      EXPECT_EQ(Field<std::int16_t>(at(15), 144), 8) << "knots";
      // The kind is 2 because the vertices were written with widths of their own.
      // ConvertDxfLwPolyline takes 1 as one constant width and reads the widths per vertex for
      // other non-zero kinds.
      EXPECT_EQ(Field<std::int16_t>(at(16), 98), 2) << "widths per vertex";
      ExpectReal(at(16), 104, 1.5f, "elevation");
      EXPECT_EQ(Field<std::int16_t>(at(16), 96), 1) << "closed";
    }
  }
  // The writer puts the outline into the hatch itself: a polyline path of the boundary's vertices.
  const std::uint8_t* hatch = nullptr;
  std::vector<std::uint8_t> block;
  ASSERT_EQ(reader.Open((scratch.Path() / "every_2000.dxf").string()), 0);
  reader.Space("*MODEL_SPACE", [&](const std::uint8_t* r) {
    if (Field<std::int16_t>(r, 0) != kHatch) return;
    // The hatch's boundary paths are a list behind the record, headed at 144, so they are read in
    // the callback while the record is held.
    const std::uint32_t path = Field<std::uint32_t>(r, 144);
    ASSERT_GE(path, kEntityRecordSize);
    EXPECT_EQ(Name(r, 92), "KRIZ");
    ExpectReal(r, 134, 0.5f, "hatch angle");
    // The writer was given 200 for the scale and the reader answers 2.
    ExpectReal(r, 138, 2.0f, "hatch scale");
    // The 3 joins two bits of the path type: 1 for an outer path and 2 for a polyline path.
    EXPECT_EQ(Field<std::int16_t>(r, path), 3) << "a polyline path";
    EXPECT_EQ(Field<std::int16_t>(r, path + 12), 1) << "closed";
    std::vector<float> xs;
    // The link to the next vertex lies 24 bytes into the node, the same place where DxfLwVertices
    // looks for it.
    for (std::uint32_t v = Field<std::uint32_t>(r, path + 24); v != 0; v = Field<std::uint32_t>(r, v + 24))
      xs.push_back(Field<float>(r, v));
    EXPECT_EQ(xs, (std::vector<float>{10, 14, 14}));
    // The pointer only shows that a hatch was met. The record is freed when the callback returns,
    // so nothing may be read through it later.
    hatch = r;
  });
  EXPECT_NE(hatch, nullptr);
  UnloadDxfOutDll();
}

// The first text of the first TEXT or MTEXT record of model space.
std::string FirstText(TReader& reader, const std::string& file) {
  // EXPECT is used because ASSERT cannot leave a function that returns a value. After a failed
  // open the text stays empty and the caller's comparison fails as well.
  EXPECT_EQ(reader.Open(file), 0) << reader.error;
  std::string text;
  reader.Space("*MODEL_SPACE", [&](const std::uint8_t* r) {
    const std::int16_t kind = Field<std::int16_t>(r, 0);
    if (!text.empty() || (kind != kText && kind != dxfin::kMText)) return;
    // The list of text pieces is headed at 124 in a TEXT record and at 128 in an MTEXT record.
    // Only the first piece is taken.
    const std::uint32_t node = Field<std::uint32_t>(r, kind == kText ? 124 : 128);
    if (node != 0) text = Name(r, node + 4, kTextSize);
  });
  return text;
}

// A small file with one text entity. Version and code page are the two header variables that
// decide how the text's bytes are read, so the tests vary those.
std::string TextFile(const char* version, const char* codePage, const std::string& text, const char* type = "TEXT") {
  return Section("HEADER", Groups({{9, "$ACADVER"}, {1, version}, {9, "$DWGCODEPAGE"}, {3, codePage}})) +
         Section("ENTITIES", Groups({{0, type}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, text}})) +
         Groups({{0, "EOF"}});
}

// The drawing keeps its texts in CP1250, so whatever the file uses, the module must deliver the
// same bytes. The cases cover plain CP1250, UTF-8, escaped characters and a DOS code page, then
// characters that cannot be converted, then files that must be refused.
TEST(DxfReaderText, OneCzechTextGivesTheSameCp1250BytesFromEveryForm) {
  TScratch scratch;
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  // "Žluťoučký kůň" in CP1250.
  const std::string cp1250 = "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2";
  const std::string utf8 = "Žluťoučký kůň";
  EXPECT_EQ(FirstText(reader, scratch.Write("a.dxf", TextFile("AC1015", "ANSI_1250", cp1250))), cp1250);
  EXPECT_EQ(FirstText(reader, scratch.Write("b.dxf", TextFile("AC1032", "ANSI_1252", utf8))), cp1250)
      << "from AC1021 on the file is UTF-8, whatever its code page says";
  // None of the escaped letters needs the file's code page: \U+ with four hex digits names the
  // character itself, so it survives in a file marked as Western European.
  EXPECT_EQ(
      FirstText(reader, scratch.Write("c.dxf", TextFile("AC1015", "ANSI_1252",
                                                        "\\U+017Dlu\\U+0165ou\\U+010Dk\\U+00FD k\\U+016F\\U+0148"))),
      cp1250);
  // The DOS code page has the capital letter at A6 and the last one at EC; CP1250 has them at 8E
  // and FD.
  EXPECT_EQ(FirstText(reader, scratch.Write("d.dxf", TextFile("AC1009", "dos852", "\xA6lut\xEC"))), "\x8Elut\xFD");
  // A character CP1250 lacks becomes "?"; the paragraph code stays for the program.
  EXPECT_EQ(
      FirstText(reader, scratch.Write("e.dxf", TextFile("AC1015", "ANSI_1252", "\\U+0161\\PA \\U+4E2D", "MTEXT"))),
      "\x9A\\PA ?");
  // The codes %%c and ^J pass through unchanged. The single byte FF cannot occur in UTF-8 and is
  // the one that is replaced.
  EXPECT_EQ(FirstText(reader, scratch.Write("f.dxf", TextFile("AC1032", "ANSI_1252", "%%c25 ^J \xFF"))), "%%c25 ^J ?")
      << "a broken UTF-8 byte becomes ?";

  // The length of 22 is given because the mark ends in a zero byte, where a plain C string would
  // stop: 18 characters, CR, LF, 1A and the zero.
  EXPECT_EQ(reader.Open(scratch.Write("g.dxf", std::string("AutoCAD Binary DXF\r\n\x1A\0", 22) + "rest")), -1);
  // The module's own texts are Czech, in CP1250 as all its texts.
  EXPECT_EQ(reader.error, platform::Utf8ToAnsi("Binární soubor DXF nelze číst: uložte výkres jako textový soubor DXF"));
  // Six letters of the version and six zero bytes make the 12 bytes. The refusal has to come from
  // the content, and its message differs from the one for binary DXF.
  EXPECT_EQ(reader.Open(scratch.Write("h.dwg", std::string("AC1015\0\0\0\0\0\0", 12))), -1);
  EXPECT_EQ(reader.error, platform::Utf8ToAnsi("Soubor DWG zde nelze číst: uložte výkres jako soubor DXF"));
  EXPECT_EQ(reader.Open((scratch.Path() / "missing.dxf").string()), -1);
  // Only part of the message is compared, since the rest contains the scratch folder, which
  // changes from run to run.
  EXPECT_NE(std::string(reader.error).find("missing.dxf neexistuje"), std::string::npos) << reader.error;
}

// Damaged or unusual files must open and give the entities that can be read. Only a file cut short
// or broken between groups leaves a note with the line where reading stopped; odd but complete
// files leave the buffer empty.
TEST(DxfReaderTolerance, DamagedFilesDeliverWhatTheyHold) {
  const std::string line = Groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  const std::string circle = Groups({{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "2"}});
  const std::string entities = Section("ENTITIES", line + circle) + Groups({{0, "EOF"}});
  const std::string header = Section("HEADER", Groups({{9, "$ACADVER"}, {1, "AC1009"}}));
  // The same file with CR LF line ends and every code between blanks.
  std::string spaced;
  {
    std::istringstream in(header + entities);
    int n = 0;
    // Lines with an even number, counted from 0, are group codes and get blanks around them. The
    // odd ones are values and stay as they are, since blanks there could belong to a text.
    for (std::string part; std::getline(in, part); ++n) spaced += (n % 2 == 0 ? "  " + part + " " : part) + "\r\n";
  }
  const std::string longText(2000, 'x');
  // One damaged file: its bytes, the kinds expected in model space, and the line for the note. A
  // stopLine of 0 means that no note is expected.
  struct TCase {
    const char* name;
    std::string bytes;
    std::vector<std::int16_t> kinds;
    // The line where reading stopped, which the module notes for a file cut short or damaged.
    std::size_t stopLine = 0;
  };
  const auto lines = [](const std::string& bytes) {
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  };
  // The cut falls just before the circle's radius group, so the circle lacks its radius and is
  // still expected among the records.
  const std::string cutEntity = (header + entities).substr(0, (header + entities).find("40\n2"));
  // Three characters more keep the code 40 and its line end but not the value, so reading stops
  // one line later than in the case before.
  const std::string cutGroup = (header + entities).substr(0, (header + entities).find("40\n2") + 3);
  // Two cases are used again by position below: 8 is the one with the long values and 11 the block
  // inserting itself. A new case belongs at the end, or those two numbers must move with it.
  const TCase cases[] = {
      {"LF only", header + entities, {kLine, kCircle}},
      {"CR LF, blanks around codes",
       Groups({{0, "SECTION"}, {2, "ENTITIES"}}, "\r\n") +
           "  0 \r\nLINE\r\n 10\r\n1\r\n  20  \r\n2\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n",
       {kLine}},
      {"no HEADER", entities, {kLine, kCircle}},
      {"no EOF", Section("ENTITIES", line + circle), {kLine, kCircle}},
      {"no sections at all", line + circle, {kLine, kCircle}},
      {"unknown entities among known ones",
       Section("ENTITIES", Groups({{0, "WIPEOUT"}, {8, "0"}, {10, "1"}}) + line +
                               Groups({{0, "ACAD_PROXY_ENTITY"}, {90, "7"}}) + circle),
       {kLine, kCircle}},
      {"truncated inside an entity", cutEntity, {kLine, kCircle}, lines(cutEntity)},
      {"truncated inside a group", cutGroup, {kLine, kCircle}, lines(cutGroup)},
      {"a value of 2,000 characters",
       Section(
           "ENTITIES",
           Groups({{0, "TEXT"}, {8, std::string(2000, 'L')}, {10, "0"}, {20, "0"}, {40, "1"}, {1, longText}}) + line),
       {kText, kLine}},
      {"nan and inf drop their entity",
       Section("ENTITIES", Groups({{0, "LINE"}, {10, "nan"}, {20, "0"}, {11, "1"}, {21, "1"}}) +
                               Groups({{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "1e400"}}) +
                               Groups({{0, "POINT"}, {10, "inf"}, {20, "0"}}) + circle),
       {kCircle}},
      {"a count of 2^31 vertices",
       Section("ENTITIES",
               Groups({{0, "LWPOLYLINE"}, {90, "2147483648"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}}) +
                   Groups({{0, "SPLINE"}, {71, "3"}, {72, "2147483647"}, {73, "-5"}, {10, "0"}, {20, "0"}})),
       {kLwPolyline, kSpline}},
      {"a block inserting itself",
       Section("BLOCKS", Groups({{0, "BLOCK"},
                                 {2, "A"},
                                 {10, "0"},
                                 {20, "0"},
                                 {0, "INSERT"},
                                 {2, "A"},
                                 {10, "1"},
                                 {20, "0"},
                                 {0, "LINE"},
                                 {10, "0"},
                                 {20, "0"},
                                 {11, "1"},
                                 {21, "1"},
                                 {0, "ENDBLK"}})) +
           Section("ENTITIES", Groups({{0, "INSERT"}, {2, "A"}, {10, "0"}, {20, "0"}})),
       {kInsert}},
      {"garbage codes end the groups", Section("ENTITIES", line) + "x\ny\n" + circle, {kLine},
       lines(Section("ENTITIES", line)) + 1},
  };
  TScratch scratch;
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  for (const TCase& c : cases) {
    // Opening has to answer 0 in these cases, also for the damaged files; the damage shows in the
    // note alone.
    ASSERT_EQ(reader.Open(scratch.Write("case.dxf", c.bytes)), 0) << c.name << ": " << reader.error;
    const std::string note =
        c.stopLine == 0 ? ""
                        : platform::Utf8ToAnsi("Soubor DXF je neúplný nebo poškozený, čtení skončilo na řádku " +
                                               std::to_string(c.stopLine));
    EXPECT_EQ(reader.error, note) << c.name;
    EXPECT_EQ(reader.Kinds("*MODEL_SPACE"), c.kinds) << c.name;
  }
  // The long text and layer end at their fields.
  ASSERT_EQ(reader.Open(scratch.Write("long.dxf", cases[8].bytes)), 0);
  reader.Space("*MODEL_SPACE", [&](const std::uint8_t* r) {
    if (Field<std::int16_t>(r, 0) != kText) return;
    // The 2,000 characters are cut to what the fields hold: 33 for the layer name and 255 for the
    // text. The line after this text is still delivered, so the rest of the long value is skipped
    // properly.
    EXPECT_EQ(Name(r, 58), std::string(33, 'L'));
    EXPECT_EQ(Name(r, Field<std::uint32_t>(r, 124) + 4, kTextSize), std::string(255, 'x'));
  });
  // The block inserting itself holds its line and its own insert once, cut there.
  ASSERT_EQ(reader.Open(scratch.Write("self.dxf", cases[11].bytes)), 0);
  const auto records = reader.Space("*MODEL_SPACE", [&](const std::uint8_t* r) {
    std::vector<std::int16_t> inner;
    // The head of the block's list is at 92 of the insert, and a node starts with the link to the
    // next.
    for (std::uint32_t node = Field<std::uint32_t>(r, 92); node != 0; node = Field<std::uint32_t>(r, node)) {
      inner.push_back(Field<std::int16_t>(r, node + 4));
      // The inner insert names the block it stands in. Its list head must be zero, or following
      // the nested lists would never end.
      if (inner.back() == kInsert) EXPECT_EQ(Field<std::uint32_t>(r + node + 4, 92), 0u) << "cut inside itself";
    }
    EXPECT_EQ(inner, (std::vector<std::int16_t>{kInsert, kLine}));
  });
  EXPECT_EQ(records.size(), 1u);
  // Ten blocks each inserting the next ten times: every block is listed once in a record, at its
  // first insert, so the record grows with the blocks and not with their ten to the tenth inserts.
  std::string chain;
  for (int n = 0; n < 10; ++n) {
    chain += Groups({{0, "BLOCK"}, {2, "C" + std::to_string(n)}, {10, "0"}, {20, "0"}});
    // Block C0 inserts C1 ten times, C1 inserts C2, and so on up to C9, which holds nothing but
    // its line.
    for (int k = 0; k < 10 && n < 9; ++k)
      chain += Groups({{0, "INSERT"}, {2, "C" + std::to_string(n + 1)}, {10, std::to_string(k)}, {20, "0"}});
    chain += Groups({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {0, "ENDBLK"}});
  }
  ASSERT_EQ(reader.Open(scratch.Write(
                "chain.dxf", Section("BLOCKS", chain) +
                                 Section("ENTITIES", Groups({{0, "INSERT"}, {2, "C0"}, {10, "0"}, {20, "0"}})))),
            0);
  // Counts the nodes of a list and of the lists nested in it. Nested offsets count from the nested
  // record, so the call passes that record's address. A std::function is used because a plain
  // lambda cannot name itself.
  std::function<int(const std::uint8_t*, std::size_t)> count = [&](const std::uint8_t* r, std::size_t head) {
    int nodes = 0;
    for (std::uint32_t node = Field<std::uint32_t>(r, head); node != 0; node = Field<std::uint32_t>(r, node)) {
      ++nodes;
      if (Field<std::int16_t>(r + node + 4, 0) == kInsert) nodes += count(r + node + 4, 92);
    }
    return nodes;
  };
  int nested = 0;
  reader.Space("*MODEL_SPACE", [&](const std::uint8_t* r) { nested = count(r, 92); });
  // C0 to C8 add 10 inserts and a line, 9 * 11 = 99, and C9 adds its line, 100 in all. Any more
  // would mean that a block was listed a second time.
  EXPECT_EQ(nested, 9 * 11 + 1) << "nine blocks of ten inserts and a line, and the last block's line";
  // The CR LF file with its codes between blanks reads as the plain one.
  ASSERT_EQ(reader.Open(scratch.Write("spaced.dxf", spaced)), 0);
  EXPECT_EQ(reader.Kinds("*MODEL_SPACE"), (std::vector<std::int16_t>{kLine, kCircle}));
}

// Covers the two ways loading can fail, a file that is not there and a module that lacks an entry,
// and that a good load still works after them.
TEST(DxfReaderDll, AMissingModuleOrEntryShowsTheFileLookedForWith119AndFails) {
  testing::FreshContext fresh;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  Hooks().messageText = [](int n) { return "<" + std::to_string(n) + ">"; };
  const std::string folder = platform::ModuleFolder();
  EXPECT_FALSE(LoadDxfReaderDll("kvnosuchreader.dll"));
  EXPECT_FALSE(LoadDxfReaderDll("kvtest_rududor_nohatch.dll"));
  // The first text names the file the loader really looked for, with the prefix and extension of
  // this platform. The second comes from ReportMissing, which shows the name as it was passed in.
  const std::vector<std::string> expected = {"info " + folder + "libkvnosuchreader.so<119>",
                                             "info " + folder + "kvtest_rududor_nohatch.dll<119>"};
  EXPECT_EQ(status.calls, expected);
  EXPECT_FALSE(DxfReaderLoaded());
  // The pointers must stay nil after a failure, including the one for the incomplete module, whose
  // entries were found only in part.
  EXPECT_EQ(DxfReader.InitAcad, nullptr);
  // Unloaded, the wrappers answer nothing without a call.
  TShortString text = "old";
  GetDxfLineTypeSegments("X", text);
  // The text held "old" before the call, so empty here shows that the wrapper clears it even with
  // no module to ask.
  EXPECT_TRUE(text.Empty());
  EXPECT_EQ(GetDxfLtScale(), 0.0);
  ASSERT_TRUE(LoadDxfReaderDll());
  EXPECT_NE(DxfReader.getcenterradius, nullptr);
  FreeDxfReaderDll();
  // Still the two texts from the failures: a load that succeeds and the freeing after it show
  // nothing.
  EXPECT_EQ(status.calls.size(), 2u);
}

// Calls the wrappers against one file with known tables. The main concern is a string longer than
// the 256-byte block the module writes into; the rest checks that the answers reach the caller
// unchanged.
TEST(DxfReaderDll, WrappersStayInsideTheStringsTheyHandOver) {
  TScratch scratch;
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  // With 400 characters the description alone is longer than a short string can hold.
  const std::string description(400, 'd');
  const std::string file = scratch.Write(
      "tables.dxf",
      Section("HEADER", Groups({{9, "$LTSCALE"},
                                {40, "2.5"},
                                {9, "$EXTMIN"},
                                {10, "-1"},
                                {20, "-2"},
                                {30, "0"},
                                {9, "$EXTMAX"},
                                {10, "9"},
                                {20, "8"},
                                {30, "0"}})) +
          Section("TABLES", Groups({{0, "TABLE"},  {2, "LTYPE"},     {0, "LTYPE"},
                                    {2, "DLOUHA"}, {3, description}, {73, "2"},
                                    {49, "0.5"},   {49, "-0.25"},    {0, "LTYPE"},
                                    {2, "CARKA"},  {3, "Carka"},     {73, "2"},
                                    {49, "1.5"},   {49, "-0.5"},     {0, "ENDTAB"},
                                    {0, "TABLE"},  {2, "STYLE"},     {0, "STYLE"},
                                    {2, "POPIS"},  {70, "0"},        {3, "C:\\FONTS\\isocp.SHX"},
                                    {0, "ENDTAB"}})) +
          Section("BLOCKS", Groups({{0, "BLOCK"}, {2, "OKNO"}, {10, "1"}, {20, "2"}, {30, "3"}, {0, "ENDBLK"}})) +
          Section("ENTITIES", Groups({{0, "LINE"}, {10, "2"}, {20, "3"}, {11, "4"}, {21, "5"}})));
  ASSERT_EQ(reader.Open(file), 0);
  // The module writes at most 254 characters and its zero into the wrapper's whole string.
  TShortString text;
  GetDxfLineTypeSegments("DLOUHA\0", text);
  // The answer is cut at 254 characters, which together with its zero and the length byte fills
  // the 256 bytes exactly.
  EXPECT_EQ(text.Length(), 254);
  EXPECT_EQ(text.View().substr(0, 9), "*DLOUHA,d");
  // The name is given in small letters and still finds CARKA, so the search does not depend on
  // case. The answer has two lines: name and description, then the segments behind an "A".
  GetDxfLineTypeSegments("carka\0", text);
  EXPECT_EQ(text, "*CARKA,Carka\nA,1.5,-0.5");
  GetDxfLineTypeSegments("NONE\0", text);
  EXPECT_TRUE(text.Empty());
  // The file stores the font as a full path with the extension in capitals, yet the bare name
  // isocp finds its style.
  GetDxfStyleFont("isocp\0", text);
  EXPECT_EQ(text, "POPIS") << "an SHX font goes without folder and extension";
  EXPECT_EQ(GetDxfLtScale(), 2.5);
  SetDxfLtScale(4);
  // The new scale is read back from the module, as the wrappers keep no value of their own.
  EXPECT_EQ(GetDxfLtScale(), 4.0);
  double low[6], high[6];
  GetDxfMinimum(low);
  GetDxfMaximum(high);
  // The first call gives the extents from the header, -1, -2 to 9, 8.
  EXPECT_EQ(std::vector<double>(low, low + 6), (std::vector<double>{-1, -2, 0, 9, 8, 0}));
  // The second gives those of the entities, here the single line from 2, 3 to 4, 5. The different
  // numbers show that the two requests are not mixed up.
  EXPECT_EQ(std::vector<double>(high, high + 6), (std::vector<double>{2, 3, 0, 4, 5, 0}));
  float base[3];
  ReadDxfBlockBase(base, "OKNO");
  EXPECT_EQ(std::vector<float>(base, base + 3), (std::vector<float>{1, 2, 3}));
}

// The factor applies to lengths and positions everywhere, the move only to what stands in the
// space itself. A block's contents are placed by their insert, which has already moved, so moving
// them too would count the shift twice.
TEST(DxfReaderRecords, TheFactorScalesLengthsAndTheMoveShiftsOnlyWhatTheSpaceHolds) {
  TScratch scratch;
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  const std::string file = scratch.Write("move.dxf", Section("BLOCKS", Groups({{0, "BLOCK"},
                                                                               {2, "B"},
                                                                               {10, "1"},
                                                                               {20, "1"},
                                                                               {0, "CIRCLE"},
                                                                               {10, "1"},
                                                                               {20, "1"},
                                                                               {40, "0.5"},
                                                                               {0, "ENDBLK"}})) +
                                                         Section("ENTITIES", Groups({{0, "CIRCLE"},
                                                                                     {10, "10"},
                                                                                     {20, "20"},
                                                                                     {30, "1"},
                                                                                     {40, "2"},
                                                                                     {0, "INSERT"},
                                                                                     {2, "B"},
                                                                                     {10, "12"},
                                                                                     {20, "20"}})));
  ASSERT_EQ(reader.Open(file), 0);
  // The factor is set before the move is asked for, because the move is given in scaled units.
  DxfReader.SetDxfFactor(10);
  double move[3];
  DxfReader.GetMoveVec(move);
  // The circle at 10, 20 with radius 2 reaches down to 8, 18, which is below the insert's circle.
  // Scaled by 10 and negated, that gives -80, -180. The insert at height 0 keeps z at 0.
  EXPECT_EQ(std::vector<double>(move, move + 3), (std::vector<double>{-80, -180, 0}))
      << "minus the lower corner of what the file holds, in drawing units";
  DxfReader.SetMoveVec(move[0], move[1], move[2]);
  const auto records = reader.Space("*MODEL_SPACE");
  ASSERT_EQ(records.size(), 2u);
  // The centre 10, 20, 1 becomes 100, 200, 10 by the factor and 20, 20, 10 by the move.
  ExpectPoint(records[0].data(), 92, {20, 20, 10}, "moved centre");
  ExpectReal(records[0].data(), 104, 20, "scaled radius");
  // The insert at 12, 20 goes to 120 - 80 = 40 and 200 - 180 = 20.
  ExpectPoint(records[1].data(), 96, {40, 20, 0}, "moved insert");
  float base[3];
  ReadDxfBlockBase(base, "B");
  EXPECT_EQ(base[0], 10.0f) << "a base point is scaled, not moved";
  // The space is read again without the helper, because the insert must stay held while its list
  // is read and freed twice at the end.
  DxfReader.ReadSpace(Prefixed("*MODEL_SPACE").data(), reader.error);
  std::int16_t unused = 0;
  DxfReader.FreeEntity(DxfReader.GetEntity(&unused));
  TDxfEntityRecord* insert = DxfReader.GetEntity(&unused);
  const auto* r = reinterpret_cast<const std::uint8_t*>(insert);
  const std::uint32_t node = Field<std::uint32_t>(r, 92);
  ASSERT_NE(node, 0u);
  // The block's circle at 1, 1 is only multiplied by 10. With the move it would lie at -70, -170.
  ExpectPoint(r + node + 4, 92, {10, 10, 0}, "a block's circle is scaled, not moved");
  DxfReader.FreeEntity(insert);
  DxfReader.FreeEntity(insert);  // a second free of one record is ignored
}

// Four entities are told apart in four ways: an owner handle of model space, an owner handle of
// paper space, the flag in group 67, and nothing at all, which means model space.
TEST(DxfReaderRecords, AnEntityGoesToTheSpaceOfItsFlagOrItsOwner) {
  TScratch scratch;
  TReader reader;
  ASSERT_TRUE(reader.loaded);
  const std::string file = scratch.Write(
      "spaces.dxf", Section("TABLES", Groups({{0, "TABLE"},
                                              {2, "BLOCK_RECORD"},
                                              {0, "BLOCK_RECORD"},
                                              {5, "1F"},
                                              {2, "*Model_Space"},
                                              {0, "BLOCK_RECORD"},
                                              {5, "1B"},
                                              {2, "*Paper_Space"},
                                              {0, "ENDTAB"}})) +
                        Section("ENTITIES", Groups({{0, "LINE"}, {330, "1F"}, {10, "0"},     {20, "0"},
                                                    {11, "1"},   {21, "1"},   {0, "CIRCLE"}, {102, "{ACAD_REACTORS"},
                                                    {330, "1F"}, {102, "}"},  {330, "1B"},   {10, "0"},
                                                    {20, "0"},   {40, "1"},   {0, "POINT"},  {67, "1"},
                                                    {10, "0"},   {20, "0"},   {0, "ARC"},    {10, "0"},
                                                    {20, "0"},   {40, "1"}})));
  ASSERT_EQ(reader.Open(file), 0);
  // The circle has two 330 groups. The first stands inside the reactors' braces and names model
  // space, but it is not the owner; the one behind the braces is, and it names paper space.
  EXPECT_EQ(reader.Kinds("*PAPER_SPACE"), (std::vector<std::int16_t>{kCircle, kPoint}))
      << "the owner after the reactors' group, and group 67";
  // The arc has neither an owner nor a flag and ends up here with the line.
  EXPECT_EQ(reader.Kinds("*MODEL_SPACE"), (std::vector<std::int16_t>{kLine, kArc}));
  // A space the file does not have answers -1, the value on which TReader::Space gives up and
  // returns an empty list.
  EXPECT_EQ(DxfReader.ReadSpace(Prefixed("*LAYOUT1").data(), reader.error), -1);
}

}  // namespace
}  // namespace reader_test
}  // namespace kv
