/*
 * These tests check the writer binding from the bytes of a single record up to finished drawings.
 * The record tests need no module: they read the builders' output at fixed byte offsets, which the
 * binding passes by value and the module reads blind. The module tests load the library, send a
 * drawing through the wrappers, save it to a temporary folder and then compare it with stored
 * files, search its text, or hand it to ezdxf and LibreCAD. In those tests InitAcad and
 * CreateNewFile come first, entities follow, and SaveFile comes before CloseAll. The loaded
 * instance is the global DxfOutDll, so one writer lives at a time.
 */
#include "dxf/export/writer_dll.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dxf/export/writer_records.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "platform/files/program_folder.h"
#include "platform/text/codepages.h"
#include "platform/system/process.h"

namespace kv {
namespace {

using namespace dxfout;
using testing::FakeMessageBoxes;

// A file that cannot be opened reads as an empty text, without an error of its own, so a stored
// drawing that is absent shows up as a failed comparison.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Copies the value out instead of casting the pointer, because many fields lie at offsets that are
// not a multiple of their size, such as the floats from 142. The offset is not checked against the
// length, so a test asserts the block's size before it reads near the end.
template <class T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// A scratch folder named after the process id, so that test processes running side by side do not
// meet. Two instances in one process would share the path, and the second would empty the first.
class TempFolder {
 public:
  TempFolder() : path_(std::filesystem::temp_directory_path() / ("dxf_out_" + std::to_string(getpid()))) {
    // A folder left by an earlier process with the same id would spoil the counts, so it is
    // cleared first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }
  // Counts direct entries only. The empty braces become a default directory iterator, which is the
  // end of the walk.
  std::size_t Count() const { return std::distance(std::filesystem::directory_iterator(path_), {}); }

 private:
  std::filesystem::path path_;
};

// Loads the real module for one test and unloads it after.
struct TLoadedWriter {
  // Loading can fail without stopping the test, so a test asserts loaded before anything
  // dereferences DxfOutDll. Declared after the TempFolder, the writer is destroyed first and the
  // module is gone before the folder is removed.
  TLoadedWriter() { loaded = LoadDxfOutDll(); }
  ~TLoadedWriter() { UnloadDxfOutDll(); }
  bool loaded;
};

// The fixed block is 5600 bytes: the common part up to 140, the body of the kind from there, and
// the offset of a following record in the last four bytes at 5596.
TEST(DxfOutRecords, BuildersFillTheDocumentedBytes) {
  TDxfOutCommon common{"DASHED", 2.5f, 3, 0.25f, true, {0, 0, -1}, "Zdi"};
  const TDxfOutRecord insert = DxfInsert(common, "OKNO", {1, 2, 3}, 4, 5, 6, 0.5f, true);
  const auto& b = insert.Bytes();
  ASSERT_EQ(b.size(), 5600u);
  EXPECT_EQ(At<std::int16_t>(b, 0), kInsert);
  EXPECT_EQ(At<std::int16_t>(b, 2), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 4), "DASHED");
  EXPECT_EQ(At<float>(b, 38), 2.5f);
  EXPECT_EQ(At<std::int16_t>(b, 42), 3);
  EXPECT_EQ(At<float>(b, 44), 0.25f);
  EXPECT_EQ(At<float>(b, 56), -1.0f);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 60), "Zdi");
  // The insert's fields lie where the record puts them, not 4-aligned.
  EXPECT_EQ(At<std::int16_t>(b, 140), 1);
  // Seven floats of four bytes run from 142 to 170, exactly where the block name begins. Its
  // 34-byte field then ends at 204, the first byte that must still be zero.
  const float expected[] = {1, 2, 3, 4, 5, 6, 0.5f};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(At<float>(b, 142 + 4 * i), expected[i]) << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 170), "OKNO");
  for (std::size_t i = 204; i < 5600; ++i) ASSERT_EQ(b[i], 0) << "unset bytes stay zero, next is nil: " << i;

  // Lists follow the record; offsets are counted from its start.
  const TDxfOutRecord lw =
      DxfLwPolyline(TDxfOutCommon{}, {{0, 0, 0, 0.5f, 0, 0}, {1, 0, 0, 0, 0, 0}}, true, 10, 0, 2.0f);
  const auto& l = lw.Bytes();
  // Each vertex node takes 28 bytes: six floats and a four-byte offset to the next node. Two nodes
  // give 5600 + 56 = 5656 bytes.
  ASSERT_EQ(l.size(), 5600u + 2 * 28);
  EXPECT_EQ(At<std::int32_t>(l, 140), 2);
  EXPECT_EQ(At<std::int16_t>(l, 144), 1);
  EXPECT_EQ(At<std::int16_t>(l, 146), 10);
  EXPECT_EQ(At<std::uint32_t>(l, 156), 5600u);
  EXPECT_EQ(At<float>(l, 5600 + 12), 0.5f);
  // The first node ends at 5600 + 28 = 5628, so its link says 5628. The link of the second, at
  // 5628 + 24, is zero and ends the list.
  EXPECT_EQ(At<std::uint32_t>(l, 5600 + 24), 5628u);
  EXPECT_EQ(At<std::uint32_t>(l, 5628 + 24), 0u);
  // The appended vertices hang on the body's own offset at 156. The record's link at 5596 stays
  // zero, or the nodes would be taken for another record.
  EXPECT_EQ(At<std::uint32_t>(l, 5596), 0u);

  // A text too long for its field is cut, its zero kept; the face record keeps its corner count.
  const std::string longText(300, 'x');
  const TDxfOutRecord text = DxfText(TDxfOutCommon{}, TDxfTextPlacement{}, longText);
  // Of 300 characters 255 remain, and the 256th byte is the closing zero.
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(text.Bytes().data() + 168)), 255u);
  const TDxfOutRecord face = DxfFaceVertex(TDxfOutCommon{}, {1, 2, 3});
  // Flag 128 marks a face record in DXF. The corner count is at 158 and the corner numbers follow
  // as 16-bit values at 160, 162 and 164, so the third corner is read at 164.
  EXPECT_EQ(At<std::int16_t>(face.Bytes(), 140), 128);
  EXPECT_EQ(At<std::int16_t>(face.Bytes(), 158), 3);
  EXPECT_EQ(At<std::int16_t>(face.Bytes(), 164), 3);

  TDxfOutRecord hatch(kHatchPattern, TDxfOutCommon{});
  // The record has room for 100 families. One more makes the builder answer false instead of
  // writing past the arrays.
  EXPECT_FALSE(DxfHatchPattern(TDxfOutCommon{}, "P", 0, 100, std::vector<TDxfHatchFamily>(101), hatch));
  EXPECT_TRUE(DxfHatchPattern(TDxfOutCommon{}, "ANSI31", 0.5f, 100, {{1, 2, 3, 4, 0.7f, {0.5f, -0.25f}}}, hatch));
  const auto& h = hatch.Bytes();
  EXPECT_EQ(At<std::int16_t>(h, 186), 1);
  // The families are stored as parallel arrays of 100 places, not one after the other: 12 bytes
  // per family from 196, again 12 from 1396, one float from 2596 and one 16-bit dash count from
  // 2996. A family's second value pair therefore starts 1200 bytes behind its first.
  EXPECT_EQ(At<float>(h, 196), 1.0f);
  EXPECT_EQ(At<float>(h, 1396 + 4), 4.0f);
  EXPECT_EQ(At<float>(h, 2596), 0.7f);
  EXPECT_EQ(At<std::int16_t>(h, 2996), 2);
  // The dashes start at 3196, and the 2400 bytes up to 5596 hold six floats for each of 100
  // families.
  EXPECT_EQ(At<float>(h, 3196 + 4), -0.25f);

  const auto layers = DxfLayerList({{"A", 10, 1, true, 0}, {"B", 11, 2, false, 3}});
  // A layer record is 94 bytes long, so the second begins at 94 from the start of the list and the
  // last has a zero link. The braces copy each field into a temporary, so that the macro binds no
  // reference into the record itself.
  EXPECT_EQ(std::uint32_t{layers[0].next}, 94u);
  EXPECT_EQ(std::uint32_t{layers[1].next}, 0u);
  EXPECT_EQ(std::int16_t{layers[1].visible}, 0);
}

// The table holds values that differ within a record wherever possible, so that two swapped fields
// fail the comparison.
TEST(DxfOutRecords, EveryKindPutsItsFieldsAtTheirOffsets) {
  const TDxfOutCommon c{};
  const TDxfPoint p{1.5f, 2.5f, 3.5f};
  const TDxfTextPlacement at{p, 0.25f, 0.125f, 0.75f, 2.0f, "S"};
  TDxfSplineData spline;
  // Four points, eight knots and four weights, all three lists filled, so that the size and the
  // order of the lists can be told apart.
  spline.points = {p, p, p, p};
  spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  spline.weights = {1, 2, 3, 4};
  const TDxfPoint definition[3] = {p, {4, 5, 6}, {7, 8, 9}};
  // One expected value at one offset. Both sorts of number share the float member, which holds the
  // small integers used here exactly.
  struct Field {
    std::size_t offset;
    float value;  // a real, or a 16-bit integer compared as one
    bool integer;
  };
  struct Case {
    TDxfOutRecord record;
    std::int16_t kind;
    std::vector<Field> fields;
    std::size_t size;
  };
  // The order matters: the spline is picked out below as cases[5]. The ellipse is built with -0.5
  // and expects 0.5 at 172, so the sign is dropped, and that value lies behind the two angles
  // although it is passed before them. A circle leaves zeros at 156 and 160, where an arc has its
  // angles. The spline's 4 points appear as -4 at 188.
  const Case cases[] = {
      {DxfLine(c, p, {4, 5, 6}), kLine, {{140, 1.5f, false}, {152, 4, false}, {160, 6, false}}, 5600},
      {DxfPoint(c, p), kPoint, {{148, 3.5f, false}}, 5600},
      {DxfCircle(c, p, 9), kCircle, {{152, 9, false}, {156, 0, false}, {160, 0, false}}, 5600},
      {DxfArc(c, p, 9, 0.5f, 1.5f), kArc, {{152, 9, false}, {156, 0.5f, false}, {160, 1.5f, false}}, 5600},
      {DxfEllipse(c, p, {4, 5, 6}, -0.5f, 0.25f, 1.25f),
       kEllipse,
       {{152, 4, false}, {164, 0.25f, false}, {168, 1.25f, false}, {172, 0.5f, false}},
       5600},
      {DxfSpline(c, spline),
       kSpline,
       {{188, -4, true}, {190, 3, true}, {192, 8, true}, {196, 1, true}},
       5600 + 4 * 16 + 8 * 8 + 4 * 8},
      {DxfText(c, at, "T"),
       kText,
       {{152, 0.25f, false}, {156, 0.125f, false}, {160, 0.75f, false}, {164, 2, false}},
       5600},
      {DxfAttrib(c, at, "TAG", "V", 2), kAttrib, {{164, 2, false}, {362, 2, true}}, 5600},
      {DxfPolylineHeader(c, 64, 4, 2, 1.5f),
       kPolyline,
       {{140, 64, true}, {142, 4, true}, {144, 2, true}, {146, 1.5f, false}},
       5600},
      {DxfVertex(c, 32, p, 0.5f), kVertex, {{140, 32, true}, {142, 1.5f, false}, {154, 0.5f, false}}, 5600},
      {DxfDimension(c, 3, 7, definition, {1, 1, 1}, 0.5f, 33),
       kDimension,
       {{140, 3, true},
        {142, 7, true},
        {156, 4, false},
        {168, 7, false},
        {180, 1, false},
        {192, 0.5f, false},
        {196, 33, true}},
       5600},
  };
  for (const Case& k : cases) {
    const auto& b = k.record.Bytes();
    // The size is asserted, not merely expected, because the reads below would run past a shorter
    // block.
    ASSERT_EQ(b.size(), k.size) << k.kind;
    EXPECT_EQ(At<std::int16_t>(b, 0), k.kind);
    EXPECT_EQ(At<std::uint32_t>(b, 5596), 0u) << k.kind;
    for (const Field& f : k.fields) {
      if (f.integer)
        EXPECT_EQ(At<std::int16_t>(b, f.offset), static_cast<std::int16_t>(f.value)) << k.kind << " @" << f.offset;
      else
        EXPECT_EQ(At<float>(b, f.offset), f.value) << k.kind << " @" << f.offset;
    }
  }
  // The spline's three lists follow the record in order: points, knots, weights.
  const auto& sb = cases[5].record.Bytes();
  // Points take 16 bytes (three floats and a link), knots and weights 8 (a float and a link). The
  // lists therefore start at 5600, 5600 + 64 = 5664 and 5664 + 64 = 5728.
  EXPECT_EQ(At<std::uint32_t>(sb, 140), 5600u);
  EXPECT_EQ(At<std::uint32_t>(sb, 144), 5600u + 64);
  EXPECT_EQ(At<std::uint32_t>(sb, 148), 5600u + 64 + 64);
  // The second weight is one 8-byte node into the third list, at 5736.
  EXPECT_EQ(At<float>(sb, 5600 + 64 + 64 + 8), 2.0f);
}

TEST(DxfOutDll, TheRealModuleBindsEveryEntry) {
  FakeMessageBoxes boxes;
  {
    TLoadedWriter writer;
    ASSERT_TRUE(writer.loaded);
    const TDxfOutDll& dll = *DxfOutDll;
    // The entries have different function types, so they are cast to plain pointers to be checked
    // in one loop. A new entry in the binding must be added here by hand.
    const void* entries[] = {
        reinterpret_cast<const void*>(dll.InitAcad),           reinterpret_cast<const void*>(dll.CreateNewFile),
        reinterpret_cast<const void*>(dll.AddVxadHeader),      reinterpret_cast<const void*>(dll.AddVxadLayers),
        reinterpret_cast<const void*>(dll.UpdateLayers),       reinterpret_cast<const void*>(dll.AddVxadEntity),
        reinterpret_cast<const void*>(dll.SettoModelSpace),    reinterpret_cast<const void*>(dll.AddVxadDimStyle),
        reinterpret_cast<const void*>(dll.AddComplexLinetype), reinterpret_cast<const void*>(dll.AddLinetype),
        reinterpret_cast<const void*>(dll.AddStyleFont),       reinterpret_cast<const void*>(dll.SaveFile),
        reinterpret_cast<const void*>(dll.CloseAll),           reinterpret_cast<const void*>(dll.CreateNewBlock),
        reinterpret_cast<const void*>(dll.EndBlock),           reinterpret_cast<const void*>(dll.SetKoordExact),
        reinterpret_cast<const void*>(dll.SetGradExact),       reinterpret_cast<const void*>(dll.SetMoveVec),
    };
    for (const void* entry : entries) EXPECT_NE(entry, nullptr);
  }
  // Checked after the inner scope, since leaving it unloads the module: neither step may show a
  // box, and the global must be nil again.
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(DxfOutDll, nullptr);
}

// Loads by name without TLoadedWriter, so each failed load is followed by its own unload. Until
// then DxfOutDll still exists with its load failed, and that is the state in which the wrappers
// must refuse to call.
TEST(DxfOutDll, AModuleOrEntryMissingFailsTheLoadWithOneBoxAndNoCall) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  EXPECT_FALSE(LoadDxfOutDll("kvtest_rududow_nomove.dll"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // Box texts are held in the ANSI code page and converted so that they compare with the UTF-8
  // literals here.
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text),
            "Funkce \"SetMoveVec\" v \"kvtest_rududow_nomove.dll\" nebyla nalezena.");
  // Every wrapper answers failure without reaching the module.
  EXPECT_EQ(DxfInitAcad("/"), -1);
  EXPECT_EQ(DxfCreateNewFile(12), -1);
  EXPECT_EQ(DxfSaveFile((folder.Path() / "a.dxf").string(), 12), -1);
  UnloadDxfOutDll();

  boxes.boxes.clear();
  EXPECT_FALSE(LoadDxfOutDll("kvnosuchwriter.dll"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Modul \"kvnosuchwriter.dll\" (" + platform::ModuleFolder() +
                                                          "libkvnosuchwriter.so) nelze zavést: Zadaný modul nebyl nalezen.");
  EXPECT_EQ(DxfSaveFile((folder.Path() / "a.dxf").string(), 12), -1);
  UnloadDxfOutDll();
  // Both refused saves named a file in this folder, so an empty folder shows that neither wrote
  // anything.
  EXPECT_EQ(folder.Count(), 0u);
}

TEST(DxfOutDll, StringsGoLengthPrefixedWithTheirZeroCounted) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(PrefixedString("plan12.dxf", bytes));
  // Ten characters and the zero make 11, which is the value of the prefix. With the prefix byte
  // itself the copy is 12 bytes long.
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(bytes[0], 11);
  EXPECT_EQ(bytes[11], 0);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 11), "plan12.dxf");
  // The limit from both sides: 254 characters count as 255 with the zero and just fit the length
  // byte, while 255 would need 256.
  EXPECT_TRUE(PrefixedString(std::string(254, 'a'), bytes));
  EXPECT_FALSE(PrefixedString(std::string(255, 'a'), bytes)) << "refused, never cut";

  // The 10-character name reaches the module whole: the file appears under it.
  FakeMessageBoxes boxes;
  TempFolder folder;
  // The save below uses a bare file name, so the file lands in the current folder. The old folder
  // is restored before TempFolder removes this one.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  {
    TLoadedWriter writer;
    ASSERT_TRUE(writer.loaded);
    ASSERT_EQ(DxfInitAcad("/"), 0);
    ASSERT_EQ(DxfCreateNewFile(12), 0);
    EXPECT_EQ(DxfSaveFile("plan12.dxf", 12), 0) << DxfOutDll->ErrorText();
    EXPECT_EQ(DxfSaveFile(std::string(255, 'a'), 12), -1);
    DxfCloseAll();
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "plan12.dxf"));
  // Exactly one file, so the name was not also written in a shortened form and the refused name
  // left nothing.
  EXPECT_EQ(folder.Count(), 1u);
}

// One small drawing of every kind the version writes, sent as an export sends it.
void SendDrawing(int koord = -1, int grad = -1, bool move = false, std::int16_t version = 12) {
  // An ASSERT leaves only this function, which must return void for that reason; the caller goes
  // on to its save. The order is that of an export: start, precisions, line types and styles,
  // header, layers, blocks, then the model space.
  ASSERT_EQ(DxfInitAcad("/"), 0);
  ASSERT_EQ(DxfCreateNewFile(version), 0) << DxfOutDll->ErrorText();
  DxfSetKoordExact(static_cast<std::int16_t>(koord));
  DxfSetGradExact(static_cast<std::int16_t>(grad));
  ASSERT_TRUE(DxfAddLinetype("CARKA", "A,.5,-.25"));
  ASSERT_TRUE(DxfAddStyleFont("POPIS", "isocp.shx"));
  TDxfOutLineType complex{};
  complex.number = -7;
  SetField(complex.name, sizeof complex.name, "VX7");
  DxfAddComplexLinetype(complex);
  TDxfOutHeader header{};
  header.unitFormat = 2;
  header.extMin = {0, 0, 0};
  header.extMax = {10, 5, 0};
  const float plan[4] = {0, 0, 10, 5};
  std::copy(plan, plan + 4, header.planExtents);
  DxfAddVxadHeader(header);
  // The second layer has colour 5 and is invisible. DXF marks a layer that is off by a negative
  // colour, so the summary must read -5 for it.
  const auto layers = DxfLayerList({{"Zdi", 1, 1, true, 0}, {"Texty", 2, 5, false, 0}});
  DxfAddVxadLayers(layers, true);

  const TDxfOutCommon wall{"", 1, 1, 0, false, {}, "Zdi"};
  const TDxfOutCommon texts{"CARKA", 1, 5, 0, false, {}, "Texty"};
  // A block holding an attribute definition, with a block nested in it.
  ASSERT_EQ(DxfCreateNewBlock("OKNO"), 0);
  DxfAddVxadEntity(DxfLine(wall, {0, 0, 0}, {1, 0, 0}));
  // Opened while OKNO is still open. EndBlock closes the innermost block, so the circle belongs to
  // RAM while the insert and the attribute definition after it go to OKNO again.
  ASSERT_EQ(DxfCreateNewBlock("RAM"), 0);
  DxfAddVxadEntity(DxfCircle(wall, {0, 0, 0}, 0.5f));
  DxfEndBlock();
  DxfAddVxadEntity(DxfInsert(wall, "RAM", {0.5f, 0, 0}, 1, 1, 1, 0, false));
  TDxfTextPlacement at{{0, 1, 0}, 0, 0, 1, 0.25f, "POPIS"};
  DxfAddVxadEntity(DxfAttDef(texts, at, "TYP", "O1"));
  DxfEndBlock();
  // Set after both blocks are closed, so their contents were sent before any shift was in force.
  // The model-space line from 0,0 then starts at 100.5,-20.
  if (move) DxfSetMoveVec(100.5, -20, 0);
  DxfSettoModelSpace();

  DxfAddVxadEntity(DxfLine(wall, {0, 0, 0}, {1.23456f, 2.5f, 0}));
  DxfAddVxadEntity(DxfPoint(wall, {3, 3, 0}));
  DxfAddVxadEntity(DxfArc(wall, {1, 1, 0}, 2, 0.5235988f, 3.1415927f));
  // The text is given as Windows-1250 bytes: C8 E1 begins the Czech word that the summary must
  // show in UTF-8. Angles go in as radians, 0.7853982 being 45 degrees.
  DxfAddVxadEntity(DxfText(texts, {{1, 4, 0}, 0.7853982f, 0, 0.8f, 0.35f, "POPIS"}, "\xC8\xE1st \x9A\xED\xF8ka"));
  // The last argument announces attributes, so the attribute and the sequence end must follow
  // directly. An attribute without such an insert is skipped.
  DxfAddVxadEntity(DxfInsert(wall, "OKNO", {5, 1, 0}, 2, 2, 1, 1.5707964f, true));
  DxfAddVxadEntity(DxfAttrib(texts, {{5, 2, 0}, 0, 0, 1, 0.25f, "POPIS"}, "TYP", "\x8Elut\xFD", 1));
  DxfAddVxadEntity(DxfSeqEnd(wall));
  // A polyface of one triangle and one quadrangle.
  DxfAddVxadEntity(DxfPolylineHeader(wall, 64, 4, 2, 0));
  // Four corner points are sent first with flag 192 (64 + 128, a point of a polyface), as many as
  // the header announced. The two faces then name them by numbers counted from 1.
  const TDxfPoint mesh[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}};
  for (const TDxfPoint& p : mesh) DxfAddVxadEntity(DxfVertex(wall, 192, p, 0));
  DxfAddVxadEntity(DxfFaceVertex(wall, {1, 2, 3, 4}));
  DxfAddVxadEntity(DxfFaceVertex(wall, {1, 3, 4}));
  DxfAddVxadEntity(DxfSeqEnd(wall));
  // The fourth corner repeats the third, which is how a 3DFACE describes a triangle.
  const TDxfPoint corners[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}};
  DxfAddVxadEntity(DxfFace(wall, corners, 2));
  DxfAddVxadEntity(
      DxfLwPolyline(wall, {{0, 0, 0, 0, 0.1f, 0.2f}, {2, 0, 0, 1, 0.2f, 0.1f}, {2, 2, 0, 0, 0, 0}}, true, 12, 0, 0));
  // A record whose vertex count overruns its list is skipped; the next is written.
  const TDxfOutRecord broken = DxfLwPolyline(wall, {{0, 0}, {1, 1}}, false, 0, 0, 0);
  // The vertex count is at 140, the first byte of the body. It now claims 3 vertices while the
  // list ends after 2.
  const_cast<TDxfOutEntity*>(broken.Entity())->body[0] = 3;
  DxfAddVxadEntity(broken);
  DxfAddVxadEntity(DxfEllipse(wall, {8, 2, 0}, {1, 0, 0}, 0.5f, 0, 6.2831855f));
  TDxfSplineData spline;
  spline.points = {{0, 5, 0}, {1, 6, 0}, {2, 5, 0}, {3, 6, 0}};
  spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  DxfAddVxadEntity(DxfSpline(wall, spline));
  // A dimension with its style and its block.
  TDxfOutDimStyle style{};
  style.textHeight = 0.25f;
  style.arrowSize = 0.18f;
  SetField(style.font, sizeof style.font, "isocp");
  ASSERT_EQ(DxfAddVxadDimStyle(style, 1), 0);
  // A block may be opened after the model space was chosen. Ending it leads back there, so the
  // dimension that follows counts as a model entity.
  ASSERT_EQ(DxfCreateNewBlock("*D1"), 0);
  DxfAddVxadEntity(DxfLine(wall, {0, -1, 0}, {4, -1, 0}));
  DxfEndBlock();
  const TDxfPoint definition[3] = {{0, 0, 0}, {4, 0, 0}, {4, -1, 0}};
  DxfAddVxadEntity(DxfDimension(wall, 1, 1, definition, {2, -0.8f, 0}, 0, 32));
  // A hatch of two families over a closed outline (version 12 leaves it to the program's lines).
  DxfAddVxadEntity(DxfHatchBoundary(wall));
  // The polyline after the boundary record is taken as the outline of the hatch, not as an entity
  // of its own. The boundary, the outline and the pattern must therefore be sent in this order
  // with nothing between them.
  DxfAddVxadEntity(DxfLwPolyline(wall, {{10, 0}, {14, 0}, {14, 3}, {10, 3}}, true, 0, 0, 0));
  TDxfOutRecord hatch(kHatchPattern, wall);
  ASSERT_TRUE(DxfHatchPattern(wall, "KRIZ", 0, 100,
                              {{0, 0, 0, 0.5f, 0, {}}, {0, 0, -0.5f, 0, 1.5707964f, {0.25f, -0.125f}}}, hatch));
  DxfAddVxadEntity(hatch);
  DxfUpdateLayers(layers);
}

// Stored drawings are read from the source tree, not from the build folder, so a refreshed one is
// a change to the sources.
std::filesystem::path Golden(const char* name) {
  return std::filesystem::path(testing::FindSourceDir()) / "dxf/export/testdata" / name;
}

// Writes the drawing into folder/name and answers the file's bytes.
std::string Written(const TempFolder& folder, const char* name, int koord = -1, int grad = -1, bool move = false,
                    std::int16_t version = 12) {
  // The version given at the start is repeated at the save. CloseAll comes before the file is read
  // back, and a save that failed is reported here while the text returned is then probably not a
  // drawing.
  const auto target = folder.Path() / name;
  SendDrawing(koord, grad, move, version);
  EXPECT_EQ(DxfSaveFile(target.string(), version), 0) << DxfOutDll->ErrorText();
  DxfCloseAll();
  return Read(target);
}

TEST(DxfOutDll, EachVersionIsWrittenByteForByteTheSameEveryTime) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  TLoadedWriter writer;
  ASSERT_TRUE(writer.loaded);
  // Only the first element names its type; the second is converted to it.
  for (const auto& [version, golden] :
       {std::pair<std::int16_t, const char*>{12, "drawing_r12.dxf"}, {2000, "drawing_2000.dxf"}}) {
    const std::string first = Written(folder, "a.dxf", -1, -1, false, version);
    // With the variable set, the stored file is replaced just before the comparison, which then
    // passes by construction. The new file has to be looked over by hand.
    if (std::getenv("KV_UPDATE_GOLDEN")) std::ofstream(Golden(golden), std::ios::binary) << first;
    EXPECT_EQ(first, Read(Golden(golden))) << golden;
    // The same module instance writes again, so nothing counted or remembered during the first
    // export may reach the second file.
    EXPECT_EQ(Written(folder, "a.dxf", -1, -1, false, version), first) << "a second export of the same drawing";
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text behind the pointer may change with the next setlocale call, so it is copied before
    // the locale is switched.
    const std::string saved = previous ? previous : "C";
    // With a decimal comma 2.5 could come out as 2,5. On a machine that has neither locale this
    // step is passed over without a failure.
    if (std::setlocale(LC_ALL, "cs_CZ.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      EXPECT_EQ(Written(folder, "a.dxf", -1, -1, false, version), first) << "under a decimal-comma locale";
    }
    std::setlocale(LC_ALL, saved.c_str());
  }
  EXPECT_EQ(folder.Count(), 1u);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Runs a peer program with an argument list and waits at most seconds for it: its exit code, -1
// when it could not start or did not end in time (it is killed then; dxf2pdf hangs on a file it
// cannot read).
int RunPeer(const std::vector<std::string>& args, int seconds) {
  // The program wants writable argument strings, so the pointers lead into copies, which must stay
  // unchanged until the spawn. The list ends with a null pointer. The program needs its full path,
  // because posix_spawn does not search PATH.
  std::vector<char*> argv;
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Polls ten times a second: a limit of 60 seconds means 600 rounds of 0.1 second. A program
  // ended by a signal also counts as -1.
  for (int tenth = 0; tenth < seconds * 10; ++tenth) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  // Waits once more after the kill, so that no dead child process is left behind.
  waitpid(pid, &status, 0);
  ADD_FAILURE() << argv[0] << " did not finish within " << seconds << " s";
  return -1;
}

// What ezdxf reads from a file (tools/dxf_peers/dxf_summary.py), one fact a line.
std::vector<std::string> PeerSummary(const std::filesystem::path& file) {
  // The summary lies beside the drawing and is removed after reading, so it does not disturb a
  // count of the folder. If the script fails, the answer may be an empty list.
  const auto summary = file.string() + ".txt";
  const std::string script = testing::FindSourceDir() + "/tools/dxf_peers/dxf_summary.py";
  EXPECT_EQ(RunPeer({"/usr/bin/python3", script, file.string(), summary}, 120), 0)
      << "ezdxf could not read " << file << " (scripts/install_deps.sh --peers installs python3-ezdxf)";
  std::vector<std::string> lines;
  std::ifstream in(summary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(summary);
  return lines;
}

// LibreCAD's dxf2pdf prints the file to a PDF that is not empty.
bool PrintsToPdf(const std::filesystem::path& file) {
  const std::string librecad = platform::FindProgramInPath("librecad");
  EXPECT_FALSE(librecad.empty()) << "librecad is missing: scripts/install_deps.sh --peers installs it";
  if (librecad.empty()) return false;
  // It prints name.dxf to name.pdf beside it.
  const auto pdf = std::filesystem::path(file).replace_extension(".pdf");
  // Lets Qt run without a display. The setting goes into this process's environment, which RunPeer
  // hands on to the program.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int code = RunPeer({librecad, "dxf2pdf", "-a", file.string()}, 60);
  // Existence is tested first, because file_size throws for a file that is not there. The PDF is
  // then removed, so that the next version cannot pass on an old one.
  const bool printed = std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0;
  std::filesystem::remove(pdf);
  return code == 0 && printed;
}

TEST(DxfOutDll, EzdxfReadsEveryKindWithoutAnAuditError) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  TLoadedWriter writer;
  ASSERT_TRUE(writer.loaded);
  for (const std::int16_t version : {12, 13, 14, 2000}) {
    const auto target = folder.Path() / "peer.dxf";
    // Only the file matters here, not the returned text. The move vector is on, which the check of
    // the line's coordinates below relies on.
    Written(folder, "peer.dxf", -1, -1, true, version);
    const std::vector<std::string> lines = PeerSummary(target);
    EXPECT_TRUE(PrintsToPdf(target)) << version;
    std::vector<std::string> expected = {
        "errors 0",          "model 3DFACE 1", "model ARC 1",    "model DIMENSION 1", "model INSERT 1",
        "model LINE 1",      "model POINT 1",  "model TEXT 1",   "block RAM CIRCLE",  "block OKNO ATTDEF INSERT LINE",
        "block *D1 LINE",    "layer 0 7",      "layer Texty -5", "layer Zdi 1",       "text TEXT Část šířka",
        "text ATTRIB Žlutý", "text ATTDEF O1",
    };
    // Version 12 has no ellipse, spline, light-weight polyline or hatch: they go as polylines;
    // 13 has the ellipse and the spline but neither of the others (its hatch is left to the
    // program's lines, as in 12). ezdxf holds 13 and 14 as 2000; the file names its own.
    const std::map<int, std::vector<std::string>> kinds = {
        {12, {"version R12", "loaded AC1009", "model POLYLINE 4"}},
        {13, {"version R2000", "loaded AC1012", "model POLYLINE 2", "model ELLIPSE 1", "model SPLINE 1"}},
        {14, {"version R2000", "loaded AC1014", "model POLYLINE 1", "model ELLIPSE 1", "model SPLINE 1",
              "model LWPOLYLINE 1", "model HATCH 1"}},
        {2000, {"version R2000", "loaded AC1015", "model POLYLINE 1", "model ELLIPSE 1", "model SPLINE 1",
                "model LWPOLYLINE 1", "model HATCH 1"}},
    };
    // The polyline counts add up from the drawing. Version 12 has 4: the polyface, the
    // light-weight polyline, the ellipse and the spline. In 13 the last two are entities of their
    // own, leaving 2, and from 14 on only the polyface remains. The broken polyline and the hatch
    // outline count nowhere.
    expected.insert(expected.end(), kinds.at(version).begin(), kinds.at(version).end());
    for (const std::string& line : expected)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << version << ": " << line;
    if (version == 13) {
      // Compared by prefix, so that the kind is refused whatever number stands behind it.
      for (const char* absent : {"LWPOLYLINE", "HATCH"}) {
        EXPECT_EQ(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.starts_with(std::string("model ") + absent); }),
                  lines.end())
            << absent;
      }
    }
    // The line, moved by the vector, within 1e-6 relative.
    const auto line =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("line "); });
    ASSERT_NE(line, lines.end());
    std::istringstream values(line->substr(5));
    // Start and end point as x, y, z, each shifted by 100.5,-20,0. The lower bound of 1 in the
    // tolerance keeps it at 1e-6 for the zeros, where a purely relative one would vanish.
    const double wanted[] = {100.5, -20, 0, 100.5 + 1.23456f, -20 + 2.5, 0};
    for (double w : wanted) {
      double v = 0;
      values >> v;
      EXPECT_NEAR(v, w, 1e-6 * std::max(1.0, std::fabs(w)));
    }
  }
}

// The texts are pairs of a DXF group code and its value: 11 and 21 are a line's end point, 50 and
// 51 an arc's angles in degrees. Precision 2 turns 1.23456 into 1.23, and 12 gives 1.235, not
// twelve decimals. The last case looks at codes 10 and 20 instead, where the arc's centre 1,1
// becomes 101.5,-19.
TEST(DxfOutDll, PrecisionsAndTheMoveVectorShapeTheNumbers) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  TLoadedWriter writer;
  ASSERT_TRUE(writer.loaded);
  // The first line of the model space: 0,0 to 1.23456,2.5; the arc from 30 to 180 degrees.
  struct Case {
    int koord, grad;
    bool move;
    const char* line;
    const char* arc;
  } cases[] = {
      {-1, -1, false, " 11\n1.23456\n 21\n2.5\n", " 50\n30\n 51\n180\n"},
      {2, 1, false, " 11\n1.23\n 21\n2.5\n", " 50\n30\n 51\n180\n"},
      {12, 1, false, " 11\n1.235\n 21\n2.5\n", " 50\n30\n"},
      {-1, -1, true, " 10\n100.5\n 20\n-20\n", " 10\n101.5\n 20\n-19\n"},
  };
  for (const Case& c : cases) {
    const std::string text = Written(folder, "p.dxf", c.koord, c.grad, c.move);
    // Searching starts at the entities section, so that an equal number in the header or in a
    // block cannot satisfy the check.
    const std::string model = text.substr(text.find("ENTITIES"));
    EXPECT_NE(model.find(c.line), std::string::npos) << c.koord << " " << c.line;
    EXPECT_NE(model.find(c.arc), std::string::npos) << c.koord << " " << c.arc;
  }
}

// Writes bytes over a record's block at offset (the record stays the caller's own memory).
template <class T>
void Poke(const TDxfOutRecord& record, std::size_t offset, T value) {
  // The offset is not checked. It must lie inside the block, whose length stays as the builder
  // made it.
  std::memcpy(const_cast<std::uint8_t*>(record.Bytes().data()) + offset, &value, sizeof value);
}

// Every record is built correctly and then spoilt in one number, just beyond its limit: 101
// families for 100, 7 dashes for 6, 5 corners for 4, 9 knots for 8. The module has to find this
// from the record alone.
TEST(DxfOutDll, ARecordBreakingACountIsSkippedAndTheRestWritten) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  TLoadedWriter writer;
  ASSERT_TRUE(writer.loaded);
  const TDxfOutCommon common{"", 1, 1, 0, false, {}, "A"};
  std::vector<TDxfOutRecord> broken;
  TDxfOutRecord hatch(kHatchPattern, common);
  ASSERT_TRUE(DxfHatchPattern(common, "P", 0, 100, {{0, 0, 0, 1, 0, {0.5f, -0.5f}}}, hatch));
  broken.push_back(hatch);
  Poke<std::int16_t>(broken.back(), 186, 101);  // families
  broken.push_back(hatch);
  Poke<std::int16_t>(broken.back(), 2996, 7);  // dashes of the first family
  broken.push_back(DxfFaceVertex(common, {1, 2, 3}));
  Poke<std::int16_t>(broken.back(), 158, 5);  // corners
  broken.push_back(DxfLwPolyline(common, {{0, 0}, {1, 0}, {1, 1}}, true, 0, 0, 0));
  // Three nodes of 28 bytes end at 5684, so the offset points exactly at the end of the block, the
  // first position that is no longer valid.
  Poke<std::uint32_t>(broken.back(), 156, 5600 + 28 * 3);  // the list starts behind its block
  broken.push_back(DxfLwPolyline(common, {{0, 0}, {1, 0}, {1, 1}}, true, 0, 0, 0));
  Poke<std::uint32_t>(broken.back(), 5600 + 24, 100);  // a node's next points into the record
  TDxfSplineData spline;
  spline.points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  broken.push_back(DxfSpline(common, spline));
  Poke<std::int16_t>(broken.back(), 192, 9);  // knots beyond their list
  for (const std::int16_t version : {12, 2000}) {
    ASSERT_EQ(DxfInitAcad("/"), 0);
    ASSERT_EQ(DxfCreateNewFile(version), 0);
    // A sound line goes before the broken records and another after them. Finding both shows that
    // a skipped record does not end the drawing.
    DxfAddVxadEntity(DxfLine(common, {0, 0, 0}, {1, 0, 0}));
    for (const TDxfOutRecord& record : broken) {
      // A hatch pattern comes after its announced boundary.
      if (record.Entity()->kind == kHatchPattern) {
        DxfAddVxadEntity(DxfHatchBoundary(common));
        DxfAddVxadEntity(DxfCircle(common, {0, 0, 0}, 1));
      }
      // A vertex outside a polyline is skipped anyway, so the face gets a proper header and end.
      // Only then is its corner count the thing being tested.
      if (record.Entity()->kind == kVertex) DxfAddVxadEntity(DxfPolylineHeader(common, 64, 3, 1, 0));
      DxfAddVxadEntity(record);
      if (record.Entity()->kind == kVertex) DxfAddVxadEntity(DxfSeqEnd(common));
    }
    DxfAddVxadEntity(DxfLine(common, {0, 1, 0}, {1, 1, 0}));
    const auto target = folder.Path() / "b.dxf";
    ASSERT_EQ(DxfSaveFile(target.string(), version), 0);
    DxfCloseAll();
    const std::string text = Read(target);
    const std::string model = text.substr(text.find("ENTITIES"));
    std::size_t lines = 0;
    // The line breaks on both sides keep POLYLINE from being counted as LINE.
    for (std::size_t at = model.find("\nLINE\n"); at != std::string::npos; at = model.find("\nLINE\n", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << version;
    for (const char* kind : {"HATCH", "SPLINE", "LWPOLYLINE", "\n128\n"})
      EXPECT_EQ(model.find(kind), std::string::npos) << version << " " << kind;
    if (version == 2000) {
      // The second line of the summary holds the number of audit errors.
      EXPECT_EQ(PeerSummary(target).at(1), "errors 0");
    }
  }
}

TEST(DxfOutDll, SequencesStayWholeWhateverOrderTheRecordsCome) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  TLoadedWriter writer;
  ASSERT_TRUE(writer.loaded);
  const TDxfOutCommon common{"", 1, 1, 0, false, {}, "A"};
  for (const std::int16_t version : {12, 2000}) {
    ASSERT_EQ(DxfInitAcad("/"), 0);
    ASSERT_EQ(DxfCreateNewFile(version), 0);
    // Stray members of a sequence are skipped.
    DxfAddVxadEntity(DxfVertex(common, 0, {0, 0, 0}, 0));
    DxfAddVxadEntity(DxfAttrib(common, TDxfTextPlacement{}, "T", "V", 1));
    DxfAddVxadEntity(DxfSeqEnd(common));
    // A polyline left open is ended before the next record, and at the end of a block.
    DxfAddVxadEntity(DxfPolylineHeader(common, 0, 0, 0, 0));
    DxfAddVxadEntity(DxfVertex(common, 0, {0, 0, 0}, 0));
    DxfAddVxadEntity(DxfVertex(common, 0, {1, 0, 0}, 0));
    // The model-space polyline is still open here. The block gets a polyline of its own, and the
    // outer one waits until the block ends.
    ASSERT_EQ(DxfCreateNewBlock("B"), 0);
    DxfAddVxadEntity(DxfPolylineHeader(common, 8, 0, 0, 0));
    DxfAddVxadEntity(DxfVertex(common, 32, {0, 0, 0}, 0));
    DxfAddVxadEntity(DxfVertex(common, 32, {1, 1, 1}, 0));
    DxfEndBlock();
    // A vertex after the block still belongs to the open model-space polyline.
    DxfAddVxadEntity(DxfVertex(common, 0, {1, 1, 0}, 0));
    DxfAddVxadEntity(DxfLine(common, {0, 0, 0}, {1, 0, 0}));
    const auto target = folder.Path() / "s.dxf";
    ASSERT_EQ(DxfSaveFile(target.string(), version), 0);
    DxfCloseAll();
    const std::string text = Read(target);
    const auto count = [&](const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
      return n;
    };
    // Two vertices before the block, two inside it and one after it make 5; the stray one at the
    // start is not among them. Each of the two polylines gets its end from the module, since the
    // one sent above was stray too.
    EXPECT_EQ(count("\nVERTEX\n"), 5u) << version;
    EXPECT_EQ(count("\nSEQEND\n"), 2u) << version;
    EXPECT_EQ(count("\nATTRIB\n"), 0u) << version;
    const std::vector<std::string> lines = PeerSummary(target);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "errors 0") << version;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "model POLYLINE 1"), lines.end()) << version;
  }
}

TEST(DxfOutDll, ADwgTargetOrAFailedStartWritesNothing) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  TLoadedWriter writer;
  ASSERT_TRUE(writer.loaded);
  ASSERT_EQ(DxfInitAcad("/"), 0);
  EXPECT_EQ(DxfCreateNewFile(11), -1);
  EXPECT_FALSE(DxfOutDll->ErrorText().empty());
  // A start that succeeds leaves no text behind.
  for (const std::int16_t version : {13, 14}) {
    // InitAcad fills the error buffer with zeros, which removes the text of the refused version
    // 11. What is read afterwards can only come from this start.
    ASSERT_EQ(DxfInitAcad("/"), 0);
    EXPECT_EQ(DxfCreateNewFile(version), 0);
    EXPECT_EQ(DxfOutDll->ErrorText(), "") << version;
  }
  ASSERT_EQ(DxfCreateNewFile(12), 0);
  EXPECT_LT(DxfSaveFile((folder.Path() / "plan.DWG").string(), 12), 0);
  EXPECT_NE(DxfOutDll->ErrorText().find("DWG"), std::string::npos);
  // The folder in this path does not exist, and the save must fail rather than create it; the
  // count below covers that as well.
  EXPECT_LT(DxfSaveFile((folder.Path() / "missing/plan.dxf").string(), 12), 0);
  DxfCloseAll();
  EXPECT_EQ(folder.Count(), 0u);
}

// The settings dialog may change the version after the drawing was started: a second start before
// any entity takes the new version and keeps the line types, styles and precision given in
// between.
TEST(DxfOutDll, ASecondStartBeforeTheEntitiesOnlyChangesTheVersion) {
  FakeMessageBoxes boxes;
  TempFolder folder;
  TLoadedWriter writer;
  ASSERT_TRUE(writer.loaded);
  // Goes up and down between versions: 14 to 2000, 2000 to 12 and 12 to 13. The third value is the
  // version mark the file must carry for the second start.
  for (const auto& [first, second, acadver] : {std::tuple<std::int16_t, std::int16_t, const char*>{14, 2000, "AC1015"},
                                               {2000, 12, "AC1009"},
                                               {12, 13, "AC1012"}}) {
    ASSERT_EQ(DxfInitAcad("/"), 0);
    ASSERT_EQ(DxfCreateNewFile(first), 0);
    ASSERT_TRUE(DxfAddLinetype("CARKA", "A,.5,-.25"));
    ASSERT_TRUE(DxfAddStyleFont("POPIS", "isocp.shx"));
    DxfSetKoordExact(2);
    // No InitAcad and no CloseAll between the two starts, so the settings made above have to
    // survive.
    ASSERT_EQ(DxfCreateNewFile(second), 0) << first << " > " << second;
    const TDxfOutCommon wall{"", 1, 1, 0, false, {}, "Zdi"};
    DxfAddVxadEntity(DxfLine(wall, {0, 0, 0}, {1.23456f, 2.5f, 0}));
    const auto target = folder.Path() / "changed.dxf";
    ASSERT_EQ(DxfSaveFile(target.string(), second), 0);
    DxfCloseAll();
    const std::string text = Read(target);
    EXPECT_NE(text.find(std::string("$ACADVER\n  1\n") + acadver + "\n"), std::string::npos) << second;
    // One trace for each setting: the line type's name, the style's name, and the coordinate
    // 1.23456 cut to 1.23 by the precision given before the second start.
    for (const char* kept : {"\n  2\nCARKA\n", "\n  2\nPOPIS\n", "\n 11\n1.23\n"})
      EXPECT_NE(text.find(kept), std::string::npos) << second << ": " << kept;
    // Version 12 keeps no ByBlock or ByLayer entry in its line-type table.
    EXPECT_EQ(text.find("BYLAYER") == std::string::npos && text.find("ByLayer") == std::string::npos, second == 12)
        << second;
  }
}

}  // namespace
}  // namespace kv
