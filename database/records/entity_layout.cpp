// The header pieces and the layouts of the 2D, text, dimension, symbol, polygon, property, contour
// and polyline types; the solids, surfaces and the wall family are in solid_layouts.cpp.
#include "database/records/entity_layout.h"

#include <algorithm>
#include <cstring>

#include "database/records/solid_layouts.h"
#include "database/store/stored_bytes.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

// Converts an entity record to and from numbered pieces: 1 and 2 hold the header, and the body
// starts at piece 3 in a layout chosen by the type. EncodeEntity checks type, counts and image
// size before it writes the header and hands over to the body encoder. DecodeEntity runs the other
// way and must read piece 1 first, because the type found there selects the body decoder. Encoder
// and decoder of a type share nothing but their offsets, so a change to one needs the same change
// in the other. Types without a layout here go on to EncodeSolidBody and DecodeSolidBody. A
// decoder that returns false may already have changed part of the record.
constexpr std::uint16_t kFlagHatched = 4;

constexpr int kTextChunk = 24;  // characters per text piece
// Payload starts at byte 4 of a piece; none of the layouts here writes bytes 0 to 3.
constexpr int kDataBytes = kPieceDataBytes;

// Keeps a wild count from producing an absurd piece count. It does not make the record encodable;
// CountsFit still refuses it.
int Clamp(int value, int high) { return std::clamp(value, 0, high); }

// Pascal's div: truncates towards zero, so (0 - 1) div n is 0.
int PascalDiv(int a, int b) { return a / b; }

// An empty text still takes one piece: 1 + (-1 div 24) = 1. Length 24 also gives 1 and length 25
// gives 2.
int TextPieceCount(int length) { return 1 + PascalDiv(length - 1, kTextChunk); }
// Two points share a piece, so 3 points need 1 + 2 div 2 = 2 pieces. A leader with no points still
// counts one piece, and without dmldr the count is 0 whatever dmlpts says.
int LeaderPieceCount(const TEntityRecord& r) {
  return r.dmldr ? 1 + PascalDiv(Clamp(r.dmlpts, kMaxLeaderPoints) - 1, 2) : 0;
}

// ---- line (1), line3 (8), auxline (31) ----

void EncodeLine(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint(p, 4, r.pt1);
  PutPoint(p, 16, r.pt2);
}

// Repairs all six coordinates on reading, whereas PrepareEntityForWrite treats only the two z
// values before writing.
bool DecodeLine(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.pt1 = GetPoint(p, 4);
  r.pt2 = GetPoint(p, 16);
  for (float* v : {&r.pt1.x, &r.pt1.y, &r.pt1.z, &r.pt2.x, &r.pt2.y, &r.pt2.z}) SanitizeSingle(*v);
  return true;
}

// Unlike the plain line, both x,y pairs come first and the two z values follow at 20 and 24, so
// the two layouts cannot read each other's pieces.
void EncodeLine3(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint2(p, 4, r.pt1);
  PutPoint2(p, 12, r.pt2);
  PutF32(p, 20, r.pt1.z);
  PutF32(p, 24, r.pt2.z);
}

bool DecodeLine3(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  // The z stored apart at byte 20 is passed in as the third coordinate of the point read from byte
  // 4.
  r.pt1 = GetPoint2(p, 4, GetF32(p, 20));
  r.pt2 = GetPoint2(p, 12, GetF32(p, 24));
  for (float* v : {&r.pt1.x, &r.pt1.y, &r.pt1.z, &r.pt2.x, &r.pt2.y, &r.pt2.z}) SanitizeSingle(*v);
  return true;
}

// ---- circle (2), arc (4) ----

// The radius carries the turning sense: negative for a clockwise circle or arc.
float SignedRadius(const TEntityRecord& r) {
  // The magnitude is taken first so that a negative Radius in memory cannot flip the sense; CCW
  // alone decides the sign. Radius 5 with CCW false is stored as -5.
  const float a = r.Radius < 0 ? -r.Radius : r.Radius;
  return r.CCW ? a : -a;
}

// Undoes SignedRadius: -5 becomes Radius 5 with CCW false. A stored zero reads as
// counterclockwise.
void TakeSignedRadius(TEntityRecord& r, float signedRadius) {
  r.Radius = signedRadius < 0 ? -signedRadius : signedRadius;
  r.CCW = signedRadius >= 0;
}

// The z of Center is not stored; DecodeCircle rebuilds it from base.
void EncodeCircle(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint2(p, 4, r.Center);
  PutF32(p, 12, SignedRadius(r));
  PutF32(p, 16, r.base);
  PutF32(p, 20, r.hite);
}

bool DecodeCircle(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  // Base has to be read and repaired before Center, because it becomes the z of the centre.
  r.base = GetF32(p, 16);
  r.hite = GetF32(p, 20);
  SanitizeSingle(r.base);
  SanitizeSingle(r.hite);
  r.Center = GetPoint2(p, 4, r.base);
  TakeSignedRadius(r, GetF32(p, 12));
  // A circle stores no angles, so the full turn is filled in here. Otherwise the record would keep
  // whatever angles it held before.
  r.Startang = 0;
  r.Endang = TwoPi;
  return true;
}

// Differs from the circle by the two angles at 12 and 16, which push the signed radius, base and
// hite 8 bytes further along.
void EncodeArc(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint2(p, 4, r.Center);
  PutF32(p, 12, r.Startang);
  PutF32(p, 16, r.Endang);
  PutF32(p, 20, SignedRadius(r));
  PutF32(p, 24, r.base);
  PutF32(p, 28, r.hite);
}

bool DecodeArc(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  // As for the circle, base comes first because it supplies the z of the centre.
  r.base = GetF32(p, 24);
  r.hite = GetF32(p, 28);
  SanitizeSingle(r.base);
  SanitizeSingle(r.hite);
  r.Center = GetPoint2(p, 4, r.base);
  r.Startang = GetF32(p, 12);
  r.Endang = GetF32(p, 16);
  TakeSignedRadius(r, GetF32(p, 20));
  return true;
}

// ---- bezier (3), bSpline (9) ----

void EncodeCurve(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutI16(p, 4, r.num);
  // Only a bSpline has its order stored; a bezier gets 0 here and therefore reads back with ordr
  // 0.
  PutI16(p, 6, r.type == TEntityType::bSpline ? r.ordr : 0);
  PutF32(p, 8, r.base);
  PutF32(p, 12, r.hite);
  // Three x,y pairs fit in a piece. Control point 4 goes to piece 4 + 4/3 = 5 at byte 4 + 8 * 1 =
  // 12.
  for (int i = 0; i < r.num; ++i) PutPoint2(image.Piece(4 + i / 3), 4 + 8 * (i % 3), r.control[i]);
}

bool DecodeCurve(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  const std::int16_t num = GetI16(p, 4);
  // The stored count is signed, so both ends are checked before it can index control.
  if (num < 0 || num > kMaxControlPoints) return false;
  r.num = num;
  r.ordr = GetI16(p, 6);
  r.base = GetF32(p, 8);
  r.hite = GetF32(p, 12);
  // Matches the bezier and bSpline case of EntityPieceCount. Seven points give 1 + 6 div 3 = 3
  // pieces, 4 to 6; zero points still require piece 4 to be present.
  const int pieces = 1 + PascalDiv(num - 1, 3);
  for (int k = 0; k < pieces; ++k) {
    const std::uint8_t* q = source.Piece(4 + k);
    if (!q) return false;
    // The bound stops at num in a partly filled last piece, so control entries from num onwards
    // are left as they were. Each point takes its z from base, read above.
    for (int i = 3 * k; i < std::min<int>(num, 3 * k + 3); ++i) r.control[i] = GetPoint2(q, 4 + 8 * (i % 3), r.base);
  }
  return true;
}

// ---- pt (5) ----

void EncodePoint(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint(p, 4, r.mrkpnt);
  PutPoint(p, 16, r.mrkvec);
  PutI16(p, 28, r.mrktyp);
  PutI16(p, 30, r.mrksiz);
}

// Only the two z values are repaired, the same two that PrepareEntityForWrite treats.
bool DecodePoint(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.mrkpnt = GetPoint(p, 4);
  r.mrkvec = GetPoint(p, 16);
  SanitizeSingle(r.mrkpnt.z);
  SanitizeSingle(r.mrkvec.z);
  r.mrktyp = GetI16(p, 28);
  r.mrksiz = GetI16(p, 30);
  return true;
}

// ---- ellipse (6) ----

void EncodeEllipse(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint2(p, 4, r.cent);
  PutPoint2(p, 12, r.rads);
  PutF32(p, 20, r.ang1);
  PutF32(p, 24, r.ang2);
  PutF32(p, 28, r.ang3);
  std::uint8_t* q = image.Piece(4);
  PutF32(q, 4, r.base);
  PutF32(q, 8, r.hite);
}

bool DecodeEllipse(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  // The z of cent and rads is set to 0, not to base; the height is found only in base.
  r.cent = GetPoint2(p, 4, 0);
  r.rads = GetPoint2(p, 12, 0);
  r.ang1 = GetF32(p, 20);
  r.ang2 = GetF32(p, 24);
  r.ang3 = GetF32(p, 28);
  const std::uint8_t* q = source.Piece(4);
  if (!q) return false;
  r.base = GetF32(q, 4);
  r.hite = GetF32(q, 8);
  return true;
}

// ---- chars (7) ----

void EncodeText(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint2(p, 4, r.start);
  PutF32(p, 12, r.ang);
  PutF32(p, 16, r.txtsiz);
  PutF32(p, 20, r.slant);
  PutI16(p, 24, r.txt.len);
  // The width is stored here in 16 bits as well as in one byte of header piece 1.
  PutI16(p, 26, r.width);
  PutF32(p, 28, r.aspect);
  std::uint8_t* q = image.Piece(4);
  // The font field, a length byte plus kFontNameMax characters, has to end before byte 16, where
  // base begins.
  EncodeStoredString(r.font, kFontNameMax, q + 4);
  PutF32(q, 16, r.base);
  PutF32(q, 20, r.hite);
  PutU8(q, 24, r.WinFontNum);
  const int pieces = TextPieceCount(r.txt.len);
  for (int k = 0; k < pieces; ++k) {
    std::uint8_t* t = image.Piece(5 + k);
    for (int i = 0; i < kTextChunk; ++i) {
      const int at = kTextChunk * k + i;
      // The tail of the last piece is zeroed so that no earlier contents of the image remain. A
      // text of 30 characters fills piece 5 and puts 6 characters and 18 zeros in piece 6.
      t[4 + i] = at < r.txt.len ? static_cast<std::uint8_t>(r.txt.ch[at]) : 0;
    }
  }
}

bool DecodeText(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.start = GetPoint2(p, 4, 0);
  SanitizeSingle(r.start.x);
  SanitizeSingle(r.start.y);
  r.ang = GetF32(p, 12);
  r.txtsiz = GetF32(p, 16);
  r.slant = GetF32(p, 20);
  const std::int16_t count = GetI16(p, 24);
  // Replaces the one-byte width that DecodeCommonHeader1 put in the same field, so the body has to
  // be decoded after the header.
  r.width = GetI16(p, 26);
  r.aspect = GetF32(p, 28);
  // Checked before the count is narrowed to the one-byte length below; a larger or negative value
  // would otherwise wrap to a plausible length.
  if (count < 0 || count > kShortStringMax) return false;
  const std::uint8_t* q = source.Piece(4);
  if (!q) return false;
  if (!DecodeStoredString(r.font, kFontNameMax, q + 4)) return false;
  r.base = GetF32(q, 16);
  r.hite = GetF32(q, 20);
  r.WinFontNum = GetU8(q, 24);
  // The characters are gathered in a local string, so a missing piece leaves the old r.txt whole,
  // although other fields have already changed by then.
  TShortString text;
  text.len = static_cast<std::uint8_t>(count);
  const int pieces = TextPieceCount(count);
  for (int k = 0; k < pieces; ++k) {
    const std::uint8_t* t = source.Piece(5 + k);
    if (!t) return false;
    for (int i = 0; i < kTextChunk && kTextChunk * k + i < count; ++i) text.ch[kTextChunk * k + i] = static_cast<char>(t[4 + i]);
  }
  r.txt = text;
  return true;
}

// ---- disTxt (10) ----

void EncodeDimension(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint2(p, 4, r.dmpt1);
  PutPoint2(p, 12, r.dmpt2);
  PutF32(p, 20, r.base);
  PutF32(p, 24, r.base);
  PutU8(p, 28, r.WinFont);

  p = image.Piece(4);
  PutPoint2(p, 4, r.dmpt3);
  PutPoint2(p, 12, r.dmtxtpt);
  PutF32(p, 20, r.base);
  PutF32(p, 24, r.base);

  p = image.Piece(5);
  // The position in the list fixes the offset: entry i lies at byte 4 + 4 * i, so dmang, entry 4,
  // is at byte 20. The list in DecodeDimension must keep the same order.
  const float piece5[] = {r.dmexo1, r.dmexo2, r.dmexe, r.dmdli, r.dmang, r.dmdis, r.dmtolp};
  for (int i = 0; i < 7; ++i) PutF32(p, 4 + 4 * i, piece5[i]);

  p = image.Piece(6);
  const float piece6[] = {r.dmovr, r.dmfudge, r.dmtxtsz, r.dmarrsz, r.arratio, r.dmangl, r.dmtolm};
  for (int i = 0; i < 7; ++i) PutF32(p, 4 + 4 * i, piece6[i]);

  p = image.Piece(7);
  // Base and hite sit at entries 2 and 3, bytes 12 and 16. This is the copy of base that is read
  // back.
  const float piece7[] = {r.dmaspt, r.dmtang, r.base, r.hite, r.dmslnt};
  for (int i = 0; i < 5; ++i) PutF32(p, 4 + 4 * i, piece7[i]);
  PutI16(p, 24, r.dminc);
  PutI16(p, 26, 0);
  PutFlag16(p, 28, r.dmtol);
  PutFlag16(p, 30, r.dmlim);

  p = image.Piece(8);
  // The leader count is stored even when dmldr is false and no leader pieces follow.
  PutI16(p, 4, r.dmlpts);
  PutI16(p, 6, r.dmtxtwt);
  PutI16(p, 8, r.dmtic);
  PutI16(p, 10, r.dmtype);
  // Each flag takes a 16-bit slot from byte 12 on, so dmman, entry 5, is at byte 22. Reordering
  // the list changes the stored meaning.
  const bool flags[] = {r.dmldr, r.dmtih, r.dmtoh, r.dmse1, r.dmse2, r.dmman, r.dmassoc, r.dmtad};
  for (int i = 0; i < 8; ++i) PutFlag16(p, 12 + 2 * i, flags[i]);

  p = image.Piece(9);
  PutPoint2(p, 4, r.frstpt);
  PutFlag16(p, 12, r.nolftmk);
  PutFlag16(p, 14, r.nortmk);
  PutI16(p, 16, r.ticwgt);
  PutFlag16(p, 18, r.dinstd);
  PutF32(p, 20, r.txtoff);
  PutI16(p, 24, r.txtclr);
  PutI16(p, 26, r.ticclr);
  PutF32(p, 28, r.base);

  EncodeStoredString(r.dmfont, kFontNameMax, image.Piece(10) + 4);

  if (r.dmldr) {
    // Two points share a piece: point 3 goes to piece 11 + 3/2 = 12 at byte 4 + 8 * 1 = 12.
    for (int i = 0; i < r.dmlpts; ++i) PutPoint2(image.Piece(11 + i / 2), 4 + 8 * (i % 2), r.dmldrpt[i]);
  }
}

// Reads the pieces in ascending order and stops at the first one missing. Points met before piece
// 7 get a provisional z of 0, since base is not known yet.
bool DecodeDimension(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.dmpt1 = GetPoint2(p, 4, 0);
  r.dmpt2 = GetPoint2(p, 12, 0);
  r.WinFont = GetU8(p, 28);

  if (!(p = source.Piece(4))) return false;
  r.dmpt3 = GetPoint2(p, 4, 0);
  r.dmtxtpt = GetPoint2(p, 12, 0);

  if (!(p = source.Piece(5))) return false;
  {
    float* fields[] = {&r.dmexo1, &r.dmexo2, &r.dmexe, &r.dmdli, &r.dmang, &r.dmdis, &r.dmtolp};
    for (int i = 0; i < 7; ++i) *fields[i] = GetF32(p, 4 + 4 * i);
  }

  if (!(p = source.Piece(6))) return false;
  {
    float* fields[] = {&r.dmovr, &r.dmfudge, &r.dmtxtsz, &r.dmarrsz, &r.arratio, &r.dmangl, &r.dmtolm};
    for (int i = 0; i < 7; ++i) *fields[i] = GetF32(p, 4 + 4 * i);
  }

  if (!(p = source.Piece(7))) return false;
  {
    float* fields[] = {&r.dmaspt, &r.dmtang, &r.base, &r.hite, &r.dmslnt};
    for (int i = 0; i < 5; ++i) *fields[i] = GetF32(p, 4 + 4 * i);
  }
  r.dminc = GetI16(p, 24);
  r.dmtol = GetBit0(p, 28);
  r.dmlim = GetBit0(p, 30);

  if (!(p = source.Piece(8))) return false;
  const std::int16_t leaderCount = GetI16(p, 4);
  // The limit protects dmldrpt, which is filled below, and is checked even when no leader is
  // present.
  if (leaderCount < 0 || leaderCount > kMaxLeaderPoints) return false;
  r.dmlpts = leaderCount;
  r.dmtxtwt = GetI16(p, 6);
  r.dmtic = GetI16(p, 8);
  r.dmtype = GetI16(p, 10);
  {
    bool* flags[] = {&r.dmldr, &r.dmtih, &r.dmtoh, &r.dmse1, &r.dmse2, &r.dmman, &r.dmassoc, &r.dmtad};
    for (int i = 0; i < 8; ++i) *flags[i] = GetBit0(p, 12 + 2 * i);
  }

  if (!(p = source.Piece(9))) return false;
  r.frstpt = GetPoint2(p, 4, 0);
  r.nolftmk = GetBit0(p, 12);
  r.nortmk = GetBit0(p, 14);
  r.ticwgt = GetI16(p, 16);
  r.dinstd = GetBit0(p, 18);
  r.txtoff = GetF32(p, 20);
  r.txtclr = GetI16(p, 24);
  r.ticclr = GetI16(p, 26);

  if (!(p = source.Piece(10))) return false;
  if (!DecodeStoredString(r.dmfont, kFontNameMax, p + 4)) return false;

  // Base has been read by now, so the five points that were given z 0 are lifted to the base
  // height together.
  for (TVec3* v : {&r.dmpt1, &r.dmpt2, &r.dmpt3, &r.dmtxtpt, &r.frstpt}) v->z = r.base;
  if (r.dmldr) {
    // Relies on dmldr and dmlpts already taken from piece 8. A leader with no points still needs
    // piece 11 to be readable.
    const int pieces = LeaderPieceCount(r);
    for (int k = 0; k < pieces; ++k) {
      if (!(p = source.Piece(11 + k))) return false;
      for (int i = 2 * k; i < std::min<int>(r.dmlpts, 2 * k + 2); ++i) r.dmldrpt[i] = GetPoint2(p, 4 + 8 * (i % 2), r.base);
    }
  }
  return true;
}

// ---- symbol (11), xref (12) ----

// The 64-byte name field lies over bytes 4-31 of piece 3, 4-31 of piece 4 and 4-11 of piece 5.
constexpr int kSymbolNameField = 1 + kSymbolNameMax;

// The name is built whole in a local field and then cut into 28, 28 and 8 bytes, so a long name
// runs across piece borders with its length byte at the start of piece 3.
void EncodeSymbol(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t field[kSymbolNameField];
  EncodeStoredString(r.symname, kSymbolNameMax, field);
  std::memcpy(image.Piece(3) + 4, field, kDataBytes);
  std::memcpy(image.Piece(4) + 4, field + kDataBytes, kDataBytes);
  std::memcpy(image.Piece(5) + 4, field + 2 * kDataBytes, kSymbolNameField - 2 * kDataBytes);
  // A reference drawing's loaded store is never stored: the field holds 0.
  PutAddress(image.Piece(6), 4, r.type == TEntityType::xref ? TEntityAddress{0, 0} : r.defAddr);
  EncodeMatrixPieces(r.modmat, image.Piece(7), image.Piece(8));
}

bool DecodeSymbol(TEntityRecord& r, TPieceSource& source) {
  std::uint8_t field[kSymbolNameField];
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  std::memcpy(field, p + 4, kDataBytes);
  if (!(p = source.Piece(4))) return false;
  std::memcpy(field + kDataBytes, p + 4, kDataBytes);
  if (!(p = source.Piece(5))) return false;
  std::memcpy(field + 2 * kDataBytes, p + 4, kSymbolNameField - 2 * kDataBytes);
  if (!DecodeStoredString(r.symname, kSymbolNameMax, field)) return false;
  if (!(p = source.Piece(6))) return false;
  // An xref gets a zero address whatever the piece contains. The type must already have been set
  // from the header for this choice to work.
  r.defAddr = r.type == TEntityType::xref ? TEntityAddress{0, 0} : GetAddress(p, 4);
  // Both piece pointers are in use at once, so the source must keep piece 7 valid while it fetches
  // piece 8.
  const std::uint8_t* first = source.Piece(7);
  if (!first) return false;
  const std::uint8_t* second = source.Piece(8);
  if (!second) return false;
  DecodeMatrixPieces(r.modmat, first, second);
  return true;
}

// ---- polygon (14), slab3d (23), hole3d (28) ----

void EncodePolygon(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutU8(p, 8, static_cast<unsigned>(r.npnts));
  PutFlag8(p, 9, r.convex);
  PutFlag8(p, 10, r.slab);
  PutAddress(p, 12, r.firstHole);
  PutPoint(p, 16, r.thick);
  PutAddress(p, 28, r.lastHole);
  // An odd count writes the second half of the last piece all the same.
  for (int k = 0; 2 * k < r.npnts; ++k) {
    // Two vertices and their two edge flags share a piece. Five vertices take pieces 4 to 6, and
    // the last of these also carries array element 5.
    std::uint8_t* q = image.Piece(4 + k);
    PutPoint(q, 4, r.poly[2 * k]);
    PutPoint(q, 16, r.poly[2 * k + 1]);
    PutFlag8(q, 28, r.isln[2 * k]);
    PutFlag8(q, 29, r.isln[2 * k + 1]);
  }
}

bool DecodePolygon(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  const int count = GetU8(p, 8);
  // The count is read as an unsigned byte, so only the upper limit needs checking.
  if (count > kMaxPolygonVertices) return false;
  r.npnts = static_cast<std::int16_t>(count);
  r.convex = GetBit0(p, 9);
  r.slab = GetBit0(p, 10);
  r.firstHole = GetAddress(p, 12);
  r.thick = GetPoint(p, 16);
  r.lastHole = GetAddress(p, 28);
  // Clears the whole array first, so vertices beyond the last piece read are zero and not left
  // over from an earlier use of the record.
  for (TVec3& v : r.poly) v = ZeroVec;
  for (int k = 0; 2 * k < count; ++k) {
    const std::uint8_t* q = source.Piece(4 + k);
    if (!q) return false;
    r.poly[2 * k] = GetPoint(q, 4);
    r.poly[2 * k + 1] = GetPoint(q, 16);
    r.isln[2 * k] = GetBit0(q, 28);
    r.isln[2 * k + 1] = GetBit0(q, 29);
  }
  return true;
}

// ---- property (15) ----

// Pieces 8 to 11 carry one run of 112 data bytes: the reserved word, ent_num, dim, direc, block,
// level, zone, room, prop_strt, 16 reserved bytes, the four materials and prop_ang.
constexpr int kPropertyRun = 4 * kDataBytes;

// Copies propData raw into pieces 3 to 7, the packed run into 8 to 11, and the text with its size
// into 12.
void EncodeProperty(const TEntityRecord& r, TEntityImage& image) {
  for (int i = 0; i < 5; ++i) std::memcpy(image.Piece(3 + i) + 4, r.propData + kDataBytes * i, kDataBytes);
  // Fields are packed here before being cut because some cross a piece border: material1 starts at
  // run byte 44 and the next cut is at 56. The fields cover the run without gaps, so no unset byte
  // of this array gets stored.
  std::uint8_t run[kPropertyRun];
  std::memcpy(run, r.propReserved, 4);
  // Offsets into the run count from its own start, without the 4 leading bytes of a piece. Run
  // byte 4 ends up at byte 8 of piece 8.
  PutI16(run, 4, r.ent_num);
  run[6] = static_cast<std::uint8_t>(r.dim);
  run[7] = static_cast<std::uint8_t>(r.direc);
  std::memcpy(run + 8, r.block, 2);
  std::memcpy(run + 10, r.level, 2);
  std::memcpy(run + 12, r.zone, 2);
  std::memcpy(run + 14, r.room, 2);
  PutPoint(run, 16, r.prop_strt);
  std::memcpy(run + 28, r.propReserved16, 16);
  std::memcpy(run + 44, r.material1, kMaterialLength);
  std::memcpy(run + 60, r.material2, kMaterialLength);
  std::memcpy(run + 76, r.material3, kMaterialLength);
  std::memcpy(run + 92, r.material4, kMaterialLength);
  PutF32(run, 108, r.prop_ang);
  for (int i = 0; i < 4; ++i) std::memcpy(image.Piece(8 + i) + 4, run + kDataBytes * i, kDataBytes);
  std::uint8_t* p = image.Piece(12);
  EncodeStoredString(r.prop_str, kPropertyTextMax, p + 4);
  PutF32(p, 28, r.prop_size);
}

bool DecodeProperty(TEntityRecord& r, TPieceSource& source) {
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t* p = source.Piece(3 + i);
    if (!p) return false;
    std::memcpy(r.propData + kDataBytes * i, p + 4, kDataBytes);
  }
  // The four pieces are joined again before any field is read, since a field may lie partly in one
  // piece and partly in the next.
  std::uint8_t run[kPropertyRun];
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* p = source.Piece(8 + i);
    if (!p) return false;
    std::memcpy(run + kDataBytes * i, p + 4, kDataBytes);
  }
  std::memcpy(r.propReserved, run, 4);
  r.ent_num = GetI16(run, 4);
  r.dim = static_cast<char>(run[6]);
  r.direc = static_cast<char>(run[7]);
  std::memcpy(r.block, run + 8, 2);
  std::memcpy(r.level, run + 10, 2);
  std::memcpy(r.zone, run + 12, 2);
  std::memcpy(r.room, run + 14, 2);
  r.prop_strt = GetPoint(run, 16);
  std::memcpy(r.propReserved16, run + 28, 16);
  std::memcpy(r.material1, run + 44, kMaterialLength);
  std::memcpy(r.material2, run + 60, kMaterialLength);
  std::memcpy(r.material3, run + 76, kMaterialLength);
  std::memcpy(r.material4, run + 92, kMaterialLength);
  r.prop_ang = GetF32(run, 108);
  const std::uint8_t* p = source.Piece(12);
  if (!p) return false;
  if (!DecodeStoredString(r.prop_str, kPropertyTextMax, p + 4)) return false;
  r.prop_size = GetF32(p, 28);
  return true;
}

// ---- contour (18) ----

void EncodeContour(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutU8(p, 4, static_cast<unsigned>(r.cnpnt));
  PutU8(p, 5, static_cast<unsigned>(r.cmode));
  PutU8(p, 6, static_cast<unsigned>(r.cdivs));
  PutF32(p, 8, r.cstiff);
  p = image.Piece(4);
  PutPoint(p, 4, r.ctang1);
  PutPoint(p, 16, r.ctang2);
  // Knots go two to a piece from piece 5. Three knots use pieces 5 and 6, and the second half of
  // piece 6 is filled from the array slot after the last knot.
  for (int k = 0; 2 * k < r.cnpnt; ++k) {
    std::uint8_t* q = image.Piece(5 + k);
    PutPoint(q, 4, r.cknot[2 * k]);
    PutPoint(q, 16, r.cknot[2 * k + 1]);
  }
}

bool DecodeContour(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  const int count = GetU8(p, 4);
  // Must come before the loop, as the count decides how far cknot is written.
  if (count > kMaxContourKnots) return false;
  r.cnpnt = static_cast<std::int16_t>(count);
  r.cmode = GetU8(p, 5);
  r.cdivs = GetU8(p, 6);
  r.cstiff = GetF32(p, 8);
  if (!(p = source.Piece(4))) return false;
  r.ctang1 = GetPoint(p, 4);
  r.ctang2 = GetPoint(p, 16);
  for (int k = 0; 2 * k < count; ++k) {
    const std::uint8_t* q = source.Piece(5 + k);
    if (!q) return false;
    r.cknot[2 * k] = GetPoint(q, 4);
    r.cknot[2 * k + 1] = GetPoint(q, 16);
  }
  return true;
}

// ---- polyline (25) ----

void EncodePolyline(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutAddress(p, 4, r.firstVertex);
  PutAddress(p, 8, r.lastVertex);
  // Three flags share a byte, with 1 for pclos, 2 for Voids and 4 for Cover. A closed, covered
  // polyline without voids stores 5.
  PutU8(p, 12, (r.pclos ? 1u : 0u) | (r.Voids ? 2u : 0u) | (r.Cover ? 4u : 0u));
  PutU8(p, 13, static_cast<unsigned>(r.Typ));
  PutU8(p, 14, r.WinFontFlag);
  PutU8(p, 15, 0);
  PutF32(p, 16, r.base);
  PutF32(p, 20, r.hite);
  PutAddress(p, 24, r.firstVoid);
  PutAddress(p, 28, r.lastVoid);
}

bool DecodePolyline(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.firstVertex = GetAddress(p, 4);
  r.lastVertex = GetAddress(p, 8);
  const std::uint8_t flags = GetU8(p, 12);
  r.pclos = (flags & 1) != 0;
  r.Voids = (flags & 2) != 0;
  r.Cover = (flags & 4) != 0;
  r.Typ = GetU8(p, 13);
  r.WinFontFlag = GetU8(p, 14);
  r.base = GetF32(p, 16);
  r.hite = GetF32(p, 20);
  r.firstVoid = GetAddress(p, 24);
  r.lastVoid = GetAddress(p, 28);
  return true;
}

// The counts the layouts spread over pieces, checked before anything is written.
bool CountsFit(const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::bezier:
    case TEntityType::bSpline: return r.num >= 0 && r.num <= kMaxControlPoints;
    case TEntityType::disTxt: return r.dmlpts >= 0 && r.dmlpts <= kMaxLeaderPoints;
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::hole3d: return r.npnts >= 0 && r.npnts <= kMaxPolygonVertices;
    case TEntityType::contour: return r.cnpnt >= 0 && r.cnpnt <= kMaxContourKnots;
    default: return true;
  }
}

}  // namespace

bool IsEntityTypeCode(int code) { return code >= 1 && code <= kMaxEntityType; }

// Code 27 and shell lie inside the valid range but have no body layout, so they can be neither
// encoded nor decoded.
bool HasStoredLayout(TEntityType type) {
  const int code = static_cast<int>(type);
  return IsEntityTypeCode(code) && code != 27 && type != TEntityType::shell;
}

// Gives the number of pieces including the two header pieces, which is also the highest piece
// number the entity uses. A type with no case here gives 0.
int EntityPieceCount(const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::pt:
    case TEntityType::line3:
    case TEntityType::polyline:
    case TEntityType::auxline:
    case TEntityType::wallDimLink: return 3;
    case TEntityType::ellipse:
    case TEntityType::skewbox:
    case TEntityType::wall:
    case TEntityType::wallOpen:
    case TEntityType::wallRoof: return 4;
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::revsurf:
    case TEntityType::walljunc: return 5;
    case TEntityType::trunc3d:
    case TEntityType::rohbau: return 6;
    case TEntityType::symbol:
    case TEntityType::xref: return 8;
    case TEntityType::bezsurf: return 11;
    case TEntityType::property:
    case TEntityType::wallDim: return 12;
    case TEntityType::bezier:
    // The count of the last piece equals its number: 7 points give 4 + 6 div 3 = 6, matching the
    // pieces 4 to 6 that DecodeCurve reads.
    case TEntityType::bSpline: return 4 + PascalDiv(Clamp(r.num, kMaxControlPoints) - 1, 3);
    case TEntityType::chars: return 4 + TextPieceCount(r.txt.len);
    case TEntityType::disTxt: return 10 + LeaderPieceCount(r);
    case TEntityType::polygon:
    case TEntityType::slab3d:
    // Rounds up to whole pairs: 5 vertices give 3 + 6/2 = 6, and none gives 3, the fixed piece
    // alone.
    case TEntityType::hole3d: return 3 + (Clamp(r.npnts, kMaxPolygonVertices) + 1) / 2;
    case TEntityType::contour: return 4 + (Clamp(r.cnpnt, kMaxContourKnots) + 1) / 2;
    default: return 0;
  }
}

// The size an image must have to be encoded. A rohbau occupies 6 pieces but is accepted with an
// image of 5; for other types the two counts agree.
int EncodedPieceCount(const TEntityRecord& r) {
  return r.type == TEntityType::rohbau ? 5 : EntityPieceCount(r);
}

// Repairs the value in place and returns the opposite of what RepairSingle reports. The callers
// here want only the repair and ignore the result.
bool SanitizeSingle(float& value) { return !RepairSingle(value); }

// The type is a parameter, so the stored code need not be r.type. Bytes 18 to 19 and 28 to 31 are
// left alone for the caller; EncodeHeaderPiece1 fills them.
void EncodeCommonHeader1(const TEntityRecord& r, TEntityType type, std::uint8_t* p) {
  PutAddress(p, 4, r.next);
  PutAddress(p, 8, r.prev);
  PutU8(p, 12, static_cast<unsigned>(type));
  PutU8(p, 13, static_cast<unsigned>(r.color));
  PutU8(p, 14, static_cast<unsigned>(r.linetype));
  PutU8(p, 15, static_cast<unsigned>(r.width));
  PutU8(p, 16, static_cast<unsigned>(r.attr));
  PutU8(p, 17, static_cast<unsigned>(r.visLvl));
  PutF32(p, 20, r.ovrshut);
  PutF32(p, 24, r.factor);
}

// Leaves bytes 28 to 31 to the caller, where EncodeHeaderPiece2 puts the index.
void EncodeCommonHeader2(const TEntityRecord& r, std::uint8_t* p) {
  PutAddress(p, 4, r.layer);
  PutI16(p, 8, r.user0);
  PutI16(p, 10, r.user1);
  PutI16(p, 12, r.user2);
  PutI16(p, 14, r.user3);
  PutU16(p, 16, r.ss);
  PutAddress(p, 20, r.attrHead);
  PutAddress(p, 24, r.attrTail);
}

void DecodeCommonHeader1(TEntityRecord& r, const std::uint8_t* p) {
  r.next = GetAddress(p, 4);
  r.prev = GetAddress(p, 8);
  // The cast accepts any byte, so the type may be one that does not exist. DecodeEntity checks it
  // before using it to choose a body.
  r.type = static_cast<TEntityType>(GetU8(p, 12));
  r.color = GetU8(p, 13);
  r.linetype = GetU8(p, 14);
  r.width = GetU8(p, 15);
  r.attr = GetU8(p, 16);
  r.visLvl = GetU8(p, 17);
  r.ovrshut = GetF32(p, 20);
  r.factor = GetF32(p, 24);
}

void DecodeCommonHeader2(TEntityRecord& r, const std::uint8_t* p) {
  r.layer = GetAddress(p, 4);
  r.user0 = GetI16(p, 8);
  r.user1 = GetI16(p, 10);
  r.user2 = GetI16(p, 12);
  r.user3 = GetI16(p, 14);
  r.ss = GetU16(p, 16);
  r.attrHead = GetAddress(p, 20);
  r.attrTail = GetAddress(p, 24);
}

void EncodeHeaderPiece1(const TEntityRecord& r, std::uint8_t* p) {
  EncodeCommonHeader1(r, r.type, p);
  PutI16(p, 18, r.WallIndex);
  PutI16(p, 28, r.lastWallIndex);
  // The flag word is read from the piece and written back with only the hatched bit changed, so
  // the piece must already hold the current flags. With 3 stored, hatched gives 7; with 7 stored,
  // not hatched gives 3. The group end bit is kept from the piece as well, so r.last has no
  // influence here.
  const std::uint16_t flags = GetU16(p, 30);
  PutU16(p, 30, r.hatched ? (flags | kFlagHatched) : (flags & ~kFlagHatched));
}

void EncodeHeaderPiece2(const TEntityRecord& r, std::uint8_t* p) {
  EncodeCommonHeader2(r, p);
  PutI32(p, 28, r.index);
}

void DecodeHeaderPiece1(TEntityRecord& r, const std::uint8_t* p) {
  DecodeCommonHeader1(r, p);
  r.WallIndex = GetI16(p, 18);
  r.lastWallIndex = GetI16(p, 28);
  const std::uint16_t flags = GetU16(p, 30);
  r.last = (flags & kEntityFlagGroupEnd) != 0;
  r.hatched = (flags & kFlagHatched) != 0;
}

void DecodeHeaderPiece2(TEntityRecord& r, const std::uint8_t* p) {
  DecodeCommonHeader2(r, p);
  r.index = GetI32(p, 28);
}

// Changes the record itself, which the encoders cannot do because they take it as const. Neither
// EncodeEntity nor EncodeEntityBody calls it, so whoever writes an entity has to call it first.
void PrepareEntityForWrite(TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline:
      SanitizeSingle(r.pt1.z);
      SanitizeSingle(r.pt2.z);
      break;
    case TEntityType::pt:
      SanitizeSingle(r.mrkpnt.z);
      SanitizeSingle(r.mrkvec.z);
      break;
    case TEntityType::circle:
      SanitizeSingle(r.base);
      SanitizeSingle(r.hite);
      break;
    case TEntityType::arc:
      SanitizeSingle(r.base);
      SanitizeSingle(r.hite);
      // Only arcs need this, because a circle's angles are not stored.
      NormaliseArcAngles(r.Startang, r.Endang);
      break;
    case TEntityType::chars:
      SanitizeSingle(r.start.x);
      SanitizeSingle(r.start.y);
      break;
    default: break;
  }
}

bool EncodeEntityBody(const TEntityRecord& r, TEntityImage& image) {
  // Repeats the test of EncodeEntity because this function can also be called alone, to rewrite a
  // body while pieces 1 and 2 stay as they are.
  if (!HasStoredLayout(r.type) || !CountsFit(r) || image.count < EncodedPieceCount(r)) return false;
  switch (r.type) {
    case TEntityType::line: EncodeLine(r, image); return true;
    case TEntityType::line3:
    case TEntityType::auxline: EncodeLine3(r, image); return true;
    case TEntityType::circle: EncodeCircle(r, image); return true;
    case TEntityType::arc: EncodeArc(r, image); return true;
    case TEntityType::bezier:
    case TEntityType::bSpline: EncodeCurve(r, image); return true;
    case TEntityType::pt: EncodePoint(r, image); return true;
    case TEntityType::ellipse: EncodeEllipse(r, image); return true;
    case TEntityType::chars: EncodeText(r, image); return true;
    case TEntityType::disTxt: EncodeDimension(r, image); return true;
    case TEntityType::symbol:
    case TEntityType::xref: EncodeSymbol(r, image); return true;
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::hole3d: EncodePolygon(r, image); return true;
    case TEntityType::property: EncodeProperty(r, image); return true;
    case TEntityType::contour: EncodeContour(r, image); return true;
    case TEntityType::polyline: EncodePolyline(r, image); return true;
    default: return EncodeSolidBody(r, image);
  }
}

bool EncodeEntity(const TEntityRecord& r, TEntityImage& image) {
  // Tested before the header is written, so an entity refused here leaves the image unchanged. A
  // false from EncodeSolidBody comes later, when the header is already in place.
  if (!HasStoredLayout(r.type) || !CountsFit(r) || image.count < EncodedPieceCount(r)) return false;
  EncodeHeaderPiece1(r, image.Piece(1));
  EncodeHeaderPiece2(r, image.Piece(2));
  return EncodeEntityBody(r, image);
}

// Chooses by r.type, so the caller must have decoded header piece 1 or set the type itself.
bool DecodeEntityBody(TEntityRecord& r, TPieceSource& source) {
  switch (r.type) {
    case TEntityType::line: return DecodeLine(r, source);
    case TEntityType::line3:
    case TEntityType::auxline: return DecodeLine3(r, source);
    case TEntityType::circle: return DecodeCircle(r, source);
    case TEntityType::arc: return DecodeArc(r, source);
    case TEntityType::bezier:
    case TEntityType::bSpline: return DecodeCurve(r, source);
    case TEntityType::pt: return DecodePoint(r, source);
    case TEntityType::ellipse: return DecodeEllipse(r, source);
    case TEntityType::chars: return DecodeText(r, source);
    case TEntityType::disTxt: return DecodeDimension(r, source);
    case TEntityType::symbol:
    case TEntityType::xref: return DecodeSymbol(r, source);
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::hole3d: return DecodePolygon(r, source);
    case TEntityType::property: return DecodeProperty(r, source);
    case TEntityType::contour: return DecodeContour(r, source);
    case TEntityType::polyline: return DecodePolyline(r, source);
    default: return HasStoredLayout(r.type) && DecodeSolidBody(r, source);
  }
}

bool DecodeEntity(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(1);
  if (!p) return false;
  DecodeHeaderPiece1(r, p);
  // An unknown type is noted but not acted on until piece 2 is read. The links, layer and other
  // header fields are thus filled in even though the result is false.
  const bool typeKnown = IsEntityTypeCode(static_cast<int>(r.type));
  if (!(p = source.Piece(2))) return false;
  DecodeHeaderPiece2(r, p);
  return typeKnown && DecodeEntityBody(r, source);
}

// Stores 12 of the 16 elements, six to a piece; 3, 7, 11 and 15 are left out because
// DecodeMatrixPieces sets them to fixed values.
void EncodeMatrixPieces(const TMat4& matrix, std::uint8_t* first, std::uint8_t* second) {
  auto put = [&](std::uint8_t* p, int at, int element) {
    // A copy is repaired, as the matrix is const; the caller's elements stay unrepaired.
    float v = matrix.m[element];
    SanitizeSingle(v);
    PutF32(p, at, v);
  };
  // Elements 12 to 14 come first, so element 0 lies at byte 4 + 4 * 3 = 16 of the first piece.
  // DecodeMatrixPieces repeats both lists and they must stay equal.
  const int firstOrder[] = {12, 13, 14, 0, 1, 2};
  const int secondOrder[] = {4, 5, 6, 8, 9, 10};
  for (int i = 0; i < 6; ++i) {
    put(first, 4 + 4 * i, firstOrder[i]);
    put(second, 4 + 4 * i, secondOrder[i]);
  }
}

void DecodeMatrixPieces(TMat4& matrix, const std::uint8_t* first, const std::uint8_t* second) {
  const int firstOrder[] = {12, 13, 14, 0, 1, 2};
  const int secondOrder[] = {4, 5, 6, 8, 9, 10};
  for (int i = 0; i < 6; ++i) {
    matrix.m[firstOrder[i]] = GetF32(first, 4 + 4 * i);
    matrix.m[secondOrder[i]] = GetF32(second, 4 + 4 * i);
  }
  // These four elements are not stored. They are set to 0, 0, 0 and 1 so that nothing from the
  // record's former matrix remains.
  matrix.m[3] = matrix.m[7] = matrix.m[11] = 0;
  matrix.m[15] = 1;
  for (float& v : matrix.m) SanitizeSingle(v);
}

// Writes 1 + capacity bytes: a length byte, the characters, then zeros. A longer text is cut to
// capacity without any sign to the caller, so "ABCD" with capacity 3 is stored as 3, A, B, C.
void EncodeStoredString(const TShortString& text, int capacity, std::uint8_t* field) {
  const int length = std::min<int>(text.len, capacity);
  field[0] = static_cast<std::uint8_t>(length);
  for (int i = 0; i < capacity; ++i) field[1 + i] = i < length ? static_cast<std::uint8_t>(text.ch[i]) : 0;
}

bool DecodeStoredString(TShortString& text, int capacity, const std::uint8_t* field) {
  const int length = field[0];
  // A length beyond the capacity would read past the field into whatever follows it, so the field
  // is rejected and text keeps its old value.
  if (length > capacity) return false;
  TShortString result;
  result.len = static_cast<std::uint8_t>(length);
  for (int i = 0; i < length; ++i) result.ch[i] = static_cast<char>(field[1 + i]);
  text = result;
  return true;
}

}  // namespace kv
