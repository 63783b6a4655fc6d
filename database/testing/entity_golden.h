#pragma once
// Golden byte fixtures of entity pieces, written as hex text: one string per piece, 64 hex digits
// in eight groups of four bytes (group k is word k, bytes 4k..4k+3; group 0 is the link). The
// header pieces are the same for every sample (testing/sample_entities.h) but for the type byte.
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/records/entity_layout.h"
#include "database/testing/entity_describe.h"
#include "database/testing/sample_entities.h"

namespace kv::testing {

inline std::vector<std::uint8_t> BytesFromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

inline std::string PieceHex(const std::uint8_t* piece) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < kSlotSize; ++i) {
    if (i > 0 && i % 4 == 0) text += ' ';
    text += digits[piece[i] >> 4];
    text += digits[piece[i] & 15];
  }
  return text;
}

inline TEntityImage ImageFromHex(const std::vector<std::string>& pieces) {
  TEntityImage image;
  image.count = static_cast<int>(pieces.size());
  for (int n = 1; n <= image.count; ++n) {
    const std::vector<std::uint8_t> bytes = BytesFromHex(pieces[n - 1]);
    EXPECT_EQ(bytes.size(), std::size_t(kSlotSize)) << "piece " << n << " of the fixture";
    for (std::size_t i = 0; i < bytes.size() && i < std::size_t(kSlotSize); ++i) image.Piece(n)[i] = bytes[i];
  }
  return image;
}

// The header pieces of every sample: next 2:64, prev 3:96, type, colour 14, line type 2, width 3,
// attribute flags 5, visibility 1, WallIndex -2, overshoot 0.5, factor 384, lastWallIndex 7, flags
// hatched; layer 0:32, user words 100 -1 2 3, selection sets 0x8001, attributes 4:128 and 4:160,
// number 1234.
inline std::vector<std::string> GoldenHeader(TEntityType type) {
  static const char digits[] = "0123456789ABCDEF";
  const int code = static_cast<int>(type);
  std::string piece1 = "00000000 02004000 03006000 ";
  piece1 += digits[code >> 4];
  piece1 += digits[code & 15];
  piece1 += "0E0203 0501FEFF 0000003F 0000C043 07000400";
  return {piece1, "00000000 00002000 6400FFFF 02000300 01800000 04008000 0400A000 D2040000"};
}

// The two matrix pieces of SampleMatrix(): m12 m13 m14 m0 m1 m2, then m4 m5 m6 m8 m9 m10.
inline const std::vector<std::string>& GoldenMatrix() {
  static const std::vector<std::string> pieces = {
      "00000000 00003041 00004041 00005041 0000803F 00000040 00004040 00000000",
      "00000000 00008040 0000A040 0000C040 0000E040 00000041 00002041 00000000",
  };
  return pieces;
}

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writing the sample of the type into zeroed pieces gives the fixture's bytes; reading the fixture
// gives the sample as the reader returns it; the piece count matches.
inline void ExpectGoldenEntity(TEntityType type, const std::vector<std::string>& body) {
  SCOPED_TRACE("type " + std::to_string(static_cast<int>(type)));
  const std::vector<std::string> pieces = Concat(GoldenHeader(type), body);
  const TEntityRecord sample = SampleEntity(type);
  EXPECT_EQ(EntityPieceCount(sample), static_cast<int>(pieces.size()));

  TEntityImage written;
  written.count = static_cast<int>(pieces.size());
  ASSERT_TRUE(EncodeEntity(sample, written));
  const TEntityImage golden = ImageFromHex(pieces);
  for (int n = 1; n <= golden.count; ++n) {
    EXPECT_EQ(PieceHex(written.Piece(n)), PieceHex(golden.Piece(n))) << "piece " << n;
  }

  TImageSource source(golden);
  TEntityRecord read;
  EXPECT_TRUE(DecodeEntity(read, source));
  EXPECT_EQ(DescribeEntity(read), DescribeEntity(AsRead(sample)));
}

}  // namespace kv::testing
