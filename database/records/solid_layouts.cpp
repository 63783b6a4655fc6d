/*
 * Translates the type-specific part of solids, surfaces, the rohbau element and the wall family
 * between a TEntityRecord and its stored 32-byte pieces, from piece 3 on. EncodeSolidBody and
 * DecodeSolidBody switch on the record's type and hand over to a matching pair of helpers, so the
 * type must be set before either is called. Fields begin at byte 4 of a piece or later. The two
 * halves of a pair spell out the same offsets by hand and have to change together. Decoders fill
 * the record as they go, so a false result can leave it partly updated.
 */
#include "database/records/solid_layouts.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "database/store/stored_bytes.h"

namespace kv {
namespace {

// ---- The solids: parameters in piece 3, then the matrix ----

void PutFloats(std::uint8_t* p, int at, std::initializer_list<float> values) {
  // The offset advances by 4, the width of a stored float, so the list order is the storage order.
  // Three values from byte 4 fill bytes 4 to 15, and the next field can start at 16.
  for (float v : values) {
    PutF32(p, at, v);
    at += 4;
  }
}

void GetFloats(const std::uint8_t* p, int at, std::initializer_list<float*> fields) {
  for (float* v : fields) {
    *v = GetF32(p, at);
    at += 4;
  }
}

// The parameters go into piece 3 and the matrix into the two pieces after the last one used: 4 and
// 5, or 5 and 6 for trunc3d. The division bytes and the clos flag directly follow the floats, or
// the centre in the case of cone3d.
void EncodeSolid(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  int matrixPiece = 4;
  switch (r.type) {
    case TEntityType::arc3d:
      PutFloats(p, 4, {r.rad, r.bang, r.eang});
      // Just the low byte survives, so 300 (0x12C) is stored as 0x2C and comes back as 44.
      PutU8(p, 16, static_cast<unsigned>(r.division));
      PutFlag8(p, 17, r.clos);
      break;
    case TEntityType::cylin3d:
      PutFloats(p, 4, {r.rad, r.cylLen, r.bang, r.eang});
      PutU8(p, 20, static_cast<unsigned>(r.division));
      PutFlag8(p, 21, r.clos);
      break;
    case TEntityType::cone3d:
      PutFloats(p, 4, {r.rad, r.bang, r.eang});
      PutPoint(p, 16, r.cent);
      PutU8(p, 28, static_cast<unsigned>(r.division));
      PutFlag8(p, 29, r.clos);
      break;
    case TEntityType::torus3d:
      PutFloats(p, 4, {r.rad1, r.rad2, r.bang1, r.bang2, r.eang1, r.eang2});
      PutU8(p, 28, static_cast<unsigned>(r.division1));
      PutU8(p, 29, static_cast<unsigned>(r.division2));
      PutFlag8(p, 30, r.clos);
      break;
    case TEntityType::dome3d:
      PutFloats(p, 4, {r.rad, r.bang1, r.bang2, r.eang1, r.eang2});
      PutU8(p, 24, static_cast<unsigned>(r.division1));
      PutU8(p, 25, static_cast<unsigned>(r.division2));
      PutFlag8(p, 26, r.clos);
      break;
    case TEntityType::trunc3d: {
      // Four floats, a division and a flag use bytes 4 to 21, which leaves too little of the piece
      // for a 12-byte centre. The centre goes into piece 4 instead and moves the matrix on by one
      // piece.
      PutFloats(p, 4, {r.rad1, r.rad2, r.bang, r.eang});
      PutU8(p, 20, static_cast<unsigned>(r.division));
      PutFlag8(p, 21, r.clos);
      std::uint8_t* q = image.Piece(4);
      PutPoint(q, 4, r.cent);
      // The centre is written a second time in bytes 16 to 27; DecodeSolid takes the copy at byte
      // 4 and skips this one.
      PutPoint(q, 16, r.cent);
      PutI16(q, 28, 0);
      matrixPiece = 5;
      break;
    }
    default: return;
  }
  EncodeMatrixPieces(r.modmat, image.Piece(matrixPiece), image.Piece(matrixPiece + 1));
}

// The case chosen by r.type fixes both the offsets in piece 3 and the piece where the matrix
// starts. The bytes themselves are not compared with the type, so it must be right beforehand.
bool DecodeSolid(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  int matrixPiece = 4;
  switch (r.type) {
    case TEntityType::arc3d:
      GetFloats(p, 4, {&r.rad, &r.bang, &r.eang});
      r.division = GetU8(p, 16);
      r.clos = GetBit0(p, 17);
      break;
    case TEntityType::cylin3d:
      GetFloats(p, 4, {&r.rad, &r.cylLen, &r.bang, &r.eang});
      r.division = GetU8(p, 20);
      r.clos = GetBit0(p, 21);
      break;
    case TEntityType::cone3d:
      GetFloats(p, 4, {&r.rad, &r.bang, &r.eang});
      r.cent = GetPoint(p, 16);
      r.division = GetU8(p, 28);
      r.clos = GetBit0(p, 29);
      break;
    case TEntityType::torus3d:
      GetFloats(p, 4, {&r.rad1, &r.rad2, &r.bang1, &r.bang2, &r.eang1, &r.eang2});
      r.division1 = GetU8(p, 28);
      r.division2 = GetU8(p, 29);
      r.clos = GetBit0(p, 30);
      break;
    case TEntityType::dome3d:
      GetFloats(p, 4, {&r.rad, &r.bang1, &r.bang2, &r.eang1, &r.eang2});
      r.division1 = GetU8(p, 24);
      r.division2 = GetU8(p, 25);
      r.clos = GetBit0(p, 26);
      break;
    case TEntityType::trunc3d: {
      GetFloats(p, 4, {&r.rad1, &r.rad2, &r.bang, &r.eang});
      r.division = GetU8(p, 20);
      r.clos = GetBit0(p, 21);
      const std::uint8_t* q = source.Piece(4);
      if (!q) return false;
      r.cent = GetPoint(q, 4);
      matrixPiece = 5;
      break;
    }
    default: return false;
  }
  // DecodeMatrixPieces needs both pieces at once, so the source has to keep the first readable
  // while the second is fetched. If either is absent, modmat stays as it was.
  const std::uint8_t* first = source.Piece(matrixPiece);
  if (!first) return false;
  const std::uint8_t* second = source.Piece(matrixPiece + 1);
  if (!second) return false;
  DecodeMatrixPieces(r.modmat, first, second);
  return true;
}

// ---- Surfaces ----

void EncodeBezierSurface(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutI16(p, 4, r.sdiv);
  PutI16(p, 6, r.tdiv);
  // The type code is repeated at the end of piece 3, but DecodeBezierSurface does not read it
  // back.
  PutI16(p, 28, static_cast<int>(TEntityType::bezsurf));
  for (int k = 0; k < 8; ++k) {
    std::uint8_t* q = image.Piece(4 + k);
    // The 16 control points count row by row, and piece 4 + k takes points 2k and 2k + 1. For k =
    // 3 these are 6 and 7, so piece 7 gets bez[1][2] and bez[1][3].
    PutPoint(q, 4, r.bez[(2 * k) / 4][(2 * k) % 4]);
    PutPoint(q, 16, r.bez[(2 * k + 1) / 4][(2 * k + 1) % 4]);
    PutI16(q, 28, 0);
  }
}

bool DecodeBezierSurface(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.sdiv = GetI16(p, 4);
  r.tdiv = GetI16(p, 6);
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t* q = source.Piece(4 + k);
    if (!q) return false;
    r.bez[(2 * k) / 4][(2 * k) % 4] = GetPoint(q, 4);
    r.bez[(2 * k + 1) / 4][(2 * k + 1) % 4] = GetPoint(q, 16);
  }
  return true;
}

void EncodeSkewBox(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutPoint(p, 4, r.spnt1);
  PutPoint(p, 16, r.spnt2);
  PutI16(p, 28, 0);
  p = image.Piece(4);
  PutPoint(p, 4, r.spnt3);
  PutPoint(p, 16, r.spnt4);
  PutI16(p, 28, 0);
}

// The pointer is reused once both points of piece 3 are out. If piece 4 is missing, spnt1 and
// spnt2 are new while spnt3 and spnt4 keep their old values.
bool DecodeSkewBox(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.spnt1 = GetPoint(p, 4);
  r.spnt2 = GetPoint(p, 16);
  if (!(p = source.Piece(4))) return false;
  r.spnt3 = GetPoint(p, 4);
  r.spnt4 = GetPoint(p, 16);
  return true;
}

// The vertices are not part of these pieces; the record just holds the addresses of the first and
// the last one, 4 bytes each.
void EncodeRevolution(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutAddress(p, 4, r.firstVertex);
  PutAddress(p, 8, r.lastVertex);
  PutF32(p, 12, r.bang);
  PutF32(p, 16, r.eang);
  PutU8(p, 20, static_cast<unsigned>(r.division1));
  PutU8(p, 21, static_cast<unsigned>(r.division2));
  PutU8(p, 22, static_cast<unsigned>(r.typ));
  EncodeMatrixPieces(r.modmat, image.Piece(4), image.Piece(5));
}

bool DecodeRevolution(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.firstVertex = GetAddress(p, 4);
  r.lastVertex = GetAddress(p, 8);
  r.bang = GetF32(p, 12);
  r.eang = GetF32(p, 16);
  r.division1 = GetU8(p, 20);
  r.division2 = GetU8(p, 21);
  r.typ = GetU8(p, 22);
  const std::uint8_t* first = source.Piece(4);
  if (!first) return false;
  const std::uint8_t* second = source.Piece(5);
  if (!second) return false;
  DecodeMatrixPieces(r.modmat, first, second);
  return true;
}

// ---- rohbau (30): six pieces, the sixth allocated and never written ----

constexpr char kCarcassTag[4] = {'R', 'o', 'h', '%'};

// The first point starts at byte 8, since rbart occupies the word before it, and the second then
// ends exactly at byte 31. That leaves base for the end of piece 4 and hite for the start of piece
// 5.
void EncodeCarcass(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutI16(p, 4, r.rbart);
  PutPoint(p, 8, r.rbFront1);
  PutPoint(p, 20, r.rbFront2);
  p = image.Piece(4);
  PutPoint(p, 4, r.rbBack1);
  PutPoint(p, 16, r.rbBack2);
  PutF32(p, 28, r.base);
  p = image.Piece(5);
  PutF32(p, 4, r.hite);
  PutF32(p, 8, r.rbDepth);
  // The tag is four characters without a terminator. With the cleared bytes behind it, bytes 12 to
  // 31 do not depend on the record, and DecodeCarcass does not read them.
  std::memcpy(p + 12, kCarcassTag, 4);
  std::memset(p + 16, 0, 16);
}

bool DecodeCarcass(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  r.rbart = GetI16(p, 4);
  r.rbFront1 = GetPoint(p, 8);
  r.rbFront2 = GetPoint(p, 20);
  if (!(p = source.Piece(4))) return false;
  r.rbBack1 = GetPoint(p, 4);
  r.rbBack2 = GetPoint(p, 16);
  r.base = GetF32(p, 28);
  if (!(p = source.Piece(5))) return false;
  r.hite = GetF32(p, 4);
  r.rbDepth = GetF32(p, 8);
  return true;
}

// ---- The wall family ----

// Piece 3 of types 32 to 36: curved, hinge, a type byte, 0, then the axis' six plane values.
void EncodeAxisPiece3(const TWallAxis& axis, unsigned typeByte, std::uint8_t* p) {
  // Any nonzero curved value becomes a set flag, which DecodeAxisPiece3 turns into 1, so a 2 comes
  // back as 1.
  PutFlag8(p, 4, axis.curved != 0);
  PutU8(p, 5, axis.hinge);
  PutU8(p, 6, typeByte);
  PutU8(p, 7, 0);
  // Six floats from byte 8 fill the piece to its end. This leaves no room for the axis' base and
  // hite; the types that keep them put them at the start of piece 4.
  PutFloats(p, 8, {axis.vecx, axis.vecy, axis.dis, axis.width, axis.back, axis.front});
}

// Leaves base, hite and the type byte to the caller: DecodeOpening and DecodeJunction read byte 6
// themselves, and DecodeWallRoof sets the heights to zero.
void DecodeAxisPiece3(TWallAxis& axis, const std::uint8_t* p) {
  axis.curved = GetBit0(p, 4) ? 1 : 0;
  axis.hinge = GetU8(p, 5);
  GetFloats(p, 8, {&axis.vecx, &axis.vecy, &axis.dis, &axis.width, &axis.back, &axis.front});
}

// The 8-character layer-name fields.
void PutName(std::uint8_t* p, int at, const char (&name)[kLayerNameLength]) {
  // Copies the characters as they stand, with no length byte, so a shorter name relies on the
  // padding already in the array. Taking the array by reference makes the compiler reject a buffer
  // of another size.
  std::memcpy(p + at, name, kLayerNameLength);
}
// No terminating zero is added, so the result must be handled as a fixed run of characters and not
// as a C string.
void GetName(const std::uint8_t* p, int at, char (&name)[kLayerNameLength]) {
  std::memcpy(name, p + at, kLayerNameLength);
}

void EncodeWall(const TEntityRecord& r, TEntityImage& image) {
  EncodeAxisPiece3(r.Bound, 0, image.Piece(3));
  std::uint8_t* p = image.Piece(4);
  PutFloats(p, 4, {r.Bound.base, r.Bound.hite});
  PutAddress(p, 12, r.firstItem);
  PutAddress(p, 16, r.lastItem);
  PutFloats(p, 20, {r.FloorOffset, r.ExCenter});
  PutU32(p, 28, 0);
}

bool DecodeWall(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  DecodeAxisPiece3(r.Bound, p);
  if (!(p = source.Piece(4))) return false;
  GetFloats(p, 4, {&r.Bound.base, &r.Bound.hite});
  r.firstItem = GetAddress(p, 12);
  r.lastItem = GetAddress(p, 16);
  GetFloats(p, 20, {&r.FloorOffset, &r.ExCenter});
  return true;
}

// Uses the wall's axis layout, but puts the low byte of Kind into the type byte. Depth follows the
// heights, which places the owner's address at byte 16.
void EncodeOpening(const TEntityRecord& r, TEntityImage& image) {
  EncodeAxisPiece3(r.Bound, static_cast<unsigned>(r.Kind), image.Piece(3));
  std::uint8_t* p = image.Piece(4);
  PutFloats(p, 4, {r.Bound.base, r.Bound.hite, r.Depth});
  PutAddress(p, 16, r.ownerWall);
  PutF32(p, 20, r.FloorOffset);
  PutU32(p, 24, 0);
  PutU32(p, 28, 0);
}

bool DecodeOpening(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  DecodeAxisPiece3(r.Bound, p);
  // DecodeAxisPiece3 passes over this byte. It has to be read before p moves on to piece 4.
  r.Kind = GetU8(p, 6);
  if (!(p = source.Piece(4))) return false;
  GetFloats(p, 4, {&r.Bound.base, &r.Bound.hite, &r.Depth});
  r.ownerWall = GetAddress(p, 16);
  r.FloorOffset = GetF32(p, 20);
  return true;
}

// Holds two axes. Bound fills piece 3 and opens piece 4, while Surf is split: its heights end
// piece 4 and the rest goes into piece 5, around the owner's address.
void EncodeJunction(const TEntityRecord& r, TEntityImage& image) {
  EncodeAxisPiece3(r.Bound, static_cast<unsigned>(r.Kind), image.Piece(3));
  std::uint8_t* p = image.Piece(4);
  PutFloats(p, 4, {r.Bound.base, r.Bound.hite});
  PutName(p, 12, r.LyrNm);
  PutI32(p, 20, r.Index);
  PutFloats(p, 24, {r.Surf.base, r.Surf.hite});
  p = image.Piece(5);
  PutFlag8(p, 4, r.Surf.curved != 0);
  PutU8(p, 5, r.Surf.hinge);
  PutI16(p, 6, 0);
  PutFloats(p, 8, {r.Surf.vecx, r.Surf.vecy, r.Surf.dis});
  PutAddress(p, 20, r.ownerWall);
  PutFloats(p, 24, {r.Surf.back, r.Surf.front});
}

bool DecodeJunction(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  DecodeAxisPiece3(r.Bound, p);
  r.Kind = GetU8(p, 6);
  if (!(p = source.Piece(4))) return false;
  GetFloats(p, 4, {&r.Bound.base, &r.Bound.hite});
  GetName(p, 12, r.LyrNm);
  r.Index = GetI32(p, 20);
  GetFloats(p, 24, {&r.Surf.base, &r.Surf.hite});
  if (!(p = source.Piece(5))) return false;
  r.Surf.curved = GetBit0(p, 4) ? 1 : 0;
  r.Surf.hinge = GetU8(p, 5);
  GetFloats(p, 8, {&r.Surf.vecx, &r.Surf.vecy, &r.Surf.dis});
  r.ownerWall = GetAddress(p, 20);
  GetFloats(p, 24, {&r.Surf.back, &r.Surf.front});
  // The width has no stored bytes, so it gets a fixed value instead of whatever the record held
  // before.
  r.Surf.width = 0;
  return true;
}

// The wall dimension's seventeen small fields, stored one low byte each from piece 4 byte 12.
std::int16_t TEntityRecord::*const kWallDimSmallFields[] = {
    &TEntityRecord::Typ,         &TEntityRecord::MidType,    &TEntityRecord::ExtDIN,      &TEntityRecord::InnerType,
    &TEntityRecord::PartsType,   &TEntityRecord::OuterType,  &TEntityRecord::ExtType,     &TEntityRecord::DelimType,
    &TEntityRecord::TextType,    &TEntityRecord::WallAlign,  &TEntityRecord::ManText,     &TEntityRecord::WidthColor,
    &TEntityRecord::HeightColor, &TEntityRecord::DelimColor, &TEntityRecord::BRHColor,    &TEntityRecord::RecessColor,
    &TEntityRecord::Orientation,
};
// The encoder and decoder loops count to a literal 17 and use bytes 12 to 28, with WinFont right
// behind at 29. An eighteenth entry would collide with it, so a table of another size stops the
// build.
static_assert(std::size(kWallDimSmallFields) == 17);

// Pieces 9 and 10 hold three recess texts each at bytes 4, 12 and 20.
TShortString TEntityRecord::*const kRecessTexts[] = {
    &TEntityRecord::VertRecStr, &TEntityRecord::HorzRecStr, &TEntityRecord::NormRecStr,
    &TEntityRecord::VoidRecStr, &TEntityRecord::LowRecStr,  &TEntityRecord::HighRecStr,
};

// Fills ten pieces, 3 to 12. A stored string starts with its length byte, so a text of up to n
// characters needs n + 1 bytes; the font's 8 characters take bytes 20 to 28 of piece 7.
void EncodeWallDimension(const TEntityRecord& r, TEntityImage& image) {
  EncodeAxisPiece3(r.Bound, 0, image.Piece(3));
  std::uint8_t* p = image.Piece(4);
  PutFloats(p, 4, {r.Bound.base, r.Bound.hite});
  // The table order is the byte order: Typ at index 0 goes to byte 12, Orientation at index 16 to
  // byte 28. Reordering the table would change the stored form.
  for (int i = 0; i < 17; ++i) PutU8(p, 12 + i, static_cast<unsigned>(r.*kWallDimSmallFields[i]));
  PutU8(p, 29, r.WinFont);

  p = image.Piece(5);
  PutPoint2(p, 4, r.Normal);
  PutPoint2(p, 12, r.ManPos);
  PutFloats(p, 20, {r.InnerDist, r.PartsDist, r.OuterDist});

  PutFloats(image.Piece(6), 4, {r.ExtDist, r.ExtExtend, r.TextSize, r.TextRatio, r.TextSlant, r.TextWeight, r.TextOffset});

  p = image.Piece(7);
  PutFloats(p, 4, {r.Overshut, r.DelimSize, r.ArrowFactor, r.ManAngle});
  EncodeStoredString(r.Font, kFontNameMax, p + 20);

  p = image.Piece(8);
  EncodeStoredString(r.BRHString, kFontNameMax, p + 4);
  PutAddress(p, 16, r.firstSub1);
  PutAddress(p, 20, r.lastSub1);
  PutAddress(p, 24, r.firstSub2);
  PutAddress(p, 28, r.lastSub2);

  for (int i = 0; i < 6; ++i) {
    // The quotient picks the piece and the remainder the 8-byte slot, one byte for the length and
    // 7 for text. LowRecStr, i = 4, lands in piece 10 at byte 12.
    EncodeStoredString(r.*kRecessTexts[i], kRecessTextMax, image.Piece(9 + i / 3) + 4 + 8 * (i % 3));
  }
  PutI32(image.Piece(10), 28, r.WallLyrIndex);

  p = image.Piece(11);
  EncodeStoredString(r.CeilRecStr, kRecessTextMax, p + 4);
  EncodeStoredString(r.FlorRecStr, kFloorRecessTextMax, p + 12);
  PutName(p, 24, r.WallLyr);

  PutFloats(image.Piece(12), 4,
            {r.Size, r.ExtensionGap, r.UnusedMiddleExt, r.UnusedOuterExt, r.UnusedOffsetMid, r.UnusedOffsetOut,
             r.UnusedManData});
}

// Piece 4 has to be read before piece 5, which needs the base for its points. A string that is too
// long ends the decoding just as a missing piece does.
bool DecodeWallDimension(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  DecodeAxisPiece3(r.Bound, p);

  if (!(p = source.Piece(4))) return false;
  GetFloats(p, 4, {&r.Bound.base, &r.Bound.hite});
  for (int i = 0; i < 17; ++i) r.*kWallDimSmallFields[i] = GetU8(p, 12 + i);
  r.WinFont = GetU8(p, 29);

  if (!(p = source.Piece(5))) return false;
  // Just x and y of these two points are stored, so z is filled in from the base: with a base of
  // 25, both points get z = 25.
  r.Normal = GetPoint2(p, 4, r.Bound.base);
  r.ManPos = GetPoint2(p, 12, r.Bound.base);
  GetFloats(p, 20, {&r.InnerDist, &r.PartsDist, &r.OuterDist});

  if (!(p = source.Piece(6))) return false;
  GetFloats(p, 4, {&r.ExtDist, &r.ExtExtend, &r.TextSize, &r.TextRatio, &r.TextSlant, &r.TextWeight, &r.TextOffset});

  if (!(p = source.Piece(7))) return false;
  GetFloats(p, 4, {&r.Overshut, &r.DelimSize, &r.ArrowFactor, &r.ManAngle});
  if (!DecodeStoredString(r.Font, kFontNameMax, p + 20)) return false;

  if (!(p = source.Piece(8))) return false;
  if (!DecodeStoredString(r.BRHString, kFontNameMax, p + 4)) return false;
  r.firstSub1 = GetAddress(p, 16);
  r.lastSub1 = GetAddress(p, 20);
  r.firstSub2 = GetAddress(p, 24);
  r.lastSub2 = GetAddress(p, 28);

  for (int piece = 9; piece <= 10; ++piece) {
    if (!(p = source.Piece(piece))) return false;
    for (int i = 0; i < 3; ++i) {
      if (!DecodeStoredString(r.*kRecessTexts[3 * (piece - 9) + i], kRecessTextMax, p + 4 + 8 * i)) return false;
    }
  }
  // After the loop p still points to piece 10, where the index sits behind the three texts.
  r.WallLyrIndex = GetI32(p, 28);

  if (!(p = source.Piece(11))) return false;
  if (!DecodeStoredString(r.CeilRecStr, kRecessTextMax, p + 4)) return false;
  if (!DecodeStoredString(r.FlorRecStr, kFloorRecessTextMax, p + 12)) return false;
  GetName(p, 24, r.WallLyr);

  if (!(p = source.Piece(12))) return false;
  GetFloats(p, 4,
            {&r.Size, &r.ExtensionGap, &r.UnusedMiddleExt, &r.UnusedOuterExt, &r.UnusedOffsetMid,
             &r.UnusedOffsetOut, &r.UnusedManData});
  return true;
}

// The roof link keeps no heights: piece 4 holds the four planes and the partner.
void EncodeWallRoof(const TEntityRecord& r, TEntityImage& image) {
  EncodeAxisPiece3(r.Bound, 0, image.Piece(3));
  std::uint8_t* p = image.Piece(4);
  PutFloats(p, 4, {r.plane1, r.plane2, r.plane3, r.plane4});
  PutName(p, 20, r.LyrNm);
  PutI32(p, 28, r.Index);
}

bool DecodeWallRoof(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  DecodeAxisPiece3(r.Bound, p);
  // Nothing stored replaces the heights, so a reused record would otherwise keep those of its
  // earlier content.
  r.Bound.base = 0;
  r.Bound.hite = 0;
  if (!(p = source.Piece(4))) return false;
  GetFloats(p, 4, {&r.plane1, &r.plane2, &r.plane3, &r.plane4});
  GetName(p, 20, r.LyrNm);
  r.Index = GetI32(p, 28);
  return true;
}

// A link is a layer name and a number without an axis, so one piece is enough and its second half
// is cleared.
void EncodeWallDimLink(const TEntityRecord& r, TEntityImage& image) {
  std::uint8_t* p = image.Piece(3);
  PutName(p, 4, r.LyrNm);
  PutI32(p, 12, r.Index);
  std::memset(p + 16, 0, 16);
}

bool DecodeWallDimLink(TEntityRecord& r, TPieceSource& source) {
  const std::uint8_t* p = source.Piece(3);
  if (!p) return false;
  GetName(p, 4, r.LyrNm);
  r.Index = GetI32(p, 12);
  return true;
}

}  // namespace

// The result tells whether the type has a layout, not whether the values fitted: the helpers
// return nothing and cut small fields to one byte. The image must already offer the pieces that
// the type needs.
bool EncodeSolidBody(const TEntityRecord& r, TEntityImage& image) {
  switch (r.type) {
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::trunc3d: EncodeSolid(r, image); return true;
    case TEntityType::bezsurf: EncodeBezierSurface(r, image); return true;
    case TEntityType::skewbox: EncodeSkewBox(r, image); return true;
    case TEntityType::revsurf: EncodeRevolution(r, image); return true;
    case TEntityType::rohbau: EncodeCarcass(r, image); return true;
    case TEntityType::wall: EncodeWall(r, image); return true;
    case TEntityType::wallOpen: EncodeOpening(r, image); return true;
    case TEntityType::walljunc: EncodeJunction(r, image); return true;
    case TEntityType::wallDim: EncodeWallDimension(r, image); return true;
    case TEntityType::wallRoof: EncodeWallRoof(r, image); return true;
    case TEntityType::wallDimLink: EncodeWallDimLink(r, image); return true;
    default: return false;
  }
}

// The case labels have to match those of EncodeSolidBody, or a type could be written and then not
// read back.
bool DecodeSolidBody(TEntityRecord& r, TPieceSource& source) {
  switch (r.type) {
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::trunc3d: return DecodeSolid(r, source);
    case TEntityType::bezsurf: return DecodeBezierSurface(r, source);
    case TEntityType::skewbox: return DecodeSkewBox(r, source);
    case TEntityType::revsurf: return DecodeRevolution(r, source);
    case TEntityType::rohbau: return DecodeCarcass(r, source);
    case TEntityType::wall: return DecodeWall(r, source);
    case TEntityType::wallOpen: return DecodeOpening(r, source);
    case TEntityType::walljunc: return DecodeJunction(r, source);
    case TEntityType::wallDim: return DecodeWallDimension(r, source);
    case TEntityType::wallRoof: return DecodeWallRoof(r, source);
    case TEntityType::wallDimLink: return DecodeWallDimLink(r, source);
    default: return false;
  }
}

}  // namespace kv
