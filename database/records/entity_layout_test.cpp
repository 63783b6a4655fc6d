/*
 * Pins the stored byte form of entities and checks how damaged or incomplete data is handled. The
 * golden tests hand a type and the hex text of its body pieces, piece 3 onwards, to a shared
 * helper. The other tests take a sample record, encode it into an image, often alter bytes or cut
 * the image short, and decode it through a TImageSource into a fresh record. Records are mostly
 * compared by their text descriptions, so one string covers many fields. Encoding must come before
 * the damage, because the encoder refuses counts beyond the record's room.
 */
#include "database/records/entity_layout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "database/store/stored_bytes.h"
#include "database/testing/entity_describe.h"
#include "database/testing/entity_golden.h"
#include "database/testing/sample_entities.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::AsRead;
using testing::DescribeEntity;
using testing::ExpectGoldenEntity;
using testing::GoldenHeader;
using testing::GoldenMatrix;
using testing::ImageFromHex;
using testing::SampleEntity;

// Floats in the fixtures: 0.25 0000803E, 0.5 0000003F, 1 0000803F, 1.5 0000C03F, 2 00000040,
// 2.5 00002040, 3 00004040, 4 00008040, 5 0000A040, 6 0000C040, 7 0000E040, 8 00000041,
// 9 00001041, 10 00002041, 11 00003041, 12 00004041, 13 00005041, -1 000080BF, -3 000040C0,
// 128 00000043, 384 0000C043.

TEST(EntityLayoutGolden, Lines) {
  // pt1 (1, 2, 3), pt2 (4, 5, 6): a line stores x1 y1 z1 x2 y2 z2, a 3D line x1 y1 x2 y2 z1 z2.
  ExpectGoldenEntity(TEntityType::line, {"00000000 0000803F 00000040 00004040 00008040 0000A040 0000C040 00000000"});
  // Both types share one body layout, so one expected piece serves both. The six coordinates all
  // differ, so a z stored in the place of an x or y changes the bytes: byte 12 holds x2 (4), where
  // a plain line has z1 (3).
  for (TEntityType type : {TEntityType::line3, TEntityType::auxline}) {
    ExpectGoldenEntity(type, {"00000000 0000803F 00000040 00008040 0000A040 00004040 0000C040 00000000"});
  }
}

// The two types place the same values differently. A circle has its radius at byte 12, base at 16
// and hite at 20. An arc puts its two angles at 12 and 16, which moves radius, base and hite to
// 20, 24 and 28. In both the sign of the radius carries the direction.
TEST(EntityLayoutGolden, CircleAndArc) {
  // Centre (1, 2), radius 3 clockwise (stored -3), base 4, hite 5; reads back with z = base and
  // the full turn.
  ExpectGoldenEntity(TEntityType::circle, {"00000000 0000803F 00000040 000040C0 00008040 0000A040 00000000 00000000"});
  // Angles 0.5 .. 1.5, radius 3 counter-clockwise.
  ExpectGoldenEntity(TEntityType::arc, {"00000000 0000803F 00000040 0000003F 0000C03F 00004040 00008040 0000A040"});
}

// Control points are stored as x and y alone, 8 bytes each, so three fit in a piece. The fourth
// point opens a second piece and the rest of that piece is unused.
TEST(EntityLayoutGolden, Curves) {
  // Four control points (1,2) (3,4) (5,6) (7,8) over two pieces; base 1, hite 2. The order is
  // stored for a B-spline only.
  const std::vector<std::string> points = {
      "00000000 0000803F 00000040 00004040 00008040 0000A040 0000C040 00000000",
      "00000000 0000E040 00000041 00000000 00000000 00000000 00000000 00000000",
  };
  ExpectGoldenEntity(TEntityType::bezier,
                     testing::Concat({"00000000 04000000 0000803F 00000040 00000000 00000000 00000000 00000000"},
                                     points));
  // The word 04000300 is two little-endian 16-bit values, the count 4 and the order 3. In the
  // Bezier piece above, the order half is 0 and the control point pieces are the same.
  ExpectGoldenEntity(TEntityType::bSpline,
                     testing::Concat({"00000000 04000300 0000803F 00000040 00000000 00000000 00000000 00000000"},
                                     points));
}

TEST(EntityLayoutGolden, PointAndEllipse) {
  // Six floats fill bytes 4-27, and two 16-bit values, 2 and 7, share the last four bytes.
  ExpectGoldenEntity(TEntityType::pt, {"00000000 0000803F 00000040 00004040 00008040 0000A040 0000C040 02000700"});
  // An ellipse needs nine floats. Seven fill the 28 bytes after the link of piece 3, so the last
  // two go to bytes 4-11 of piece 4.
  ExpectGoldenEntity(TEntityType::ellipse,
                     {"00000000 0000803F 00000040 00004040 00008040 0000003F 0000C03F 00002040",
                      "00000000 0000A040 0000C040 00000000 00000000 00000000 00000000 00000000"});
}

// The length stands apart from the characters: 1E00 at bytes 24-25 of piece 3 is 30. Text pieces
// begin at piece 5 and carry 24 characters in bytes 4-27, which leaves bytes 28-31 of such a piece
// outside the layout.
TEST(EntityLayoutGolden, TextOverTwoChunks) {
  // 30 characters: 24 in the first text piece, 6 and zeros in the second. Font "romanc" (length
  // byte and 8 characters), width 3 repeated in piece 3.
  ExpectGoldenEntity(TEntityType::chars,
                     {"00000000 0000803F 00000040 0000003F 00002041 0000803E 1E000300 0000C03F",
                      "00000000 06726F6D 616E6300 00000000 00008040 0000A040 02000000 00000000",
                      "00000000 41424344 45464748 494A4B4C 4D4E4F50 51525354 55565758 00000000",
                      "00000000 595A3031 32330000 00000000 00000000 00000000 00000000 00000000"});
}

// Eight fixed pieces, 3 to 10, come before the leader points. The point count is the 0900 at the
// start of piece 8, and nine points at two per piece take five more, pieces 11 to 15, so the whole
// chain is 15 pieces long. Leader points are stored without z.
TEST(EntityLayoutGolden, DimensionWithNineLeaderPoints) {
  ExpectGoldenEntity(TEntityType::disTxt,
                     {
                         "00000000 0000803F 00000040 00004040 00008040 0000A040 0000A040 02000000",
                         "00000000 0000C040 0000E040 00000041 00001041 0000A040 0000A040 00000000",
                         "00000000 0000803F 00000040 00004040 00008040 0000003F 00002041 0000803E",
                         "00000000 0000C03F 00000000 00004041 0000C040 00004040 0000003F 000080BF",
                         "00000000 0000803F 0000803E 0000A040 00000041 0000003F 03000000 01000000",
                         "00000000 09000200 01000200 01000000 01000000 01000000 01000100 00000000",
                         "00000000 00002041 00003041 01000000 04000100 00000040 07000900 0000A040",
                         "00000000 0773696D 706C6578 00000000 00000000 00000000 00000000 00000000",
                         // Leader points (1,1) .. (9,9), two per piece; the ninth alone.
                         "00000000 0000803F 0000803F 00000040 00000040 00000000 00000000 00000000",
                         "00000000 00004040 00004040 00008040 00008040 00000000 00000000 00000000",
                         "00000000 0000A040 0000A040 0000C040 0000C040 00000000 00000000 00000000",
                         "00000000 0000E040 0000E040 00000041 00000041 00000000 00000000 00000000",
                         "00000000 00001041 00001041 00000000 00000000 00000000 00000000 00000000",
                     });
}

// The name field is 1 + 63 = 64 bytes and is spread over pieces 3 to 5 as 28 + 28 + 8. Here the
// length byte 28 (40) and 27 characters fill piece 3, the other 13 stand in piece 4, and zeros
// fill the field to its end. The address and matrix therefore stay in the same pieces whatever the
// length of the name.
TEST(EntityLayoutGolden, SymbolInsertAndReferenceDrawing) {
  // A 40-character name over pieces 3 and 4; the definition address 5:64 in piece 6. A reference
  // drawing stores 0 there.
  const std::vector<std::string> name = {
      "00000000 28414243 44454647 48494A4B 4C4D4E4F 50515253 54555657 58595A30",
      "00000000 31323334 35363738 39616263 64000000 00000000 00000000 00000000",
      "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
  };
  ExpectGoldenEntity(TEntityType::symbol,
                     testing::Concat(testing::Concat(name, {"00000000 05004000 00000000 00000000 00000000 00000000 "
                                                            "00000000 00000000"}),
                                     GoldenMatrix()));
  ExpectGoldenEntity(TEntityType::xref,
                     testing::Concat(testing::Concat(name, {"00000000 00000000 00000000 00000000 00000000 00000000 "
                                                            "00000000 00000000"}),
                                     GoldenMatrix()));
}

// Piece 3 holds the count, 24 (36), in byte 8. Each vertex piece carries two vertices with z in
// bytes 4-27 and their two edge flags in bytes 28 and 29. Vertices 0 and 1 give flags 00 01,
// vertices 2 and 3 give 01 00, and 4 and 5 give 01 01, so the pattern repeats every three pieces.
// The total is 3 + 36 / 2 = 21.
TEST(EntityLayoutGolden, LongestPolygon) {
  // 36 vertices (i, 0.5, 1), isln set where i mod 3 is not 0; 21 pieces.
  ExpectGoldenEntity(TEntityType::polygon,
                     {
                         "00000000 00000000 24010000 06002000 00000000 00000000 00002041 06004000",
                         "00000000 00000000 0000003F 0000803F 0000803F 0000003F 0000803F 00010000",
                         "00000000 00000040 0000003F 0000803F 00004040 0000003F 0000803F 01000000",
                         "00000000 00008040 0000003F 0000803F 0000A040 0000003F 0000803F 01010000",
                         "00000000 0000C040 0000003F 0000803F 0000E040 0000003F 0000803F 00010000",
                         "00000000 00000041 0000003F 0000803F 00001041 0000003F 0000803F 01000000",
                         "00000000 00002041 0000003F 0000803F 00003041 0000003F 0000803F 01010000",
                         "00000000 00004041 0000003F 0000803F 00005041 0000003F 0000803F 00010000",
                         "00000000 00006041 0000003F 0000803F 00007041 0000003F 0000803F 01000000",
                         "00000000 00008041 0000003F 0000803F 00008841 0000003F 0000803F 01010000",
                         "00000000 00009041 0000003F 0000803F 00009841 0000003F 0000803F 00010000",
                         "00000000 0000A041 0000003F 0000803F 0000A841 0000003F 0000803F 01000000",
                         "00000000 0000B041 0000003F 0000803F 0000B841 0000003F 0000803F 01010000",
                         "00000000 0000C041 0000003F 0000803F 0000C841 0000003F 0000803F 00010000",
                         "00000000 0000D041 0000003F 0000803F 0000D841 0000003F 0000803F 01000000",
                         "00000000 0000E041 0000003F 0000803F 0000E841 0000003F 0000803F 01010000",
                         "00000000 0000F041 0000003F 0000803F 0000F841 0000003F 0000803F 00010000",
                         "00000000 00000042 0000003F 0000803F 00000442 0000003F 0000803F 01000000",
                         "00000000 00000842 0000003F 0000803F 00000C42 0000003F 0000803F 01010000",
                     });
}

// The number of vertex pieces is rounded up, so a count of 3 takes two of them. The vertex beyond
// the count, (7, 8, 0) with its flag, is written into the free half of the last piece, so encoding
// depends on a record slot that the count does not cover.
TEST(EntityLayoutGolden, SlabAndHoleWithAnOddCount) {
  // Three vertices: the last piece carries the fourth vertex of the record all the same. No holes
  // (nil addresses FFFF0000).
  for (TEntityType type : {TEntityType::slab3d, TEntityType::hole3d}) {
    // Byte 8 is the count 3. The two types differ in byte 10 alone, 1 for the slab and 0 for the
    // hole, so the rest of the expected bytes is shared.
    const char* flags = type == TEntityType::slab3d ? "03000100" : "03000000";
    ExpectGoldenEntity(type, {"00000000 00000000 " + std::string(flags) +
                                  " FFFF0000 0000803F 0000803F 00008040 FFFF0000",
                              "00000000 0000803F 00000040 00000000 00004040 00008040 00000000 01000000",
                              "00000000 0000A040 0000C040 00000000 0000E040 00000041 00000000 01010000"});
  }
}

// The 140 data bytes run from 00 to 8B over five pieces of 28, so a shifted or swapped piece shows
// at once. The four 16-character materials are packed without regard to piece ends: the first
// begins at byte 20 of piece 9 and its last four characters stand in piece 10. The text field at
// the end takes 1 + 23 bytes, which leaves bytes 28-31 of piece 12 for a float.
TEST(EntityLayoutGolden, Property) {
  ExpectGoldenEntity(TEntityType::property,
                     {
                         "00000000 00010203 04050607 08090A0B 0C0D0E0F 10111213 14151617 18191A1B",
                         "00000000 1C1D1E1F 20212223 24252627 28292A2B 2C2D2E2F 30313233 34353637",
                         "00000000 38393A3B 3C3D3E3F 40414243 44454647 48494A4B 4C4D4E4F 50515253",
                         "00000000 54555657 58595A5B 5C5D5E5F 60616263 64656667 68696A6B 6C6D6E6F",
                         "00000000 70717273 74757677 78797A7B 7C7D7E7F 80818283 84858687 88898A8B",
                         // Reserved word, ent_num 42, dim 'A', direc 'B', "B1" "L2" "Z3" "R4", (1, 2, 3).
                         "00000000 DEADBEEF 2A004142 42314C32 5A335234 0000803F 00000040 00004040",
                         "00000000 10111213 14151617 18191A1B 1C1D1E1F 434F4E43 52455445 20202020",
                         "00000000 20202020 42524943 4B202020 20202020 20202020 574F4F44 20202020",
                         "00000000 20202020 20202020 53544545 4C202020 20202020 20202020 0000003F",
                         "00000000 08526F6F 6D203130 31000000 00000000 00000000 00000000 00004041",
                     });
}

// Knots keep their z, so two fit in a piece, and they start at piece 5. Five knots take three
// pieces, 7 in all; 36 knots take 18, which gives 4 + 18 = 22, the value of kMaxEntityPieces.
TEST(EntityLayoutGolden, ContourAndPolyline) {
  // Five knots (i, i + 1, 0): the last piece carries the sixth knot of the record as well.
  ExpectGoldenEntity(TEntityType::contour,
                     {
                         "00000000 05020800 0000003F 00000000 00000000 00000000 00000000 00000000",
                         "00000000 0000803F 00000000 00000000 00000000 0000803F 00000000 00000000",
                         "00000000 00000000 0000803F 00000000 0000803F 00000040 00000000 00000000",
                         "00000000 00000040 00004040 00000000 00004040 00008040 00000000 00000000",
                         "00000000 00008040 0000A040 00000000 0000A040 0000C040 00000000 00000000",
                     });
  // Closed with a cover (flags 5), Typ 3, Windows-font flag 1.
  ExpectGoldenEntity(TEntityType::polyline,
                     {"00000000 07002000 07006000 05030100 00000040 00004040 08002000 08004000"});
}

// Reading and writing the same bytes: the header template is shared by every type.
TEST(EntityLayoutGolden, HeaderTemplateMatchesTheSample) {
  // The coordinates of a line are not in the header pieces, so they are copied from the sample
  // after decoding. Any difference left in the descriptions then comes from a header field.
  const TEntityImage image = ImageFromHex(GoldenHeader(TEntityType::line));
  TEntityRecord r;
  DecodeHeaderPiece1(r, image.Piece(1));
  DecodeHeaderPiece2(r, image.Piece(2));
  const TEntityRecord sample = SampleEntity(TEntityType::line);
  r.pt1 = sample.pt1;
  r.pt2 = sample.pt2;
  EXPECT_EQ(DescribeEntity(r), DescribeEntity(sample));
}

// The table probes the rounding at piece borders. A text takes 4 + ceil(length / 24) pieces with
// at least one text piece, so lengths 0 and 24 both give 5, 25 gives 6 and 255 gives 4 + 11 = 15.
// Curves and leaders also keep one piece at a count of 0, while a polygon without vertices ends at
// piece 3. Leader points count only when dmldr is set.
TEST(EntityPieceCount, FollowsTheRecord) {
  struct Case {
    TEntityType type;
    int size;  // num, text length, dmlpts, npnts or cnpnt
    bool leader;
    int pieces;
  };
  const Case cases[] = {
      {TEntityType::chars, 0, false, 5},    {TEntityType::chars, 24, false, 5},
      {TEntityType::chars, 25, false, 6},   {TEntityType::chars, 255, false, 15},
      {TEntityType::polygon, 36, false, 21}, {TEntityType::polygon, 1, false, 4},
      {TEntityType::polygon, 0, false, 3},  {TEntityType::slab3d, 5, false, 6},
      {TEntityType::disTxt, 3, true, 12},   {TEntityType::disTxt, 3, false, 10},
      {TEntityType::disTxt, 0, true, 11},   {TEntityType::disTxt, 9, true, 15},
      {TEntityType::bezier, 0, false, 4},   {TEntityType::bezier, 3, false, 4},
      {TEntityType::bezier, 4, false, 5},   {TEntityType::bSpline, 20, false, 10},
      {TEntityType::contour, 36, false, 22}, {TEntityType::contour, 1, false, 5},
  };
  for (const Case& c : cases) {
    TEntityRecord r;
    r.type = c.type;
    r.txt.len = static_cast<std::uint8_t>(c.size);
    // All the counts get the same size because the type decides which of them is used.
    r.npnts = r.cnpnt = r.num = r.dmlpts = static_cast<std::int16_t>(c.size);
    r.dmldr = c.leader;
    EXPECT_EQ(EntityPieceCount(r), c.pieces) << "type " << int(c.type) << " size " << c.size;
  }
  TEntityRecord none;
  // Codes 0 and 38 lie outside the range of types, 27 and 29 inside it but without a stored form.
  // All four must give 0.
  for (int code : {0, 27, 29, 38}) {
    none.type = static_cast<TEntityType>(code);
    EXPECT_EQ(EntityPieceCount(none), 0) << code;
  }
}

// A stored piece of the sample with one field changed; reading it must refuse the record.
struct TDamage {
  const char* what;
  TEntityType type;
  // Counted from 1 with the header pieces included, so 3 is the first piece of the type.
  int piece;
  // Byte from the start of the piece; 4 is the first one after the link.
  int at;
  std::vector<std::uint8_t> bytes;
};

// Most cases stand one above a limit, such as 21 control points for a room of 20. FFFF read as a
// signed 16-bit value is -1, so an upper bound alone would let it pass. The text length 00 01 is
// 256, whose low byte is 0: a reader that took one byte would see an empty text.
TEST(EntityLayoutRead, RefusesCountsAndStringsBeyondTheirRoom) {
  const TDamage cases[] = {
      {"21 control points", TEntityType::bezier, 3, 4, {21, 0}},
      {"negative control points", TEntityType::bSpline, 3, 4, {0xFF, 0xFF}},
      {"256 characters", TEntityType::chars, 3, 24, {0x00, 0x01}},
      {"negative characters", TEntityType::chars, 3, 24, {0xFE, 0xFF}},
      {"font of 9", TEntityType::chars, 4, 4, {9}},
      {"10 leader points", TEntityType::disTxt, 8, 4, {10, 0}},
      {"negative leader points", TEntityType::disTxt, 8, 4, {0xFF, 0xFF}},
      {"dimension font of 9", TEntityType::disTxt, 10, 4, {9}},
      {"symbol name of 64", TEntityType::symbol, 3, 4, {64}},
      {"37 vertices", TEntityType::polygon, 3, 8, {37}},
      {"255 vertices", TEntityType::hole3d, 3, 8, {255}},
      {"property text of 24", TEntityType::property, 12, 4, {24}},
      {"37 knots", TEntityType::contour, 3, 4, {37}},
  };
  for (const TDamage& c : cases) {
    const TEntityRecord sample = SampleEntity(c.type);
    TEntityImage image;
    // With the full number of pieces present, a refusal is not just a missing piece. A polygon
    // that claims 37 vertices would need 3 + 19 = 22 pieces, and it finds them all.
    image.count = kMaxEntityPieces;
    ASSERT_TRUE(EncodeEntity(sample, image)) << c.what;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) image.Piece(c.piece)[c.at + i] = c.bytes[i];
    TImageSource source(image);
    TEntityRecord read;
    EXPECT_FALSE(DecodeEntity(read, source)) << c.what;
    // Counts never grow past the room in the record.
    EXPECT_LE(read.num, kMaxControlPoints) << c.what;
    EXPECT_LE(read.npnts, kMaxPolygonVertices) << c.what;
    EXPECT_LE(read.cnpnt, kMaxContourKnots) << c.what;
    EXPECT_LE(read.dmlpts, kMaxLeaderPoints) << c.what;
  }
}

TEST(EntityLayoutRead, TheLongestNamesAndCountsFit) {
  TEntityRecord symbol = SampleEntity(TEntityType::symbol);
  symbol.symname = TShortString(std::string(kSymbolNameMax, 'N'));
  TEntityRecord text = SampleEntity(TEntityType::chars);
  text.txt = TShortString(std::string(255, 'T'));
  TEntityRecord curve = SampleEntity(TEntityType::bSpline);
  curve.num = kMaxControlPoints;
  // Curves store x and y alone, so z is 0 here; another value would be lost on the round trip. The
  // contour below does set z, since its knots keep it.
  for (int i = 0; i < kMaxControlPoints; ++i) curve.control[i] = {float(i), float(-i), 0};
  TEntityRecord contour = SampleEntity(TEntityType::contour);
  contour.cnpnt = kMaxContourKnots;
  for (int i = 0; i < kMaxContourKnots; ++i) contour.cknot[i] = {float(i), 1, float(i)};
  for (const TEntityRecord& r : {symbol, text, curve, contour}) {
    TEntityImage image;
    // The image has exactly the counted pieces, so the decoding also proves that EntityPieceCount
    // is large enough at these limits: a request for one piece more would get nullptr and fail.
    image.count = EntityPieceCount(r);
    ASSERT_TRUE(EncodeEntity(r, image));
    TImageSource source(image);
    TEntityRecord read;
    ASSERT_TRUE(DecodeEntity(read, source)) << int(r.type);
    // The comparison is with AsRead(r), not with r, because a round trip need not return the
    // record unchanged: a circle, for one, reads back with its z equal to the base.
    EXPECT_EQ(DescribeEntity(read), DescribeEntity(AsRead(r)));
  }
}

TEST(EntityLayoutRead, TypeBytesWithoutALayoutAreUnreadable) {
  for (int code : {0, 27, 29, 38, 255}) {
    TEntityImage image;
    image.count = kMaxEntityPieces;
    EncodeEntity(SampleEntity(TEntityType::line), image);
    // Byte 12 of piece 1 is the type. The rest of the image stays a valid line, so the code alone
    // causes the refusal.
    image.Piece(1)[12] = static_cast<std::uint8_t>(code);
    TImageSource source(image);
    TEntityRecord read;
    EXPECT_FALSE(DecodeEntity(read, source)) << code;
    EXPECT_EQ(read.index, 1234) << "the header is read all the same";
  }
}

TEST(EntityLayoutRead, AMissingPieceStopsTheReadingKeepingWhatWasRead) {
  const TEntityRecord sample = SampleEntity(TEntityType::disTxt);
  TEntityImage image;
  image.count = EntityPieceCount(sample);
  ASSERT_TRUE(EncodeEntity(sample, image));
  // Leader points start at piece 11, two per piece. Cutting the chain there leaves indexes 0 and 1
  // readable, while index 2 would come from piece 12 and so keeps the 0 of the fresh record. The
  // font stands in piece 10 and has been read by then.
  image.count = 11;  // the second leader piece is missing
  TImageSource source(image);
  TEntityRecord read;
  EXPECT_FALSE(DecodeEntity(read, source));
  EXPECT_EQ(read.dmfont, "simplex");
  EXPECT_EQ(read.dmldrpt[1].x, 2);
  EXPECT_EQ(read.dmldrpt[2].x, 0);
}

TEST(EntityLayoutRead, InsaneCoordinatesOfTheNamedFieldsReadAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = 1e30f;
  struct Case {
    TEntityType type;
    // Offsets differ by layout: byte 20 is z1 of a 3D line, but y2 of a plain line.
    int at;  // in piece 3
    std::string field;
  };
  const Case cases[] = {
      {TEntityType::line, 4, "pt1=(0, 2, 3)"},       {TEntityType::line, 24, "pt2=(4, 5, 0)"},
      {TEntityType::line3, 20, "pt1=(1, 2, 0)"},     {TEntityType::auxline, 12, "pt2=(0, 5, 6)"},
      {TEntityType::pt, 12, "mrkpnt=(1, 2, 0)"},     {TEntityType::pt, 24, "mrkvec=(4, 5, 0)"},
      {TEntityType::circle, 16, "base=0"},           {TEntityType::arc, 28, "hite=0"},
      {TEntityType::chars, 8, "start=(1, 0, 0)"},
  };
  for (const Case& c : cases) {
    // Two kinds of bad value are tried because they fail differently: a NaN compares false with
    // everything, while 1e30 is an ordinary finite number that only a limit on magnitude catches.
    for (float bad : {nan, huge}) {
      TEntityImage image;
      image.count = kMaxEntityPieces;
      ASSERT_TRUE(EncodeEntity(SampleEntity(c.type), image));
      PutF32(image.Piece(3), c.at, bad);
      TImageSource source(image);
      TEntityRecord read;
      ASSERT_TRUE(DecodeEntity(read, source));
      // The line end in the search text makes the whole value match; without it "base=0" would
      // also be found in "base=0.5".
      EXPECT_NE(DescribeEntity(read).find(c.field + "\n"), std::string::npos) << int(c.type) << " " << c.field;
    }
  }
  // Fields that the reader takes as they are.
  TEntityImage image;
  image.count = kMaxEntityPieces;
  ASSERT_TRUE(EncodeEntity(SampleEntity(TEntityType::pt), image));
  // Byte 4 is the x of mrkpnt. Its z at byte 12 is zeroed in the table above, so the treatment
  // goes by field and not by type.
  PutF32(image.Piece(3), 4, huge);
  TImageSource source(image);
  TEntityRecord read;
  ASSERT_TRUE(DecodeEntity(read, source));
  EXPECT_EQ(read.mrkpnt.x, huge);
}

// PrepareEntityForWrite changes the record itself, before any encoding, so these checks look at
// the record and not at bytes.
TEST(EntityLayoutWrite, SanitisesAndNormalisesTheRecord) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TEntityRecord line = SampleEntity(TEntityType::line);
  line.pt1 = {nan, 2, nan};
  PrepareEntityForWrite(line);
  EXPECT_TRUE(std::isnan(line.pt1.x)) << "only the z values are sanitised on the way out";
  EXPECT_EQ(line.pt1.z, 0);

  TEntityRecord arc = SampleEntity(TEntityType::arc);
  // The start must move into 0 up to TwoPi, so -HalfPi becomes three quarters of a turn. The end
  // then lies a full turn further, above TwoPi; bringing both angles into the range separately
  // would leave an arc of no extent.
  arc.Startang = -HalfPi;
  arc.Endang = -HalfPi;
  arc.base = 1e30f;
  PrepareEntityForWrite(arc);
  EXPECT_EQ(arc.base, 0);
  EXPECT_GE(arc.Startang, 0);
  EXPECT_LT(arc.Startang, TwoPi);
  EXPECT_FLOAT_EQ(arc.Endang - arc.Startang, TwoPi) << "equal angles are the full turn";

  TEntityRecord text = SampleEntity(TEntityType::chars);
  // For a text, x and y are cleaned as well, unlike a line's x above. The tiny 1e-30 also becomes
  // 0, so sanity has a lower limit on magnitude besides the upper one, and the plain 5 is kept.
  text.start = {nan, 1e-30f, 5};
  PrepareEntityForWrite(text);
  EXPECT_EQ(DescribeEntity(text).find("start=(0, 0, 5)\n") != std::string::npos, true);
}

TEST(EntityLayoutWrite, RefusesCountsBeyondTheRoomAndCutsLongStrings) {
  for (TEntityType type : {TEntityType::bezier, TEntityType::polygon, TEntityType::contour, TEntityType::disTxt}) {
    TEntityRecord r = SampleEntity(type);
    // 40 is above all four limits (20, 36, 36 and 9), so whichever count the type uses is too
    // large.
    r.num = r.npnts = r.cnpnt = r.dmlpts = 40;
    TEntityImage image;
    image.count = kMaxEntityPieces;
    EXPECT_FALSE(EncodeEntity(r, image)) << int(type);
    // Byte 12 would hold the type code, which is not 0 for these types. A 0 shows that the counts
    // are checked before even the header is written.
    EXPECT_EQ(image.Piece(1)[12], 0) << "nothing written";
  }
  TEntityRecord text = SampleEntity(TEntityType::chars);
  // Eleven characters for a capacity of 8: the encoder cuts a long font name and still succeeds,
  // in contrast to the counts above.
  text.font = "abcdefghijk";
  TEntityImage image;
  image.count = EntityPieceCount(text);
  ASSERT_TRUE(EncodeEntity(text, image));
  TImageSource source(image);
  TEntityRecord read;
  ASSERT_TRUE(DecodeEntity(read, source));
  EXPECT_EQ(read.font, "abcdefgh");
}

TEST(EntityLayoutWrite, CircleDirectionIsTheRadiusSign) {
  TEntityRecord circle = SampleEntity(TEntityType::circle);
  // The sign must come from CCW and the size from the absolute radius. Multiplying the raw -3 by a
  // direction sign would store -3 for counter-clockwise and turn the circle round on reading.
  circle.Radius = -3;  // a negative radius in memory still stores the direction alone
  for (bool ccw : {true, false}) {
    circle.CCW = ccw;
    TEntityImage image;
    image.count = 3;
    ASSERT_TRUE(EncodeEntity(circle, image));
    EXPECT_EQ(GetF32(image.Piece(3), 12), ccw ? 3.0f : -3.0f);
    TImageSource source(image);
    TEntityRecord read;
    ASSERT_TRUE(DecodeEntity(read, source));
    EXPECT_EQ(read.Radius, 3);
    EXPECT_EQ(read.CCW, ccw);
  }
}

// Bytes that a layout does not give keep what the piece held, and reading ignores them.
TEST(EntityLayoutWrite, KeepsUnlistedBytesAndReadingIgnoresThem) {
  struct Kept {
    TEntityType type;
    // Both ends of the byte range are included, and the piece counts from 1.
    int piece, first, last;
  };
  // The ranges are gaps inside pieces as well as unused ends. In piece 4 of a text the font field
  // takes 1 + 8 bytes from byte 4 and ends at 12, and the next float starts at 16, so bytes 13-15
  // belong to nothing.
  const Kept kept[] = {
      {TEntityType::line, 2, 18, 19},       {TEntityType::line, 3, 28, 31},
      {TEntityType::circle, 3, 24, 31},     {TEntityType::chars, 4, 13, 15},
      {TEntityType::chars, 4, 25, 31},      {TEntityType::chars, 6, 28, 31},
      {TEntityType::disTxt, 3, 29, 31},     {TEntityType::disTxt, 10, 13, 31},
      {TEntityType::disTxt, 15, 12, 31},    {TEntityType::symbol, 5, 12, 31},
      {TEntityType::symbol, 6, 8, 31},      {TEntityType::polygon, 3, 4, 7},
      {TEntityType::polygon, 3, 11, 11},    {TEntityType::polygon, 21, 30, 31},
      {TEntityType::contour, 3, 7, 7},      {TEntityType::contour, 3, 12, 31},
      {TEntityType::ellipse, 4, 12, 31},    {TEntityType::bezier, 3, 16, 31},
      {TEntityType::bezier, 5, 12, 31},     {TEntityType::cylin3d, 3, 22, 31},
      {TEntityType::rohbau, 3, 6, 7},       {TEntityType::wallDim, 4, 30, 31},
      {TEntityType::wallDim, 7, 29, 31},    {TEntityType::wallDim, 8, 13, 15},
      {TEntityType::wallDim, 9, 28, 31},
  };
  for (const Kept& k : kept) {
    SCOPED_TRACE("type " + std::to_string(int(k.type)) + " piece " + std::to_string(k.piece));
    TEntityRecord sample = SampleEntity(k.type);
    TEntityImage clean;
    clean.count = EntityPieceCount(sample);
    TEntityImage dirty = clean;
    for (int n = 1; n <= dirty.count; ++n) {
      // Filling starts at byte 4 because the first four bytes are the link, which the layouts
      // leave alone.
      for (int i = 4; i < kSlotSize; ++i) dirty.Piece(n)[i] = 0xA5;
    }
    // The encoder keeps the stored flag bits other than the hatched one. A5 has bit 0 set, so
    // without this reset the dirty image would read back as a group end and the descriptions would
    // differ.
    dirty.Piece(1)[30] = dirty.Piece(1)[31] = 0;  // the group-end and mark bits have tests of their own
    ASSERT_TRUE(EncodeEntity(sample, clean));
    ASSERT_TRUE(EncodeEntity(sample, dirty));
    for (int i = k.first; i <= k.last; ++i) EXPECT_EQ(dirty.Piece(k.piece)[i], 0xA5) << "byte " << i;
    TEntityRecord fromClean, fromDirty;
    TImageSource cleanSource(clean), dirtySource(dirty);
    ASSERT_TRUE(DecodeEntity(fromClean, cleanSource));
    ASSERT_TRUE(DecodeEntity(fromDirty, dirtySource));
    // The second half of the rule: the filler survives in one image and is 0 in the other, yet
    // both must decode to the same record.
    EXPECT_EQ(DescribeEntity(fromDirty), DescribeEntity(fromClean));
  }
}

// The stored words cover all bits clear, all set, the two low bits, and the hatched bit with a
// high one. For example 0003 becomes 0007 when hatched, and 8004 becomes 8000 when not.
TEST(EntityLayoutHeader, FlagsWordKeepsAllButTheHatchedBit) {
  std::uint8_t piece[kSlotSize] = {};
  TEntityRecord r = SampleEntity(TEntityType::line);
  for (std::uint16_t stored : {0x0000, 0xFFFF, 0x0003, 0x8004}) {
    for (bool hatched : {false, true}) {
      PutU16(piece, 30, stored);
      r.hatched = hatched;
      // The record gets the opposite of the stored bit, so an encoder that wrote it would fail the
      // comparison below for either value.
      r.last = !(stored & 1);  // the record's group end never reaches the store here
      EncodeHeaderPiece1(r, piece);
      EXPECT_EQ(GetU16(piece, 30), hatched ? (stored | 4) : (stored & ~4));
      TEntityRecord read;
      DecodeHeaderPiece1(read, piece);
      EXPECT_EQ(read.last, (stored & 1) != 0);
      EXPECT_EQ(read.hatched, hatched);
    }
  }
}

// These fields are 16 bits in memory and one byte in the store, and they read back unsigned: 300 -
// 256 gives 44, and -1 gives 255, so a negative value does not survive.
TEST(EntityLayoutHeader, SmallFieldsKeepTheirLowByte) {
  std::uint8_t piece[kSlotSize] = {};
  TEntityRecord r;
  r.type = TEntityType::line;
  r.color = 0x1FF;
  r.linetype = 300;
  r.width = -1;
  EncodeHeaderPiece1(r, piece);
  TEntityRecord read;
  DecodeHeaderPiece1(read, piece);
  EXPECT_EQ(read.color, 0xFF);
  EXPECT_EQ(read.linetype, 44);
  EXPECT_EQ(read.width, 255);
}

TEST(EntityLayoutMatrix, TwoPieceFormSanitisesAndCompletesTheMatrix) {
  TMat4 m = testing::SampleMatrix();
  // Spoils one element before encoding, to test the writer; the NaN further down goes straight
  // into the bytes, to test the reader.
  m.m[5] = std::numeric_limits<float>::infinity();
  std::uint8_t first[kSlotSize] = {}, second[kSlotSize] = {};
  EncodeMatrixPieces(m, first, second);
  EXPECT_EQ(GetF32(second, 8), 0) << "m5 is stored as 0";
  PutF32(first, 4, std::numeric_limits<float>::quiet_NaN());  // m12 damaged in the file
  TMat4 read;
  DecodeMatrixPieces(read, first, second);
  // Elements 5 and 12 are the two spoiled ones. Elements 3, 7, 11 and 15 are not stored at all and
  // are filled in by the reader as 0, 0, 0 and 1.
  const float expected[16] = {1, 2, 3, 0, 4, 0, 6, 0, 7, 8, 10, 0, 0, 12, 13, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(read.m[i], expected[i]) << "m" << i;
}

}  // namespace
}  // namespace kv
