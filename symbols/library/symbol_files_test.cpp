#include "symbols/library/symbol_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/testing/entity_tree.h"
#include "database/testing/path_builder.h"
#include "database/testing/store_fixture.h"
#include "database/testing/symbol_fixture.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/context.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "geometry/wall_axis.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/store_file_header.h"
#include "symbols/library/symbol_define.h"
#include "symbols/library/symbol_file_modes.h"

namespace kv {
namespace {

using testing::DescribeEntityTree;
using testing::TSymbolFixture;

// Message texts as shipped, so that the files carry the program's identification.
void UseShippedMessages() {
  Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
}

// A member as a copy shows it wherever it is stored: without its number, sets and addresses.
std::string Describe(const TEntityRecord& member) {
  std::istringstream in(DescribeEntityTree(member));
  std::string text;
  for (std::string line; std::getline(in, line);) {
    const std::string name = line.substr(line.find_first_not_of(' '), line.find('=') - line.find_first_not_of(' '));
    if (name != "index" && name != "ss" && name != "defAddr") text += line + "\n";
  }
  return text;
}

std::vector<std::string> DescribeMembers(const TSymbolDefRecord& def) {
  std::vector<std::string> members;
  TEntityAddress at = def.first;
  for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
    TEntityRecord member;
    if (!ReadEntity(member, at)) break;
    members.push_back(Describe(member));
    if (SameAddress(at, def.last)) break;
    at = member.next;
  }
  return members;
}

TSymbolDefRecord Named(std::string_view name) {
  TSymbolDefRecord def;
  FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), name, def);
  return def;
}

TEntityAddress Store(TEntityRecord r, TEntityAddress layer) {
  AddEntity(r, CurrentEntityStyle(), layer);
  return r.addr;
}

class SymbolFiles : public ::testing::Test {
 protected:
  SymbolFiles() { Fresh(); }

  // A new drawing, as another run of the program would have it; the files stay.
  TSymbolFixture& Fresh() {
    drawing_.reset();
    drawing_.emplace();
    UseShippedMessages();
    return *drawing_;
  }
  TSymbolFixture& D() { return *drawing_; }
  std::string File(const std::string& name) const { return files_.Path(name); }
  std::string Bytes(const std::string& name) const { return testing::ReadFileBytes(files_.Path(name + ".SM6")); }
  void Put(const std::string& name, const std::string& bytes) const {
    testing::WriteFileBytes(files_.Path(name + ".SM6"), bytes);
  }

  // C holds a line; B a line and an insert of C.
  void DefineNested() {
    const TEntityAddress c = D().Define("C");
    D().AddMember(c, D().Line(0, 0));
    const TEntityAddress b = D().Define("B");
    D().AddMember(b, D().Line(1, 0));
    D().AddMember(b, D().Insert("C"));
  }

  // A symbol of many stored kinds defined from layer 0: a line, a text, a polyline, a polygon
  // with hatching attributes, a wall with an opening and an insert of B.
  TSymbolDefRecord DefineSample(const char* name = "S") {
    DefineNested();
    const TEntityAddress layer = D().layers[0];
    Store(D().Line(5, 5), layer);
    TEntityRecord text;
    InitEntityRecord(text, TEntityType::chars);
    text.txt = "DVERE";
    Store(text, layer);
    TEntityRecord polyline;
    InitEntityRecord(polyline, TEntityType::polyline);
    const testing::TPathChain path = testing::BuildPath({{0, 0}, {10, 0, 0.5f}, {10, 10}});
    polyline.firstVertex = path.head;
    polyline.lastVertex = path.tail;
    Store(polyline, layer);
    TEntityRecord polygon = D().Polygon(3, 20);
    polygon.hatched = true;
    AddEntity(polygon, CurrentEntityStyle(), layer);
    TAttributeRecord hatch;
    InitAttribute(hatch, kAttrString);
    hatch.name = "HATCHHEAD";
    hatch.str = "steel 200 0";
    AddAttribute(hatch, polygon.attrHead, polygon.attrTail);
    UpdateEntity(polygon);
    TEntityRecord wall;
    InitEntityRecord(wall, TEntityType::wall);
    MakeLineAxis(wall.Bound, {0, 0, 0}, {1000, 0, 250});
    SetAxisWidth(wall.Bound, 30);
    AddEntity(wall, CurrentEntityStyle(), layer);
    TEntityRecord opening;
    InitEntityRecord(opening, TEntityType::wallOpen);
    opening.Bound = wall.Bound;
    SetAxisStart(opening.Bound, 100);
    SetAxisEnd(opening.Bound, 200);
    opening.Kind = 3;
    AddWallItem(opening, wall);
    UpdateEntity(wall);
    D().Place("B");
    return DefineFromLayer(name, {});
  }

  TSymbolDefRecord DefineFromLayer(const char* name, TDefineSymbolOptions options, TVec3 base = {}) {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, D().layers[0]);
    options.setExtents = true;
    TSymbolDefRecord def;
    EXPECT_TRUE(DefineSymbolFromEntities(def, filter, base, name, options));
    return Named(name);
  }

  // Files of the test folder and of the private folder, where a temporary copy would go.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const std::string& folder : {files_.Path(""), files_.Path("ro")}) {
      std::error_code error;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        names.insert(entry.path().string());
      }
    }
    return names;
  }

  testing::TTempFolder files_;
  std::optional<TSymbolFixture> drawing_;
};

// Written and read into a fresh drawing, every member comes back as it was, with the symbol's
// extents, count and attributes; the definitions its inserts use come along and bind by name.
TEST_F(SymbolFiles, ASymbolTravelsWholeIntoAnotherDrawing) {
  TSymbolDefRecord written = DefineSample();
  TAttributeRecord description;
  InitAttribute(description, kAttrString);
  description.name = "POPIS";
  description.str = "okno";
  AddAttribute(description, written.attrHead, written.attrTail);
  WriteSymbolDef(written);
  const std::vector<std::string> members = DescribeMembers(written);
  ASSERT_EQ(members.size(), 6u);
  ASSERT_EQ(WriteSymbolFile(written, File("S")), kSymbolFileWritten);

  Fresh();
  TSymbolDefRecord read;
  ASSERT_EQ(ReadSymbolFile(read, File("S"), "OKNO"), kSymbolFileRead);
  read = Named("OKNO");
  EXPECT_EQ(DescribeMembers(read), members);
  EXPECT_EQ(read.cnt, written.cnt);
  EXPECT_EQ(read.min.x, written.min.x);
  EXPECT_EQ(read.max.y, written.max.y);
  EXPECT_EQ(testing::DescribeAttributes(DrawingStore(), read.attrHead, ""),
            testing::DescribeAttributes(DrawingStore(), Named("OKNO").attrHead, ""));
  TAttributeRecord first;
  ASSERT_TRUE(ReadAttributeIn(first, DrawingStore(), read.attrHead));
  EXPECT_EQ(first.str, "okno");
  std::string fault;
  EXPECT_EQ(TSymbolFixture::DefNames(&fault), (std::vector<std::string>{"C", "B", "OKNO"}));
  EXPECT_EQ(fault, "");
  const std::vector<TEntityAddress> bMembers = TSymbolFixture::Members(Named("B").addr);
  ASSERT_EQ(bMembers.size(), 2u);
  EXPECT_TRUE(SameAddress(TSymbolFixture::Entity(bMembers[1]).defAddr, Named("C").addr));
}

// A small symbol's file is fixed byte for byte, and writing it again gives the same bytes.
TEST_F(SymbolFiles, TheFileOfASmallSymbolIsFixed) {
  Store(D().Line(1, 2), D().layers[0]);
  const TSymbolDefRecord def = DefineFromLayer("L", {});
  ASSERT_EQ(WriteSymbolFile(def, File("L")), kSymbolFileWritten);
  const std::string first = Bytes("L");
  ASSERT_EQ(WriteSymbolFile(def, File("L")), kSymbolFileWritten);
  EXPECT_EQ(Bytes("L"), first);
  const std::string golden = testing::SourceDir() + "/symbols/library/testdata/line_symbol.sm6";
  if (std::getenv("KV_WRITE_GOLDEN")) testing::WriteFileBytes(golden, first);
  EXPECT_EQ(first, testing::ReadFileBytes(golden));
  EXPECT_EQ(first.substr(32, 32), std::string("KAVREL - soubor symbolu V06.00.\x1a", 32));
}

// The drawing's own C stays (reported), and the imported B's insert uses it.
TEST_F(SymbolFiles, ADefinitionTheDrawingHasStaysTheDrawings) {
  ASSERT_EQ(WriteSymbolFile(DefineSample(), File("S")), kSymbolFileWritten);
  Fresh();
  const TEntityAddress ownC = D().Define("C");
  D().AddMember(ownC, D().Line(7, 7));
  D().AddMember(ownC, D().Line(8, 8));
  std::vector<std::string> shown;
  TSymbolDefRecord read;
  {
    testing::FakeStatus status;
    testing::FakeInfoLine infoLine;
    ASSERT_EQ(ReadSymbolFile(read, File("S"), "S"), kSymbolFileRead);
    shown = status.calls;
  }
  EXPECT_EQ(TSymbolFixture::DefNames(), (std::vector<std::string>{"C", "B", "S"}));
  EXPECT_EQ(TSymbolFixture::Members(ownC).size(), 2u);
  const std::vector<TEntityAddress> bMembers = TSymbolFixture::Members(Named("B").addr);
  ASSERT_EQ(bMembers.size(), 2u);
  EXPECT_TRUE(SameAddress(TSymbolFixture::Entity(bMembers[1]).defAddr, ownC));
  const auto texts = testing::ShippedMessageTexts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "info " + texts.at(1407) + "C" + texts.at(1408)), shown.end());
}

// Read into the name of a definition its own members use, the file defines nothing and leaves
// nothing behind.
TEST_F(SymbolFiles, ASymbolThatWouldHoldItselfIsNotRead) {
  ASSERT_EQ(WriteSymbolFile(DefineSample(), File("S")), kSymbolFileWritten);
  Fresh();
  DefineNested();
  const std::vector<std::string> before = DescribeMembers(Named("B"));
  const std::int32_t used = DrawingStore().UsedTotal;
  TSymbolDefRecord read;
  EXPECT_EQ(ReadSymbolFile(read, File("S"), "B"), kSymbolFileNotDefined);
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  EXPECT_EQ(DescribeMembers(Named("B")), before);
}

// Damaged and foreign files are refused by their check block or identification; an old file
// without a check block, a read-only file and one in a read-only folder are read in place.
TEST_F(SymbolFiles, FilesAreCheckedAndReadInPlace) {
  ASSERT_EQ(WriteSymbolFile(DefineSample(), File("S")), kSymbolFileWritten);
  const std::string good = Bytes("S");
  std::string old = good;
  old.replace(64, 64, good.substr(96, 64));  // counts and extents one slot earlier
  old.replace(57, 2, "04");
  const struct {
    const char* name;
    std::string bytes;
    std::int16_t result;
  } cases[] = {
      {"counts", std::string(good).replace(100, 1, "\x07"), kSymbolFileCheckFailed},
      {"text", std::string(good).replace(32, 1, "X"), kSymbolFileNotRecognised},
      {"newer", std::string(good).replace(57, 2, "07"), kSymbolFileNotRecognised},
      {"digits", std::string(good).replace(57, 2, "0x"), kSymbolFileNotRecognised},
      {"old", old, kSymbolFileRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, c.bytes);
    TSymbolDefRecord read;
    EXPECT_EQ(ReadSymbolFile(read, File(c.name), c.name), c.result);
  }
  EXPECT_EQ(DescribeMembers(Named("OLD")).size(), 6u);

  Put("ro", good);
  ASSERT_EQ(::chmod(File("ro.SM6").c_str(), 0444), 0);
  std::filesystem::create_directory(File("ro"));
  testing::WriteFileBytes(File("ro/IN.SM6"), good);
  ASSERT_EQ(::chmod(File("ro").c_str(), 0555), 0);
  const std::set<std::string> before = Listing();
  for (const std::string name : {"ro", "ro/IN"}) {
    SCOPED_TRACE(name);
    TSymbolDefRecord read;
    EXPECT_EQ(ReadSymbolFile(read, File(name), "R" + std::to_string(name.size())), kSymbolFileRead);
  }
  EXPECT_EQ(Listing(), before);
  TSymbolDefRecord read;
  EXPECT_EQ(ReadSymbolFile(read, File("missing"), "M"), kSymbolFileNotOpened);
  ::chmod(File("ro").c_str(), 0755);
}

// A member whose numbers would damage the drawing (a line-type factor beyond all measure) has the
// file refused, whether the symbol holds it or a definition the symbol uses: nothing of the file
// stays, neither the symbol nor the definitions it brought, and a definition read over keeps its
// members.
TEST_F(SymbolFiles, AFileWhoseMembersWouldDamageTheDrawingIsRefused) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "in a definition the symbol uses" : "in the symbol");
    Fresh();
    const TEntityAddress c = D().Define("C");
    const TEntityAddress member = D().AddMember(c, D().Line(0, 0));
    const TEntityAddress line = Store(D().Line(5, 5), D().layers[0]);
    TEntityRecord damaged = TSymbolFixture::Entity(nested ? member : line);
    damaged.factor = 1e30f;
    ASSERT_TRUE(WriteEntityHeader(damaged));
    D().Place("C");
    ASSERT_EQ(WriteSymbolFile(DefineFromLayer("S", {}), File("S")), kSymbolFileWritten);

    Fresh();
    const TEntityAddress own = D().Define("OWN");
    D().AddMember(own, D().Line(1, 2));
    for (const char* name : {"S", "OWN"}) {
      TSymbolDefRecord read;
      EXPECT_EQ(ReadSymbolFile(read, File("S"), name), kSymbolFileNotDefined) << name;
    }
    EXPECT_EQ(TSymbolFixture::DefNames(), (std::vector<std::string>{"OWN"}));
    EXPECT_EQ(TSymbolFixture::Members(own).size(), 1u);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

// A disk that fills at any point of a write leaves the old file as it was and no staging file.
TEST_F(SymbolFiles, AFailedWriteKeepsTheOldFile) {
  const TSymbolDefRecord def = DefineSample();
  ASSERT_EQ(WriteSymbolFile(def, File("S")), kSymbolFileWritten);
  const std::string old = Bytes("S");
  TEntityRecord extra = D().Line(50, 50);
  TSymbolDefRecord changed = def;
  D().AddMember(def.addr, extra);
  changed = Named("S");
  const std::set<std::string> files = Listing();
  bool written = false;
  for (std::int64_t room = 0; !written; room += 2048) {
    SCOPED_TRACE(room);
    platform::SetWriteLimitForTests(room);
    const std::int16_t result = WriteSymbolFile(changed, File("S"));
    platform::SetWriteLimitForTests(-1);
    written = result == kSymbolFileWritten;
    if (!written) {
      EXPECT_TRUE(result == kSymbolFileNotCreated || result == kSymbolFileCopyFailed) << result;
      EXPECT_EQ(Bytes("S"), old);
      EXPECT_EQ(Listing(), files);
    }
    ASSERT_LT(room, 1 << 20);
  }
  EXPECT_NE(Bytes("S"), old);
}

// A redefinition that does not fit in the store changes nothing: the old members, every source
// and the store's slots stay as they were.
TEST_F(SymbolFiles, ARedefinitionThatDoesNotFitChangesNothing) {
  const TSymbolDefRecord old = DefineSample();
  const std::vector<std::string> oldMembers = DescribeMembers(old);
  TDefineSymbolOptions options;
  options.deleteSources = true;
  options.replaceAttributes = true;
  // Blocks with room on the disk already, as a full disk allows no new ones.
  std::vector<TEntityAddress> grown(1024);
  std::uint8_t* pointer = nullptr;
  for (TEntityAddress& a : grown) ASSERT_TRUE(AllocRecordSlot(DrawingStore(), a, pointer));
  for (TEntityAddress a : grown) FreeRecordSlot(DrawingStore(), a);
  bool defined = false;
  for (int room = 0; room < 600 && !defined; room += 5) {
    SCOPED_TRACE(room);
    TRecordStore& store = DrawingStore();
    TEntityAddress filler;
    std::vector<TEntityAddress> fillers;
    while (store.UsedTotal < store.BlockCount * kSlotsPerBlock - room && AllocRecordSlot(store, filler, pointer)) {
      fillers.push_back(filler);
    }
    // Clean pages can leave the cache without a write: only what the definition needs finds no room.
    ASSERT_TRUE(FlushRecordStores());
    const std::int32_t used = store.UsedTotal;
    const std::int32_t sources = D().Layer(D().layers[0]).cnt;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, D().layers[0]);
    TSymbolDefRecord def;
    {
      testing::TDiskFull full;
      defined = DefineSymbolFromEntities(def, filter, {}, "S", options);
    }
    if (!defined) {
      EXPECT_EQ(store.UsedTotal, used);
      EXPECT_EQ(D().Layer(D().layers[0]).cnt, sources);
      EXPECT_EQ(DescribeMembers(Named("S")), oldMembers);
    }
    for (TEntityAddress a : fillers) FreeRecordSlot(store, a);
  }
  EXPECT_TRUE(defined);
  EXPECT_EQ(D().Layer(D().layers[0]).cnt, 0);
}

// Every member, a reference drawing's content included, sits about the base point.
TEST_F(SymbolFiles, MembersAreMovedByMinusTheBasePoint) {
  Store(D().Line(5, 7), D().layers[0]);
  const TSymbolDefRecord def = DefineFromLayer("P", {}, {5, 7, 0});
  const std::vector<TEntityAddress> members = TSymbolFixture::Members(def.addr);
  ASSERT_EQ(members.size(), 1u);
  const TEntityRecord line = TSymbolFixture::Entity(members[0]);
  EXPECT_EQ(line.pt1.x, 0);
  EXPECT_EQ(line.pt1.y, 0);
}

// The file formats' messages are data: the extension and the identification texts never change
// length.
TEST(SymbolFileFormat, TheFormatMessagesKeepTheirForm) {
  const auto texts = testing::ShippedMessageTexts();
  EXPECT_EQ(texts.at(15), ".SM6");
  EXPECT_EQ(texts.at(2173), "KAVREL - soubor symbolu V");
  EXPECT_EQ(texts.at(2173).size(), 25u);
  EXPECT_LE(texts.at(2172).size(), 25u);
}

// The identification piece gives the version from its digits wherever the text ends, and the
// check block follows only the halves it guards.
TEST(SymbolFileFormat, PiecesReadBackWhatTheyHold) {
  testing::FreshContext fresh;
  Hooks().messageText = [](int n) { return n == 2172 ? std::string("HLADINA") : std::string("SYMBOLOVY SOUBOR KAVREL  "); };
  const struct {
    std::int16_t message;
    const char* version;
    int digitsAt;
    std::int16_t expected;
  } cases[] = {{2173, "06.00", 25, 600}, {2173, "07.00", 25, 700}, {2173, "0x.00", 25, -1}, {2172, "05.10", 7, 510}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    std::uint8_t piece[kHeaderPieceSize];
    std::memset(piece, 0xEE, sizeof piece);
    BuildIdentificationPiece(c.message, c.version, piece);
    std::int16_t version = 0;
    EXPECT_TRUE(ReadIdentificationPiece(piece, c.message, c.digitsAt, version));
    EXPECT_EQ(version, c.expected);
    EXPECT_EQ(piece[c.digitsAt + 6], 26);
    if (c.digitsAt + 7 < kHeaderPieceSize) {
      EXPECT_EQ(piece[c.digitsAt + 7], 0);
    }
    piece[0] ^= 1;
    EXPECT_FALSE(ReadIdentificationPiece(piece, c.message, c.digitsAt, version));
  }

  std::uint8_t counts[kHeaderPieceSize] = {}, check[kHeaderPieceSize];
  StoreUInt16(counts + kCountsLastMember, 1);
  BuildCheckBlock(counts, check);
  EXPECT_EQ(LoadUInt16(check), 0x4B57);
  EXPECT_EQ(LoadUInt16(check + 2), 0xA585);
  EXPECT_TRUE(CheckBlockMatches(counts, check));
  for (int at = 0; at < kHeaderPieceSize; ++at) {
    std::uint8_t altered[kHeaderPieceSize];
    std::memcpy(altered, counts, sizeof altered);
    altered[at] ^= 0x10;
    const bool guarded = (at >= 4 && at < 8) || (at >= 12 && at < 16) || (at >= 20 && at < 24);
    EXPECT_EQ(CheckBlockMatches(altered, check), !guarded) << at;
  }
}

// Modes 409, 410 and 411 run on entering, answer in their blocks and leave.
TEST(SymbolFileModes, TheOneShotModesAnswerInTheirBlocksAndLeave) {
  testing::TTempFolder folder;
  testing::TEngineHarness h;
  UseShippedMessages();
  RegisterSymbolFileModes();
  h.AddLine(h.layers[0], 3);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, h.layers[0]);
  TSymbolDefRecord def, read;
  TDefineSymbolRequest define;
  TWriteSymbolFileRequest write;
  TReadSymbolFileRequest load;
  // The blocks are filled as a command fills them; the stand-in root hands each to its mode, and
  // the engine's pending event pointer stays the root's.
  const auto request = [](const auto& fill) {
    void* const pending = ModeParameterPointer();
    std::int16_t mode = 0;
    fill(mode);
    ModeParameterPointer() = pending;
    return mode;
  };
  h.Run(request([&](std::int16_t& m) { RequestMode409(&filter, &def, TVec3{}, "M", 1, 1, 0, 0, 1, define, m); }),
        &define);
  EXPECT_EQ(define.result, 1);
  EXPECT_EQ(h.Layer(h.layers[0]).cnt, 0);
  write.result = 99;
  h.Run(request([&](std::int16_t& m) { RequestMode410(&def, folder.Path("M"), write, m); }), &write);
  EXPECT_EQ(write.result, kSymbolFileWritten);
  load.result = 99;
  h.Run(request([&](std::int16_t& m) { RequestMode411(&read, folder.Path("M"), "N", load, m); }), &load);
  EXPECT_EQ(load.result, kSymbolFileRead);
  EXPECT_EQ(read.cnt, 1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
