// "Sparren.ini" read and written, and the timbers a module hands back read from its block.
#include "building/roof_timber/roof_timber_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "building/roof_timber/timber_import.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace timber_settings_test {

platform::TIniFile Ini(const std::string& text) { return platform::TIniFile::FromBytes(text); }

// Reals with either separator; a text that is no number, or no finite one, keeps the value.
TEST(SparrenIni, RealsReadWithEitherSeparatorAndGarbageKeepsTheValue) {
  struct TCase {
    const char* text;
    double expected;
  } cases[] = {{"0,25", 0.25}, {"0.25", 0.25}, {" 1.5", 1.5}, {"abc", 0.9}, {"", 0.9}, {"1e999", 0.9}, {"nan", 0.9}};
  for (const TCase& c : cases) {
    TRoofTimberParameters p;
    // The starting value is the one expected of each rejected text, and no accepted text yields
    // it, so a kept value can't be mistaken for a read one.
    p.timber.MaxSparrenAbstand = 0.9;
    ReadRoofTimberParameters(Ini(std::string("[HolzKonstruktion]\r\nMaxSparrenAbstand=") + c.text + "\r\n"), p);
    EXPECT_DOUBLE_EQ(p.timber.MaxSparrenAbstand, c.expected) << c.text;
  }
}

TEST(SparrenIni, FlagsBecomeOneAndAMissingKeyKeepsTheValue) {
  TRoofTimberParameters p;
  p.details.TraufDetailTyp = 1;
  p.timber.MitSparren = 0;
  p.wallDistance = 0.1;
  ReadRoofTimberParameters(Ini("[HolzKonstruktion]\r\nMitSparren=7\r\nMitKehlbalken=x\r\n[Detaily]\r\nTraufDetailTyp=3\r\n"), p);
  EXPECT_EQ(p.timber.MitSparren, 1);
  // "x" is no integer, so the zero from the record's initialisation stays.
  EXPECT_EQ(p.timber.MitKehlbalken, 0);
  EXPECT_EQ(p.details.TraufDetailTyp, 3);
  // The text has no "Fusspfette" section at all, which counts as a missing key.
  EXPECT_DOUBLE_EQ(p.wallDistance, 0.1);
}

// Written and read back the same, reals with "." whatever the locale, the first section under
// its Czech name in the ANSI code page.
TEST(SparrenIni, WrittenValuesReadBackTheSame) {
  TRoofTimberParameters p;
  p.general.DickeEindeckung = 0.06;
  // A third has no finite binary or decimal form, so it comes back equal only if enough digits
  // were written.
  p.general.SchnittHoehe = 1.0 / 3;
  p.details.TraufDetailTyp = 2;
  p.timber.MitFusspfetten = 1;
  p.sizes.KehlbohlenDicke = 0.2;
  p.topDistance = 0.13;
  platform::TIniFile ini = Ini("");
  WriteRoofTimberParameters(ini, p);
  EXPECT_EQ(ini.ReadString(platform::Utf8ToAnsi("Obecně"), "DickeEindeckung", ""), "0.06");
  EXPECT_EQ(ini.ReadString("HolzAbmessungen", "KehlbohlenDicke", ""), "0.2");
  EXPECT_EQ(ini.ReadString("Fusspfette", "PfettenAbstandOben", ""), "0.13");
  TRoofTimberParameters q;
  ReadRoofTimberParameters(ini, q);
  // Compares bits, so a real that is off in its last digit fails. A member without a row in the
  // key table would keep its default in both records and pass unnoticed unless it is set above.
  EXPECT_EQ(std::memcmp(&p.general, &q.general, sizeof p.general), 0);
  EXPECT_EQ(std::memcmp(&p.details, &q.details, sizeof p.details), 0);
  EXPECT_EQ(std::memcmp(&p.timber, &q.timber, sizeof p.timber), 0);
  EXPECT_EQ(std::memcmp(&p.sizes, &q.sizes, sizeof p.sizes), 0);
  EXPECT_EQ(q.topDistance, p.topDistance);
}

// A block of one piece as a module lays it out.
struct TBlock {
  std::vector<std::uint8_t> bytes;
  roofmod::TRoofPiece piece{};
  // Offsets count from the start of the block: 64 bytes of lead, the 112-byte piece record, then
  // two vertex lists of 12 bytes a vertex. For n = 4 the lists start at 176 and 224 and the block
  // ends at 272.
  TBlock(int n = 4) {
    piece.count = n;
    piece.first = 64 + 112;
    piece.second = piece.first + 12 * n;
    // The identity matrix with a shift of 1 along z, so that x and y pass through unchanged and z
    // shows whether the translation was applied.
    piece.m[0] = piece.m[4] = piece.m[8] = 1;
    piece.t[2] = 1;
  }
  // Call it after changing the piece, which is copied in here as it stands. The block's size and
  // the lists' places follow n and not piece.count, so a spoiled count or offset disagrees with
  // the real data.
  const std::vector<std::uint8_t>& Bytes(int n = 4) {
    bytes.assign(64 + 112 + 24 * n, 0);
    std::memcpy(bytes.data() + 64, &piece, sizeof piece);
    for (int j = 0; j < n; ++j) {
      // Vertex j lies at y = j in both lists; the first list is at x = 0 and the second at x = 1,
      // which tells the two ends apart.
      const float first[3] = {0, static_cast<float>(j), 0}, second[3] = {1, static_cast<float>(j), 0};
      std::memcpy(bytes.data() + 64 + 112 + 12 * j, first, 12);
      std::memcpy(bytes.data() + 64 + 112 + 12 * (n + j), second, 12);
    }
    return bytes;
  }
};

TEST(TimberBlock, ASoundPieceGivesTwoEndsAndItsSidesInDrawingUnits) {
  TBlock b;
  const auto& bytes = b.Bytes();
  const TTimberBlockResult r = ReadTimberBlock(bytes.data(), bytes.size(), 1, 64);
  EXPECT_EQ(r.skipped, 0);
  ASSERT_EQ(r.pieces.size(), 1u);
  ASSERT_EQ(r.pieces[0].size(), 6u);
  // Drawing units in a metre, about 1259.84; the block itself is in metres.
  const double unit = 1000 / 0.79375;
  EXPECT_NEAR(r.pieces[0][0][0].x, unit, 1e-3);  // the second list first
  EXPECT_NEAR(r.pieces[0][1][0].x, 0, 1e-3);
  EXPECT_NEAR(r.pieces[0][1][0].z, unit, 1e-3);  // the translation
  // Polygons 0 and 1 are the ends and 2 to 5 the sides, so polygon 5 runs from vertex 3 at y = 3
  // back to vertex 0 at y = 0.
  EXPECT_NEAR(r.pieces[0][5][0].y, 3 * unit, 1e-3);  // the last side closes on vertex 0
  EXPECT_NEAR(r.pieces[0][5][1].y, 0, 1e-3);
}

TEST(TimberBlock, DamagedPiecesAreSkippedAndCounted) {
  // Each case spoils one thing in an otherwise sound block, or asks for pieces at a place or in a
  // number that the block can't hold. One byte is enough: a second list moved from 224 to 225
  // would end at 273, past 272.
  struct TCase {
    const char* what;
    void (*spoil)(TBlock&);
    std::int64_t count;
    std::uint64_t array;
  } cases[] = {
      {"37 vertices", [](TBlock& b) { b.piece.count = 37; }, 1, 64},
      {"2 vertices", [](TBlock& b) { b.piece.count = 2; }, 1, 64},
      {"negative count", [](TBlock& b) { b.piece.count = -5; }, 1, 64},
      {"a list past the block", [](TBlock& b) { b.piece.second = 1u << 31; }, 1, 64},
      {"a list one byte past the block", [](TBlock& b) { b.piece.second += 1; }, 1, 64},
      {"a NaN in the matrix", [](TBlock& b) { b.piece.m[4] = std::numeric_limits<double>::quiet_NaN(); }, 1, 64},
      {"an infinite translation", [](TBlock& b) { b.piece.t[0] = std::numeric_limits<double>::infinity(); }, 1, 64},
      {"the piece array past the block", [](TBlock&) {}, 1, 1u << 30},
      {"more pieces than the block holds", [](TBlock&) {}, 3, 64},
  };
  for (const TCase& c : cases) {
    TBlock b;
    c.spoil(b);
    const auto& bytes = b.Bytes();
    const TTimberBlockResult r = ReadTimberBlock(bytes.data(), bytes.size(), c.count, c.array);
    // With a count of 3 the first piece is sound and comes through. The second record would reach
    // from 176 to 288, past the end at 272, so it and the third are counted as skipped.
    const bool extra = c.count == 3;
    EXPECT_EQ(r.pieces.size(), extra ? 1u : 0u) << c.what;
    EXPECT_EQ(r.skipped, extra ? 2 : 1) << c.what;
  }
  // Without a block the pieces announced are still counted as skipped, both of them.
  EXPECT_EQ(ReadTimberBlock(nullptr, 0, 2, 0).skipped, 2);
}

}  // namespace timber_settings_test
}  // namespace
}  // namespace kv
