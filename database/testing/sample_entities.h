/*
 * Builds in-memory entity records with known values and predicts how each one looks after a round
 * trip through storage. A test can loop over StoredEntityTypes, write SampleEntity(type) and
 * compare what it reads with AsRead of the same sample. SampleEntity sets the common header first
 * and then the fields of the one type, and AsRead changes only what storage drops, narrows or
 * derives. The two must be edited together: a sample value that does not survive storage needs its
 * matching change in AsRead. Nothing is shared between calls, since each builds and returns its
 * own value.
 */
#pragma once
// One sample record of every stored entity type, with distinct values in every stored field, and
// what the reader gives back for it. The golden byte fixtures of entity_layout_test.cpp and
// solid_layouts_test.cpp are these records laid out by hand; the store tests write and read them.
#include <cstring>
#include <string_view>
#include <vector>

#include "database/records/entity_record.h"
#include "geometry/constants.h"

namespace kv::testing {

// Every stored type code (1..37 without 27 and 29).
inline std::vector<TEntityType> StoredEntityTypes() {
  std::vector<TEntityType> types;
  // The bound follows kMaxEntityType, so raising that constant adds the new code to each loop over
  // this list. SampleEntity then needs a case for it, because its default branch returns a record
  // with only the header filled.
  for (int code = 1; code <= kMaxEntityType; ++code) {
    if (code != 27 && code != 29) types.push_back(static_cast<TEntityType>(code));
  }
  return types;
}

// The field is zeroed first, so a short name is padded with zeros. A name of kLayerNameLength or
// more characters fills the field and leaves no terminating zero, so it has to be read by length;
// extra characters are cut. Taking the array by reference makes the compiler refuse a field of
// another size.
inline void SetName8(char (&field)[kLayerNameLength], std::string_view name) {
  std::memset(field, 0, kLayerNameLength);
  std::memcpy(field, name.data(), name.size() < kLayerNameLength ? name.size() : kLayerNameLength);
}

// m0..m15 = 1 2 3 9 | 4 5 6 9 | 7 8 10 9 | 11 12 13 2: the fourth column is not stored.
inline TMat4 SampleMatrix() { return TMat4{{1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 10, 9, 11, 12, 13, 2}}; }

// The wall types share these values for Bound. AsRead depends on two of them: base becomes the z
// of a wallDim's points, and base and hite are both expected back as 0 for a wallRoof.
inline TWallAxis SampleAxis() {
  TWallAxis a{};
  a.curved = 1;
  a.hinge = 3;
  a.vecx = 1;
  a.vecy = 2;
  a.dis = 10;
  a.width = 4;
  a.back = 0.5f;
  a.front = 8;
  a.base = 0;
  a.hite = 100;
  return a;
}

// The common header of every sample: next 2:64, prev 3:96, layer 0:32, attributes 4:128..4:160.
inline void SampleHeader(TEntityRecord& r, TEntityType type) {
  r.type = type;
  r.color = 14;
  r.linetype = 2;
  r.width = 3;
  r.attr = 5;
  r.visLvl = 1;
  // A negative index, like user1 below, comes back wrong if the value is widened without its sign.
  r.WallIndex = -2;
  r.ovrshut = 0.5f;
  r.factor = 384;
  r.lastWallIndex = 7;
  r.hatched = true;
  r.next = {2, 0x40};
  r.prev = {3, 0x60};
  r.layer = {0, 0x20};
  r.user0 = 100;
  r.user1 = -1;
  r.user2 = 2;
  r.user3 = 3;
  // Sets the highest and the lowest bit of a 16-bit value, so a lost top bit or swapped bytes
  // (0x0180) would show.
  r.ss = 0x8001;
  r.attrHead = {4, 0x80};
  r.attrTail = {4, 0xA0};
  r.index = 1234;
}

// Fields that the type does not use keep whatever TEntityRecord's default construction gives them,
// so a comparison of whole records relies on those defaults too.
inline TEntityRecord SampleEntity(TEntityType type) {
  TEntityRecord r;
  SampleHeader(r, type);
  switch (type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline:
      r.pt1 = {1, 2, 3};
      r.pt2 = {4, 5, 6};
      break;
    case TEntityType::circle:
      // The z of 9 differs from base on purpose of the check: AsRead expects z to come back as
      // base, here 4.
      r.Center = {1, 2, 9};
      r.Radius = 3;
      r.CCW = false;
      r.base = 4;
      r.hite = 5;
      break;
    case TEntityType::arc:
      r.Center = {1, 2, 9};
      r.Startang = 0.5f;
      r.Endang = 1.5f;
      r.Radius = 3;
      r.CCW = true;
      r.base = 4;
      r.hite = 5;
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      r.num = 4;
      // Only bSpline gets the order back; AsRead expects 0 for a bezier. The control points are
      // (1,2), (3,4), (5,6) and (7,8), and their z of 7 is expected back as base, 1.
      r.ordr = 3;
      r.base = 1;
      r.hite = 2;
      for (int i = 0; i < 4; ++i) r.control[i] = {float(2 * i + 1), float(2 * i + 2), 7};
      break;
    case TEntityType::pt:
      r.mrkpnt = {1, 2, 3};
      r.mrkvec = {4, 5, 6};
      r.mrktyp = 2;
      r.mrksiz = 7;
      break;
    case TEntityType::ellipse:
      // Here z is expected back as 0, not as base (5) as for circles and arcs.
      r.cent = {1, 2, 7};
      r.rads = {3, 4, 7};
      r.ang1 = 0.5f;
      r.ang2 = 1.5f;
      r.ang3 = 2.5f;
      r.base = 5;
      r.hite = 6;
      break;
    case TEntityType::chars:
      r.start = {1, 2, 7};
      r.ang = 0.5f;
      r.txtsiz = 10;
      r.slant = 0.25f;
      r.aspect = 1.5f;
      r.font = "romanc";
      r.base = 4;
      r.hite = 5;
      r.WinFontNum = 2;
      r.txt = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";  // 30 characters: two text pieces
      break;
    case TEntityType::disTxt:
      r.dmpt1 = {1, 2, 0};
      r.dmpt2 = {3, 4, 0};
      r.dmpt3 = {6, 7, 0};
      r.dmtxtpt = {8, 9, 0};
      r.base = 5;
      r.hite = 8;
      r.WinFont = 2;
      r.dmexo1 = 1;
      r.dmexo2 = 2;
      r.dmexe = 3;
      r.dmdli = 4;
      r.dmang = 0.5f;
      r.dmdis = 10;
      r.dmtolp = 0.25f;
      r.dmovr = 1.5f;
      r.dmfudge = 0;
      r.dmtxtsz = 12;
      r.dmarrsz = 6;
      r.arratio = 3;
      r.dmangl = 0.5f;
      r.dmtolm = -1;
      r.dmaspt = 1;
      r.dmtang = 0.25f;
      r.dmslnt = 0.5f;
      r.dminc = 3;
      r.dmtol = true;
      r.dmlim = false;
      r.dmlpts = 9;
      r.dmtxtwt = 2;
      r.dmtic = 1;
      r.dmtype = 2;
      r.dmldr = true;
      r.dmtoh = true;
      r.dmse2 = true;
      r.dmassoc = true;
      r.dmtad = true;
      r.frstpt = {10, 11, 0};
      r.nolftmk = true;
      r.ticwgt = 4;
      r.dinstd = true;
      r.txtoff = 2;
      r.txtclr = 7;
      r.ticclr = 9;
      r.dmfont = "simplex";
      // Points run (1,1), (2,2) and so on. AsRead indexes this array up to dmlpts, so dmlpts must
      // not exceed kMaxLeaderPoints.
      for (int i = 0; i < kMaxLeaderPoints; ++i) r.dmldrpt[i] = {float(i + 1), float(i + 1), 0};
      break;
    case TEntityType::symbol:
    case TEntityType::xref:
      r.symname = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40 characters over two pieces
      // An xref is expected back with address 0:0, while a symbol keeps its definition's address.
      r.defAddr = type == TEntityType::symbol ? TEntityAddress{5, 0x40} : TEntityAddress{0, 0};
      r.modmat = SampleMatrix();
      break;
    case TEntityType::polygon:  // the longest: 36 vertices
      r.npnts = 36;
      r.thick = {0, 0, 10};
      r.convex = true;
      r.firstHole = {6, 0x20};
      r.lastHole = {6, 0x40};
      for (int i = 0; i < 36; ++i) {
        r.poly[i] = {float(i), 0.5f, 1};
        // False at 0, 3, 6 up to 33, so 12 of the 36 flags are false. The uneven pattern shows
        // flags that are shifted by one or swapped within a pair.
        r.isln[i] = i % 3 != 0;
      }
      break;
    case TEntityType::slab3d:
    case TEntityType::hole3d:  // an odd count: the fourth vertex rides along in the last piece
      r.npnts = 3;
      r.thick = {1, 1, 4};
      r.slab = type == TEntityType::slab3d;
      r.poly[0] = {1, 2, 0};
      r.poly[1] = {3, 4, 0};
      r.poly[2] = {5, 6, 0};
      // This lies beyond npnts, yet AsRead leaves it alone, so the vertex (7,8,0) and its flag are
      // expected back unchanged.
      r.poly[3] = {7, 8, 0};
      r.isln[0] = true;
      r.isln[2] = true;
      r.isln[3] = true;
      break;
    case TEntityType::property:
      // Each byte holds its own index, cut to eight bits, so a block copied from the wrong offset
      // is visible at once.
      for (int i = 0; i < kPropertyDataSize; ++i) r.propData[i] = static_cast<std::uint8_t>(i);
      r.propReserved[0] = 0xDE;
      r.propReserved[1] = 0xAD;
      r.propReserved[2] = 0xBE;
      r.propReserved[3] = 0xEF;
      r.ent_num = 42;
      r.dim = 'A';
      r.direc = 'B';
      std::memcpy(r.block, "B1", 2);
      std::memcpy(r.level, "L2", 2);
      std::memcpy(r.zone, "Z3", 2);
      std::memcpy(r.room, "R4", 2);
      r.prop_strt = {1, 2, 3};
      for (int i = 0; i < 16; ++i) r.propReserved16[i] = static_cast<std::uint8_t>(0x10 + i);
      // The copy takes kMaterialLength bytes whatever the text, so each literal is padded with
      // blanks to 16 characters. Shortening one could make memcpy read past its end.
      std::memcpy(r.material1, "CONCRETE        ", kMaterialLength);
      std::memcpy(r.material2, "BRICK           ", kMaterialLength);
      std::memcpy(r.material3, "WOOD            ", kMaterialLength);
      std::memcpy(r.material4, "STEEL           ", kMaterialLength);
      r.prop_ang = 0.5f;
      r.prop_str = "Room 101";
      r.prop_size = 12;
      break;
    case TEntityType::contour:
      r.cnpnt = 5;
      r.cmode = 2;
      r.cdivs = 8;
      r.cstiff = 0.5f;
      r.ctang1 = {1, 0, 0};
      r.ctang2 = {0, 1, 0};
      // Six knots, indices 0 to 5, go with a cnpnt of 5. AsRead changes none of them, so all six
      // must survive the round trip.
      for (int i = 0; i < 6; ++i) r.cknot[i] = {float(i), float(i + 1), 0};
      break;
    case TEntityType::polyline:
      r.firstVertex = {7, 0x20};
      r.lastVertex = {7, 0x60};
      r.pclos = true;
      r.Cover = true;
      r.Typ = 3;
      r.WinFontFlag = 1;
      r.base = 2;
      r.hite = 3;
      r.firstVoid = {8, 0x20};
      r.lastVoid = {8, 0x40};
      break;
    case TEntityType::arc3d:
      r.modmat = SampleMatrix();
      r.rad = 2;
      r.bang = 0;
      r.eang = 3;
      r.division = 300;  // stored in one byte: reads back as 44
      r.clos = true;
      break;
    case TEntityType::cylin3d:
      r.modmat = SampleMatrix();
      r.rad = 2;
      r.cylLen = 10;
      r.bang = 0.5f;
      r.eang = 3;
      r.division = 12;
      break;
    case TEntityType::cone3d:
      r.modmat = SampleMatrix();
      r.rad = 2;
      r.bang = 0;
      r.eang = 3;
      // The ellipse uses this same field and loses its z; here the z of 3 is expected back.
      r.cent = {1, 2, 3};
      r.division = 8;
      r.clos = true;
      break;
    case TEntityType::torus3d:
      r.modmat = SampleMatrix();
      r.rad1 = 10;
      r.rad2 = 2;
      r.bang1 = 0;
      r.bang2 = 0.5f;
      r.eang1 = 3;
      r.eang2 = 1.5f;
      r.division1 = 16;
      r.division2 = 8;
      r.clos = true;
      break;
    case TEntityType::dome3d:
      r.modmat = SampleMatrix();
      r.rad = 5;
      r.bang1 = 0;
      r.bang2 = 0.5f;
      r.eang1 = 3;
      r.eang2 = 1.5f;
      r.division1 = 12;
      r.division2 = 6;
      break;
    case TEntityType::trunc3d:
      r.modmat = SampleMatrix();
      r.rad1 = 4;
      r.rad2 = 2;
      r.bang = 0;
      r.eang = 3;
      r.division = 10;
      r.clos = true;
      r.cent = {1, 2, 3};
      break;
    case TEntityType::bezsurf:
      for (int row = 0; row < 4; ++row) {
        // x is the column and y the row, so a transposed grid shows: bez[1][2] is (2,1,3), while
        // bez[2][1] is (1,2,3).
        for (int col = 0; col < 4; ++col) r.bez[row][col] = {float(col), float(row), float(row + col)};
      }
      r.sdiv = 4;
      r.tdiv = 5;
      break;
    case TEntityType::skewbox:
      r.spnt1 = {1, 2, 3};
      r.spnt2 = {4, 5, 6};
      r.spnt3 = {7, 8, 9};
      r.spnt4 = {10, 11, 12};
      break;
    case TEntityType::revsurf:
      r.firstVertex = {9, 0x20};
      r.lastVertex = {9, 0x40};
      r.bang = 0;
      r.eang = 3;
      r.division1 = 12;
      r.division2 = 4;
      r.typ = 1;
      r.modmat = SampleMatrix();
      break;
    case TEntityType::rohbau:
      r.rbart = 2;
      r.rbFront1 = {1, 2, 3};
      r.rbFront2 = {4, 5, 6};
      r.rbBack1 = {7, 8, 9};
      r.rbBack2 = {10, 11, 12};
      r.base = 0.5f;
      r.hite = 100;
      r.rbDepth = 16;
      break;
    case TEntityType::wall:
      r.Bound = SampleAxis();
      r.firstItem = {10, 0x20};
      r.lastItem = {10, 0x40};
      r.FloorOffset = 1.5f;
      r.ExCenter = 2;
      break;
    case TEntityType::wallOpen:
      r.Bound = SampleAxis();
      r.Kind = 5;
      r.Depth = 3;
      r.ownerWall = {11, 0x20};
      r.FloorOffset = 1.5f;
      break;
    case TEntityType::walljunc:
      r.Bound = SampleAxis();
      r.Kind = 2;
      SetName8(r.LyrNm, "WALLS-01");
      r.Index = 77;
      r.Surf.curved = 0;
      r.Surf.hinge = 1;
      r.Surf.vecx = 0;
      r.Surf.vecy = 1;
      r.Surf.dis = 5;
      r.Surf.width = 9;  // not stored
      r.Surf.back = -1;
      r.Surf.front = 6;
      r.Surf.base = 1;
      r.Surf.hite = 2;
      r.ownerWall = {11, 0x40};
      break;
    case TEntityType::wallDim: {
      r.Bound = SampleAxis();
      // The position in this list decides the value: Typ gets 1, MidType 2, ExtDIN 3 and so on to
      // Orientation with 17. Reordering it changes the sample, and adding a field means raising
      // the loop's bound of 17 as well.
      std::int16_t* smalls[] = {&r.Typ,        &r.MidType,    &r.ExtDIN,     &r.InnerType,  &r.PartsType,
                                &r.OuterType,  &r.ExtType,    &r.DelimType,  &r.TextType,   &r.WallAlign,
                                &r.ManText,    &r.WidthColor, &r.HeightColor, &r.DelimColor, &r.BRHColor,
                                &r.RecessColor, &r.Orientation};
      for (int i = 0; i < 17; ++i) *smalls[i] = static_cast<std::int16_t>(i + 1);
      r.WinFont = 3;
      r.Normal = {1, 2, 7};
      r.ManPos = {3, 4, 7};
      r.InnerDist = 4;
      r.PartsDist = 5;
      r.OuterDist = 6;
      r.ExtDist = 1;
      r.ExtExtend = 2;
      r.TextSize = 128;
      r.TextRatio = 1;
      r.TextSlant = 0;
      r.TextWeight = 1;
      r.TextOffset = 0.5f;
      r.Overshut = 128;
      r.DelimSize = 0.75f;
      r.ArrowFactor = 2;
      r.ManAngle = 0;
      r.Font = "arial";
      r.BRHString = "BRH";
      r.firstSub1 = {12, 0x20};
      r.lastSub1 = {12, 0x40};
      r.firstSub2 = {12, 0x60};
      r.lastSub2 = {12, 0x80};
      r.VertRecStr = "V";
      r.HorzRecStr = "HH";
      r.NormRecStr = "NORM";
      r.VoidRecStr = "VOID7CH";
      r.LowRecStr = "";
      r.HighRecStr = "HI";
      r.CeilRecStr = "C";
      // The longest of these strings, 11 characters. AsRead does not shorten it, so it is expected
      // back whole.
      r.FlorRecStr = "FLOOR-LEVEL";
      SetName8(r.WallLyr, "WALLS-01");
      r.WallLyrIndex = 555;
      r.Size = 1;
      r.ExtensionGap = 2;
      r.UnusedMiddleExt = 3;
      r.UnusedOuterExt = 4;
      r.UnusedOffsetMid = 5;
      r.UnusedOffsetOut = 6;
      r.UnusedManData = 7;
      break;
    }
    case TEntityType::wallRoof:
      r.Bound = SampleAxis();
      r.plane1 = 1;
      r.plane2 = 2;
      r.plane3 = 3;
      r.plane4 = 4;
      // The blanks are part of the name: without them SetName8 would pad with zeros and the bytes
      // would differ.
      SetName8(r.LyrNm, "ROOF    ");
      r.Index = 9;
      break;
    case TEntityType::wallDimLink:
      SetName8(r.LyrNm, "DIMS-A01");
      r.Index = 3;
      break;
    default: break;
  }
  return r;
}

// What the reader gives back for a record written from r, read into a fresh record (the text's
// font number and length come from the font port and are left as they are here).
inline TEntityRecord AsRead(TEntityRecord r) {
  // Puts 0, 0, 0, 1 into the fourth column. SampleMatrix therefore comes back as 1 2 3 0 | 4 5 6 0
  // | 7 8 10 0 | 11 12 13 1.
  auto matrixAsRead = [](TMat4& m) {
    m.m[3] = m.m[7] = m.m[11] = 0;
    m.m[15] = 1;
  };
  switch (r.type) {
    case TEntityType::circle:
      // A circle is expected back with the angles of a full turn, which the sample does not set.
      // The fall through to arc is needed as well, since it replaces Center.z with base.
      r.Startang = 0;
      r.Endang = TwoPi;
      [[fallthrough]];
    case TEntityType::arc: r.Center.z = r.base; break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      if (r.type == TEntityType::bezier) r.ordr = 0;
      for (int i = 0; i < r.num; ++i) r.control[i].z = r.base;
      break;
    case TEntityType::ellipse:
      r.cent.z = 0;
      r.rads.z = 0;
      break;
    case TEntityType::chars: r.start.z = 0; break;
    case TEntityType::disTxt:
      // All five points take the one base, so the sample's z of 0 turns into 5.
      for (TVec3* v : {&r.dmpt1, &r.dmpt2, &r.dmpt3, &r.dmtxtpt, &r.frstpt}) v->z = r.base;
      for (int i = 0; i < r.dmlpts; ++i) r.dmldrpt[i].z = r.base;
      break;
    case TEntityType::symbol: matrixAsRead(r.modmat); break;
    case TEntityType::xref:
      matrixAsRead(r.modmat);
      r.defAddr = {0, 0};
      break;
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::trunc3d:
    case TEntityType::revsurf:
      matrixAsRead(r.modmat);
      // Keeps the low byte, as one byte is stored: 300 is 0x12C and leaves 0x2C, which is 44.
      // Counts from 0 to 255 pass unchanged, so the same three lines serve all of these types.
      r.division &= 0xFF;
      r.division1 &= 0xFF;
      r.division2 &= 0xFF;
      break;
    // Only Surf loses its width, from 9 to 0; the width of Bound stays 4.
    case TEntityType::walljunc: r.Surf.width = 0; break;
    case TEntityType::wallDim:
      // Both points take their z from the wall axis, not from the record's own base field, so 7
      // becomes 0.
      r.Normal.z = r.Bound.base;
      r.ManPos.z = r.Bound.base;
      break;
    case TEntityType::wallRoof:
      // The sample's hite of 100 is expected back as 0, while plane1 to plane4 keep their values.
      r.Bound.base = 0;
      r.Bound.hite = 0;
      break;
    // A type without a case above is expected back exactly as it was written.
    default: break;
  }
  return r;
}

}  // namespace kv::testing
