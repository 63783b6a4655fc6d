#include "database/symbols/symbol_defs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_header.h"
#include "database/records/attributes.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/fake_ports.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/crc32.h"

namespace kv {
namespace {

using testing::TSymbolFixture;

class SymbolDefsTest : public ::testing::Test {
 protected:
  TSymbolFixture s;
};

std::string DataHex(TEntityAddress at) {
  const std::uint8_t* p = RecordPointer(DrawingStore(), at, false);
  std::string text;
  char digits[4];
  for (int i = 4; i < kSlotSize; ++i) {
    std::snprintf(digits, sizeof digits, i > 4 ? " %02X" : "%02X", p[i]);
    text += digits;
  }
  return text;
}

std::string Repeat(std::string_view unit, std::size_t n) {
  std::string text;
  while (text.size() < n) text += unit;
  return text.substr(0, n);
}

// The six pieces hold every field where the drawing file has it; reading gives the record back.
TEST_F(SymbolDefsTest, StoredLayoutIsTheFileFormat) {
  const TEntityAddress at = s.Define("");
  TSymbolDefRecord r = TSymbolFixture::Def(at);
  r.next = {1, 0x20};
  r.prev = {2, 0x40};
  r.first = {3, 0x60};
  r.last = {4, 0x80};
  r.attrHead = {5, 0xA0};
  r.attrTail = {6, 0xC0};
  r.refFlag = true;
  r.num = 7;
  r.cnt = 0x01020304;
  r.serialno = -2;
  r.min = {1, 2, 3};
  r.max = {4, 5, -6};
  r.name = TShortString(Repeat("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 60));
  ASSERT_TRUE(WriteSymbolDef(r));
  const std::vector<std::string> expected = {
      "01 00 20 00 02 00 40 00 03 00 60 00 04 00 80 00 05 00 A0 00 06 00 C0 00 01 00 07 00",
      "04 03 02 01 FE FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40 00 00 A0 40 00 00 C0 C0 01 01 00 00",
      "3C 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 41",
      "42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 41 42 43",
      "44 45 46 47 48 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
  };
  TEntityAddress piece = at;
  for (const std::string& hex : expected) {
    EXPECT_EQ(DataHex(piece), hex);
    piece = GetAddress(RecordPointer(DrawingStore(), piece, false), 0);
  }
  EXPECT_TRUE(IsNilAddress(piece));

  TSymbolDefRecord back;
  ASSERT_TRUE(ReadSymbolDef(back, at));
  EXPECT_EQ(back.name, r.name);
  EXPECT_TRUE(SameAddress(back.next, r.next) && SameAddress(back.prev, r.prev) && SameAddress(back.first, r.first) &&
              SameAddress(back.last, r.last) && SameAddress(back.attrHead, r.attrHead) &&
              SameAddress(back.attrTail, r.attrTail) && SameAddress(back.addr, at));
  EXPECT_EQ(back.store, &DrawingStore());
  EXPECT_TRUE(back.refFlag);
  EXPECT_EQ(back.num, 7);
  EXPECT_EQ(back.cnt, 0x01020304);
  EXPECT_EQ(back.serialno, -2);
  EXPECT_EQ(back.max.z, -6.0f);

  // The used mark is bit 0 of byte 28; a name longer than its field is no definition.
  std::uint8_t* first = RecordPointer(DrawingStore(), at, true);
  first[28] = 2;
  ASSERT_TRUE(ReadSymbolDef(back, at));
  EXPECT_FALSE(back.refFlag);
  first = RecordPointer(DrawingStore(), at, true);
  first[28] = 3;
  ASSERT_TRUE(ReadSymbolDef(back, at));
  EXPECT_TRUE(back.refFlag);
  TEntityAddress nameAt = at;
  for (int i = 0; i < 3; ++i) nameAt = GetAddress(RecordPointer(DrawingStore(), nameAt, false), 0);
  RecordPointer(DrawingStore(), nameAt, true)[4] = 64;
  EXPECT_FALSE(ReadSymbolDef(back, at));
  EXPECT_FALSE(ReadSymbolDef(back, TSymbolFixture::Nil()));
  TEntityAddress freed;
  ASSERT_TRUE(AllocRecordChain(DrawingStore(), freed, 1, true));
  FreeRecordChain(DrawingStore(), freed);
  EXPECT_FALSE(ReadSymbolDefOrFail(back, freed));
  EXPECT_EQ(s.Errors(), (std::vector<int>{kSymbolErrorRead}));
}

// Deleting takes a definition out of the list wherever it is, frees its record, its attributes
// and its members, and leaves the list's ends and count right.
TEST_F(SymbolDefsTest, DeletingKeepsTheListAndFreesEverything) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> deleted;
  };
  for (const Case& c : std::vector<Case>{{{"a", "b", "c"}, {"a"}},
                                         {{"a", "b", "c"}, {"b"}},
                                         {{"a", "b", "c"}, {"c"}},
                                         {{"a", "b", "c"}, {"b", "a", "c"}},
                                         {{"a"}, {"a"}}}) {
    TSymbolFixture f;
    std::vector<TEntityAddress> at;
    std::vector<std::int32_t> usedBefore;
    for (const std::string& name : c.names) {
      usedBefore.push_back(DrawingStore().UsedTotal);
      at.push_back(f.Define(name));
      f.AddMember(at.back(), TSymbolFixture::Line(1, 2));
      ASSERT_FALSE(IsNilAddress(f.AddMember(at.back(), TSymbolFixture::Line(3, 4), "mass")));
      f.AddMember(at.back(), TSymbolFixture::Insert("a"));
      TSymbolDefRecord r = TSymbolFixture::Def(at.back());
      TShortString shortName;
      ASSERT_TRUE(MakeSymbolShortName(r, std::string(100, name[0]), shortName));
    }
    const std::int32_t usedAll = DrawingStore().UsedTotal;
    std::vector<std::string> left = c.names;
    std::int32_t freed = 0;
    for (const std::string& name : c.deleted) {
      const std::size_t i = static_cast<std::size_t>(std::find(c.names.begin(), c.names.end(), name) - c.names.begin());
      const std::int32_t before = DrawingStore().UsedTotal;
      TSymbolDefRecord r = TSymbolFixture::Def(at[i]);
      DeleteSymbolDef(r);
      freed += before - DrawingStore().UsedTotal;
      left.erase(std::find(left.begin(), left.end(), name));
      std::string fault;
      EXPECT_EQ(TSymbolFixture::DefNames(&fault), left) << name;
      EXPECT_EQ(fault, "") << name;
    }
    if (c.deleted.size() == c.names.size()) {
      EXPECT_EQ(DrawingStore().UsedTotal, usedBefore[0]);
      EXPECT_TRUE(IsNilAddress(SymbolGlobals().Head()) && IsNilAddress(SymbolGlobals().Tail()));
      EXPECT_EQ(SymbolGlobals().Count(), 0);
    }
    EXPECT_EQ(usedAll - DrawingStore().UsedTotal, freed);
    EXPECT_EQ(f.Errors(), std::vector<int>{});
  }
}

// A nil neighbour link where the definition is not the list's end is reported.
TEST_F(SymbolDefsTest, DeletingReportsAListThatDoesNotAgree) {
  for (const bool breakPrev : {true, false}) {
    TSymbolFixture f;
    const TEntityAddress a = f.Define("a");
    const TEntityAddress b = f.Define("b");
    TSymbolDefRecord r = TSymbolFixture::Def(breakPrev ? b : a);
    SetNilAddress(breakPrev ? r.prev : r.next);
    WriteSymbolDef(r);
    DeleteSymbolDef(r);
    EXPECT_EQ(f.Errors(), std::vector<int>{breakPrev ? kSymbolErrorNotHead : kSymbolErrorNotTail});
  }
}

TEST_F(SymbolDefsTest, NamesCompareWithoutCaseOnTheirFieldLength) {
  const std::string long70 = Repeat("0123456789", 70);
  struct Case {
    std::string a, b;
    bool same, sameLong;
  };
  for (const Case& c : std::vector<Case>{{"Door", "dOOR", true, true},
                                         {"door", "door ", false, false},
                                         {"Tür", "TüR", true, true},  // only ASCII letters fold
                                         {long70, long70.substr(0, 63), true, false},
                                         {long70, long70.substr(0, 62), false, false},
                                         {std::string(255, 'x') + "a", std::string(255, 'X'), true, true}}) {
    EXPECT_EQ(SameSymbolName(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameLongName(c.a, c.b), c.sameLong) << c.a << " / " << c.b;
  }
  EXPECT_FALSE(SameSymbolName("\x81", "\x9A"));  // OEM u umlaut and its capital
}

// Short forms: names under 64 characters stay as they are; a longer one becomes its relative path
// cut to 54, "~" and the CRC-32 of the name, so two long names never share one.
TEST_F(SymbolDefsTest, ShortFormsOfLongNames) {
  testing::FakeSymbolServices services;
  services.folder = "/home/kv/sym/";
  const std::string base = "/home/kv/sym/" + Repeat("okna/", 50);
  for (const std::size_t n : {std::size_t(1), std::size_t(63)}) {
    TShortString shortName;
    ShortenSymbolName(base.substr(0, n), shortName);
    EXPECT_EQ(shortName, base.substr(0, n));
  }
  const std::string a = base.substr(0, 70) + "a.sym";
  const std::string b = base.substr(0, 70) + "b.sym";
  TShortString shortA, shortB, shortUpper;
  ShortenSymbolName(a, shortA);
  ShortenSymbolName(b, shortB);
  std::string upper = a;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ShortenSymbolName(upper, shortUpper);
  // The name is in lower case already: its CRC is the one of the case-free name.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(Crc32(a.data(), static_cast<std::uint16_t>(a.size()))));
  const std::string relative = "SYM\\" + std::string("OKNA/OKNA/OKNA/OKNA/OKNA/OKNA/OKNA/OKNA/OKNA/OKNA/");
  EXPECT_EQ(shortA.Str(), relative.substr(0, 54) + "~" + crc);
  EXPECT_EQ(shortA.len, 63);
  EXPECT_NE(shortA, shortB);
  EXPECT_EQ(shortUpper, shortA);
  // Outside the symbol folder the path itself is the relative form.
  TShortString outside;
  ShortenSymbolName("/elsewhere/" + Repeat("x", 80), outside);
  EXPECT_EQ(outside.Str().substr(0, 12), "/ELSEWHERE/X");
}

// The long name goes into "longname1" to "longname3", 80 characters each, at most 240; a second
// call with the definition already holding it adds nothing.
TEST_F(SymbolDefsTest, LongNamesAreKeptInThreeAttributes) {
  std::string name;
  for (int i = 0; i < 250; ++i) name += static_cast<char>('a' + i % 26);
  const TEntityAddress at = s.Define("");
  TSymbolDefRecord r = TSymbolFixture::Def(at);
  TShortString shortName;
  ASSERT_TRUE(MakeSymbolShortName(r, name, shortName));
  r = TSymbolFixture::Def(at);
  for (int k = 0; k < 3; ++k) {
    TAttributeRecord part;
    ASSERT_TRUE(FindAttribute(r.attrHead, "LongName" + std::to_string(k + 1), part)) << k;
    EXPECT_EQ(part.typ, kAttrString);
    EXPECT_EQ(part.str, name.substr(80 * static_cast<std::size_t>(k), 80)) << k;
  }
  const std::int32_t used = DrawingStore().UsedTotal;
  ASSERT_TRUE(MakeSymbolShortName(r, name, shortName));
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  r.name = shortName;
  WriteSymbolDef(r);
  TShortString longName;
  GetSymbolLongName(r, r.name, longName);
  EXPECT_EQ(longName, name.substr(0, 240));
  // A name without "~" is its own long name, whatever the attributes say.
  GetSymbolLongName(r, "plain", longName);
  EXPECT_EQ(longName, "plain");

  // A name that fits adds nothing; one of 81 characters takes "longname1" and "longname2" only.
  const TEntityAddress fits = s.Define("");
  TSymbolDefRecord small = TSymbolFixture::Def(fits);
  ASSERT_TRUE(MakeSymbolShortName(small, std::string(63, 'q'), shortName));
  EXPECT_EQ(shortName, std::string(63, 'q'));
  EXPECT_TRUE(IsNilAddress(TSymbolFixture::Def(fits).attrHead));
  ASSERT_TRUE(MakeSymbolShortName(small, std::string(81, 'q'), shortName));
  TAttributeRecord part;
  small = TSymbolFixture::Def(fits);
  EXPECT_TRUE(FindAttribute(small.attrHead, "longname2", part));
  EXPECT_EQ(part.str, "q");
  EXPECT_FALSE(FindAttribute(small.attrHead, "longname3", part));
}

// Two names of 70 characters that differ only after character 63 stay two definitions, and
// inserts of each find their own.
TEST_F(SymbolDefsTest, LongNamesThatShareTheirStartStayApart) {
  const std::string start = Repeat("symboly/dvere/", 63);
  const std::vector<std::string> names = {start + "dvere-1", start + "dvere-2"};
  std::vector<TEntityAddress> defs;
  std::vector<TShortString> shortNames;
  for (const std::string& name : names) {
    ASSERT_EQ(name.size(), 70u);
    TSymbolDefRecord found;
    ASSERT_FALSE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), name, found)) << name;
    TEntityAddress at;
    ASSERT_TRUE(AddSymbolDef(at));
    TSymbolDefRecord r = TSymbolFixture::Def(at);
    TShortString shortName;
    ASSERT_TRUE(MakeSymbolShortName(r, name, shortName));
    r.name = shortName;
    ASSERT_TRUE(WriteSymbolDef(r));
    defs.push_back(at);
    shortNames.push_back(shortName);
  }
  EXPECT_EQ(SymbolGlobals().Count(), 2);
  for (std::size_t i = 0; i < 2; ++i) {
    TSymbolDefRecord found;
    ASSERT_TRUE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), names[i], found));
    EXPECT_TRUE(SameAddress(found.addr, defs[i])) << i;
    const TEntityRecord insert = TSymbolFixture::Entity(s.Place(shortNames[i]));
    EXPECT_TRUE(SameAddress(insert.defAddr, defs[i])) << i;
  }
}

// Lookups by name, by long name and for the address, from a start along the list; a definition
// named with "~" (as older drawings have them) is found by its long name too.
TEST_F(SymbolDefsTest, LookupByNameAndByLongName) {
  const std::string longName = "C:\\KAVREL\\SYM\\" + Repeat("schodiste_", 90) + ".SYM";
  const TEntityAddress plain = s.Define("Okno");
  const TEntityAddress older = s.Define("SYM\\SCHODI~1.SYM");
  const TEntityAddress cut = s.Define(longName.substr(0, 63));
  TSymbolDefRecord r = TSymbolFixture::Def(older);
  TAttributeRecord part;
  InitAttribute(part, kAttrString);
  part.name = "longname1";
  part.str = TShortString(longName.substr(0, 80));
  ASSERT_TRUE(AddAttribute(part, r.attrHead, r.attrTail));
  part.name = "longname2";
  part.str = TShortString(longName.substr(80, 80));
  ASSERT_TRUE(AddAttribute(part, r.attrHead, r.attrTail));
  WriteSymbolDef(r);
  const std::string longest = longName.substr(0, 160);

  struct Case {
    std::string name;
    TEntityAddress byName, byLongName;
  };
  const TEntityAddress nil = TSymbolFixture::Nil();
  for (const Case& c : std::vector<Case>{{"OKNO", plain, plain},
                                         {"sym\\schodi~1.sym", older, older},
                                         // Its first 63 characters name "cut", its long name "older",
                                         // which comes first in the list.
                                         {longest, cut, older},
                                         {"missing", nil, nil}}) {
    TSymbolDefRecord found;
    EXPECT_EQ(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), c.name, found), !IsNilAddress(c.byName));
    EXPECT_TRUE(TSymbolFixture::SameLinks(SymbolDefAddress(DrawingStore(), FirstSymbolDef(), c.name), c.byName))
        << c.name;
    found = TSymbolDefRecord();
    FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), c.name, found);
    EXPECT_TRUE(TSymbolFixture::SameLinks(found.addr, c.byLongName)) << c.name;
  }
  // Without the definition its first 63 characters name, only the long name finds it.
  TSymbolDefRecord found = TSymbolFixture::Def(cut);
  DeleteSymbolDef(found);
  ASSERT_TRUE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), longest, found));
  EXPECT_TRUE(SameAddress(found.addr, older));
  EXPECT_FALSE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), longest, found));
  // From a start further on, the ones before it are not seen.
  EXPECT_TRUE(IsNilAddress(SymbolDefAddress(DrawingStore(), older, "okno")));
}

// A list whose links run round a cycle (a damaged file) ends a search all the same.
TEST_F(SymbolDefsTest, ACyclicListEndsTheSearch) {
  const TEntityAddress a = s.Define("a");
  s.Define("b");
  const TEntityAddress c = s.Define("c");
  TSymbolDefRecord last = TSymbolFixture::Def(c);
  last.next = a;
  WriteSymbolDef(last);
  TSymbolDefRecord found;
  EXPECT_FALSE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), "nowhere", found));
  EXPECT_TRUE(IsNilAddress(SymbolDefAddress(DrawingStore(), FirstSymbolDef(), "nowhere")));
}

// The writer's and the filter's ports answer from the stored definitions: an insert placed on a
// layer carries its definition's address, and an attribute search looks into the members.
TEST_F(SymbolDefsTest, TheEntityPortsAnswerFromTheDefinitions) {
  const TEntityAddress door = s.Define("door");
  TEntityRecord outline;
  outline.type = TEntityType::polyline;
  SetNilAddress(outline.firstVertex);
  SetNilAddress(outline.lastVertex);
  SetNilAddress(outline.firstVoid);
  SetNilAddress(outline.lastVoid);
  s.AddMember(door, TSymbolFixture::Line(0, 0));
  s.AddMember(door, outline, "Rozmer");
  const TEntityAddress insert = s.Place("DOOR");
  const TEntityAddress stray = s.Place("window");
  EXPECT_TRUE(SameAddress(TSymbolFixture::Entity(insert).defAddr, door));
  EXPECT_TRUE(IsNilAddress(TSymbolFixture::Entity(stray).defAddr));
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterAttributeName(f, "rozmer");
  EXPECT_TRUE(SameAddress(FirstFilteredEntity(f), insert));
}

// Another store's list starts where its header block keeps it.
TEST_F(SymbolDefsTest, AnotherStoresListStartsInItsHeader) {
  ASSERT_TRUE(CreateSwapStore());
  TRecordStore& other = SwapStore();
  EXPECT_TRUE(IsNilAddress(FirstSymbolDefIn(other)));
  PutAddress(RecordPointer(other, TEntityAddress{0, header_at::kSymbolGlobals}, true), 0, TEntityAddress{3, 0x40});
  EXPECT_TRUE(SameAddress(FirstSymbolDefIn(other), TEntityAddress{3, 0x40}));
  TEntityAddress at;
  ASSERT_TRUE(AddSymbolDef(at));
  EXPECT_TRUE(SameAddress(FirstSymbolDefIn(DrawingStore()), at));
  CloseRecordStore(other, true);
}

}  // namespace
}  // namespace kv
