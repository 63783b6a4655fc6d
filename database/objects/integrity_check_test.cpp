#include "database/objects/integrity_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/header_fixture.h"
#include "database/testing/sample_entities.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/test_values.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"

namespace kv {
namespace {

using testing::FakeBreak;
using testing::FakeStatus;
using testing::TDrawingFixture;

using testing::kNaN;

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

using testing::Nil;

using testing::Read;

// Writes the record's pieces (the writer keeps what it does not sanitise as it stands).
void WriteRaw(TEntityRecord& r) { ASSERT_TRUE(WriteEntityPieces(r)); }

// Damages a stored real past the header pieces, as a broken file would hold it: the first Single
// equal to `from` becomes `to`.
void PokeSingle(TEntityAddress address, float from, float to) {
  std::uint8_t pattern[4], value[4];
  std::memcpy(pattern, &from, 4);
  std::memcpy(value, &to, 4);
  TEntityAddress at = address;
  for (int piece = 0; piece < 50 && !IsNilAddress(at); ++piece) {
    std::uint8_t* p = RecordPointer(DrawingStore(), at, true);
    ASSERT_NE(p, nullptr);
    for (int i = 4; piece >= 2 && i + 4 <= kSlotSize; ++i) {
      if (std::memcmp(p + i, pattern, 4) == 0) {
        std::memcpy(p + i, value, 4);
        return;
      }
    }
    at = LoadAddress(p);
  }
  FAIL() << "no such value";
}

TWallAxis StraightAxis(float back) { return TDrawingFixture::StraightAxis(back); }

void SetLayerNext(TDrawingFixture& d, int layer, TEntityAddress next) {
  TLayerRecord l = d.Layer(d.layers[static_cast<std::size_t>(layer)]);
  l.next = next;
  ASSERT_TRUE(WriteLayer(l));
}

class IntegrityTest : public ::testing::Test {
 protected:
  IntegrityTest() {
    Hooks().trace = [this](std::string_view line) { traces.emplace_back(line); };
  }

  TEntityAddress AddLine(int layer, float x) { return d.AddLine(d.layers[static_cast<std::size_t>(layer)], x); }

  // The lines the check traced, from the start of the check on.
  std::vector<std::string> Check(int& result) {
    traces.clear();
    result = CheckDrawingStore();
    return traces;
  }

  bool AnyPageDirty() {
    const TRecordStore& s = d.Store();
    for (int b = 0; b < s.BlockCount; ++b) {
      if (s.BlockTable[b].page && s.BlockTable[b].page->Dirty) return true;
    }
    return false;
  }

  TDrawingFixture d{2};
  FakeStatus status;
  testing::FakeInfoLine infoLine;
  std::vector<std::string> traces;
};

// ---- Reals and chains ---------------------------------------------------------------------------

TEST(IntegrityReals, FiniteRealsBelowTheFormatsLimitAreSound) {
  struct Case {
    float value;
    bool valid;
  };
  const Case cases[] = {
      {0.0f, true},
      {-0.0f, true},
      {1e-38f, true},
      {std::ldexp(1.0f, -126), true},
      {std::ldexp(1.0f, -125), true},
      {std::ldexp(1.0f, -40), true},           // what the program's own geometry leaves for a zero
      {-6e-15f, true},
      {std::ldexp(1.0f, -149), true},          // the smallest denormal
      {std::ldexp(1.0f, -39), true},
      {1.0f, true},
      {-12345.5f, true},
      {std::nextafter(std::ldexp(1.0f, 41), 0.0f), true},
      {std::ldexp(1.0f, 41), false},
      {-std::ldexp(1.0f, 41), false},          // the sign does not count
      {std::numeric_limits<float>::infinity(), false},
      {kNaN, false},
  };
  std::vector<std::string> traces;
  Hooks().trace = [&](std::string_view line) { traces.emplace_back(line); };
  for (const Case& c : cases) {
    traces.clear();
    EXPECT_EQ(IsValidSingle(Bits(c.value)), c.valid) << c.value;
    EXPECT_EQ(traces.size(), c.valid ? 0u : 1u) << c.value;
  }
  Hooks().trace = nullptr;
}

TEST_F(IntegrityTest, ChainAddressesMustLeadToUsedSlotsOfExistingBlocks) {
  const TEntityAddress line = AddLine(0, 1);
  EXPECT_TRUE(CheckChainAddress(Nil(), d.Store()));
  EXPECT_TRUE(CheckChainAddress(line, d.Store()));

  traces.clear();
  EXPECT_FALSE(CheckChainAddress({40, 64}, d.Store()));  // no such block
  EXPECT_EQ(traces, (std::vector<std::string>{"{6209}1,40,64"}));
  EXPECT_FALSE(CheckChainAddress({0, 33}, d.Store()));  // not a slot boundary

  // A free slot ends the chain as unsound, without a trace line.
  TEntityAddress a;
  std::uint8_t* p = nullptr;
  ASSERT_TRUE(AllocRecordSlot(d.Store(), a, p));
  std::memset(p, 0xFF, 4);
  ASSERT_TRUE(FreeRecordSlot(d.Store(), a));
  traces.clear();
  EXPECT_FALSE(CheckChainAddress(a, d.Store()));
  EXPECT_TRUE(traces.empty());

  // The second piece of a record pointing out of the store is found with its number.
  std::uint8_t* first = RecordPointer(d.Store(), line, true);
  const TEntityAddress second = LoadAddress(first);
  StoreAddress(RecordPointer(d.Store(), second, true), {99, 0});
  traces.clear();
  EXPECT_FALSE(CheckChainAddress(line, d.Store()));
  EXPECT_EQ(traces, (std::vector<std::string>{"{6209}3,99,0"}));
}

TEST(IntegrityTexts, CodesNameTheirGroups) {
  Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
  EXPECT_EQ(CheckErrorText(0), "{6432}");
  EXPECT_EQ(CheckErrorText(1), "{6441}1{6442}{6433}");
  EXPECT_EQ(CheckErrorText(33), "{6441}33{6442}{6434}");
  EXPECT_EQ(CheckErrorText(42), "{6441}42{6442}{6435}");
  EXPECT_EQ(CheckErrorText(60), "{6441}60{6442}{6436}");
  EXPECT_EQ(CheckErrorText(38), "{6441}38{6442}{6437}");
  EXPECT_EQ(CheckErrorText(53), "{6441}53{6442}{6438}");
  EXPECT_EQ(CheckErrorText(54), "{6441}54{6442}{6439}");
  EXPECT_EQ(CheckErrorText(26), "{6441}26{6442}{6440}");
  EXPECT_EQ(CheckErrorText(-1), "{6441}-1{6442}{6440}");
  EXPECT_EQ(CheckErrorText(kCheckInterrupted), "{6451}");
  Hooks().messageText = nullptr;
}

// ---- Single records ------------------------------------------------------------------------------

// A piece that a damaged link makes two records' is found whether the records lie in a few blocks
// or across many (where a run keeps its claims differently), and whichever comes first.
TEST_F(IntegrityTest, APieceOfTwoRecordsIsFoundAcrossManyBlocks) {
  std::vector<TEntityAddress> lines;
  for (int i = 0; i < 1500; ++i) lines.push_back(AddLine(0, static_cast<float>(i)));
  ASSERT_GT(lines.back().block - lines.front().block, 16);
  int result = -1;
  Check(result);
  ASSERT_EQ(result, kCheckSound);
  // The link of the second piece of one record is made to lead to the third piece of the other.
  const auto secondPiece = [&](TEntityAddress record) {
    return LoadAddress(RecordPointer(d.Store(), record, false));
  };
  struct Case {
    std::size_t damaged, owner;
  };
  for (const Case c : {Case{lines.size() - 1, 0}, Case{0, lines.size() - 1}, Case{1, 2}, Case{700, 1400}}) {
    SCOPED_TRACE(std::to_string(c.damaged) + " into " + std::to_string(c.owner));
    const TEntityAddress damagedSecond = secondPiece(lines[c.damaged]);
    const TEntityAddress ownerSecond = secondPiece(lines[c.owner]);
    std::uint8_t kept[4], borrowed[4];
    std::memcpy(kept, RecordPointer(d.Store(), damagedSecond, false), 4);
    std::memcpy(borrowed, RecordPointer(d.Store(), ownerSecond, false), 4);
    std::memcpy(RecordPointer(d.Store(), damagedSecond, true), borrowed, 4);
    Check(result);
    EXPECT_EQ(result, kCheckRecordPieces);
    std::memcpy(RecordPointer(d.Store(), damagedSecond, true), kept, 4);
    Check(result);
    EXPECT_EQ(result, kCheckSound);
  }
}

TEST_F(IntegrityTest, TypeTestsFindTheRealsOfEachType) {
  struct Case {
    TEntityType type;
    int code;
    void (*damage)(TEntityRecord&);
  };
  const Case cases[] = {
      {TEntityType::line, 12, [](TEntityRecord& r) { r.pt2.z = kNaN; }},
      {TEntityType::auxline, 12, [](TEntityRecord& r) { r.pt1.x = 1e20f; }},
      {TEntityType::pt, 13, [](TEntityRecord& r) { r.mrkvec.y = kNaN; }},
      {TEntityType::circle, 14, [](TEntityRecord& r) { r.Radius = kNaN; }},
      {TEntityType::arc, 15, [](TEntityRecord& r) { r.hite = kNaN; }},
      {TEntityType::ellipse, 16, [](TEntityRecord& r) { r.rads.y = kNaN; }},
      {TEntityType::bSpline, 17, [](TEntityRecord& r) { r.base = kNaN; }},
      {TEntityType::chars, 18, [](TEntityRecord& r) { r.aspect = kNaN; }},
      {TEntityType::slab3d, 19, [](TEntityRecord& r) { r.thick.z = kNaN; }},
      {TEntityType::polygon, 20, [](TEntityRecord& r) { r.poly[1].y = kNaN; }},
      {TEntityType::arc3d, 21, [](TEntityRecord& r) { r.eang = kNaN; }},
      {TEntityType::wall, 22, [](TEntityRecord& r) { r.ExCenter = kNaN; }},
      // A straight axis whose normal is too short: 0.5 + 0.4 is below 1.
      {TEntityType::wall, 22, [](TEntityRecord& r) { r.Bound.vecx = 0.5f, r.Bound.vecy = 0.4f; }},
      {TEntityType::wallOpen, 23, [](TEntityRecord& r) { r.Bound.curved = 1, r.Bound.dis = 1e-7f; }},
      {TEntityType::walljunc, 24, [](TEntityRecord& r) { r.Surf.width = kNaN; }},
      {TEntityType::wallRoof, 25, [](TEntityRecord& r) { r.plane3 = kNaN; }},
  };
  for (const Case& c : cases) {
    TEntityRecord r = testing::SampleEntity(c.type);
    r.addr = Nil();  // a record not yet stored: no header test
    r.attrHead = Nil();
    r.firstHole = Nil();
    r.firstItem = Nil();
    r.Bound = StraightAxis(0);
    r.Surf = StraightAxis(0);
    EXPECT_EQ(CheckEntityRecord(r), 0) << static_cast<int>(c.type);
    c.damage(r);
    EXPECT_EQ(CheckEntityRecord(r), c.code) << static_cast<int>(c.type);
  }
}

TEST_F(IntegrityTest, HeaderTestsOnStoredRecords) {
  const TEntityAddress a = AddLine(0, 1);
  const TEntityAddress b = AddLine(0, 2);

  TEntityRecord r = Read(a);
  EXPECT_EQ(CheckEntityRecord(r), 0);

  // Colour 0 with a next entity: 56, and the colour is 1 in the store.
  r.color = 0;
  ASSERT_TRUE(WriteEntityHeader(r));
  r = Read(a);
  EXPECT_EQ(CheckEntityRecord(r), 56);
  EXPECT_EQ(Read(a).color, 1);
  // The last entity of a chain has no next entity to read: its colour is not looked at.
  TEntityRecord last = Read(b);
  last.color = 0;
  ASSERT_TRUE(WriteEntityHeader(last));
  last = Read(b);
  EXPECT_EQ(CheckEntityRecord(last), 0);

  // A bad factor, a type code out of range.
  r = Read(a);
  r.factor = kNaN;
  EXPECT_EQ(CheckEntityRecord(r), 5);
  r = Read(a);
  r.type = static_cast<TEntityType>(40);
  EXPECT_EQ(CheckEntityRecord(r), 3);
  r.type = TEntityType::none;
  EXPECT_EQ(CheckEntityRecord(r), 4);

  // A selection bit without the membership it claims.
  r = Read(a);
  ASSERT_TRUE(AddToSelectionSet(2, r));
  EXPECT_EQ(CheckEntityRecord(r), 0);
  SetSelectionBit(r, 5, true);
  r = Read(a);
  traces.clear();
  EXPECT_EQ(CheckEntityRecord(r), 53);
  EXPECT_EQ(traces.at(1), "{6371}5{6372}6");
}

TEST_F(IntegrityTest, AttributeRepairsCountOnlyWhenNothingCameBefore) {
  const TEntityAddress a = AddLine(0, 1);
  AddLine(0, 2);
  TEntityRecord r = Read(a);
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrReal);
  attribute.name = "A";
  attribute.rl = kNaN;
  ASSERT_TRUE(AddAttribute(attribute, r.attrHead, r.attrTail));
  TAttributeRecord sound;
  InitAttribute(sound, kAttrInteger);
  sound.name = "B";
  ASSERT_TRUE(AddAttribute(sound, r.attrHead, r.attrTail));
  ASSERT_TRUE(UpdateEntity(r));

  // The repaired attribute is the first of two: its repair still counts.
  r = Read(a);
  EXPECT_EQ(CheckEntityRecord(r), 60);
  TAttributeRecord back;
  ASSERT_TRUE(ReadAttribute(back, attribute.addr));
  EXPECT_EQ(back.rl, 0.0f);
  EXPECT_EQ(CheckEntityRecord(r), 0);

  // A header finding is kept, with or without attributes to repair.
  for (const bool withAttributes : {false, true}) {
    r = Read(a);
    if (withAttributes) {
      ASSERT_TRUE(ReadAttribute(back, attribute.addr));
      back.txtang = kNaN;
      back.visible = 1;
      ASSERT_TRUE(WriteAttribute(back));
    } else {
      r.attrHead = Nil();
    }
    r.factor = kNaN;
    EXPECT_EQ(CheckEntityRecord(r), 5) << withAttributes;
  }
  ASSERT_TRUE(ReadAttribute(back, attribute.addr));
  EXPECT_EQ(back.txtang, 0.0f);  // repaired and written all the same
}

TEST_F(IntegrityTest, StoringGoesOnOnlyForSoundOrMendedRecords) {
  const TEntityAddress a = AddLine(0, 1);
  AddLine(0, 2);

  TEntityRecord r = Read(a);
  r.pt2 = {7, 8, 0};
  int code = -1;
  EXPECT_TRUE(StoreEntityIfValid(r, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(a).pt2.x, 7.0f);

  // A colour of 0 is mended in place: the record is stored.
  r = Read(a);
  r.color = 0;
  r.pt2 = {9, 9, 0};
  EXPECT_TRUE(StoreEntityIfValid(r, &code));
  EXPECT_EQ(code, 56);
  EXPECT_EQ(Read(a).color, 1);
  EXPECT_EQ(Read(a).pt2.x, 9.0f);

  // A bad coordinate is refused, and the refusal is shown; the store keeps the old record.
  r = Read(a);
  r.pt1.y = kNaN;
  traces.clear();
  EXPECT_FALSE(StoreEntityIfValid(r, &code));
  EXPECT_EQ(code, 12);
  EXPECT_EQ(Read(a).pt1.y, 0.0f);
  EXPECT_EQ(traces.back(), "{6444}{6441}12{6442}{6436}");
  EXPECT_EQ(status.calls.back(), "info {6441}12{6442}{6436}");

  // A mended code that comes first does not let unmended damage behind it through.
  r = Read(a);
  r.color = 0;
  r.pt1.y = kNaN;
  EXPECT_FALSE(StoreEntityIfValid(r, &code));
  EXPECT_EQ(code, 56);
  EXPECT_EQ(Read(a).pt1.y, 0.0f);
}

// ---- Whole drawings --------------------------------------------------------------------------------

TEST_F(IntegrityTest, ASoundDrawingIsSoundAndUntouched) {
  int result = -9;
  EXPECT_TRUE(Check(result).empty());
  EXPECT_EQ(result, 0);

  // Entities of several kinds, with holes, a path, attributes, selection sets, wall items and views.
  for (int i = 0; i < 5; ++i) AddLine(i % 2, float(i));
  TEntityRecord polygon = TDrawingFixture::Polygon(5, 0);
  ASSERT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord hole = TDrawingFixture::Polygon(3, 1);
  ASSERT_TRUE(AddHoleRecord(polygon, hole));
  TEntityRecord hole2 = TDrawingFixture::Polygon(4, 1);
  ASSERT_TRUE(AddHoleRecord(polygon, hole2));

  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  SetNilAddress(polyline.firstVertex);
  SetNilAddress(polyline.lastVertex);
  SetNilAddress(polyline.firstVoid);
  SetNilAddress(polyline.lastVoid);
  ASSERT_TRUE(AddEntity(polyline, CurrentEntityStyle(), d.layers[1]));
  for (int i = 0; i < 3; ++i) {
    TPathCursor vertex;
    InitPathCursor(vertex);
    vertex.pnt = {float(i), float(i * i), 0};
    ASSERT_TRUE(AppendPathVertex(vertex, polyline.firstVertex, polyline.lastVertex));
  }
  ASSERT_TRUE(UpdateEntity(polyline));
  TEntityRecord withVoid = polyline;
  SetNilAddress(withVoid.firstVertex);
  SetNilAddress(withVoid.lastVertex);
  ASSERT_TRUE(AddEntity(withVoid, CurrentEntityStyle(), d.layers[1]));
  TEntityRecord contour;
  ASSERT_TRUE(AddSubContour(withVoid, contour));

  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = StraightAxis(0);
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.Bound = StraightAxis(20);
  opening.Bound.front = 40;
  ASSERT_TRUE(AddWallItem(opening, wall));
  ASSERT_TRUE(UpdateEntity(wall));

  TEntityRecord member = Read(d.Chain(d.layers[0]).front());
  ASSERT_TRUE(AddToSelectionSet(0, member));
  ASSERT_TRUE(AddToSelectionSet(15, member));
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrPoint);
  attribute.name = "P";
  attribute.Pnt = {1, 2, 3};
  attribute.visible = 1;
  attribute.txtsize = 10;
  attribute.txtaspect = 1;
  member = Read(member.addr);
  ASSERT_TRUE(AddAttribute(attribute, member.attrHead, member.attrTail));
  ASSERT_TRUE(UpdateEntity(member));

  TEntityAddress head = Nil(), tail = Nil();
  for (const char* name : {"A", "B"}) {
    TViewRecord view;
    InitViewRecord(view);
    view.name = TShortString(name);
    ASSERT_TRUE(AddNamedView(view, head, tail));
  }
  ViewState().SetNamedViewFirst(head);
  ViewState().SetNamedViewLast(tail);
  SaveCurrentView();

  ASSERT_TRUE(FlushRecordStores());
  ASSERT_FALSE(AnyPageDirty());
  const std::string before = d.FileBytes();
  EXPECT_TRUE(Check(result).empty()) << Check(result).front();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(AnyPageDirty());  // not a page written, polylines without sub-contours included
  ASSERT_TRUE(FlushRecordStores());
  EXPECT_EQ(d.FileBytes(), before);
}

TEST_F(IntegrityTest, ABrokenBackLinkIsSetWithinTheLayer) {
  const TEntityAddress a = AddLine(0, 1);
  const TEntityAddress b = AddLine(0, 2);
  AddLine(0, 3);
  SetStoredPrev(d.Store(), b, Nil());

  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"{6444}{6441}1{6442}{6433}", "{6211}{1062}{6212}0", "{6211}{1062}{6212}0",
                                             "{6213}1", "{6214}L0      ", ""}));
  EXPECT_EQ(status.calls.back(), "input {6214}L0      ");
  EXPECT_TRUE(SameAddress(GetStoredPrev(d.Store(), b), a));
  EXPECT_TRUE(Check(result).empty());
  EXPECT_EQ(result, 0);
}

TEST_F(IntegrityTest, ABackLinkOnAnotherLayerIsReportedNotWritten) {
  const TEntityAddress a = AddLine(0, 1);
  AddLine(0, 2);
  const TEntityAddress other = AddLine(1, 3);
  SetStoredNext(d.Store(), a, other);  // the chain of L0 runs on into L1
  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(lines.front(), "{6444}{6441}1{6442}{6433}");
  EXPECT_TRUE(IsNilAddress(GetStoredPrev(d.Store(), other)));
  EXPECT_EQ(d.Layer(d.layers[1]).first.offset, other.offset);
}

TEST_F(IntegrityTest, ColourZeroBeforeAReadableNextEntityBecomesOne) {
  const TEntityAddress a = AddLine(0, 1);
  const TEntityAddress b = AddLine(0, 2);
  for (const TEntityAddress at : {a, b}) {
    TEntityRecord r = Read(at);
    r.color = 0;
    ASSERT_TRUE(WriteEntityHeader(r));
  }
  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 56);
  EXPECT_EQ(lines.front(), "{6444}{6441}56{6442}{6436}");
  EXPECT_EQ(Read(a).color, 1);
  EXPECT_EQ(Read(b).color, 0);  // the last entity is not colour-tested
}

TEST_F(IntegrityTest, ALastEntityLinkingBackIsCutThere) {
  const TEntityAddress a = AddLine(0, 1);
  const TEntityAddress b = AddLine(0, 2);
  const TEntityAddress c = AddLine(0, 3);
  SetStoredNext(d.Store(), c, b);

  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 8);
  EXPECT_EQ(lines, (std::vector<std::string>{"{6444}{6441}8{6442}{6433}", "{6213}3", "{6214}L0      ", ""}));
  EXPECT_TRUE(IsNilAddress(GetStoredNext(d.Store(), c)));
  EXPECT_TRUE(SameAddress(GetStoredPrev(d.Store(), b), a));  // the entity it named is left alone
  Check(result);
  EXPECT_EQ(result, 0);
}

// Repair 1 decides which of the two links is damaged: a forward link that passes over records
// (or leaves the chain) is set back to the record that links back to it, so no record is cut off;
// only a back link that the back links from the chain's end do not confirm is rewritten. Every
// single link of a drawing of 200 entities on three layers is damaged in turn, each to name
// another entity of its chain: after the check's repair every entity is reached both ways and the
// next check finds the drawing sound, with every link as it was.
TEST(IntegrityRepair, ASingleDamagedLinkLosesNoEntity) {
  testing::TDrawingFixture d{3};
  FakeStatus status;
  std::vector<std::vector<TEntityAddress>> chains(3);
  for (int i = 0; i < 200; ++i) chains[i % 3].push_back(d.AddLine(d.layers[i % 3], static_cast<float>(i)));
  TRecordStore& store = d.Store();

  // Every entity of every layer by the forward links, and again by the back links from the end.
  const auto expectChainsWhole = [&](const std::string& what) {
    for (std::size_t l = 0; l < chains.size(); ++l) {
      EXPECT_EQ(d.Chain(d.layers[l]).size(), chains[l].size()) << what;
      std::vector<TEntityAddress> back;
      for (TEntityAddress at = d.Layer(d.layers[l]).last; !IsNilAddress(at) && back.size() <= chains[l].size();
           at = GetStoredPrev(store, at))
        back.insert(back.begin(), at);
      ASSERT_EQ(back.size(), chains[l].size()) << what;
      for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_TRUE(SameAddress(back[i], chains[l][i])) << what << " entity " << i;
        EXPECT_TRUE(SameAddress(d.Chain(d.layers[l])[i], chains[l][i])) << what << " entity " << i;
      }
    }
  };
  ASSERT_EQ(CheckDrawingStore(), kCheckSound);

  for (const bool forward : {true, false}) {
    for (std::size_t l = 0; l < chains.size(); ++l) {
      const std::vector<TEntityAddress>& chain = chains[l];
      const std::size_t n = chain.size();
      for (std::size_t i = 0; i < n; ++i) {
        const std::string what = std::string(forward ? "forward" : "back") + " link of entity " +
                                 std::to_string(i) + " on layer " + std::to_string(l);
        // The forward link names the entity after next, the back link the one before the
        // previous (both counted round the chain).
        if (forward) {
          SetStoredNext(store, chain[i], chain[(i + 2) % n]);
        } else {
          SetStoredPrev(store, chain[i], chain[(i + n - 2) % n]);
        }
        EXPECT_NE(CheckDrawingStore(), kCheckSound) << what;
        EXPECT_EQ(CheckDrawingStore(), kCheckSound) << what;
        expectChainsWhole(what);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST_F(IntegrityTest, ChainLinkCodes) {
  const TEntityAddress a = AddLine(0, 1);
  const TEntityAddress b = AddLine(0, 2);
  const TEntityAddress c = AddLine(0, 3);
  int result = 0;

  SetStoredPrev(d.Store(), a, c);  // the first entity has a previous link: cleared
  Check(result);
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(IsNilAddress(GetStoredPrev(d.Store(), a)));

  SetStoredNext(d.Store(), b, Nil());  // the chain ends early: left for the user
  Check(result);
  EXPECT_EQ(result, 10);
  SetStoredNext(d.Store(), b, c);

  SetStoredLayer(d.Store(), b, d.layers[1]);
  Check(result);
  EXPECT_EQ(result, 27);
  SetStoredLayer(d.Store(), b, d.layers[0]);

  SetStoredNext(d.Store(), b, {60, 0});
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 36);
  EXPECT_EQ(lines.front(), "{6209}1,60,0");
  SetStoredNext(d.Store(), b, c);
  Check(result);
  EXPECT_EQ(result, 0);
}

TEST_F(IntegrityTest, AnInvalidRealIsTracedWithItsEntity) {
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {1, 2, 0};
  circle.Radius = 3.5f;
  circle.CCW = true;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), d.layers[0]));
  EnsureEntityNumber(circle);
  ASSERT_TRUE(UpdateEntity(circle));
  PokeSingle(circle.addr, 3.5f, 1e20f);  // 2^41 and more is not a drawing's real

  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 14);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "1.312336e9'");  // the bound of the range, 4e8 m, in feet
  const std::string entity = "{6211}{1063}{6212}" + std::to_string(Read(circle.addr).index);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"{6444}{6441}14{6442}{6436}", entity, "{6213}1", "{6214}L0      ", ""}));
}

TEST_F(IntegrityTest, ABadSelectionBitIsFound) {
  AddLine(0, 1);
  const TEntityAddress b = AddLine(0, 2);
  TEntityRecord r = Read(b);
  ASSERT_TRUE(AddToSelectionSet(1, r));
  SetSelectionBit(r, 3, true);
  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 53);
  EXPECT_EQ(lines, (std::vector<std::string>{"{6444}{6441}53{6442}{6438}", "{6371}3{6372}4", "{6211}{1062}{6212}0",
                                             "{6211}{1062}{6212}0", "{6213}2", "{6214}L0      ", ""}));
}

TEST_F(IntegrityTest, AViewNamingAMissingLayerIsFound) {
  TEntityAddress head = Nil(), tail = Nil();
  TViewRecord view;
  InitViewRecord(view);
  view.name = TShortString("V");
  ASSERT_TRUE(AddNamedView(view, head, tail));
  ViewState().SetNamedViewFirst(head);
  ViewState().SetNamedViewLast(tail);
  int result = 0;
  Check(result);
  ASSERT_EQ(result, 0);

  ASSERT_TRUE(ReadView(view, head));
  view.currentLayer = DrawingState().scratchLayer;  // not a layer of the list
  ASSERT_TRUE(WriteView(view));
  EXPECT_EQ(Check(result), (std::vector<std::string>{"{6444}{6441}41{6442}{6435}"}));
  EXPECT_EQ(result, 41);

  ASSERT_TRUE(ReadView(view, head));
  view.currentLayer = d.layers[0];
  ASSERT_TRUE(AddLayerToSet(view.layerHead, view.layerTail, {7, 0}, true));
  ASSERT_TRUE(WriteView(view));
  Check(result);
  EXPECT_EQ(result, 42);

  ViewState().SetNamedViewFirst({70, 0});
  Check(result);
  EXPECT_EQ(result, 51);
}

TEST_F(IntegrityTest, LayerListAndScratchLayer) {
  int result = 0;
  TLayerRecord last = d.Layer(d.layers[1]);
  last.next = d.layers[0];
  ASSERT_TRUE(WriteLayer(last));
  Check(result);
  EXPECT_EQ(result, 30);
  last.next = Nil();
  ASSERT_TRUE(WriteLayer(last));

  // Damage in the scratch layer counts after the list's.
  const TEntityAddress s = d.AddLine(DrawingState().scratchLayer, 1);
  d.AddLine(DrawingState().scratchLayer, 2);
  TEntityRecord r = Read(s);
  r.factor = kNaN;
  WriteRaw(r);
  Check(result);
  EXPECT_EQ(result, 5);

  DrawingState().scratchLayer = {80, 0};
  Check(result);
  EXPECT_EQ(result, kCheckUnreadable);
}

TEST(IntegrityWalks, WalksThatStopShortOfWhatTheDrawingNamesAreDamage) {
  // Three layers with two lines each: L0 holds lines 0 and 3, L1 lines 1 and 4, L2 lines 2 and 5.
  using TDamage = void (*)(TDrawingFixture&, const std::vector<TEntityAddress>&);
  struct Case {
    const char* what;
    int code;
    TDamage damage;
  };
  const Case cases[] = {
      {"the drawing's first layer in no block", kCheckLayerUnreadable,
       [](TDrawingFixture&, const std::vector<TEntityAddress>&) { DrawingState().firstLayer = {900, 0}; }},
      {"the first layer's next link into no block", kCheckLayerUnreadable,
       [](TDrawingFixture& d, const std::vector<TEntityAddress>&) { SetLayerNext(d, 0, {900, 32}); }},
      {"a layer's next link into a free slot", kCheckLayerUnreadable,
       [](TDrawingFixture& d, const std::vector<TEntityAddress>&) {
         TEntityAddress a;
         std::uint8_t* p = nullptr;
         ASSERT_TRUE(AllocRecordSlot(d.Store(), a, p));
         ASSERT_TRUE(FreeRecordSlot(d.Store(), a));
         SetLayerNext(d, 1, a);
       }},
      {"no first layer, but a last one", kCheckLayerListEmpty,
       [](TDrawingFixture&, const std::vector<TEntityAddress>&) { SetNilAddress(DrawingState().firstLayer); }},
      {"the chain one short of the drawing's last layer", 32,
       [](TDrawingFixture& d, const std::vector<TEntityAddress>&) { SetLayerNext(d, 1, Nil()); }},
      {"one layer more counted than listed", kCheckLayerCount,
       [](TDrawingFixture&, const std::vector<TEntityAddress>&) { ++DrawingState().layerCount; }},
      {"a layer without its first entity", kCheckEntitiesUnreachable,
       [](TDrawingFixture& d, const std::vector<TEntityAddress>&) {
         TLayerRecord l = d.Layer(d.layers[0]);
         l.first = Nil();
         ASSERT_TRUE(WriteLayer(l));
       }},
      {"an entity chain cut before the layer's last entity", 10,
       [](TDrawingFixture& d, const std::vector<TEntityAddress>& lines) { SetStoredNext(d.Store(), lines[0], Nil()); }},
  };
  for (const Case& c : cases) {
    TDrawingFixture d(3);
    std::vector<TEntityAddress> lines;
    for (int i = 0; i < 6; ++i) lines.push_back(d.AddLine(d.layers[static_cast<std::size_t>(i % 3)], float(i)));
    ASSERT_EQ(CheckDrawingStore(), kCheckSound) << c.what;
    c.damage(d, lines);
    EXPECT_EQ(CheckDrawingStore(), c.code) << c.what;
    // Found by the check, not by a store error shown on the way.
    EXPECT_TRUE(d.MessageBoxes().boxes.empty()) << c.what;
  }
}

TEST_F(IntegrityTest, ChainsThatComeRoundAgainEndTheirWalkSoon) {
  // Layers: the last one links back to the first. Entities: the second links back to the first,
  // and the third's back link is lost, so that no back link tells the chain's order and the
  // circle stays for the walk.
  std::vector<TEntityAddress> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(AddLine(0, float(i)));
  SetStoredNext(d.Store(), lines[1], lines[0]);
  SetStoredPrev(d.Store(), lines[2], Nil());
  TLayerRecord last = d.Layer(d.layers[1]);
  last.next = d.layers[0];
  ASSERT_TRUE(WriteLayer(last));
  int result = 0;
  const std::vector<std::string> lines1 = Check(result);
  EXPECT_NE(result, kCheckSound);
  // Without the circles seen, the store's slot count would bound the walks: 256 layers of 256
  // entities each, every one traced.
  EXPECT_LT(lines1.size(), 200u);
  const auto traced = [&](const std::string& code) {
    return std::count(lines1.begin(), lines1.end(), "{6444}{6441}" + code + "{6442}" +
                                                        (code == "11" ? "{6433}" : "{6434}")) > 0;
  };
  EXPECT_TRUE(traced("11"));
  EXPECT_TRUE(traced("33"));
}

TEST_F(IntegrityTest, RepeatedFindingsAreTracedInFullAHundredTimesThenCounted) {
  for (int i = 0; i < 150; ++i) {
    TEntityRecord r = Read(AddLine(0, float(i)));
    r.factor = kNaN;
    WriteRaw(r);
  }
  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "{6444}{6441}5{6442}{6436}"), 100);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "{6213}101"), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "{6452}5{6442}50");
}

TEST(IntegrityWalks, ADrawingCutShortByAFullDiskOpensSoundWithEverythingAddedBefore) {
  for (const std::int64_t limit : {0, 100, 4095}) {
    testing::THeaderFixture h(2);
    std::vector<TEntityAddress> added;
    {
      testing::TDiskFull noRoom;
      platform::SetWriteLimitForTests(limit);
      for (int i = 0; i < 2000; ++i) {
        const TEntityAddress a = h.AddLine(h.layers[static_cast<std::size_t>(i % 2)], float(i));
        if (IsNilAddress(a)) break;
        added.push_back(a);
      }
    }
    ASSERT_FALSE(added.empty());
    ASSERT_LT(added.size(), 2000u) << limit;
    EXPECT_EQ(h.Errors(), std::vector<int>{21}) << limit;
    ASSERT_TRUE(WriteDrawingHeader());
    ASSERT_EQ(h.Reopen(), 0) << limit;
    DrawingState() = TDrawingState();
    std::int16_t version = 0;
    ASSERT_TRUE(ReadDrawingHeader(version));
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << limit;
    const std::size_t held = h.Chain(h.layers[0]).size() + h.Chain(h.layers[1]).size();
    EXPECT_EQ(held, added.size()) << limit;
    // With room on the disk again the drawing grows as before.
    EXPECT_FALSE(IsNilAddress(h.AddLine(h.layers[0], -1)));
    EXPECT_TRUE(FlushRecordStores());
    EXPECT_EQ(h.Errors().size(), 1u);
  }
}

TEST_F(IntegrityTest, AKeyEndsTheCheckAsInterrupted) {
  AddLine(0, 1);
  FakeBreak keys;
  keys.breaks = {kBreakNone, kBreakStop};
  EXPECT_EQ(CheckDrawingStore(), kCheckInterrupted);
  EXPECT_EQ(keys.checks, 2);
}

TEST_F(IntegrityTest, HoleChainsAreWalkedAndTheirBackLinksSet) {
  TEntityRecord polygon = TDrawingFixture::Polygon(4, 0);
  ASSERT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord holes[3];
  for (TEntityRecord& hole : holes) {
    hole = TDrawingFixture::Polygon(3, 1);
    ASSERT_TRUE(AddHoleRecord(polygon, hole));
  }
  TEntityRecord hole;
  ASSERT_TRUE(ReadHoleRecord(hole, holes[2].addr, d.Store()));
  hole.prev = holes[0].addr;
  ASSERT_TRUE(WriteHoleRecord(hole));
  int result = 0;
  const std::vector<std::string> lines = Check(result);
  EXPECT_EQ(result, 35);
  EXPECT_EQ(lines.at(1), "{6213}3");
  ASSERT_TRUE(ReadHoleRecord(hole, holes[2].addr, d.Store()));
  EXPECT_TRUE(SameAddress(hole.prev, holes[1].addr));

  hole.poly[2].x = kNaN;
  ASSERT_TRUE(WriteHoleRecord(hole));
  Check(result);
  EXPECT_EQ(result, 20);
}

TEST_F(IntegrityTest, APolylineSubContourLinkIntoNoBlockIsDropped) {
  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  SetNilAddress(polyline.firstVertex);
  SetNilAddress(polyline.lastVertex);
  SetNilAddress(polyline.firstVoid);
  SetNilAddress(polyline.lastVoid);
  ASSERT_TRUE(AddEntity(polyline, CurrentEntityStyle(), d.layers[0]));
  TPathCursor vertex;
  InitPathCursor(vertex);
  vertex.bulge = kNaN;
  ASSERT_TRUE(AppendPathVertex(vertex, polyline.firstVertex, polyline.lastVertex));
  polyline.firstVoid = {300, 0};
  polyline.lastVoid = {300, 0};
  WriteRaw(polyline);

  int result = 0;
  Check(result);
  EXPECT_EQ(result, 34);
  const TEntityRecord back = Read(polyline.addr);
  EXPECT_TRUE(IsNilAddress(back.firstVoid));
  EXPECT_TRUE(IsNilAddress(back.lastVoid));
}

TEST_F(IntegrityTest, WallItemsAreCheckedAsAChainWithoutALayer) {
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = StraightAxis(0);
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.Bound = StraightAxis(20);
  ASSERT_TRUE(AddWallItem(opening, wall));
  ASSERT_TRUE(UpdateEntity(wall));
  int result = 0;
  Check(result);
  ASSERT_EQ(result, 0);

  PokeSingle(opening.addr, 30.0f, kNaN);
  Check(result);
  EXPECT_EQ(result, 23);

  PokeSingle(opening.addr, kNaN, 30.0f);
  opening = Read(opening.addr);
  opening.layer = d.layers[0];
  WriteRaw(opening);
  Check(result);
  EXPECT_EQ(result, 27);
}

}  // namespace
}  // namespace kv
