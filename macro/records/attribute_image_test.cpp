/*
 * Checks the attribute image in both directions. One test takes a filled record of each kind
 * through encoding, decoding and encoding again; the other damages a good image one byte at a time
 * and expects a refusal.
 */
#include "macro/records/attribute_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace kv::attribute_image_test {
namespace {

// Fills the value members of all kinds whichever kind is asked for, so one sample serves the whole
// loop.
TAttributeRecord Sample(std::int16_t kind) {
  TAttributeRecord a;
  InitAttribute(a, kind);
  a.addr = TEntityAddress{3, 64};
  a.next = TEntityAddress{4, 96};
  a.prev = TEntityAddress{2, 32};
  a.name = TShortString("NOTE");
  a.visible = 1;
  a.state = 5;
  a.positn = {1, 2, 3};
  a.txtcolor = 9;
  a.txtsize = 12;
  a.txtang = 0.5f;
  a.txtslant = 0.25f;
  a.txtaspect = 0.75f;
  a.Int = -7;
  a.rl = a.Dis = a.Ang = 2.5f;
  a.Pnt = {4, 5, 6};
  a.Adr = TEntityAddress{7, 128};
  // The literal is split because a hex escape would also swallow the c, d, e and f after it. The
  // explicit length 13 (4 + 9) keeps the text from ending at its 0 byte.
  a.str = TShortString(std::string_view("a\0b\xff" "cdefghijk", 13));
  a.font = TShortString("ROMAN");
  a.db_name = TShortString("TABLE");
  a.db_extension = TShortString("DBF");
  a.db_type = 2;
  a.art_type = 1;
  a.art_name = TShortString(std::string(80, 'k'));
  return a;
}

TEST(AttributeImageTest, EveryKindSurvivesTheRoundTripAndItsValueSitsInTheSharedField) {
  for (std::int16_t kind = 0; kind <= kMaxAttributeKind; ++kind) {
    SCOPED_TRACE(kind);
    const TAttributeRecord a = Sample(kind);
    TAttributeImageBytes image;
    EncodeAttributeImage(a, image);
    EXPECT_EQ(image[6] | image[7] | image[8] | image[9], 0);  // no store pointer crosses
    TAttributeRecord b;
    ASSERT_TRUE(DecodeAttributeImage(image, b));
    TAttributeImageBytes again;
    EncodeAttributeImage(b, again);
    // Comparing whole images covers every stored field at once, and the explicit sizes carry the
    // comparison past zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image), sizeof image),
              std::string(reinterpret_cast<char*>(again), sizeof again));
    EXPECT_EQ(b.name.View(), "NOTE");
    EXPECT_EQ(AddressKey(b.next), AddressKey(a.next));
    if (kind == kAttrString || kind == kAttrDynamicString) {
      EXPECT_EQ(b.str.View(), a.str.View());
      EXPECT_EQ(image[kAttributeImageValueAt], 13);
    }
    if (kind == kAttrDatabaseLink) EXPECT_EQ(b.art_name.View(), a.art_name.View());
  }
}

TEST(AttributeImageTest, ImagesBeyondTheirFieldsAreRefused) {
  TAttributeImageBytes image;
  EncodeAttributeImage(Sample(kAttrString), image);
  TAttributeRecord b = Sample(kAttrInteger);
  // Each pair is an offset and the first value beyond its limit: kind 9 after 8, name length 13
  // after 12, string length 81 after 80.
  for (auto [at, value] : {std::pair{0, 9}, std::pair{kAttributeImageNameAt, 13}, std::pair{kAttributeImageValueAt, 81}}) {
    TAttributeImageBytes bad;
    std::memcpy(bad, image, sizeof bad);
    bad[at] = static_cast<std::uint8_t>(value);
    EXPECT_FALSE(DecodeAttributeImage(bad, b));
    EXPECT_EQ(b.typ, kAttrInteger);  // untouched
  }
}

}  // namespace
}  // namespace kv::attribute_image_test
