#include "symbols/library/layer_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_header.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/testing/entity_tree.h"
#include "database/testing/invariants.h"
#include "database/testing/path_builder.h"
#include "database/testing/symbol_fixture.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "geometry/wall_axis.h"
#include "platform/testing/file_faults.h"

namespace kv {
namespace {

using testing::TSymbolFixture;

// The text without its lines that hold `field=`.
std::string WithoutField(const std::string& text, const std::string& field) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.find(field + "=") == std::string::npos) out += line + "\n";
  }
  return out;
}

// Every entity of the layer in chain order with everything below it (wall items with their
// numbers, group ends, entity numbers), without addresses; an insert's definition by name only.
std::string Contents(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return "unreadable layer";
  std::string text;
  TEntityAddress at = layer.first;
  for (int i = 0; i < 100 && !IsNilAddress(at); ++i) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) return text + "unreadable entity\n";
    text += "entity\n" + testing::DescribeEntityTree(r);
    at = r.next;
  }
  return WithoutField(text, "defAddr");
}

// The drawing's invariants, but for the slots of symbol definitions, which the checker does not
// walk.
std::string Invariants() {
  std::istringstream in(testing::CheckDrawingInvariants());
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.find("is used by no record") == std::string::npos) out += line + "\n";
  }
  return out;
}

std::string Vec(const TVec3& v) {
  std::ostringstream o;
  o << v.x << "," << v.y << "," << v.z << " ";
  return o.str();
}

// Everything a file carries of the layer beside its name and entities.
std::string Settings(TEntityAddress address) {
  TLayerRecord l;
  if (!ReadLayer(address, l)) return "unreadable layer";
  std::ostringstream o;
  o << "colour " << l.color << " steps " << l.angleSteps << " onoff " << l.onoff << " group " << l.group << " flags "
    << l.snapgrid << l.showdivsOn << l.shw1divsOn << " rotation " << l.gridRotation << " origin " << Vec(l.gridorg)
    << "grids " << Vec(l.showdivs) << Vec(l.shw1divs) << "snap " << l.snapdivs.x << "," << l.snapdivs.y << " box "
    << Vec(l.min) << Vec(l.max) << "reference " << Vec(l.refpnt) << "last " << l.lastindex << " level "
    << int{GetLayerAccessLevel(l)} << " count " << l.cnt << "\n"
    << testing::DescribeAttributes(DrawingStore(), l.attrHead, "");
  return o.str();
}

std::string LayerName(TEntityAddress address) {
  TLayerRecord l;
  ReadLayer(address, l);
  return std::string(l.name, kLayerNameSize);
}

class LayerFiles : public ::testing::Test {
 protected:
  LayerFiles() {
    const auto shipped = testing::ShippedMessageTexts();
    Hooks().messageText = [shipped](int n) -> std::string {
      return n == 308 || n == 2172 ? shipped.at(n) : "{" + std::to_string(n) + "}";
    };
    source = s.layers[0];
    target = s.NewLayer("CIL");
    own = s.AddLine(target, 50);
    TEntityRecord r = TSymbolFixture::Entity(own);
    EnsureEntityNumber(r);
  }

  std::string Name() const { return s.Folder().Path("vrstva"); }
  std::string Bytes() const { return s.Folder().Read("vrstva.LY6"); }

  void Add(TEntityRecord r, bool groupEnd) {
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), source));
    EnsureEntityNumber(r);
    if (groupEnd) CloseEntityGroup(r);
  }

  // B holds an insert of C. The source layer holds a numbered line ending a group, a polyline, a
  // wall with an opening and a junction, an insert of B and a line without a number; every setting
  // a file carries is set, with an attribute, access level 3 and last number 40.
  void FillSource() {
    const TEntityAddress c = s.Define("C");
    s.AddMember(c, TSymbolFixture::Line(0, 0));
    const TEntityAddress b = s.Define("B");
    s.AddMember(b, TSymbolFixture::Line(1, 0));
    s.AddMember(b, TSymbolFixture::Insert("C"));
    Add(TSymbolFixture::Line(1, 1), true);
    TEntityRecord polyline;
    InitEntityRecord(polyline, TEntityType::polyline);
    const testing::TPathChain path = testing::BuildPath({{0, 0}, {10, 0, 0.5f}, {10, 10}});
    polyline.firstVertex = path.head;
    polyline.lastVertex = path.tail;
    Add(polyline, false);
    TEntityRecord wall;
    InitEntityRecord(wall, TEntityType::wall);
    MakeLineAxis(wall.Bound, {0, 0, 0}, {1000, 0, 250});
    SetAxisWidth(wall.Bound, 30);
    ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), source));
    TEntityRecord opening, junction;
    InitEntityRecord(opening, TEntityType::wallOpen);
    opening.Bound = wall.Bound;
    SetAxisStart(opening.Bound, 100);
    SetAxisEnd(opening.Bound, 200);
    opening.Kind = 2;
    InitEntityRecord(junction, TEntityType::walljunc);
    junction.Bound = wall.Bound;
    SetAxisStart(junction.Bound, 500);
    ASSERT_TRUE(AddWallItem(opening, wall));
    ASSERT_TRUE(AddWallItem(junction, wall));
    ASSERT_TRUE(UpdateEntity(wall));
    EnsureEntityNumber(wall);
    CloseEntityGroup(wall);
    Add(TSymbolFixture::Insert("B"), true);
    TEntityRecord plain = TSymbolFixture::Line(7, 7);
    ASSERT_TRUE(AddEntity(plain, CurrentEntityStyle(), source));

    TLayerRecord layer = s.Layer(source);
    layer.color = 5;
    layer.angleSteps = 8;
    layer.onoff = 3;
    layer.group = 2;
    layer.snapgrid = true;
    layer.shw1divsOn = true;
    layer.gridRotation = 0.25f;
    layer.gridorg = {1, 2, 3};
    layer.showdivs = {10, 20, 0};
    layer.shw1divs = {100, 200, 0};
    layer.snapdivs = {5, 6, 0};
    layer.refpnt = {7, 8, 9};
    layer.lastindex = 40;
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString("VYSKA");
    a.Int = 7;
    ASSERT_TRUE(AddAttribute(a, layer.attrHead, layer.attrTail));
    ASSERT_TRUE(WriteLayer(layer));
    SetLayerAccessLevel(layer, 3);
  }

  TSymbolFixture s;
  TEntityAddress source, target, own;
};

// The file's own bytes: its name, identification text and the places of its pieces are the format.
TEST_F(LayerFiles, TheFileIsLaidOutAsTheFormatSays) {
  EXPECT_EQ(LayerFileName("/data/VRSTVA.OLD"), "/data/VRSTVA.LY6");
  FillSource();
  ASSERT_EQ(WriteLayerFile(source, Name() + ".xyz"), kLayerFileDone);
  const std::string bytes = Bytes();
  ASSERT_GE(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(32, 32), std::string("KAVREL - soubor hladiny V06.00.\x1a\0\0\0", 32));
  EXPECT_EQ(bytes.substr(64, 8), "L0      ");
  EXPECT_EQ(bytes.substr(72, 2), std::string("\x05\0", 2)) << "colour";
  EXPECT_EQ(bytes.substr(80, 4), std::string("\x01\0\x01\x01", 4)) << "snap, grid 1, grid 2, attribute piece";
  EXPECT_EQ(LoadInt32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 188), 40) << "lastindex";
  EXPECT_EQ(bytes[192 + 8], 3) << "access level";
  EXPECT_EQ(bytes.substr(201, 23), std::string(23, '\0'));

  // Both definitions travel, the nested one too, bound to one another inside the file.
  ASSERT_EQ(OpenRecordStore(s.Folder().Path("vrstva.LY6"), AuxiliaryStore()), kOpenStoreOk);
  const auto* piece4 = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 160;
  std::string names;
  for (TEntityAddress at = LoadAddress(piece4 + 20); !IsNilAddress(at);) {
    TSymbolDefRecord def;
    ASSERT_TRUE(ReadSymbolDefIn(AuxiliaryStore(), def, at));
    names += def.name.Str() + " ";
    at = def.next;
  }
  EXPECT_EQ(names, "C B ");
  CloseRecordStoreEx(AuxiliaryStore(), false, false);
}

// Read back into another layer, everything comes as it was written: numbers, group ends, child
// chains, wall items with their numbers, settings, attributes, access level and last number. The
// stored name is taken only while no other layer has it.
TEST_F(LayerFiles, ARoundTripKeepsTheLayerWhole) {
  FillSource();
  ASSERT_EQ(WriteLayerFile(source, Name()), kLayerFileDone);
  const std::string contents = Contents(source), settings = Settings(source);
  ASSERT_EQ(ReadLayerFile(target, Name(), true, false), kLayerFileDone);
  EXPECT_EQ(Contents(target), contents);
  EXPECT_EQ(Settings(target), settings);
  EXPECT_EQ(LayerName(target), "CIL     ") << "L0 has the stored name";
  EXPECT_EQ(Invariants(), "");

  TLayerRecord renamed = s.Layer(source);
  std::memcpy(renamed.name, "JINA    ", kLayerNameSize);
  WriteLayer(renamed);
  ASSERT_EQ(ReadLayerFile(target, Name(), true, false), kLayerFileDone);
  EXPECT_EQ(LayerName(target), "L0      ");
}

// The file brings the definitions its inserts use; a name the drawing has keeps the drawing's
// definition, and the imported ones bind to it.
TEST_F(LayerFiles, DefinitionsTravelAndTheDrawingKeepsItsOwn) {
  FillSource();
  ASSERT_EQ(WriteLayerFile(source, Name()), kLayerFileDone);
  DeleteAllLayerEntities(source);
  TSymbolDefRecord b = TSymbolFixture::Def(SymbolDefAddress(DrawingStore(), FirstSymbolDef(), "B"));
  DeleteSymbolDef(b);
  const TEntityAddress c = SymbolDefAddress(DrawingStore(), FirstSymbolDef(), "C");
  s.AddMember(c, TSymbolFixture::Line(5, 5));

  ASSERT_EQ(ReadLayerFile(target, Name(), true, false), kLayerFileDone);
  std::string fault;
  EXPECT_EQ(TSymbolFixture::DefNames(&fault), (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(fault, "");
  EXPECT_EQ(TSymbolFixture::Members(c).size(), 2u) << "the drawing's C stays";
  const TEntityAddress newB = SymbolDefAddress(DrawingStore(), FirstSymbolDef(), "B");
  const std::vector<TEntityAddress> members = TSymbolFixture::Members(newB);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_TRUE(SameAddress(TSymbolFixture::Entity(members[1]).defAddr, c));
  int inserts = 0;
  for (TEntityAddress at : s.Chain(target)) {
    const TEntityRecord r = TSymbolFixture::Entity(at);
    if (r.type != TEntityType::symbol) continue;
    ++inserts;
    EXPECT_TRUE(SameAddress(r.defAddr, newB));
  }
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(Invariants(), "");
}

// Without replace the file's entities come behind the layer's own, and numbers given later stay
// above both.
TEST_F(LayerFiles, AReadWithoutReplaceAddsBehindTheLayersOwn) {
  FillSource();
  ASSERT_EQ(WriteLayerFile(source, Name()), kLayerFileDone);
  const std::string ownContents = Contents(target);
  TLayerRecord layer = s.Layer(target);
  layer.lastindex = 70;
  WriteLayer(layer);
  ASSERT_EQ(ReadLayerFile(target, Name(), false, false), kLayerFileDone);
  const std::string contents = Contents(target);
  EXPECT_EQ(contents, ownContents + Contents(source));
  EXPECT_EQ(s.Layer(target).cnt, 6);
  EXPECT_EQ(s.Layer(target).lastindex, 70);
  EXPECT_EQ(Invariants(), "");
}

void Patch(std::string& bytes, std::size_t at, const std::string& with) { bytes.replace(at, with.size(), with); }

// A file that is not a layer file, whose chains do not end where its pieces say, or whose numbers
// would damage the drawing, is refused and the drawing stays as it was.
TEST_F(LayerFiles, ADamagedFileChangesNothing) {
  FillSource();
  ASSERT_EQ(WriteLayerFile(source, Name()), kLayerFileDone);
  const std::string good = Bytes();
  const auto* piece4 = reinterpret_cast<const std::uint8_t*>(good.data()) + 160;
  const TEntityAddress first = LoadAddress(piece4 + 12);
  const std::size_t firstAt = static_cast<std::size_t>(first.block) * 4096 + static_cast<std::size_t>(first.offset);
  const std::size_t textLength = std::string("KAVREL - soubor hladiny V").size();
  struct Row {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const std::vector<Row> rows = {
      {"identification text", [](std::string& b) { Patch(b, 32, "X"); }},
      {"version digit", [&](std::string& b) { Patch(b, 32 + textLength + 1, "x"); }},
      {"version too new", [&](std::string& b) { Patch(b, 32 + textLength, "07"); }},
      {"last entity", [](std::string& b) { Patch(b, 160 + 16, b.substr(160 + 12, 4)); }},
      {"chain cut", [&](std::string& b) { Patch(b, firstAt + 4, std::string("\xff\xff\0\0", 4)); }},
      {"chain into a free slot", [&](std::string& b) { Patch(b, firstAt + 4, std::string("\0\0\xe0\x0f", 4)); }},
      {"definition list", [](std::string& b) { Patch(b, 160 + 24, std::string("\0\0\x40\0", 4)); }},
      {"attribute chain", [](std::string& b) { Patch(b, 192 + 4, std::string("\0\0\x20\0", 4)); }},
      {"line-type factor", [&](std::string& b) { Patch(b, firstAt + 24, std::string("\0\0\x80\x7f", 4)); }},
      {"grid origin", [](std::string& b) { Patch(b, 64 + 20, std::string("\0\0\xc0\x7f", 4)); }},
      {"cut short", [](std::string& b) { b.resize(b.size() - 100); }},
      {"empty", [](std::string& b) { b.clear(); }},
  };
  const std::string contents = Contents(target), settings = Settings(target);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bytes = good;
    row.damage(bytes);
    s.Folder().Write("vrstva.LY6", bytes);
    EXPECT_EQ(ReadLayerFile(target, Name(), true, false), kLayerFileUnreadable);
    EXPECT_EQ(Contents(target), contents);
    EXPECT_EQ(Settings(target), settings);
    EXPECT_EQ(LayerName(target), "CIL     ");
  }
  EXPECT_EQ(ReadLayerFile(target, s.Folder().Path("chybi"), true, false), kLayerFileMissing);
  EXPECT_EQ(Invariants(), "");
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// A copy that fails takes every copy made before it along: the layer keeps its own entities, and
// the result says so. Room for ever more slots is tried until the read goes through.
TEST_F(LayerFiles, AFailedCopyLeavesTheLayersOwnEntities) {
  FillSource();
  ASSERT_EQ(WriteLayerFile(source, Name()), kLayerFileDone);
  TSymbolDefRecord b = TSymbolFixture::Def(SymbolDefAddress(DrawingStore(), FirstSymbolDef(), "B"));
  DeleteAllLayerEntities(source);
  DeleteSymbolDef(b);
  const std::string contents = Contents(target);
  TRecordStore& store = DrawingStore();
  bool read = false;
  for (int room = 0; room < 400 && !read; room += 3) {
    SCOPED_TRACE(room);
    std::vector<TEntityAddress> filler;
    TEntityAddress a;
    std::uint8_t* p = nullptr;
    while (store.UsedTotal < store.BlockCount * kSlotsPerBlock - room && AllocRecordSlot(store, a, p)) {
      filler.push_back(a);
    }
    {
      testing::TDiskFull full;
      const std::int16_t result = ReadLayerFile(target, Name(), true, false);
      read = result == kLayerFileDone;
      if (!read) {
        EXPECT_EQ(result, kLayerFileCopyFailed);
        EXPECT_EQ(Contents(target), contents);
      }
    }
    for (TEntityAddress f : filler) FreeRecordSlot(store, f);
    EXPECT_EQ(Invariants(), "");
  }
  EXPECT_TRUE(read);
}

// A file on a read-only medium, or one the user may only read, is read where it is; nothing is
// written back into it.
TEST_F(LayerFiles, AReadOnlyFileReadsInPlace) {
  FillSource();
  const std::string folder = s.Folder().Path("ro");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string name = folder + "/vrstva";
  ASSERT_EQ(WriteLayerFile(source, name), kLayerFileDone);
  const std::string file = name + ".LY6";
  const std::string bytes = testing::ReadFileBytes(file);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(ReadLayerFile(target, name, true, false), kLayerFileDone);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  EXPECT_EQ(ReadLayerFile(target, name, false, false), kLayerFileDone);
  EXPECT_EQ(testing::ReadFileBytes(file), bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no copy beside it";
  chmod(folder.c_str(), 0755);
}

// A disk that fills at any point of a write leaves the old file as it was and nothing beside it.
TEST_F(LayerFiles, AFailedWriteKeepsTheOldFile) {
  FillSource();
  ASSERT_EQ(WriteLayerFile(source, Name()), kLayerFileDone);
  const std::string old = Bytes();
  for (int i = 0; i < 20; ++i) s.AddLine(source, static_cast<float>(i));
  std::int16_t result = -1;
  for (std::int64_t limit = 0; limit < 200000 && result != kLayerFileDone; limit += 1024) {
    SCOPED_TRACE(limit);
    platform::SetWriteLimitForTests(limit);
    result = WriteLayerFile(source, Name());
    platform::SetWriteLimitForTests(-1);
    if (result != kLayerFileDone) {
      EXPECT_TRUE(result == kLayerFileNotCreated || result == kLayerFileCopyFailed) << result;
      EXPECT_EQ(Bytes(), old);
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(s.Folder().Path(""))) {
      files += entry.path().filename().string().rfind("~LY", 0) == 0;
    }
    EXPECT_EQ(files, 0) << "no half-written file left";
  }
  EXPECT_EQ(result, kLayerFileDone);
  EXPECT_NE(Bytes(), old);
}

// The modes run on enter, leave at once and store their results in the caller's block.
TEST(LayerFileModes, RunOnEnterStoreTheirResultsAndLeave) {
  testing::TEngineHarness h;
  RegisterLayerFileModes();
  h.AddLine(h.layers[0], 3);
  const std::string name = h.Folder().Path("modes");
  // The root waits with the parameter pointer at its own event: a request made from outside the
  // engine hands its block to the root's command queue and gives the pointer back.
  const auto request = [&](auto&& make, void* block) {
    void* const waiting = ModeParameterPointer();
    std::int16_t mode = 0;
    make(mode);
    ModeParameterPointer() = waiting;
    h.Run(mode, block);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  };
  TMode579Request write;
  write.result = -99;
  request([&](std::int16_t& mode) { RequestMode579(h.layers[0], name, write, mode); }, &write);
  EXPECT_EQ(write.result, kLayerFileDone);

  TMode578Request read;
  read.result = -99;
  request([&](std::int16_t& mode) { RequestMode578(h.layers[1], 1, 0, name, read, mode); }, &read);
  EXPECT_EQ(read.result, kLayerFileDone);
  EXPECT_EQ(h.Chain(h.layers[1]).size(), 1u);

  request([&](std::int16_t& mode) { RequestMode578(h.layers[1], 1, 0, h.Folder().Path("chybi"), read, mode); },
          &read);
  EXPECT_EQ(read.result, kLayerFileMissing);
}

}  // namespace
}  // namespace kv
