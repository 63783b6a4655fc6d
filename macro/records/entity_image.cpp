/*
 * Moves entity records to and from a fixed byte image and answers questions about that layout. One
 * pair of visits, first the header and then the geometry, describes the layout for both
 * directions, and TImageIo decides whether a visited field is written or read. The header yields
 * the type, which selects the geometry, and between the visits the caller moves the offset to
 * where the geometry starts. The order of the calls in the visits is therefore the format itself:
 * moving, adding or resizing a field shifts those after it in every image.
 */
#include "macro/records/entity_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "database/store/stored_bytes.h"
#include "foundation/core/stored_reals.h"

namespace kv {
namespace {

// One pass over the fields of an image: writing them from a record, or reading them into one and
// noting whether they make sense. A field never reaches past the record's 576 bytes.
template <bool kWrite>
struct TImageIo {
  std::uint8_t* bytes;
  // Offset of the next field. It moves on only when a field had room.
  int at;
  // Goes from true to false and never back. The pass carries on after a bad field, so a record
  // read with sane false can hold a mix of good and bad values.
  bool sane = true;
  bool unstorable = false;  // a real the drawing cannot store was read

  // Lets a visit test the direction with a plain if. Both branches are still compiled for either
  // direction, so they must be valid in both.
  static constexpr bool writing() { return kWrite; }

  bool Room(int n) {
    if (at + n <= kEntityImageTrailerAt) return true;
    sane = false;  // a layout too long for the record; caught by the tests of every type
    return false;
  }
  void Real(float& v) {
    if (!Room(4)) return;
    if constexpr (kWrite) {
      PutF32(bytes, at, v);
    } else {
      v = GetF32(bytes, at);
      // The drawing's own rule for a stored real, the one the integrity check judges by.
      if (!IsStorableReal(v)) {
        sane = false;
        unstorable = true;
      }
    }
    at += 4;
  }
  void Short(std::int16_t& v) {
    if (!Room(2)) return;
    if constexpr (kWrite) {
      PutI16(bytes, at, v);
    } else {
      v = GetI16(bytes, at);
    }
    at += 2;
  }
  void Long(std::int32_t& v) {
    if (!Room(4)) return;
    if constexpr (kWrite) {
      PutI32(bytes, at, v);
    } else {
      v = GetI32(bytes, at);
    }
    at += 4;
  }
  void Byte(std::uint8_t& v) {
    if (!Room(1)) return;
    if constexpr (kWrite) {
      bytes[at] = v;
    } else {
      v = bytes[at];
    }
    at += 1;
  }
  void Flag(bool& v) {
    // Starting from v matters when there is no room: Byte then leaves b alone, and v gets its own
    // value back. On reading, only bit 0 counts.
    std::uint8_t b = v ? 1 : 0;
    Byte(b);
    if constexpr (!kWrite) v = (b & 1) != 0;
  }
  void Word(std::uint16_t& v) {
    // Only the bit pattern travels through the signed type: 40000 passes as -25536 and comes back
    // as 40000.
    std::int16_t s = static_cast<std::int16_t>(v);
    Short(s);
    if constexpr (!kWrite) v = static_cast<std::uint16_t>(s);
  }
  void Point(TVec3& p) {
    Real(p.x);
    Real(p.y);
    Real(p.z);
  }
  void Points(TVec3* p, int n) {
    for (int i = 0; i < n; ++i) Point(p[i]);
  }
  void Address(TEntityAddress& a) {
    Short(a.block);
    Short(a.offset);
  }
  void Matrix(TMat4& m) {
    for (float& v : m.m) Real(v);
  }
  // Fixed-width characters with neither a length byte nor a terminator; zero bytes among them are
  // kept.
  void Chars(char* c, int n) {
    if (!Room(n)) return;
    if constexpr (kWrite) {
      std::memcpy(bytes + at, c, static_cast<std::size_t>(n));
    } else {
      std::memcpy(c, bytes + at, static_cast<std::size_t>(n));
    }
    at += n;
  }
  void Raw(std::uint8_t* c, int n) { Chars(reinterpret_cast<char*>(c), n); }
  // A length byte and capacity characters; characters past the length are written as 0.
  void Text(TShortString& s, int capacity) {
    if (!Room(1 + capacity)) return;
    if constexpr (kWrite) {
      const int n = std::min<int>(s.len, capacity);
      bytes[at] = static_cast<std::uint8_t>(n);
      // Needed because EncodeEntityImageOver does not clear the image first: without it, the end
      // of a longer earlier text would stay behind a shorter one.
      std::memset(bytes + at + 1, 0, static_cast<std::size_t>(capacity));
      std::memcpy(bytes + at + 1, s.ch, static_cast<std::size_t>(n));
    } else {
      const int n = bytes[at];
      if (n > capacity) {
        // The offset still moves over the whole field below, so the fields after a bad text are
        // read from their proper places.
        sane = false;
      } else {
        // Clears what the record held before, since the copy below sets only the first n
        // characters.
        s = TShortString();
        s.len = static_cast<std::uint8_t>(n);
        std::memcpy(s.ch, bytes + at + 1, static_cast<std::size_t>(n));
      }
    }
    at += 1 + capacity;
  }
  // A count held within 0..room.
  void Count(std::int16_t& v, int room) {
    // An out-of-range count stays in v, and only sane tells of it. A writing pass lowers sane too,
    // but the two encoders do not look at it.
    Short(v);
    if (v < 0 || v > room) sane = false;
  }
  // Takes 35 bytes: one for the curve byte, two for the hinge and eight reals of four.
  void Axis(TWallAxis& a) {
    Byte(a.curved);
    Word(a.hinge);
    for (float* v : {&a.vecx, &a.vecy, &a.dis, &a.width, &a.back, &a.front, &a.base, &a.hite}) Real(*v);
  }
};

// Handles the fields that belong to r.type alone; on reading, members of other types keep what
// they held. Arrays and texts always take their full capacity, so the size depends on the type and
// not on the contents. EntityImageGeometrySize relies on that.
template <class Io>
void VisitGeometry(Io& io, TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline:
      io.Point(r.pt1);
      io.Point(r.pt2);
      break;
    case TEntityType::circle:
    case TEntityType::arc:
      io.Point(r.Center);
      io.Real(r.Startang);
      io.Real(r.Endang);
      io.Real(r.Radius);
      io.Real(r.base);
      io.Real(r.hite);
      io.Flag(r.CCW);
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      io.Count(r.num, kMaxControlPoints);
      io.Short(r.ordr);
      io.Real(r.base);
      io.Real(r.hite);
      // All the control points travel, including those beyond r.num, so the count never shifts a
      // later field.
      io.Points(r.control, kMaxControlPoints);
      break;
    case TEntityType::pt:
      io.Point(r.mrkpnt);
      io.Point(r.mrkvec);
      io.Short(r.mrktyp);
      io.Short(r.mrksiz);
      break;
    case TEntityType::ellipse:
      io.Point(r.cent);
      io.Point(r.rads);
      io.Real(r.ang1);
      io.Real(r.ang2);
      io.Real(r.ang3);
      io.Real(r.base);
      io.Real(r.hite);
      break;
    case TEntityType::chars:
      io.Point(r.start);
      io.Real(r.ang);
      io.Real(r.txtsiz);
      io.Real(r.slant);
      io.Short(r.len);
      io.Real(r.aspect);
      io.Text(r.font, kFontNameMax);
      io.Short(r.fontNum);
      io.Real(r.base);
      io.Real(r.hite);
      io.Byte(r.WinFontNum);
      // A length byte cannot exceed 255, so this text cannot fail the length check. It takes 256
      // bytes in all.
      io.Text(r.txt, 255);
      break;
    case TEntityType::disTxt:
      io.Point(r.dmpt1);
      io.Point(r.dmpt2);
      io.Real(r.base);
      io.Real(r.hite);
      io.Byte(r.WinFont);
      io.Point(r.dmpt3);
      io.Point(r.dmtxtpt);
      // The order in this list is the order in the image. The fifteen reals take 60 bytes.
      for (float* v : {&r.dmexo1, &r.dmexo2, &r.dmexe, &r.dmdli, &r.dmang, &r.dmdis, &r.dmovr, &r.dmfudge,
                       &r.dmtxtsz, &r.dmarrsz, &r.arratio, &r.dmangl, &r.dmaspt, &r.dmtang, &r.dmslnt}) {
        io.Real(*v);
      }
      io.Short(r.dminc);
      io.Short(r.dmtm);
      io.Count(r.dmlpts, kMaxLeaderPoints);
      io.Short(r.dmtxtwt);
      io.Short(r.dmtic);
      io.Short(r.dmtype);
      for (bool* f : {&r.dmldr, &r.dmtih, &r.dmtoh, &r.dmse1, &r.dmse2, &r.dmman, &r.dmassoc, &r.dmtad}) io.Flag(*f);
      io.Point(r.frstpt);
      io.Flag(r.nolftmk);
      io.Flag(r.nortmk);
      io.Short(r.ticwgt);
      io.Flag(r.dinstd);
      io.Real(r.txtoff);
      io.Short(r.txtclr);
      io.Short(r.ticclr);
      io.Text(r.dmfont, kFontNameMax);
      io.Points(r.dmldrpt, kMaxLeaderPoints);
      io.Real(r.dmtolp);
      io.Real(r.dmtolm);
      io.Flag(r.dmtol);
      io.Flag(r.dmlim);
      break;
    case TEntityType::symbol:
    case TEntityType::xref:
      io.Text(r.symname, kSymbolNameMax);
      io.Matrix(r.modmat);
      io.Address(r.defAddr);
      break;
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::hole3d: {
      // The count and the two switches in a byte each: 36 vertices and their edge switches fill
      // the record to its last byte.
      std::uint8_t count = static_cast<std::uint8_t>(r.npnts);
      // Convex is bit 0 and slab bit 1, so a polygon with both stores 3.
      std::uint8_t flags = static_cast<std::uint8_t>((r.convex ? 1 : 0) | (r.slab ? 2 : 0));
      io.Byte(count);
      io.Byte(flags);
      io.Address(r.firstHole);
      io.Point(r.thick);
      io.Address(r.lastHole);
      // With 36 vertices the sum is 1 + 1 + 4 + 12 + 4 + 432 + 36 = 490 bytes, which from offset
      // 86 ends exactly at 576. Nothing can be added to this layout without taking something out.
      io.Points(r.poly, kMaxPolygonVertices);
      for (bool& f : r.isln) io.Flag(f);
      // Only a reading pass may assign here: the encoders come in with a const record whose
      // constness was cast away. The count is stored even when it is too large, so callers must
      // heed the result before using npnts.
      if (!io.writing()) {
        if (count > kMaxPolygonVertices) io.sane = false;
        r.npnts = count;
        r.convex = (flags & 1) != 0;
        r.slab = (flags & 2) != 0;
      }
      break;
    }
    case TEntityType::property:
      io.Raw(r.propData, kPropertyDataSize);
      // Reserved bytes are carried as they are, so a record that is read and written again keeps
      // them.
      io.Raw(r.propReserved, 4);
      io.Short(r.ent_num);
      io.Chars(&r.dim, 1);
      io.Chars(&r.direc, 1);
      io.Chars(r.block, 2);
      io.Chars(r.level, 2);
      io.Chars(r.zone, 2);
      io.Chars(r.room, 2);
      io.Point(r.prop_strt);
      io.Raw(r.propReserved16, 16);
      for (char* m : {r.material1, r.material2, r.material3, r.material4}) io.Chars(m, kMaterialLength);
      io.Real(r.prop_ang);
      io.Real(r.prop_size);
      io.Text(r.prop_str, kPropertyTextMax);
      break;
    case TEntityType::contour:
      io.Count(r.cnpnt, kMaxContourKnots);
      io.Short(r.cmode);
      io.Short(r.cdivs);
      io.Real(r.cstiff);
      io.Point(r.ctang1);
      io.Point(r.ctang2);
      io.Points(r.cknot, kMaxContourKnots);
      break;
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::trunc3d:
      // One layout serves all six types, so a change made for one of them moves the fields of the
      // other five.
      for (float* v : {&r.rad, &r.rad1, &r.rad2, &r.cylLen, &r.bang, &r.eang, &r.bang1, &r.bang2, &r.eang1, &r.eang2}) {
        io.Real(*v);
      }
      io.Point(r.cent);
      io.Short(r.division);
      io.Short(r.division1);
      io.Short(r.division2);
      io.Flag(r.clos);
      io.Matrix(r.modmat);
      break;
    case TEntityType::bezsurf:
      io.Short(r.sdiv);
      io.Short(r.tdiv);
      for (auto& row : r.bez) io.Points(row, 4);
      break;
    case TEntityType::skewbox:
      io.Point(r.spnt1);
      io.Point(r.spnt2);
      io.Point(r.spnt3);
      io.Point(r.spnt4);
      break;
    case TEntityType::polyline: {
      io.Address(r.firstVertex);
      io.Address(r.lastVertex);
      // Three switches share one byte: closed and covered without voids gives 1 + 4 = 5. Higher
      // bits are ignored on reading.
      std::uint8_t flags = static_cast<std::uint8_t>((r.pclos ? 1 : 0) | (r.Voids ? 2 : 0) | (r.Cover ? 4 : 0));
      io.Byte(flags);
      if (!io.writing()) {
        r.pclos = (flags & 1) != 0;
        r.Voids = (flags & 2) != 0;
        r.Cover = (flags & 4) != 0;
      }
      io.Short(r.Typ);
      io.Byte(r.WinFontFlag);
      io.Real(r.base);
      io.Real(r.hite);
      io.Address(r.firstVoid);
      io.Address(r.lastVoid);
      break;
    }
    case TEntityType::revsurf:
      io.Address(r.firstVertex);
      io.Address(r.lastVertex);
      io.Real(r.bang);
      io.Real(r.eang);
      io.Short(r.division1);
      io.Short(r.division2);
      // r.typ, r.Typ and r.type are three different members; the last is the entity type that
      // selected this case.
      io.Short(r.typ);
      io.Matrix(r.modmat);
      break;
    case TEntityType::shell:
      io.Short(r.typ);
      io.Point(r.min);
      io.Point(r.max);
      break;
    case TEntityType::rohbau:
      io.Short(r.rbart);
      io.Point(r.rbFront1);
      io.Point(r.rbFront2);
      io.Point(r.rbBack1);
      io.Point(r.rbBack2);
      io.Real(r.base);
      io.Real(r.hite);
      io.Real(r.rbDepth);
      break;
    case TEntityType::wall:
      io.Axis(r.Bound);
      io.Address(r.firstItem);
      io.Address(r.lastItem);
      io.Real(r.FloorOffset);
      io.Real(r.ExCenter);
      break;
    case TEntityType::wallOpen:
      io.Axis(r.Bound);
      io.Short(r.Kind);
      io.Real(r.Depth);
      io.Address(r.ownerWall);
      io.Real(r.FloorOffset);
      break;
    case TEntityType::walljunc:
      // A junction carries two axes, Bound here and Surf further down, at 35 bytes each.
      io.Axis(r.Bound);
      io.Short(r.Kind);
      io.Chars(r.LyrNm, kLayerNameLength);
      io.Long(r.Index);
      io.Axis(r.Surf);
      io.Address(r.ownerWall);
      break;
    case TEntityType::wallDim:
      io.Axis(r.Bound);
      // Seventeen shorts, 34 bytes, in image order.
      for (std::int16_t* v : {&r.Typ, &r.MidType, &r.ExtDIN, &r.InnerType, &r.PartsType, &r.OuterType, &r.ExtType,
                              &r.DelimType, &r.TextType, &r.WallAlign, &r.ManText, &r.WidthColor, &r.HeightColor,
                              &r.DelimColor, &r.BRHColor, &r.RecessColor, &r.Orientation}) {
        io.Short(*v);
      }
      io.Byte(r.WinFont);
      io.Point(r.Normal);
      io.Point(r.ManPos);
      for (float* v : {&r.InnerDist, &r.PartsDist, &r.OuterDist, &r.ExtDist, &r.ExtExtend, &r.TextSize, &r.TextRatio,
                       &r.TextSlant, &r.TextWeight, &r.TextOffset, &r.Overshut, &r.DelimSize, &r.ArrowFactor,
                       &r.ManAngle}) {
        io.Real(*v);
      }
      io.Text(r.Font, kFontNameMax);
      // Shares its capacity with the font above, so changing kFontNameMax resizes both fields and
      // moves everything after them.
      io.Text(r.BRHString, kFontNameMax);
      io.Address(r.firstSub1);
      io.Address(r.lastSub1);
      io.Address(r.firstSub2);
      io.Address(r.lastSub2);
      io.Long(r.WallLyrIndex);
      for (TShortString* s : {&r.VertRecStr, &r.HorzRecStr, &r.NormRecStr, &r.VoidRecStr, &r.LowRecStr, &r.HighRecStr,
                              &r.CeilRecStr}) {
        io.Text(*s, kRecessTextMax);
      }
      io.Text(r.FlorRecStr, kFloorRecessTextMax);
      io.Chars(r.WallLyr, kLayerNameLength);
      // The reals named as unused are still stored and still judged on reading: an unstorable
      // value in one of them makes the decoding fail.
      for (float* v : {&r.Size, &r.ExtensionGap, &r.UnusedMiddleExt, &r.UnusedOuterExt, &r.UnusedOffsetMid,
                       &r.UnusedOffsetOut, &r.UnusedManData}) {
        io.Real(*v);
      }
      break;
    case TEntityType::wallRoof:
      io.Axis(r.Bound);
      for (float* v : {&r.plane1, &r.plane2, &r.plane3, &r.plane4}) io.Real(*v);
      io.Chars(r.LyrNm, kLayerNameLength);
      io.Long(r.Index);
      break;
    case TEntityType::wallDimLink:
      io.Chars(r.LyrNm, kLayerNameLength);
      io.Long(r.Index);
      break;
    // A type without a case has no geometry, and its image consists of the header alone.
    default: break;
  }
}

template <class Io>
void VisitHeader(Io& io, TEntityRecord& r) {
  // Passes through a 16-bit local because the image stores the type as a short. After a read,
  // r.type can hold a number that is no entity type, so callers check its range before they visit
  // the geometry.
  std::int16_t type = static_cast<std::int16_t>(r.type);
  io.Short(type);
  r.type = static_cast<TEntityType>(type);
  io.Short(r.linetype);
  io.Short(r.width);
  io.Real(r.factor);
  io.Real(r.ovrshut);
  io.Short(r.attr);
  io.Short(r.color);
  io.Short(r.visLvl);
  io.Flag(r.last);
  io.Address(r.addr);
  std::int32_t store = 0;  // the pointer the record once held: 0 out, ignored in
  io.Long(store);
  io.Address(r.next);
  io.Address(r.prev);
  io.Address(r.layer);
  io.Short(r.user0);
  io.Short(r.user1);
  io.Short(r.user2);
  io.Short(r.user3);
  io.Word(r.ss);
  io.Address(r.attrHead);
  io.Address(r.attrTail);
  io.Long(r.index);
  io.Short(r.WallIndex);
  io.Short(r.lastWallIndex);
  // The header ends here at byte 67, which leaves 18 bytes free before the geometry at 86.
  io.Flag(r.hatched);
}

}  // namespace

void EncodeEntityImage(const TEntityRecord& record, TEntityImageBytes& image) {
  // Clears the reserved room and the trailer too, so the image depends on the record alone and not
  // on what the buffer held.
  std::memset(image, 0, sizeof image);
  // Writing only reads the record's fields (what a visit assigns back is the value it read).
  TEntityRecord& r = const_cast<TEntityRecord&>(record);
  TImageIo<true> io{image, 0};
  VisitHeader(io, r);
  io.at = kEntityImageGeometryAt;
  VisitGeometry(io, r);
}

// Flattened: with the visits inlined every header field's place is a constant, not a room check
// (a macro's walk encodes a record at every step).
[[gnu::flatten]] int EncodeEntityImageOver(const TEntityRecord& record, TEntityImageBytes& image, int end) {
  // The image must already be in order where nothing is written, as after EncodeEntityImage: the
  // reserved header room and the trailer keep the bytes they have.
  TEntityRecord& r = const_cast<TEntityRecord&>(record);
  TImageIo<true> io{image, 0};
  // The header writes every byte below its reserved room, which no encoding writes; the geometry
  // every byte from 86 to where it stops (a field with no room is skipped, the next written at
  // the same place), and no field reaches the trailer.
  VisitHeader(io, r);
  io.at = kEntityImageGeometryAt;
  VisitGeometry(io, r);
  // Pass as end the place where the previous encoding into this image stopped. If that was 300 and
  // this one stops at 200, bytes 200 to 299 are zeroed; if this one reaches further, nothing is
  // left to clear. The value returned serves as end for the next call.
  if (end > io.at) std::memset(image + io.at, 0, static_cast<std::size_t>(end - io.at));
  return io.at;
}

// Reads straight into r and so avoids a copy of the record, but after a false result r may be
// partly overwritten. DecodeEntityImage is the form that leaves the record alone on failure.
bool DecodeEntityImageInPlace(const TEntityImageBytes& image, TEntityRecord& r) {
  // The reader never writes through its pointer.
  TImageIo<false> io{const_cast<std::uint8_t*>(image), 0};
  VisitHeader(io, r);
  // The geometry cannot be read without a valid type, so r now has the new header beside its old
  // geometry.
  if (static_cast<int>(r.type) < 1 || static_cast<int>(r.type) > kMaxEntityType) return false;
  io.at = kEntityImageGeometryAt;
  VisitGeometry(io, r);
  r.store = nullptr;
  return io.sane;
}

bool EntityImageHasUnstorableReal(const TEntityImageBytes& image) {
  TEntityRecord r;
  TImageIo<false> io{const_cast<std::uint8_t*>(image), 0};
  VisitHeader(io, r);
  // The header's two reals have been judged by now, so even an image with a bad type gets an
  // answer for them.
  if (static_cast<int>(r.type) < 1 || static_cast<int>(r.type) > kMaxEntityType) return io.unstorable;
  io.at = kEntityImageGeometryAt;
  VisitGeometry(io, r);
  return io.unstorable;
}

bool DecodeEntityImage(const TEntityImageBytes& image, TEntityRecord& record) {
  // Starts from the caller's record and not from a blank one, so members the image does not carry
  // for this type keep their values.
  TEntityRecord r = record;
  if (!DecodeEntityImageInPlace(image, r)) return false;
  record = r;
  return true;
}

// Measures a type by writing a blank record and seeing how far the offset moved. A skewbox, four
// points of 12 bytes, gives 48; a type without geometry gives 0, and a layout that runs out of
// room gives -1.
int EntityImageGeometrySize(TEntityType type) {
  static TEntityImageBytes scratch;
  TEntityRecord r;
  r.type = type;
  TImageIo<true> io{scratch, kEntityImageGeometryAt};
  VisitGeometry(io, r);
  return io.sane ? io.at - kEntityImageGeometryAt : -1;
}

// Collects pointers to the geometry's address fields inside r, so a caller can change them in
// place; they are good only while r exists. The header's links, such as next and layer, are not
// among them. Entries from the returned count onward are not set.
int EntityImageAnchors(TEntityRecord& r, TEntityAddress* (&anchors)[8]) {
  int n = 0;
  const auto add = [&](std::initializer_list<TEntityAddress*> list) {
    // The array's bound is not checked here. The longest lists below have four entries, and a type
    // may add eight at most.
    for (TEntityAddress* a : list) anchors[n++] = a;
  };
  switch (r.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::hole3d: add({&r.firstHole, &r.lastHole}); break;
    case TEntityType::polyline: add({&r.firstVertex, &r.lastVertex, &r.firstVoid, &r.lastVoid}); break;
    case TEntityType::revsurf: add({&r.firstVertex, &r.lastVertex}); break;
    case TEntityType::wall: add({&r.firstItem, &r.lastItem}); break;
    case TEntityType::wallOpen:
    case TEntityType::walljunc: add({&r.ownerWall}); break;
    case TEntityType::wallDim: add({&r.firstSub1, &r.lastSub1, &r.firstSub2, &r.lastSub2}); break;
    case TEntityType::symbol: add({&r.defAddr}); break;
    default: break;
  }
  return n;
}

}  // namespace kv
