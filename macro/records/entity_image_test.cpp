/*
 * Takes sample records through their macro image and back. Each sample is encoded, decoded and
 * encoded again, and both the image bytes and the form the drawing stores are compared, since a
 * field could go missing from one and not show in the other. Further tests lay one encoding over
 * another, compare a line with bytes placed by hand, and patch a few bytes of a good image to see
 * it refused. The last test pins the symbol definition image's chain head and name length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "database/records/entity_layout.h"
#include "database/testing/sample_entities.h"
#include "macro/records/entity_image.h"
#include "macro/records/symbol_def_image.h"

namespace kv {
namespace {

// The stored form of a record, the one comparison of records that every field takes part in.
std::string StoredForm(const TEntityRecord& r) {
  TEntityImage image;
  image.count = EncodedPieceCount(r);
  EXPECT_TRUE(EncodeEntity(r, image));
  std::string bytes;
  // Bytes 4 to 31 of each piece go into the result; its first four are left out, so a difference
  // there does not show.
  for (int i = 0; i < image.count; ++i) bytes.append(reinterpret_cast<const char*>(image.pieces[i].bytes) + 4, 28);
  return bytes;
}

TEST(EntityImageTest, EveryTypeFitsAndComesBackAsItWent) {
  // Runs over every type code, also those without a sample. The geometry starts at 86 and must end
  // by the trailing word at 576, which leaves a type at most 490 bytes.
  for (int code = 1; code <= kMaxEntityType; ++code) {
    SCOPED_TRACE(code);
    const int size = EntityImageGeometrySize(static_cast<TEntityType>(code));
    EXPECT_GE(size, 0);
    EXPECT_LE(kEntityImageGeometryAt + size, kEntityImageTrailerAt);
  }
  for (TEntityType type : testing::StoredEntityTypes()) {
    SCOPED_TRACE(static_cast<int>(type));
    TEntityRecord r = testing::SampleEntity(type);
    // Known values for the address and the mark, which are checked one by one after the decode.
    r.addr = {5, 0x120};
    r.last = true;
    // Neither array is initialised, so the memcmp over all 578 bytes holds only if the encoder
    // writes every byte, the reserved and unused ones included.
    TEntityImageBytes first, second;
    EncodeEntityImage(r, first);
    TEntityRecord back;
    ASSERT_TRUE(DecodeEntityImage(first, back));
    // Encoding the decoded record again catches a field that the image carries but the decoder
    // drops or changes.
    EncodeEntityImage(back, second);
    EXPECT_EQ(0, std::memcmp(first, second, kEntityImageSize));
    EXPECT_EQ(StoredForm(r), StoredForm(back));
    EXPECT_EQ(AddressKey(back.addr), AddressKey(r.addr));
    EXPECT_TRUE(back.last);
    EXPECT_EQ(back.store, nullptr);
  }
}

// A writer that keeps its last image encodes the next over it: every pair of types, in both
// orders (a longer geometry left behind a shorter one, a text's padding behind a point list), gives
// the cleared encoding byte for byte.
TEST(EntityImageTest, AnEncodingOverAnotherIsTheClearedOne) {
  const std::vector<TEntityType> types = testing::StoredEntityTypes();
  for (TEntityType before : types) {
    // All zeros with an end of 0 is the valid starting state for the first encoding over an image.
    TEntityImageBytes kept = {};
    const int end = EncodeEntityImageOver(testing::SampleEntity(before), kept, 0);
    for (TEntityType after : types) {
      // Packs the pair into one number for the failure message: 1207 is type 12 followed by type
      // 7. Two digits are enough for the second type, as codes stop at 37.
      SCOPED_TRACE(static_cast<int>(before) * 100 + static_cast<int>(after));
      TEntityImageBytes over, cleared;
      // Each pair starts from a fresh copy of the first encoding. Without it the bytes would come
      // from the previous round and end would no longer describe them.
      std::memcpy(over, kept, kEntityImageSize);
      TEntityRecord r = testing::SampleEntity(after);
      const int next = EncodeEntityImageOver(r, over, end);
      EncodeEntityImage(r, cleared);
      EXPECT_EQ(0, std::memcmp(over, cleared, kEntityImageSize));
      // The returned end has to be a true bound, because the next encoding clears nothing past it.
      // A byte left over here would survive into later images.
      for (int i = next; i < kEntityImageSize; ++i) ASSERT_EQ(over[i], 0) << i;
    }
  }
}

// Builds the expected image by hand, with offsets written as plain numbers, so that a shift in the
// encoder cannot shift the expectation along with it. What is not set stays 0, so the final loop
// also checks the store at 25, the reserved bytes 68 to 85 and everything from 110 on, where the
// line's six reals end.
TEST(EntityImageTest, ALineLiesAtItsPinnedOffsets) {
  TEntityRecord r = testing::SampleEntity(TEntityType::line);
  r.addr = {5, 0x120};
  r.pt1 = {1, 2, 3};
  r.pt2 = {4, 5, 6};
  TEntityImageBytes image;
  EncodeEntityImage(r, image);
  std::uint8_t golden[kEntityImageSize] = {};
  // Low byte first. Taking an int lets signed, unsigned and half values share one writer: -1 gives
  // FF FF.
  auto i16 = [&](int at, int v) {
    golden[at] = static_cast<std::uint8_t>(v & 0xFF);
    golden[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  auto f32 = [&](int at, float v) { std::memcpy(golden + at, &v, 4); };
  // An address is its block, then its offset, two bytes each: {5, 0x120} becomes 05 00 20 01.
  auto addr = [&](int at, TEntityAddress a) {
    i16(at, a.block);
    i16(at + 2, a.offset);
  };
  i16(0, 1);
  i16(2, r.linetype);
  i16(4, r.width);
  f32(6, r.factor);
  f32(10, r.ovrshut);
  i16(14, r.attr);
  i16(16, r.color);
  i16(18, r.visLvl);
  golden[20] = r.last ? 1 : 0;
  addr(21, r.addr);
  addr(29, r.next);
  addr(33, r.prev);
  addr(37, r.layer);
  i16(41, r.user0);
  i16(43, r.user1);
  i16(45, r.user2);
  i16(47, r.user3);
  i16(49, r.ss);
  addr(51, r.attrHead);
  addr(55, r.attrTail);
  // The 32-bit index goes in as two halves, the low one first: 0x00012345 puts 0x2345 at 59 and 1
  // at 61.
  i16(59, r.index & 0xFFFF);
  i16(61, r.index >> 16);
  i16(63, r.WallIndex);
  i16(65, r.lastWallIndex);
  golden[67] = r.hatched ? 1 : 0;
  const float points[] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) f32(86 + 4 * i, points[i]);
  for (int i = 0; i < kEntityImageSize; ++i) EXPECT_EQ(image[i], golden[i]) << "byte " << i;
}

TEST(EntityImageTest, ImagesThatMakeNoSenseAreRefusedWhole) {
  TEntityImageBytes good;
  EncodeEntityImage(testing::SampleEntity(TEntityType::polygon), good);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case overwrites the good polygon image from byte at on. The bytes of a real are
  // little-endian: 0, 0, 0x80, 0x7F is 0x7F800000, infinity, and 0, 0, 0, 0x54 is 0x54000000,
  // exactly 2^41 and so the first magnitude refused. The vertex cases hit the x at geometry byte
  // 22 and the z eight bytes further.
  struct Case {
    const char* what;
    int at;
    std::vector<std::uint8_t> bytes;
    bool real;  // refused for a real the drawing cannot store
  } const cases[] = {
      {"type 0", 0, {0, 0}, false},
      {"type 40", 0, {40, 0}, false},
      {"37 vertices", 86, {37}, false},
      {"a NaN vertex", 86 + 22, {reinterpret_cast<const std::uint8_t*>(&nan)[0], reinterpret_cast<const std::uint8_t*>(&nan)[1],
                                 reinterpret_cast<const std::uint8_t*>(&nan)[2], reinterpret_cast<const std::uint8_t*>(&nan)[3]}, true},
      {"an infinite factor", 6, {0, 0, 0x80, 0x7F}, true},
      {"a z of 2^41, past the drawing's range", 86 + 22 + 8, {0, 0, 0, 0x54}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEntityImageBytes image;
    std::memcpy(image, good, sizeof image);
    std::memcpy(image + c.at, c.bytes.data(), c.bytes.size());
    // The target is a line while the image holds a polygon, so even a partly applied decode would
    // show in the type or the stored form.
    TEntityRecord r = testing::SampleEntity(TEntityType::line);
    const std::string before = StoredForm(r);
    EXPECT_FALSE(DecodeEntityImage(image, r));
    // A refusal for a bad type or count must not be reported as one for a real.
    EXPECT_EQ(EntityImageHasUnstorableReal(image), c.real);
    EXPECT_EQ(r.type, TEntityType::line);
    EXPECT_EQ(StoredForm(r), before);
  }
  // A z too small for the old screening (about -3.8e-37) is a real like any other.
  TEntityImageBytes tiny;
  std::memcpy(tiny, good, sizeof tiny);
  // Reads as 0x83000000, which is -2^-121: tiny, but finite and within range.
  const std::uint8_t small[] = {0, 0, 0, 0x83};
  std::memcpy(tiny + 86 + 22 + 8, small, sizeof small);
  TEntityRecord taken;
  EXPECT_TRUE(DecodeEntityImage(tiny, taken));
  EXPECT_FALSE(EntityImageHasUnstorableReal(tiny));
  // Counts and texts beyond their room.
  TEntityImageBytes text;
  EncodeEntityImage(testing::SampleEntity(TEntityType::bezier), text);
  // Only the count changes, so the refusal can come from nothing else.
  text[86] = 21;
  TEntityRecord r;
  EXPECT_FALSE(DecodeEntityImage(text, r));
  TEntityRecord chars = testing::SampleEntity(TEntityType::chars);
  EncodeEntityImage(chars, text);
  // The sum steps over 30 bytes of geometry to byte 116.
  text[86 + 12 + 4 + 4 + 4 + 2 + 4] = 9;  // the font name's length byte
  EXPECT_FALSE(DecodeEntityImage(text, r));
}

TEST(SymbolDefImageTest, TheChainHeadLiesAtByte64AndNamesAreBounded) {
  TSymbolDefRecord d;
  d.name = "DOOR";
  d.first = {7, 0x40};
  d.last = {7, 0x80};
  d.min = {1, 2, 3};
  d.cnt = 12;
  TSymbolDefImageBytes image;
  EncodeSymbolDefImage(d, image);
  // The length of DOOR; its characters follow from byte 1.
  EXPECT_EQ(image[0], 4);
  // The head's block lies at 64 and its offset at 66, low byte first, so one byte of each is
  // enough for these small values.
  EXPECT_EQ(image[64], 7);
  EXPECT_EQ(image[66], 0x40);
  TSymbolDefRecord back;
  ASSERT_TRUE(DecodeSymbolDefImage(image, back));
  EXPECT_EQ(back.name.Str(), "DOOR");
  EXPECT_EQ(AddressKey(back.last), AddressKey(d.last));
  EXPECT_EQ(back.cnt, 12);
  // One more than the 63 characters the name has room for.
  image[0] = 64;
  EXPECT_FALSE(DecodeSymbolDefImage(image, back));
}

}  // namespace
}  // namespace kv
