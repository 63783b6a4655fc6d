/*
 * Exercises the attribute chains against a fixture's store and checks results three ways: by
 * reading records back, by looking at the raw 32-byte pieces, and by comparing the store's count
 * of used slots before and after. The chain tests share one fixture whose head and tail belong to
 * an initially empty owner chain; adding, deleting and freeing update these two addresses. A
 * record read before a neighbour was added or removed holds old links, so the tests read it again
 * before writing or deleting it. The formatting tests at the end need no chain and replace units,
 * message texts and fonts with fakes.
 */
#include "database/records/attributes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/records/entity_record.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/fake_ports.h"
#include "database/testing/store_fixture.h"
#include "platform/files/files.h"

namespace kv {
namespace {

using testing::FillStore;
using testing::TDiskFull;

using testing::TStoreFixture;

// Collects the addresses of one record's own pieces by following the link in bytes 0-3 of each,
// not the next-attribute link at 4-7. The limit of 100 ends the walk if the links form a cycle;
// the longest record built here takes 7 pieces.
std::vector<TEntityAddress> Pieces(TRecordStore& store, TEntityAddress head) {
  std::vector<TEntityAddress> chain;
  for (TEntityAddress at = head; !IsNilAddress(at) && chain.size() < 100;) {
    chain.push_back(at);
    at = LoadAddress(RecordPointer(store, at, false));
  }
  return chain;
}

// Returns a copy of all 32 bytes, the link included, so an image taken before an operation can be
// compared with one taken after it.
std::string PieceBytes(TRecordStore& store, TEntityAddress at) {
  return std::string(reinterpret_cast<const char*>(RecordPointer(store, at, false)), kSlotSize);
}

// Builds a record in memory only: it has no pieces and no address until AddAttribute stores it.
TAttributeRecord Attr(std::int16_t kind, std::string_view name, bool visible = false) {
  TAttributeRecord r;
  InitAttribute(r, kind);
  r.name = name;
  r.visible = visible ? 1 : 0;
  return r;
}


// Each test gets a new fixture object, so head and tail start nil and nothing carries over from
// another test.
class AttributeTest : public ::testing::Test {
 protected:
  // The names in chain order, walked forward, and checked against the backward walk.
  std::vector<std::string> Chain() {
    std::vector<std::string> names;
    std::vector<TEntityAddress> forward;
    TAttributeRecord r;
    // The step expression uses the next link that the body has just read into r, so the read must
    // come before it. The limit of 50 keeps a broken chain from hanging the test.
    for (TEntityAddress at = head; !IsNilAddress(at) && names.size() < 50; at = r.next) {
      EXPECT_TRUE(ReadAttribute(r, at));
      names.push_back(r.name.Str());
      forward.push_back(at);
    }
    std::vector<TEntityAddress> backward;
    for (TEntityAddress at = tail; !IsNilAddress(at) && backward.size() < 50; at = r.prev) {
      EXPECT_TRUE(ReadAttribute(r, at));
      // Inserting at the front turns the tail-to-head walk into head-to-tail order, so both lists
      // can be compared index by index.
      backward.insert(backward.begin(), at);
    }
    EXPECT_EQ(forward.size(), backward.size());
    for (std::size_t i = 0; i < forward.size() && i < backward.size(); ++i) {
      EXPECT_TRUE(SameAddress(forward[i], backward[i])) << i;
    }
    return names;
  }

  // Appends a record with default values and returns its first piece. It uses EXPECT_TRUE because
  // gtest's ASSERT macros work only in functions that return void.
  TEntityAddress Add(std::string_view name, std::int16_t kind = kAttrInteger) {
    TAttributeRecord r = Attr(kind, name);
    EXPECT_TRUE(AddAttribute(r, head, tail));
    return r.addr;
  }

  // The fixture must be declared before s: members are initialised in declaration order, and s is
  // bound to the store that f owns.
  TStoreFixture f;
  TRecordStore& s = f.Store();
  TEntityAddress head, tail;
};

TEST_F(AttributeTest, PieceCountsFollowKindLengthAndVisibility) {
  struct Case {
    std::int16_t kind;
    int length;  // of the string
    int hidden;
  };
  // The dynamic string rows sit on either side of a piece boundary: 26 characters give 27 div 28 +
  // 3 = 3 pieces, 27 give 28 div 28 + 3 = 4, and 80 give 81 div 28 + 3 = 5.
  const Case cases[] = {{kAttrInteger, 0, 1}, {kAttrReal, 0, 1},         {kAttrString, 80, 4},
                        {kAttrDistance, 0, 1}, {kAttrAngle, 0, 1},       {kAttrPoint, 0, 2},
                        {kAttrAddress, 0, 1},  {kAttrDatabaseLink, 0, 2}, {kAttrDynamicString, 0, 3},
                        {kAttrDynamicString, 26, 3}, {kAttrDynamicString, 27, 4},
                        {kAttrDynamicString, 80, 5}};
  for (const Case& c : cases) {
    for (const bool visible : {false, true}) {
      TAttributeRecord r = Attr(c.kind, "A", visible);
      r.str = TShortString(std::string(static_cast<std::size_t>(c.length), 'x'));
      const int expected = c.hidden + (visible ? 1 : 0);
      EXPECT_EQ(AttributePieceCount(r), expected) << c.kind << " " << c.length << " " << visible;
      // The stored chain has exactly that many pieces.
      TEntityAddress h, t;
      // The nil h and t make every case a chain of its own, and the fixture's head and tail stay
      // untouched.
      ASSERT_TRUE(AddAttribute(r, h, t));
      EXPECT_EQ(Pieces(s, r.addr).size(), static_cast<std::size_t>(expected)) << c.kind << " " << c.length;
    }
  }
  // A 27-character dynamic string fills its one string piece exactly; the fourth piece is empty.
  TAttributeRecord r = Attr(kAttrDynamicString, "D");
  r.str = TShortString(std::string(27, 'y'));
  TEntityAddress h, t;
  ASSERT_TRUE(AddAttribute(r, h, t));
  // The length byte and 27 characters make 28 bytes, all that the piece at index 2 holds after its
  // link. Index 3 is still allocated by the formula, and substr(4) skips its link to show that the
  // rest is zero.
  EXPECT_EQ(PieceBytes(s, Pieces(s, r.addr)[3]).substr(4), std::string(28, '\0'));
  EXPECT_TRUE(f.Errors().empty());

  TAttributeRecord bad = Attr(9, "B");
  EXPECT_EQ(AttributePieceCount(bad), 0);
  EXPECT_FALSE(AddAttribute(bad, h, t));
  // Error 40 appears twice because AddAttribute counts the pieces too, after the direct call above
  // it.
  EXPECT_EQ(f.Errors(), (std::vector<int>{40, 40}));
}

TEST_F(AttributeTest, EveryKindIsStoredAndReadBack) {
  std::vector<TAttributeRecord> written;
  // Even kinds are stored visible and odd ones hidden, so the run covers records with and without
  // the last text piece.
  for (std::int16_t kind = 0; kind <= kMaxAttributeKind; ++kind) {
    TAttributeRecord r = Attr(kind, "Value" + std::to_string(kind), kind % 2 == 0);
    r.state = static_cast<std::uint8_t>(10 + kind);
    r.txtcolor = 7;
    r.positn = {1, 2, 3};
    r.txtsize = 96;
    r.txtang = 0.5f;
    r.txtslant = 0.25f;
    r.txtaspect = 1.5f;
    r.Int = -1234;
    r.rl = 2.5f;
    // The 31-character text needs 32 bytes with its length, so the dynamic string spans two string
    // pieces. Kind 2 is filled to its limit of 80.
    r.str = TShortString(kind == kAttrString ? std::string(80, 's') : std::string("dynamic text, more than 28 long"));
    r.Dis = 384;
    r.Ang = 1.25f;
    r.Pnt = {4, 5, 6};
    r.Adr = {12, 0x60};
    r.db_name = "TABLE";
    r.db_extension = "DBF";
    r.db_type = 3;
    r.art_type = 0;
    r.art_name = "KEY-1";
    r.font = "romans";
    ASSERT_TRUE(AddAttribute(r, head, tail)) << kind;
    // Copied after the add, so the saved record holds its address and previous link.
    written.push_back(r);
  }
  for (const TAttributeRecord& w : written) {
    TAttributeRecord r;
    ASSERT_TRUE(ReadAttribute(r, w.addr)) << w.typ;
    EXPECT_EQ(r.typ, w.typ);
    EXPECT_EQ(r.name, w.name);
    EXPECT_EQ(r.state, w.state);
    EXPECT_EQ(r.visible, w.visible);
    // Only prev is compared. The saved next link dates from when the record was the tail, and each
    // later add changed the stored one.
    EXPECT_TRUE(SameAddress(r.prev, w.prev));
    EXPECT_EQ(r.store, &s);
    // Colour and text placement are stored only for a visible attribute, so a hidden one has
    // nothing to compare.
    if (w.visible) {
      EXPECT_EQ(r.txtcolor, 7);
      EXPECT_EQ(r.positn.z, 3);
      EXPECT_EQ(r.txtsize, 96);
      EXPECT_EQ(r.txtang, 0.5f);
      EXPECT_EQ(r.txtslant, 0.25f);
      EXPECT_EQ(r.txtaspect, 1.5f);
    }
    switch (w.typ) {
      case kAttrInteger: EXPECT_EQ(r.Int, -1234); break;
      case kAttrReal: EXPECT_EQ(r.rl, 2.5f); break;
      case kAttrString: EXPECT_EQ(r.str, w.str); break;
      case kAttrDistance: EXPECT_EQ(r.Dis, 384); break;
      case kAttrAngle: EXPECT_EQ(r.Ang, 1.25f); break;
      case kAttrPoint: EXPECT_EQ(r.Pnt.y, 5); break;
      case kAttrAddress: EXPECT_TRUE(SameAddress(r.Adr, {12, 0x60})); break;
      case kAttrDatabaseLink:
        EXPECT_EQ(r.db_name, "TABLE");
        EXPECT_EQ(r.db_extension, "DBF");
        EXPECT_EQ(r.db_type, 3);
        EXPECT_EQ(r.art_name, "KEY-1");
        break;
      case kAttrDynamicString:
        EXPECT_EQ(r.str, w.str);
        EXPECT_EQ(r.font, "romans");
        break;
    }
  }
  // The header of the visible integer, byte by byte.
  const std::string header = PieceBytes(s, written[0].addr);
  EXPECT_EQ(header.substr(8, 4), std::string("\xFF\xFF\x00\x00", 4));  // no previous: it is the head
  EXPECT_EQ(header.substr(12, 4), std::string("\x00\x01\x07\x0A", 4));   // kind, visible, colour, state
  EXPECT_EQ(header.substr(16, 12), "Value0      ");
  // -1234 as a 16-bit value is hexadecimal FB2E, stored low byte first.
  EXPECT_EQ(header.substr(28, 2), std::string("\x2E\xFB", 2));  // -1234
  // The database link: 16 raw key bytes when bit 0 of art_type is set.
  TAttributeRecord raw = Attr(kAttrDatabaseLink, "Raw");
  raw.art_type = 1;
  // The explicit length of 16 keeps the zero byte inside the key. The literal is split after \xFF
  // because the hex escape would otherwise take in the letters a to f that follow.
  raw.art_name = TShortString(std::string_view("\x01\x02  \x00\xFF" "abcdefghij", 16));
  ASSERT_TRUE(AddAttribute(raw, head, tail));
  TAttributeRecord back;
  ASSERT_TRUE(ReadAttribute(back, raw.addr));
  EXPECT_EQ(back.art_name, raw.art_name);
  EXPECT_EQ(back.art_type, 1);
}

TEST_F(AttributeTest, NamesMatchWithoutAsciiCaseUpToTwelveCharacters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"LongName", "longNAME", true},
      {"ABCDEFGHIJKLmn", "abcdefghijklXY", true},  // differ after the 12th
      {"ABC", "ABCD", false},
      {"\x8E", "\x84", false},  // an umlaut's two cases in CP852 are different characters
      {"a b", "A B", true},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SameAttributeName(c.a, c.b), c.same) << c.a << " " << c.b;

  Add("first");
  Add("Owner");
  TAttributeRecord second = Attr(kAttrInteger, "OWNER");
  second.Int = 2;
  ASSERT_TRUE(AddAttribute(second, head, tail));
  TAttributeRecord found;
  ASSERT_TRUE(FindAttribute(head, "oWnEr", found));
  // Both stored names match the search, so the spelling that comes back tells which record was
  // found.
  EXPECT_EQ(found.name, "Owner");  // the first of the two
  EXPECT_FALSE(FindAttribute(head, "missing", found));
}

TEST_F(AttributeTest, DeletingJoinsTheNeighboursAtEveryPosition) {
  struct Case {
    const char* victim;
    std::vector<std::string> left;
  };
  const Case cases[] = {{"a", {"b", "c"}}, {"b", {"a", "c"}}, {"c", {"a", "b"}}};
  for (const Case& c : cases) {
    // Resetting the ends only forgets the previous round's chain; its pieces stay allocated. The
    // slot count is therefore taken after the three adds below.
    SetNilAddress(head);
    SetNilAddress(tail);
    Add("a");
    Add("b", kAttrString);
    Add("c", kAttrPoint);
    const std::int32_t used = s.UsedTotal;
    TAttributeRecord r;
    ASSERT_TRUE(FindAttribute(head, c.victim, r));
    // Counted before the delete: 1 piece for "a", 4 for the string "b" and 2 for the point "c".
    const int pieces = AttributePieceCount(r);
    DeleteAttribute(r, head, tail);
    EXPECT_TRUE(IsNilAddress(r.addr));
    EXPECT_EQ(Chain(), c.left) << c.victim;
    EXPECT_EQ(s.UsedTotal, used - pieces);
  }
  // The only attribute: head and tail nil again.
  SetNilAddress(head);
  SetNilAddress(tail);
  Add("only");
  TAttributeRecord r;
  ASSERT_TRUE(ReadAttribute(r, head));
  DeleteAttribute(r, head, tail);
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  // An end that does not name the record is reported and left.
  Add("x");
  Add("y");
  ASSERT_TRUE(ReadAttribute(r, head));
  // The record "x" is first in its chain, but this head names "y". Copies are passed, so the
  // fixture's own ends do not change.
  TEntityAddress wrongHead = tail;
  TEntityAddress t = tail;
  DeleteAttribute(r, wrongHead, t);
  EXPECT_EQ(f.Errors(), std::vector<int>{42});
  EXPECT_TRUE(SameAddress(wrongHead, tail));
}

TEST_F(AttributeTest, WritingGrowsAndShrinksTheChain) {
  Add("before");
  TAttributeRecord r = Attr(kAttrString, "text");
  r.str = "short";
  ASSERT_TRUE(AddAttribute(r, head, tail));
  Add("after");
  ASSERT_TRUE(ReadAttribute(r, r.addr));  // its next link is "after" now
  // Kept to show that growing the chain adds a piece at its end without moving the existing ones.
  const std::vector<TEntityAddress> hidden = Pieces(s, r.addr);
  ASSERT_EQ(hidden.size(), 4u);

  // Shown: one piece more, at the end; the pieces before it stay.
  r.visible = 1;
  r.positn = {7, 8, 9};
  ASSERT_TRUE(WriteAttribute(r));
  const std::vector<TEntityAddress> shown = Pieces(s, r.addr);
  ASSERT_EQ(shown.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(SameAddress(shown[i], hidden[i]));

  // Another kind and length: a long dynamic string, then a short integer.
  r.typ = kAttrDynamicString;
  r.str = TShortString(std::string(60, 'd'));
  ASSERT_TRUE(WriteAttribute(r));
  // 60 characters give 61 div 28 + 3 = 5 pieces, and the visible text adds the sixth.
  EXPECT_EQ(Pieces(s, r.addr).size(), 6u);
  TAttributeRecord back;
  ASSERT_TRUE(ReadAttribute(back, r.addr));
  EXPECT_EQ(back.str, r.str);
  // The text piece has moved from fifth to sixth place, so this checks that the position was
  // written to the new last piece.
  EXPECT_EQ(back.positn.y, 8);
  r.typ = kAttrInteger;
  r.visible = 0;
  r.Int = 5;
  const std::int32_t used = s.UsedTotal;
  ASSERT_TRUE(WriteAttribute(r));
  EXPECT_EQ(Pieces(s, r.addr).size(), 1u);
  // From six pieces to one: the five that are no longer needed go back to the store.
  EXPECT_EQ(s.UsedTotal, used - 5);
  // Writing also stores the record's links. Without the second read near the top, the old nil next
  // link would have cut "after" off the forward walk.
  EXPECT_EQ(Chain(), (std::vector<std::string>{"before", "text", "after"}));
}

TEST_F(AttributeTest, AFullStoreLeavesNothingHalfDone) {
  Add("first");
  TAttributeRecord r = Attr(kAttrInteger, "value");
  r.Int = 77;
  ASSERT_TRUE(AddAttribute(r, head, tail));
  const TEntityAddress oldTail = tail;
  // Two slots free in a full store: enough for neither a string nor a longer chain.
  std::uint8_t* p;
  TEntityAddress a, b;
  // Two slots are taken first and given back after the filling, which leaves exactly two free. A
  // new string needs four, and turning the stored integer into a string needs three more.
  ASSERT_TRUE(AllocRecordSlot(s, a, p));
  ASSERT_TRUE(AllocRecordSlot(s, b, p));
  ASSERT_TRUE(FillStore(s));
  FreeRecordSlot(s, a);
  FreeRecordSlot(s, b);
  const std::int32_t used = s.UsedTotal;
  const std::string before = PieceBytes(s, r.addr);
  {
    // The disk-full condition is needed only for the two calls that must fail; the block ends it
    // before the checks that follow.
    TDiskFull full;
    TAttributeRecord added = Attr(kAttrString, "new");
    EXPECT_FALSE(AddAttribute(added, head, tail));
    EXPECT_TRUE(SameAddress(tail, oldTail));
    r.typ = kAttrString;
    r.str = "does not fit";
    EXPECT_FALSE(WriteAttribute(r));
  }
  // An equal count shows that slots taken before the failure were returned.
  EXPECT_EQ(s.UsedTotal, used);
  EXPECT_EQ(PieceBytes(s, r.addr), before);
  TAttributeRecord back;
  ASSERT_TRUE(ReadAttribute(back, r.addr));
  // Only r in memory became a string; the stored record must still be the old integer with its
  // value.
  EXPECT_EQ(back.typ, kAttrInteger);
  EXPECT_EQ(back.Int, 77);
  EXPECT_TRUE(IsNilAddress(back.next));
  EXPECT_EQ(Chain(), (std::vector<std::string>{"first", "value"}));
}

TEST_F(AttributeTest, DamagedChainsAreReadAndWalkedSafely) {
  // A string whose stored length is beyond its field is cut to it; the walk goes on past it.
  TAttributeRecord r = Attr(kAttrString, "long");
  r.str = TShortString(std::string(80, 'q'));
  ASSERT_TRUE(AddAttribute(r, head, tail));
  TAttributeRecord dyn = Attr(kAttrDynamicString, "dyn", true);
  dyn.str = TShortString(std::string(80, 'w'));
  dyn.positn = {1, 2, 3};
  ASSERT_TRUE(AddAttribute(dyn, head, tail));
  Add("last");
  // Byte 4 of the second piece, just after the link, is the string's length. It now claims 200
  // characters where the field holds 80.
  RecordPointer(s, Pieces(s, r.addr)[1], true)[4] = 200;
  TAttributeRecord back;
  ASSERT_TRUE(ReadAttribute(back, r.addr));
  EXPECT_EQ(back.str, std::string(80, 'q'));
  // A dynamic string of 100 stored characters: its text piece lies after the pieces of all 100.
  {
    // Seven pieces: the header, the font, 101 div 28 + 1 = 4 for the string image, and the text
    // piece. The 80-character record had six.
    ASSERT_TRUE(ResizeRecordChain(s, dyn.addr, 2 + (100 + 1) / 28 + 1 + 1));
    const std::vector<TEntityAddress> chain = Pieces(s, dyn.addr);
    TEntityAddress last, next;
    ASSERT_TRUE(WriteShortStringChain(s, chain[2], TShortString(std::string(100, 'w')), last, next));
    // The longer string now covers the piece that used to hold the position, so the position is
    // written again into the new last piece.
    PutPoint(RecordPointer(s, chain.back(), true), 4, {1, 2, 3});
  }
  ASSERT_TRUE(ReadAttribute(back, dyn.addr));
  EXPECT_EQ(back.str, std::string(80, 'w'));
  EXPECT_EQ(back.positn.z, 3);
  TAttributeRecord found;
  EXPECT_TRUE(FindAttribute(head, "last", found));

  // A link cycle: every walk ends.
  TAttributeRecord first;
  ASSERT_TRUE(ReadAttribute(first, head));
  // Bytes 4-7 of a first piece are the next-attribute link, so the tail now leads back to the
  // head.
  PutAddress(RecordPointer(s, tail, true), 4, head);
  EXPECT_FALSE(FindAttribute(head, "nowhere", found));
  TEntityAddress copyHead, copyTail;
  EXPECT_FALSE(CopyAttributeChain(head, copyHead, copyTail));
  FreeAttributeChain(s, head, tail);
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  // The failed copy keeps the attributes it had already added, so they must be freed before the
  // slot count below can be right.
  FreeAttributeChain(s, copyHead, copyTail);
  EXPECT_TRUE(IsNilAddress(copyHead));
  // What is left in use: the store's block headers and block 0's reserved slots only.
  EXPECT_EQ(s.UsedTotal, s.BlockCount + kSlotsPerBlock - 1);

  // Addresses that name no record.
  EXPECT_FALSE(ReadAttribute(back, TEntityAddress{}));
  EXPECT_FALSE(ReadAttribute(back, TEntityAddress{5000, 32}));
  // 33 cannot be the start of a slot, since slots are 32 bytes long.
  EXPECT_FALSE(ReadAttribute(back, TEntityAddress{1, 33}));
  EXPECT_TRUE(IsNilAddress(back.addr));
}

TEST_F(AttributeTest, ChainsAreCopiedInOrder) {
  Add("one");
  TAttributeRecord text = Attr(kAttrString, "two", true);
  text.str = "zwei";
  ASSERT_TRUE(AddAttribute(text, head, tail));
  Add("three", kAttrPoint);
  TEntityAddress h, t;
  Add("zero");  // copied too: it is the source's tail now
  TAttributeRecord pre = Attr(kAttrInteger, "target");
  ASSERT_TRUE(AddAttribute(pre, h, t));
  // The target chain already holds one attribute, so this shows that copies are appended behind
  // it.
  ASSERT_TRUE(CopyAttributeChain(head, h, t));
  // Chain() walks the fixture's head and tail, so the target's ends are swapped in before the
  // check.
  std::swap(head, h);
  std::swap(tail, t);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"target", "one", "two", "three", "zero"}));
  TAttributeRecord copy;
  ASSERT_TRUE(FindAttribute(head, "two", copy));
  EXPECT_EQ(copy.str, "zwei");
  EXPECT_FALSE(SameAddress(copy.addr, text.addr));
}

TEST(AttributeText, ValuesAreFormattedByKind) {
  TStoreFixture f;
  testing::FakeValueText units;
  // Message 4681 supplies the text that marks a computed field by its name. Any other number
  // becomes a visible placeholder in braces.
  Hooks().messageText = [](int n) { return n == 4681 ? std::string("@FIELD") : "{" + std::to_string(n) + "}"; };
  struct Case {
    std::int16_t kind;
    const char* name;
    const char* expected;
  };
  // The last two rows hold the same value. Only the one whose name contains "@FIELD" loses its
  // markup, leaving "b"; the plain name keeps the string as stored. The L and A prefixes come from
  // the fake units.
  const Case cases[] = {
      {kAttrInteger, "n", "-12"},
      {kAttrReal, "n", "2.50"},
      {kAttrString, "n", "{dis:a|b}"},
      {kAttrDistance, "n", "L384"},
      {kAttrAngle, "n", "A+-3"},
      {kAttrPoint, "n", "(L1, L2, L3)"},
      {kAttrAddress, "n", "3:96"},
      {kAttrDatabaseLink, "n", "TAB.DBF:key"},
      {kAttrDynamicString, "n", "{dis:a|b}"},
      {kAttrDynamicString, "x@FIELD1", "b"},
  };
  for (const Case& c : cases) {
    TAttributeRecord r = Attr(c.kind, c.name);
    r.Int = -12;
    r.rl = 2.5f;
    r.str = "{dis:a|b}";
    r.Dis = 384;
    r.Ang = 3;
    r.Pnt = {1, 2, 3};
    r.Adr = {3, 96};
    r.db_name = "TAB";
    r.db_extension = "DBF";
    r.art_name = "key";
    TShortString text;
    FormatAttributeValue(r, text);
    EXPECT_EQ(text, c.expected) << c.kind << " " << c.name;
  }

  struct Strip {
    const char* in;
    const char* out;
  };
  // In the first row "{area:A1|" and "}" are removed and "12.5 m2" stays, with the text around it
  // unchanged. Incomplete markup leaves the whole string as it was.
  const Strip strips[] = {
      {"Area {area:A1|12.5 m2} total", "Area 12.5 m2 total"},
      {"{dis:L|3.0}", "3.0"},
      {"x {dis:a|b} {dis:c|d}", "x b {dis:c|d}"},  // only the first field
      {"{area:A1|12.5", "{area:A1|12.5"},          // no "}"
      {"a|b {dis:x}", "a|b {dis:x}"},              // "|" before the field
      {"plain", "plain"},
  };
  for (const Strip& c : strips) {
    TShortString text(c.in);
    StripFieldMarkup(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(AttributeText, AVisibleAttributeBecomesAText) {
  TStoreFixture f;
  testing::FakeVectorFonts fonts;
  fonts.fonts["romans"] = 3;
  fonts.widths[3] = 10;
  TAttributeRecord r = Attr(kAttrDynamicString, "label", true);
  r.str = "abcd";
  // The upper-case name must still find the font registered as "romans", and the text entity takes
  // the registered spelling.
  r.font = "ROMANS";
  r.txtcolor = 5;
  r.positn = {10, 20, 30};
  r.txtsize = 96;
  r.txtang = 0.5f;
  r.txtslant = 0.1f;
  r.txtaspect = 2;
  TEntityRecord text;
  ASSERT_TRUE(AttributeToText(r, text));
  EXPECT_EQ(text.type, TEntityType::chars);
  EXPECT_EQ(text.width, 1);
  EXPECT_EQ(text.color, 5);
  EXPECT_EQ(text.start.x, 10);
  // Base and height both take the z of the attribute's position.
  EXPECT_EQ(text.base, 30);
  EXPECT_EQ(text.hite, 30);
  EXPECT_EQ(text.txtsiz, 96);
  EXPECT_EQ(text.ang, 0.5f);
  EXPECT_EQ(text.slant, 0.1f);
  EXPECT_EQ(text.aspect, 2);
  EXPECT_EQ(text.txt, "abcd");
  EXPECT_EQ(text.font, "romans");
  EXPECT_EQ(text.fontNum, 3);
  // Four characters at the fake font's width of 10.
  EXPECT_EQ(text.len, 40);
  // Other kinds have no font; a hidden attribute makes no text.
  r.typ = kAttrInteger;
  r.Int = 7;
  ASSERT_TRUE(AttributeToText(r, text));
  EXPECT_EQ(text.font, "");
  EXPECT_EQ(text.fontNum, 0);
  EXPECT_EQ(text.txt, "7");
  r.visible = 0;
  TEntityRecord none;
  EXPECT_FALSE(AttributeToText(r, none));
  // A fresh entity is used so that an untouched type proves nothing was filled in.
  EXPECT_EQ(none.type, TEntityType::none);
}

}  // namespace
}  // namespace kv
