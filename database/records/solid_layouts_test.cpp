/*
 * Checks the stored bytes of the solid, surface and wall layouts and the values read back from
 * them. The golden tests set a sample record of a type against hex pieces listed from piece 3 on,
 * which pins offsets, byte order and field order. The read tests encode a record, in some cases
 * alter its bytes, and decode it again to show which values are lost, replaced or refused.
 */
#include "database/records/solid_layouts.h"

#include <gtest/gtest.h>

#include "database/store/stored_bytes.h"
#include "database/testing/entity_describe.h"
#include "database/testing/entity_golden.h"
#include "database/testing/sample_entities.h"

namespace kv {
namespace {

using testing::Concat;
using testing::ExpectGoldenEntity;
using testing::GoldenMatrix;
using testing::SampleEntity;

// Floats as in entity_layout_test.cpp; 16 00008041, 100 0000C842, 0.75 0000403F.

TEST(SolidLayoutGolden, Solids) {
  // Divisions are one byte: the arc's 300 is stored (and read back) as 44 (0x2C).
  ExpectGoldenEntity(TEntityType::arc3d,
                     Concat({"00000000 00000040 00000000 00004040 2C010000 00000000 00000000 00000000"}, GoldenMatrix()));
  // Radius 2, length 10 and the angles 0.5 and 3 fill bytes 4 to 19. The word after them is
  // division 12 (0C) and a clear clos flag.
  ExpectGoldenEntity(TEntityType::cylin3d,
                     Concat({"00000000 00000040 00002041 0000003F 00004040 0C000000 00000000 00000000"}, GoldenMatrix()));
  // The centre (1, 2, 3) lies between the angles and the last word, where 08 is the division and
  // 01 the flag.
  ExpectGoldenEntity(TEntityType::cone3d,
                     Concat({"00000000 00000040 00000000 00004040 0000803F 00000040 00004040 08010000"}, GoldenMatrix()));
  // The last word packs division1 16 (10), division2 8 and the flag 1.
  ExpectGoldenEntity(TEntityType::torus3d,
                     Concat({"00000000 00002041 00000040 00000000 0000003F 00004040 0000C03F 10080100"}, GoldenMatrix()));
  // One float fewer than the torus moves the two divisions from bytes 28 and 29 to 24 and 25.
  ExpectGoldenEntity(TEntityType::dome3d,
                     Concat({"00000000 0000A040 00000000 0000003F 00004040 0000C03F 0C060000 00000000"}, GoldenMatrix()));
  // The truncated cone keeps its centre twice in piece 4 and its matrix in pieces 5 and 6.
  ExpectGoldenEntity(TEntityType::trunc3d,
                     Concat({"00000000 00008040 00000040 00000000 00004040 0A010000 00000000 00000000",
                             "00000000 0000803F 00000040 00004040 0000803F 00000040 00004040 00000000"},
                            GoldenMatrix()));
}

TEST(SolidLayoutGolden, Surfaces) {
  // Control point (row r, column c) = (c, r, r + c), two per piece, row by row; the type code 21
  // in piece 3.
  ExpectGoldenEntity(TEntityType::bezsurf,
                     {
                         "00000000 04000500 00000000 00000000 00000000 00000000 00000000 15000000",
                         "00000000 00000000 00000000 00000000 0000803F 00000000 0000803F 00000000",
                         "00000000 00000040 00000000 00000040 00004040 00000000 00004040 00000000",
                         "00000000 00000000 0000803F 0000803F 0000803F 0000803F 00000040 00000000",
                         "00000000 00000040 0000803F 00004040 00004040 0000803F 00008040 00000000",
                         "00000000 00000000 00000040 00000040 0000803F 00000040 00004040 00000000",
                         "00000000 00000040 00000040 00008040 00004040 00000040 0000A040 00000000",
                         "00000000 00000000 00004040 00004040 0000803F 00004040 00008040 00000000",
                         "00000000 00000040 00004040 0000A040 00004040 00004040 0000C040 00000000",
                     });
  // The coordinates run from 1 to 12 in storage order, so a swapped point or axis shows up as a
  // wrong number.
  ExpectGoldenEntity(TEntityType::skewbox, {"00000000 0000803F 00000040 00004040 00008040 0000A040 0000C040 00000000",
                                            "00000000 0000E040 00000041 00001041 00002041 00003041 00004041 00000000"});
  // The first two data words are the vertex addresses; 0C, 04 and 01 are division1, division2 and
  // typ.
  ExpectGoldenEntity(TEntityType::revsurf,
                     Concat({"00000000 09002000 09004000 00000000 00004040 0C040100 00000000 00000000"}, GoldenMatrix()));
}

TEST(SolidLayoutGolden, CarcassElementUsesFiveOfItsSixPieces) {
  ExpectGoldenEntity(TEntityType::rohbau, {
                                              "00000000 02000000 0000803F 00000040 00004040 00008040 0000A040 0000C040",
                                              "00000000 0000E040 00000041 00001041 00002041 00003041 00004041 0000003F",
                                              "00000000 0000C842 00008041 526F6825 00000000 00000000 00000000 00000000",
                                              "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
                                          });
  // The sixth piece is never written, and "Roh%" is never read.
  TEntityImage image;
  image.count = 6;
  // The sixth piece gets a nonzero pattern first, because a written zero could not be told from a
  // byte that was zero already.
  for (int i = 0; i < kSlotSize; ++i) image.Piece(6)[i] = 0x5A;
  ASSERT_TRUE(EncodeEntity(SampleEntity(TEntityType::rohbau), image));
  for (int i = 0; i < kSlotSize; ++i) EXPECT_EQ(image.Piece(6)[i], 0x5A);
  // The element occupies six pieces but encodes five, so the two counts must not be taken for one
  // another.
  EXPECT_EQ(EncodedPieceCount(SampleEntity(TEntityType::rohbau)), 5);
}

// The axis: curved, hinge 3, vecx 1, vecy 2, dis 10, width 4, back 0.5, front 8, base 0, hite 100.
std::string AxisPiece3(const char* typeByte) {
  // The argument is the two hex digits of byte 6, so a test can vary the Kind alone. Base and
  // height are not in this piece; the types that store them have them at the start of piece 4.
  return std::string("00000000 0103") + typeByte + "00 0000803F 00000040 00002041 00008040 0000003F 00000041";
}

TEST(SolidLayoutGolden, WallFamily) {
  ExpectGoldenEntity(TEntityType::wall,
                     {AxisPiece3("00"), "00000000 00000000 0000C842 0A002000 0A004000 0000C03F 00000040 00000000"});
  // Here 05 is the Kind. Depth 3 follows the heights 0 and 100, and the owner's address comes
  // after it at byte 16.
  ExpectGoldenEntity(TEntityType::wallOpen,
                     {AxisPiece3("05"), "00000000 00000000 0000C842 00004040 0B002000 0000C03F 00000000 00000000"});
  // Partner "WALLS-01" number 77; the second axis without its width.
  ExpectGoldenEntity(TEntityType::walljunc,
                     {AxisPiece3("02"), "00000000 00000000 0000C842 57414C4C 532D3031 4D000000 0000803F 00000040",
                      "00000000 00010000 00000000 0000803F 0000A040 0B004000 000080BF 0000C040"});
  // The planes 1 to 4 are followed by a name padded with blanks (20) to 8 characters and the index
  // 9.
  ExpectGoldenEntity(TEntityType::wallRoof,
                     {AxisPiece3("00"), "00000000 0000803F 00000040 00004040 00008040 524F4F46 20202020 09000000"});
  ExpectGoldenEntity(TEntityType::wallDimLink,
                     {"00000000 44494D53 2D413031 03000000 00000000 00000000 00000000 00000000"});
}

TEST(SolidLayoutGolden, WallDimension) {
  // A text shows as its length byte and its characters, so 05 and 617269 616C are "arial". The
  // empty LowRecStr has length 00 in piece 10, and that piece ends with WallLyrIndex 555 as
  // 2B020000.
  ExpectGoldenEntity(TEntityType::wallDim,
                     {
                         AxisPiece3("00"),
                         // The seventeen small fields 1..17 one byte each, Windows font 3.
                         "00000000 00000000 0000C842 01020304 05060708 090A0B0C 0D0E0F10 11030000",
                         "00000000 0000803F 00000040 00004040 00008040 00008040 0000A040 0000C040",
                         "00000000 0000803F 00000040 00000043 0000803F 00000000 0000803F 0000003F",
                         "00000000 00000043 0000403F 00000040 00000000 05617269 616C0000 00000000",
                         "00000000 03425248 00000000 00000000 0C002000 0C004000 0C006000 0C008000",
                         "00000000 01560000 00000000 02484800 00000000 044E4F52 4D000000 00000000",
                         "00000000 07564F49 44374348 00000000 00000000 02484900 00000000 2B020000",
                         "00000000 01430000 00000000 0B464C4F 4F522D4C 4556454C 57414C4C 532D3031",
                         "00000000 0000803F 00000040 00004040 00008040 0000A040 0000C040 0000E040",
                     });
}

TEST(SolidLayoutRead, ValuesTheLayoutsDoNotKeep) {
  // Decodes into a fresh record, so a value can match the input just by way of the stored bytes or
  // a default. The checks are EXPECT because a fatal assertion cannot be used in a lambda that
  // returns a value.
  auto roundTrip = [](const TEntityRecord& r) {
    TEntityImage image;
    image.count = EntityPieceCount(r);
    EXPECT_TRUE(EncodeEntity(r, image));
    TImageSource source(image);
    TEntityRecord read;
    EXPECT_TRUE(DecodeEntity(read, source));
    return read;
  };
  TEntityRecord cylinder = SampleEntity(TEntityType::cylin3d);
  cylinder.division = 300;
  EXPECT_EQ(roundTrip(cylinder).division, 44);

  TEntityRecord junction = SampleEntity(TEntityType::walljunc);
  // A nonzero width makes its loss visible, since piece 5 has no bytes for it.
  junction.Surf.width = 123;
  EXPECT_EQ(roundTrip(junction).Surf.width, 0);

  TEntityRecord roof = SampleEntity(TEntityType::wallRoof);
  roof.Bound.base = 3;
  roof.Bound.hite = 4;
  EXPECT_EQ(roundTrip(roof).Bound.base, 0);
  EXPECT_EQ(roundTrip(roof).Bound.hite, 0);

  TEntityRecord dimension = SampleEntity(TEntityType::wallDim);
  // Different numbers for the base and the normal's z tell the two apart: what comes back as z is
  // the base.
  dimension.Bound.base = 25;
  dimension.Normal.z = 99;
  EXPECT_EQ(roundTrip(dimension).Normal.z, 25);
  EXPECT_EQ(roundTrip(dimension).ManPos.z, 25);

  // An arc axis stored with a flag byte of 2 in memory is still an arc.
  TEntityRecord wall = SampleEntity(TEntityType::wall);
  // The lowest bit of 2 is clear, so this would fail if the encoder stored that bit instead of
  // testing for nonzero.
  wall.Bound.curved = 2;
  EXPECT_EQ(roundTrip(wall).Bound.curved, 1);
}

TEST(SolidLayoutRead, RefusesWallDimensionTextsBeyondTheirFields) {
  struct Case {
    int piece, at, length;
  };
  // Font and BRHString hold 8, the recess texts 7, the floor recess text 11.
  const Case cases[] = {{7, 20, 9}, {8, 4, 9}, {9, 4, 8}, {9, 20, 8}, {10, 12, 8}, {11, 4, 8}, {11, 12, 12}};
  // Each listed length is one more than the field at that piece and byte can hold; {11, 12, 12} is
  // the floor recess text with its limit of 11.
  for (const Case& c : cases) {
    TEntityImage image;
    image.count = 12;
    ASSERT_TRUE(EncodeEntity(SampleEntity(TEntityType::wallDim), image));
    image.Piece(c.piece)[c.at] = static_cast<std::uint8_t>(c.length);
    TImageSource source(image);
    TEntityRecord read;
    EXPECT_FALSE(DecodeEntity(read, source)) << c.piece << ":" << c.at;
    // One less is exactly the limit and must pass. Just the length byte changes, so the text may
    // now take in bytes behind the sample's own characters.
    image.Piece(c.piece)[c.at] = static_cast<std::uint8_t>(c.length - 1);
    TImageSource again(image);
    EXPECT_TRUE(DecodeEntity(read, again)) << c.piece << ":" << c.at;
  }
}

TEST(SolidLayoutRead, ShellHasNoStoredForm) {
  TEntityRecord shell;
  shell.type = TEntityType::shell;
  shell.min = {1, 1, 1};
  EXPECT_EQ(EntityPieceCount(shell), 0);
  TEntityImage image;
  // With the largest piece count set, the refusal below comes from the type and not from a lack of
  // room.
  image.count = kMaxEntityPieces;
  EXPECT_FALSE(EncodeEntity(shell, image));
  EXPECT_FALSE(EncodeSolidBody(shell, image));
}

}  // namespace
}  // namespace kv
