/*
 * The tests run the criteria functions on a real drawing made by a fixture and check three things:
 * which entities pass, which bytes are stored, and what the summary says. Test cases change two
 * places, the criteria record and the drawing's own search settings, because the text part is
 * tested against both. The storage tests save a record, look at the blobs directly, and load it
 * back to compare whole records. Fake fonts and a fake status line stand in for the ports.
 */
#include "engine/selection/selection_criteria.h"

#include <array>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "engine/testing/fake_ports.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::FakeFontServices;
using testing::TDrawingFixture;

// The static helpers reach the drawing through global accessors such as DrawingSettings(), so they
// can be called only while the fixture member d is alive, that is, from inside a running test.
class SelectionCriteriaTest : public ::testing::Test {
 protected:
  // An attribute chain in the drawing store holding one string attribute per (name, value).
  static TEntityAddress CriteriaAttributes(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Both ends start as nil, the empty chain. AddAttribute moves them on, so the head returned at
    // the end leads to the first pair; with no pairs it stays nil.
    TEntityAddress head, tail;
    SetNilAddress(head);
    SetNilAddress(tail);
    for (const auto& [name, value] : pairs) {
      TAttributeRecord a;
      InitAttribute(a, kAttrString);
      a.name = TShortString(name);
      a.str = TShortString(value);
      // EXPECT is needed here, since the ASSERT macros return without a value and do not compile
      // in a function that returns an address.
      EXPECT_TRUE(AddAttribute(a, head, tail));
    }
    return head;
  }
  // The drawing's own attribute naming the Windows face the text search asks for: its font-kind
  // letter, then the face.
  static void SetSearchFace(const std::string& face) {
    // These are copies of the drawing's chain ends. AddAttribute changes the copies, so both must
    // be stored back below, or the settings would not know the new attribute.
    TEntityAddress head = DrawingSettings().AttributeHead(), tail = DrawingSettings().AttributeTail();
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = TShortString("WinSrchFont");
    a.str = TShortString(face);
    // A failure here returns from this helper but not from the test that called it; the test goes
    // on without the attribute.
    ASSERT_TRUE(AddAttribute(a, head, tail));
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);
  }
  // The plain entity that the cases are measured against: colour 1, width 1, line type 1, factor
  // 384 and a nil attribute chain. Changing one of these values changes the outcome of the cases
  // that use an unaltered line.
  static TEntityRecord Entity(TEntityType type) {
    TEntityRecord e;
    e.type = type;
    e.color = 1;
    e.width = 1;
    e.linetype = 1;
    e.factor = 384;
    SetNilAddress(e.attrHead);
    return e;
  }
  static TEntityRecord Text(const char* txt) {
    TEntityRecord e = Entity(TEntityType::chars);
    e.txt = TShortString(txt);
    // Equal to the search height that the search helper sets, so a plain text passes the height
    // test and 96.5 fails it.
    e.txtsiz = 96;
    return e;
  }

  TDrawingFixture d;
  FakeFontServices fonts;
};

// The entity is a function and not a record because building one may write attributes into the
// drawing, which has to happen while the case runs. The criteria function may likewise change the
// drawing's search settings.
struct CriteriaCase {
  const char* name;
  std::function<void(TSelectionCriteria&)> criteria;
  std::function<TEntityRecord()> entity;
  bool passes;
};

TEST_F(SelectionCriteriaTest, EachCriterionKeepsOrDropsTheEntity) {
  fonts.vectorFonts = {"ROMAN", "ISO"};  // ROMAN is font 0, ISO font 1
  // The first string of each row is also the text given to the entity in the cases, as in
  // text("win bold", 1). The two switches are bold and italic, as the bold and italic cases show.
  fonts.faces = {{"win bold", "Arial", true, false}, {"win italic", "Arial", false, true},
                 {"win other", "Times", false, false}};
  // The face part is Arial, so "win bold" passes the Windows face test and "win other", which is
  // in Times, fails it.
  SetSearchFace("TArial");
  const auto colour = [](std::int16_t c) {
    return [c] {
      TEntityRecord e = Entity(TEntityType::line);
      e.color = c;
      return e;
    };
  };
  const auto line = [] { return Entity(TEntityType::line); };
  // The cast lets a case use type numbers outside the list, such as 0, 36 and 37.
  const auto typed = [](int t) { return [t] { return Entity(static_cast<TEntityType>(t)); }; };
  const auto text = [](const char* txt, std::uint8_t windows = 0, std::int16_t fontNum = 0, std::int16_t width = 1,
                       float slant = 0) {
    // Captured by value: the returned function runs later, in the loop, when the arguments of this
    // call are gone.
    return [=] {
      TEntityRecord e = Text(txt);
      e.WinFontNum = windows;
      e.fontNum = fontNum;
      e.width = width;
      e.slant = slant;
      return e;
    };
  };
  // Sets the pattern in the criteria but the flags, font and height in the drawing settings, where
  // they stay after the case; the loop clears the flags for that reason.
  const auto search = [](std::uint16_t flags, const char* pattern, const char* font = "") {
    return [=](TSelectionCriteria& c) {
      c.textOn = true;
      c.textPattern = TShortString(pattern);
      DrawingSettings().SetSearchFlags(flags);
      DrawingSettings().SetSearchFont(font);
      DrawingSettings().SetSearchHeight(96);
    };
  };
  // The pairs are copied into the returned function, and the chain is written to the drawing when
  // the case asks for its entity.
  const auto withAttributes = [](std::vector<std::pair<std::string, std::string>> pairs) {
    return [pairs] {
      TEntityRecord e = Entity(TEntityType::line);
      e.attrHead = CriteriaAttributes(pairs);
      return e;
    };
  };
  const auto attribute = [](const char* pattern) {
    return [pattern](TSelectionCriteria& c) {
      c.attributeOn = true;
      c.attributePattern = TShortString(pattern);
    };
  };
  // The range is switched on through rangeToOn alone, which is enough for both of its ends to be
  // set by a case. Without the switch, a range of 1 to 255 does not let colour 40 through.
  const auto colours = [](std::uint16_t set, bool rangeOn, std::int16_t from = 16, std::int16_t to = 255) {
    return [=](TSelectionCriteria& c) {
      c.colourOn = true;
      c.colourSet = set;
      c.rangeFrom = from;
      c.rangeTo = to;
      c.rangeToOn = rangeOn;
    };
  };
  // The two bounds are treated differently: factor 384 passes the range 384 to 768 but not the
  // range 100 to 384.
  const auto factor = [](float from, float to) {
    return [=](TSelectionCriteria& c) {
      c.factorOn = true;
      c.factorFrom = from;
      c.factorTo = to;
    };
  };
  const auto factored = [](float f) {
    return [f] {
      TEntityRecord e = Entity(TEntityType::line);
      e.factor = f;
      return e;
    };
  };
  // With all 35 entries allowed, a type that still fails does so because its number lies outside
  // the list, not because its entry is off.
  const auto allTypes = [](TSelectionCriteria& c) {
    c.typeOn = true;
    for (int t = 1; t <= kCriteriaTypeCount; ++t) c.SetTypeAllowed(t, true);
  };
  // The colour set has bits 0 to 15. With 1 << 3, colour 3 passes and colour 4 does not; even
  // 0xFFFF has no bit for colour 16, which therefore needs the range.
  const std::vector<CriteriaCase> cases = {
      {"no criterion", [](TSelectionCriteria&) {}, line, true},
      {"colour bit on", colours(1 << 3, false), colour(3), true},
      {"colour bit off", colours(1 << 3, false), colour(4), false},
      {"colour 16 never by the set", colours(0xFFFF, false), colour(16), false},
      {"colour 16 by the range", colours(0, true, 16, 20), colour(16), true},
      {"colour 20 at the range's end", colours(0, true, 16, 20), colour(20), true},
      {"colour past the range", colours(0, true, 16, 20), colour(21), false},
      {"range without its switch", colours(0, false, 1, 255), colour(40), false},
      {"factor at its lower bound", factor(384, 768), factored(384), true},
      {"factor inside", factor(100, 768), factored(384), true},
      {"factor at its upper bound", factor(100, 384), factored(384), false},
      {"width equal", [](TSelectionCriteria& c) { c.widthOn = true, c.width = 1; }, line, true},
      {"width other", [](TSelectionCriteria& c) { c.widthOn = true, c.width = 2; }, line, false},
      {"line type equal", [](TSelectionCriteria& c) { c.lineTypeOn = true, c.lineType = 1; }, line, true},
      {"line type other", [](TSelectionCriteria& c) { c.lineTypeOn = true, c.lineType = 7; }, line, false},
      {"type allowed", [](TSelectionCriteria& c) { c.typeOn = true, c.SetTypeAllowed(1, true); }, line, true},
      {"type not allowed", [](TSelectionCriteria& c) { c.typeOn = true, c.SetTypeAllowed(2, true); }, line, false},
      {"type 35 allowed", allTypes, typed(35), true},
      {"type 36 past the list", allTypes, typed(36), false},
      {"type 37 past the list", allTypes, typed(37), false},
      {"type 0", allTypes, typed(0), false},
      {"a line skips the text part", search(kSearchByText | kSearchByHeight, "XYZ"), line, true},
      {"text contains, upper case", search(kSearchByText, "ELL"), text("Hello"), true},
      {"text misses, upper case", search(kSearchByText, "ELX"), text("Hello"), false},
      {"text exact case", search(kSearchByText | kSearchExactCase, "ell"), text("Hello"), true},
      {"text exact case misses", search(kSearchByText | kSearchExactCase, "ELL"), text("Hello"), false},
      {"text bit 0 off takes every text", search(0, "XYZ"), text("Hello"), true},
      {"vector font by name", search(kSearchByFont, "", "iso"), text("a", 0, 1), true},
      {"vector font other number", search(kSearchByFont, "", "iso"), text("a", 0, 0), false},
      {"unknown vector font matches no text", search(kSearchByFont, "", "nofont"), text("a", 0, 0), false},
      {"a Windows text is no vector-font text", search(kSearchByFont, "", "roman"), text("win bold", 1), false},
      {"Windows face equal", search(kSearchByFont, ""), text("win bold", 1), true},
      {"Windows face other", search(kSearchByFont, ""), text("win other", 1), false},
      {"a vector text has no Windows face", search(kSearchByFont, ""), text("a", 0, 0), false},
      {"height exact", search(kSearchByHeight, ""), text("a"), true},
      {"height other",
       [&](TSelectionCriteria& c) {
         // Must run first, since it sets the height to 96 itself and would undo the 96.5 of the
         // next line.
         search(kSearchByHeight, "")(c);
         DrawingSettings().SetSearchHeight(96.5f);
       },
       text("a"), false},
      {"bold Windows text", search(kSearchBold, ""), text("win bold", 1), true},
      {"plain Windows text", search(kSearchBold, ""), text("win italic", 1), false},
      {"bold vector text is wider than 1", search(kSearchBold, ""), text("a", 0, 0, 2), true},
      {"vector text of width 1 is not bold", search(kSearchBold, ""), text("a"), false},
      {"italic Windows text", search(kSearchItalic, ""), text("win italic", 1), true},
      {"slanted vector text", search(kSearchItalic, ""), text("a", 0, 0, 1, 0.2f), true},
      {"upright vector text", search(kSearchItalic, ""), text("a"), false},
      {"attribute prefix and star", attribute("AB*"), withAttributes({{"{2155}PRICE", "abcd"}}), true},
      {"attribute leading star", attribute("*CD"), withAttributes({{"{2155}PRICE", "abcd"}}), true},
      {"attribute question mark", attribute("A?CD"), withAttributes({{"{2155}PRICE", "abcd"}}), true},
      {"attribute star alone", attribute("*"), withAttributes({{"{2155}PRICE", "x"}}), true},
      {"attribute without wildcards is the whole value", attribute("ABC"),
       withAttributes({{"{2155}PRICE", "abcd"}}), false},
      {"attribute exact", attribute("ABCD"), withAttributes({{"{2155}PRICE", "abcd"}}), true},
      {"attribute name without the prefix", attribute("AB*"), withAttributes({{"PRICE", "abcd"}}), false},
      {"second attribute matches", attribute("X?"),
       withAttributes({{"{2155}A", "abcd"}, {"OTHER", "xy"}, {"{2155}B", "xy"}}), true},
      {"entity without attributes", attribute("*"), line, false},
  };
  for (const CriteriaCase& c : cases) {
    TSelectionCriteria criteria;
    // The flags live in the drawing and outlast a case, so without this a text search would leak
    // into the cases after it. The criteria record needs no reset, being new in each round.
    DrawingSettings().SetSearchFlags(0);
    c.criteria(criteria);
    // EXPECT lets the remaining cases run after a failure, and the name tells which row failed.
    EXPECT_EQ(TestSelectionCriteria(c.entity(), criteria), c.passes) << c.name;
  }
}

// A record with every field away from its default, and its blob images byte for byte.
TSelectionCriteria CriteriaSample() {
  // widthOn and rangeToOn stay false while width is 3 and rangeTo is 300, so the stored image also
  // shows that a value is written when its switch is off.
  TSelectionCriteria c;
  c.typeOn = true;
  c.SetTypeAllowed(1, true);
  c.SetTypeAllowed(35, true);
  c.colourOn = true;
  c.colourSet = 0x0006;
  c.rangeFrom = 20;
  // Above 255 on purpose of the layout check: 300 is 0x012C and needs both bytes, stored as 0x2C,
  // 1.
  c.rangeTo = 300;
  c.rangeFromOn = true;
  c.lineTypeOn = true;
  c.lineType = 5;
  c.width = 3;
  c.attributeOn = true;
  c.attributePattern = TShortString("AB*");
  c.factorOn = true;
  c.factorFrom = 1.5f;
  c.factorTo = 2.0f;
  c.textOn = true;
  c.textPattern = TShortString("Hi");
  c.active = true;
  return c;
}

TEST_F(SelectionCriteriaTest, SavingWritesTheStoredLayout) {
  ASSERT_TRUE(SaveSelectionCriteria(CriteriaSample()));
  TIdBlobs4to8 blobs;
  ASSERT_TRUE(ReadIdBlobs4to8(blobs));
  // A switch is a byte of 255 or 0 and numbers have their low byte first. The floats are IEEE
  // singles: 1.5 is 0x3FC00000, stored as 0, 0, 0xC0, 0x3F. Bytes 30 and 31 hold the window shape,
  // which is not part of the record, and the pattern tails start at bytes 32 and 36.
  const std::array<std::uint8_t, 42> blob4 = {
      255, 255, 6, 0, 20, 0, 0x2C, 1, 255, 0,  // criteria, colour set, range, range switches
      255, 0, 5, 0,                           // line type
      0, 0, 3, 0,                             // width
      255, 255, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0x40,  // attribute, factor and its range
      255, 0, 2, 0,                           // text, the window shape of the defaults
      0, 0, 0, 0, 0, 0, 0, 0,                 // no pattern tails
      255, 0};
  EXPECT_EQ(blobs.blob4, blob4);
  // A length byte followed by up to 77 characters, with the unused rest zero.
  TIdBlob<78> blob5{}, blob6{};
  blob5[0] = 3, blob5[1] = 'A', blob5[2] = 'B', blob5[3] = '*';
  blob6[0] = 2, blob6[1] = 'H', blob6[2] = 'i';
  EXPECT_EQ(blobs.blob5, blob5);
  EXPECT_EQ(blobs.blob6, blob6);
  TIdBlob<35> blob8{};
  // Type t has byte t - 1, so types 1 and 35 are the first and the last byte.
  blob8[0] = 255, blob8[34] = 255;
  EXPECT_EQ(blobs.blob8, blob8);

  // Starts with the defaults, so a field that loading left out would keep its default and break
  // the comparison wherever the sample differs.
  TSelectionCriteria back;
  EXPECT_TRUE(LoadSelectionCriteria(back));
  EXPECT_TRUE(back == CriteriaSample());
}

TEST_F(SelectionCriteriaTest, LongPatternsSplitAt77AndDamagedLengthsAreHeld) {
  TSelectionCriteria c;
  // 78 characters: the 77 As fill blob 5, and Z goes to blob 4 as a tail of length 1. The text
  // pattern of 80 splits into 77 and 3.
  c.attributePattern = TShortString(std::string(77, 'A') + "Z");
  c.textPattern = TShortString(std::string(80, 't'));
  ASSERT_TRUE(SaveSelectionCriteria(c));
  TIdBlobs4to8 blobs;
  ASSERT_TRUE(ReadIdBlobs4to8(blobs));
  EXPECT_EQ(blobs.blob5[0], 77);
  EXPECT_EQ(blobs.blob5[77], 'A');
  EXPECT_EQ(blobs.blob4[32], 1);
  EXPECT_EQ(blobs.blob4[33], 'Z');
  EXPECT_EQ(blobs.blob6[0], 77);
  EXPECT_EQ(blobs.blob4[36], 3);
  TSelectionCriteria back;
  ASSERT_TRUE(LoadSelectionCriteria(back));
  EXPECT_EQ(back.attributePattern, c.attributePattern);
  EXPECT_EQ(back.textPattern, c.textPattern);

  // Length bytes from a damaged file: each pattern keeps what its fields hold and no more.
  blobs.blob5[0] = 200;
  blobs.blob6[0] = 200;
  blobs.blob4[32] = 200;
  blobs.blob4[36] = 200;
  ASSERT_TRUE(WriteIdBlobs4to8(blobs));
  ASSERT_TRUE(LoadSelectionCriteria(back));
  // The lengths are cut to 77 and 3. Only Z was written to the tail, so its other two characters
  // are zero bytes and the pattern has 80 characters.
  EXPECT_EQ(back.attributePattern.View(), std::string(77, 'A') + "Z" + std::string(2, '\0'));
  EXPECT_EQ(back.textPattern.View(), std::string(80, 't'));
  // A tail behind a short head is not part of the pattern.
  blobs.blob5[0] = 5;
  ASSERT_TRUE(WriteIdBlobs4to8(blobs));
  ASSERT_TRUE(LoadSelectionCriteria(back));
  EXPECT_EQ(back.attributePattern.View(), "AAAAA");
}

TEST_F(SelectionCriteriaTest, MissingBlobsGiveTheirDefaultsWritten) {
  // These two calls run before any blob exists; the failed read below proves that asking for them
  // does not create the blobs.
  EXPECT_FALSE(IsCriteriaActive());
  EXPECT_EQ(GetWindowShape(), kWindowShapeRectangle);
  TIdBlobs4to8 blobs;
  EXPECT_FALSE(ReadIdBlobs4to8(blobs));

  // The default factor range is taken from the current entity style, so 200 has to turn up in both
  // bounds.
  CurrentEntityStyle().factor = 200;
  TSelectionCriteria c;
  // Set so that the check for false below proves that loading overwrote the record with the
  // defaults.
  c.active = true;
  EXPECT_FALSE(LoadSelectionCriteria(c));
  EXPECT_FALSE(AnyCriterionOn(c));
  EXPECT_FALSE(c.active);
  EXPECT_EQ(c.rangeFrom, 16);
  EXPECT_EQ(c.rangeTo, 255);
  EXPECT_EQ(c.width, 1);
  EXPECT_EQ(c.factorFrom, 200);
  EXPECT_EQ(c.factorTo, 200);
  // The load that returned false has also written the defaults, which is why this read and the
  // second load succeed.
  EXPECT_TRUE(ReadIdBlobs4to8(blobs));
  TSelectionCriteria again;
  EXPECT_TRUE(LoadSelectionCriteria(again));
  EXPECT_TRUE(again == c);
}

TEST_F(SelectionCriteriaTest, WindowShapeAndActiveByteStandApartFromTheRecord) {
  // Stored before the record is saved: saving must carry the polygon shape over, as the record
  // itself has no field for it.
  SetWindowShape(kWindowShapePolygon);
  ASSERT_TRUE(SaveSelectionCriteria(CriteriaSample()));
  EXPECT_EQ(GetWindowShape(), kWindowShapePolygon);
  EXPECT_TRUE(IsCriteriaActive());

  // Changes the one byte in the stored blobs. The loaded record must then equal the sample in
  // everything but active.
  SetCriteriaActive(false);
  EXPECT_FALSE(IsCriteriaActive());
  EXPECT_EQ(GetWindowShape(), kWindowShapePolygon);
  TSelectionCriteria back;
  ASSERT_TRUE(LoadSelectionCriteria(back));
  TSelectionCriteria expected = CriteriaSample();
  expected.active = false;
  EXPECT_TRUE(back == expected);
}

TEST_F(SelectionCriteriaTest, TheRecordOutlivesAFlushedAndReopenedDrawing) {
  SetWindowShape(kWindowShapePolygon);
  ASSERT_TRUE(SaveSelectionCriteria(CriteriaSample()));
  // Closes and opens the drawing again, so what is loaded afterwards comes from what was stored,
  // not from the state of the session.
  ASSERT_EQ(d.Reopen(), 0);
  TSelectionCriteria back;
  ASSERT_TRUE(LoadSelectionCriteria(back));
  EXPECT_TRUE(back == CriteriaSample());
  EXPECT_EQ(GetWindowShape(), kWindowShapePolygon);
}

TEST_F(SelectionCriteriaTest, SummaryNamesEachCriterionAndShowsItsStart) {
  TSelectionCriteria c;
  c.typeOn = true;
  c.widthOn = true;
  c.width = 3;
  c.attributeOn = true;
  c.attributePattern = TShortString("AB*");
  // Messages appear as their numbers in braces, while the width 3 and the pattern AB* stand
  // between them as plain text.
  EXPECT_EQ(CriteriaSummaryText(c).View(),
            "{1530} {1531} {3210} {22} {3211} {22} {3212} 3 {2382} AB* {855} {22}");

  // A pattern of 80 characters together with the messages goes past the limit, so the summary is
  // cut at 132.
  c.attributePattern = TShortString(std::string(80, 'P'));
  const TShortString summary = CriteriaSummaryText(c);
  EXPECT_EQ(summary.len, kCriteriaSummaryMax);
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;  // passes the text on to the status fake
  ShowCriteriaSummary(c);
  // Stops the test here if nothing was shown, since back() on an empty vector is undefined.
  ASSERT_FALSE(status.calls.empty());
  EXPECT_EQ(status.calls.back(), "info " + std::string(summary.View().substr(0, kCriteriaSummaryShown)));
}

}  // namespace
}  // namespace kv
