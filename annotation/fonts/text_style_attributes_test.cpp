// The style attributes a text carries: the style name always, the Windows font and its LOGFONT
// only in a Windows font, one attribute per name however often it is written, values cut to 80.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "annotation/fonts/windows_font_attributes.h"
#include "database/access/entity_access.h"
#include "database/drawing/message_attributes.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
namespace text_style_attributes_test {

// Each test stores a text in the drawing's first layer, writes attributes through the record in
// memory and checks what comes back from the store.
class TextStyleAttributes : public ::testing::Test {
 protected:
  testing::TDrawingFixture drawing_;
  TEntityRecord StoredText() {
    TEntityRecord r;
    r.type = TEntityType::chars;
    r.txt = "ABC";
    r.txtsiz = 1;
    r.aspect = 1;
    // The record must be stored before attributes are written: Reread finds it again by r.addr,
    // and the counting walks find its store through RecordStoreOf(r).
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), drawing_.layers[0]));
    return r;
  }
  static int CountNamed(const TEntityRecord& r, std::string_view name) {
    int n = 0;
    TAttributeRecord a;
    // The walk starts at attrHead and ends at the first address that cannot be read; NextAttribute
    // steps on from the record just read.
    for (TEntityAddress at = r.attrHead; ReadAttributeIn(a, RecordStoreOf(r), at); at = NextAttribute(a))
      if (SameAttributeName(a.name.View(), name)) ++n;
    return n;
  }
  static int CountAll(const TEntityRecord& r) {
    int n = 0;
    TAttributeRecord a;
    for (TEntityAddress at = r.attrHead; ReadAttributeIn(a, RecordStoreOf(r), at); at = NextAttribute(a)) ++n;
    return n;
  }
  // Reads the entity afresh by address, so the checks see what reached the store and not what the
  // writer left in the caller's record.
  static TEntityRecord Reread(const TEntityRecord& r) {
    TEntityRecord back;
    EXPECT_TRUE(ReadEntity(back, r.addr));
    return back;
  }
  static TLogFont Arial() {
    TLogFont f;
    f.height = -20;
    f.weight = 700;
    f.charSet = 238;
    std::strcpy(f.faceName, "Arial");
    return f;
  }
};

TEST_F(TextStyleAttributes, AVectorTextGetsTheStyleNameOnly) {
  TEntityRecord text = StoredText();
  // The face and the font are passed although the Windows flag is false; the count of 1 shows that
  // neither is stored.
  WriteTextStyleAttributes(text, false, "STANDARD", "TArial", Arial());
  const TEntityRecord back = Reread(text);
  EXPECT_EQ(CountAll(back), 1);
  TShortString style, face;
  ASSERT_TRUE(ReadTextStyleNameAttribute(back, style));
  EXPECT_EQ(style, "STANDARD");
  EXPECT_FALSE(ReadWindowsFontNameAttribute(back, face));
  TLogFont font;
  EXPECT_FALSE(ReadTextStyleAttributes(back, style, face, font));
}

TEST_F(TextStyleAttributes, AWindowsFontTextCarriesAllThreeAndASecondWriteReplaces) {
  TEntityRecord text = StoredText();
  WriteTextStyleAttributes(text, true, "FIRST", "TArial", Arial());
  // The chain's two ends are kept to show that the second write reuses the attribute records:
  // deleting and appending them could give the same count of 3 at other addresses.
  const TEntityAddress headAfterFirst = text.attrHead;
  const TEntityAddress tailAfterFirst = text.attrTail;
  WriteTextStyleAttributes(text, true, "SECOND", "TArial", Arial());
  EXPECT_EQ(AddressKey(text.attrHead), AddressKey(headAfterFirst));
  EXPECT_EQ(AddressKey(text.attrTail), AddressKey(tailAfterFirst));
  const TEntityRecord back = Reread(text);
  EXPECT_EQ(CountAll(back), 3);
  EXPECT_EQ(CountNamed(back, MessageAttributeName(Msg(6787)).View()), 1);
  TShortString style, face;
  TLogFont font;
  ASSERT_TRUE(ReadTextStyleAttributes(back, style, face, font));
  EXPECT_EQ(style, "SECOND");
  EXPECT_EQ(face, "TArial");
  const TLogFont arial = Arial();
  EXPECT_EQ(std::memcmp(&font, &arial, sizeof font), 0);
}

TEST_F(TextStyleAttributes, ValuesAreCutTo80AndAShortLogFontLeavesTheFontAlone) {
  TEntityRecord text = StoredText();
  WriteTextStyleAttributes(text, false, std::string(100, 'N'), "", TLogFont());
  TShortString style;
  ASSERT_TRUE(ReadTextStyleNameAttribute(Reread(text), style));
  EXPECT_EQ(style, std::string(80, 'N'));

  // A LOGFONT value of 79 characters is too short to be used, yet the read answers true and leaves
  // its argument alone. That is why font starts as Arial(): an overwritten field would show in the
  // memcmp.
  SetEntityStringAttribute(text, MessageAttributeName(Msg(6789)).View(), std::string(79, 'x'));
  TLogFont font = Arial();
  ASSERT_TRUE(ReadLogFontAttribute(Reread(text), font));
  const TLogFont arial = Arial();
  EXPECT_EQ(std::memcmp(&font, &arial, sizeof font), 0);
}

TEST_F(TextStyleAttributes, RoomLabelsKeepOneSetPerKind) {
  TEntityRecord room = StoredText();
  for (int kind : {4, 5, 6}) {
    TLogFont f = Arial();
    // A height of its own per kind (-4, -5, -6) tells the sets apart when they are read back.
    f.height = -kind;
    WriteRoomTextStyleAttributes(room, kind, true, "S", "TArial", f);
  }
  WriteRoomTextStyleAttributes(room, 0, true, "S", "TArial", Arial());  // kind 0 shares kind 4's set
  const TEntityRecord back = Reread(room);
  // Three kinds with three attributes each make 9; the write for kind 0 adds none.
  EXPECT_EQ(CountAll(back), 9);
  for (int kind : {5, 6}) {
    TLogFont f;
    ASSERT_TRUE(ReadRoomLogFontAttribute(back, kind, f));
    EXPECT_EQ(f.height, -kind);
  }
  TLogFont four;
  ASSERT_TRUE(ReadRoomLogFontAttribute(back, 4, four));
  // Kind 4 was written with -4, then kind 0 wrote Arial's -20 over the same set.
  EXPECT_EQ(four.height, -20);
}

}  // namespace text_style_attributes_test
}  // namespace
}  // namespace kv
