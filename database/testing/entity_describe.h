/*
 * Turns an entity record into text by passing one TFieldText through a chain of functions, each
 * appending its lines to the same buffer. DescribeEntity writes the header fields that do not
 * depend on the type, then DescribeBody switches on the type and either writes the fields itself
 * or hands over to a helper for solids, dimensions, properties or the wall family. Lines stand in
 * the order of the calls and nothing is sorted, so two texts line up only because both records
 * take the same path. A type without a case in DescribeBody adds nothing after the header.
 */
#pragma once
// A text of every field an entity record carries for its type, one "name=value" per line: tests
// compare two records by comparing their texts, and a difference shows as the lines that differ.
// Reals are written with 9 significant digits, so equal texts mean equal Singles.
#include <cstdio>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"

namespace kv::testing {

// Collects the lines for one record. The typed methods differ only in how they format a value, and
// each ends in Line, directly or through another of them. Nothing is ever cleared, so each record
// needs a fresh object.
class TFieldText {
 public:
  void Int(std::string_view name, long long v) { Line(name, std::to_string(v)); }
  // Text equality is not float equality here: 0 and -0 give "0" and "-0" and so differ, while two
  // NaNs that print alike count as equal. The longest finite value, such as -1.17549435e-38, takes
  // 15 characters, well within the buffer.
  void Real(std::string_view name, float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    Line(name, buffer);
  }
  void Flag(std::string_view name, bool v) { Line(name, v ? "true" : "false"); }
  void Point(std::string_view name, const TVec3& v) {
    char buffer[96];
    // Three values of at most 15 characters plus the six characters of brackets, commas and spaces
    // make 51, so the result is not cut off.
    std::snprintf(buffer, sizeof buffer, "(%.9g, %.9g, %.9g)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    Line(name, buffer);
  }
  // Block and offset are written in decimal around a colon, so block 2 with offset 64 reads
  // "2:64".
  void Address(std::string_view name, const TEntityAddress& a) {
    Line(name, std::to_string(a.block) + ":" + std::to_string(a.offset));
  }
  // Writes n bytes as two hex digits each, high half first, so 0x4C becomes "4C". Raw data such as
  // a line feed therefore cannot split a line of the result. The pointer is untyped, so the
  // compiler cannot check n: it must not exceed the size of the array passed.
  void Bytes(std::string_view name, const void* bytes, int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < n; ++i) {
      // Read as unsigned, so that a byte of 0x80 or more gives indexes 0 to 15 into digits and not
      // a negative one.
      const auto b = static_cast<const unsigned char*>(bytes)[i];
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    Line(name, text);
  }
  // Only the first len characters count. What lies behind them in the buffer is left out, so two
  // strings with the same content match whatever their unused tails hold.
  void Text(std::string_view name, const TShortString& s) { Bytes(name, s.ch, s.len); }
  // One line per element under its flat index, for example "modmat[5]=1", so a difference points
  // at a single element.
  void Matrix(std::string_view name, const TMat4& m) {
    for (int i = 0; i < 16; ++i) Real(std::string(name) + "[" + std::to_string(i) + "]", m.m[i]);
  }
  // The name becomes a prefix, as in "Bound.vecx". This keeps the axes apart when a record writes
  // two of them, as walljunc does with Bound and Surf.
  void Axis(std::string_view name, const TWallAxis& a) {
    const std::string n(name);
    Int(n + ".curved", a.curved);
    Real(n + ".vecx", a.vecx);
    Real(n + ".vecy", a.vecy);
    Real(n + ".dis", a.dis);
    Real(n + ".width", a.width);
    Real(n + ".back", a.back);
    Real(n + ".front", a.front);
    Real(n + ".base", a.base);
    Real(n + ".hite", a.hite);
    Int(n + ".hinge", a.hinge);
  }
  // The reference is to the object's own buffer and lasts only as long as the object; a caller
  // that needs the text longer has to copy it.
  const std::string& Result() const { return text_; }

 private:
  void Line(std::string_view name, const std::string& value) {
    text_ += name;
    text_ += '=';
    text_ += value;
    text_ += '\n';
  }
  std::string text_;
};

// Serves the six solid types that DescribeBody sends here. Arcs, cylinders, cones and truncated
// cones have one division, a length and a centre; torus and dome fall to the default branch with
// two divisions and two pairs of angles. Another type routed here would also land in the default
// branch, so check that those fields fit it.
inline void DescribeSolid(TFieldText& t, const TEntityRecord& r) {
  t.Matrix("modmat", r.modmat);
  switch (r.type) {
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::trunc3d:
      t.Int("division", r.division);
      t.Real("rad", r.rad);
      t.Real("rad1", r.rad1);
      t.Real("rad2", r.rad2);
      t.Real("len", r.cylLen);
      t.Point("cent", r.cent);
      t.Real("bang", r.bang);
      t.Real("eang", r.eang);
      break;
    default:
      t.Int("division1", r.division1);
      t.Int("division2", r.division2);
      t.Real("rad", r.rad);
      t.Real("rad1", r.rad1);
      t.Real("rad2", r.rad2);
      t.Real("bang1", r.bang1);
      t.Real("bang2", r.bang2);
      t.Real("eang1", r.eang1);
      t.Real("eang2", r.eang2);
      break;
  }
  t.Flag("clos", r.clos);
}

// Writes what a wall dimension has beyond the Bound axis, which DescribeWallFamily has already
// written.
inline void DescribeWallDimension(TFieldText& t, const TEntityRecord& r) {
  // The fields are printed by position: small0 is Typ and small16 is Orientation, so a differing
  // line is traced back by counting in this list. The braces refuse a narrowing conversion, so a
  // field made wider than 16 bits stops the build here instead of being cut short.
  const std::int16_t smalls[] = {r.Typ,        r.MidType,    r.ExtDIN,      r.InnerType,  r.PartsType, r.OuterType,
                                 r.ExtType,    r.DelimType,  r.TextType,    r.WallAlign,  r.ManText,   r.WidthColor,
                                 r.HeightColor, r.DelimColor, r.BRHColor,   r.RecessColor, r.Orientation};
  // The bound must equal the number of entries above. A smaller one silently drops fields from the
  // comparison and a larger one reads past the array, so change the two together.
  for (int i = 0; i < 17; ++i) t.Int("small" + std::to_string(i), smalls[i]);
  t.Point("Normal", r.Normal);
  t.Point("ManPos", r.ManPos);
  const float reals[] = {r.InnerDist, r.PartsDist,  r.OuterDist, r.ExtDist,   r.ExtExtend,   r.TextSize,
                         r.TextRatio, r.TextSlant,  r.TextWeight, r.TextOffset, r.Overshut,  r.DelimSize,
                         r.ArrowFactor, r.ManAngle, r.Size,      r.ExtensionGap, r.UnusedMiddleExt,
                         r.UnusedOuterExt, r.UnusedOffsetMid, r.UnusedOffsetOut, r.UnusedManData};
  for (int i = 0; i < 21; ++i) t.Real("real" + std::to_string(i), reals[i]);
  t.Address("firstSub1", r.firstSub1);
  t.Address("lastSub1", r.lastSub1);
  t.Address("firstSub2", r.firstSub2);
  t.Address("lastSub2", r.lastSub2);
  t.Text("Font", r.Font);
  t.Text("BRHString", r.BRHString);
  t.Text("VertRecStr", r.VertRecStr);
  t.Text("HorzRecStr", r.HorzRecStr);
  t.Text("NormRecStr", r.NormRecStr);
  t.Text("VoidRecStr", r.VoidRecStr);
  t.Text("LowRecStr", r.LowRecStr);
  t.Text("HighRecStr", r.HighRecStr);
  t.Text("CeilRecStr", r.CeilRecStr);
  t.Text("FlorRecStr", r.FlorRecStr);
  t.Bytes("WallLyr", r.WallLyr, kLayerNameLength);
  t.Int("WallLyrIndex", r.WallLyrIndex);
  t.Int("WinFont", r.WinFont);
}

inline void DescribeDimension(TFieldText& t, const TEntityRecord& r) {
  t.Point("dmpt1", r.dmpt1);
  t.Point("dmpt2", r.dmpt2);
  t.Point("dmpt3", r.dmpt3);
  t.Point("dmtxtpt", r.dmtxtpt);
  // Numbered by position like the lists of the wall dimension, and with the same tie between list
  // length and loop bound. base and hite come last, so they show as real18 and real19 and not
  // under their names as in other types.
  const float reals[] = {r.dmexo1,  r.dmexo2, r.dmexe,  r.dmdli,   r.dmang,  r.dmdis,   r.dmovr,  r.dmfudge,
                         r.dmtxtsz, r.dmarrsz, r.arratio, r.dmangl, r.dmaspt, r.dmtang, r.dmslnt, r.txtoff,
                         r.dmtolp,  r.dmtolm,  r.base,    r.hite};
  for (int i = 0; i < 20; ++i) t.Real("real" + std::to_string(i), reals[i]);
  const std::int16_t ints[] = {r.dminc, r.dmtm, r.dmlpts, r.dmtxtwt, r.dmtic, r.dmtype, r.ticwgt, r.txtclr, r.ticclr};
  for (int i = 0; i < 9; ++i) t.Int("int" + std::to_string(i), ints[i]);
  const bool flags[] = {r.dmldr, r.dmtih, r.dmtoh,  r.dmse1, r.dmse2, r.dmman, r.dmassoc,
                        r.dmtad, r.nolftmk, r.nortmk, r.dinstd, r.dmtol, r.dmlim};
  for (int i = 0; i < 13; ++i) t.Flag("flag" + std::to_string(i), flags[i]);
  t.Point("frstpt", r.frstpt);
  t.Text("dmfont", r.dmfont);
  // Every slot of the array is written whatever the record's counts say, so leftovers in unused
  // slots show up as differences too.
  for (int i = 0; i < kMaxLeaderPoints; ++i) t.Point("dmldrpt" + std::to_string(i), r.dmldrpt[i]);
  t.Int("WinFont", r.WinFont);
}

// The lengths given as plain numbers must match the array sizes in the record. The two-byte fields
// come out as four hex digits, not as numbers.
inline void DescribeProperty(TFieldText& t, const TEntityRecord& r) {
  t.Bytes("propData", r.propData, kPropertyDataSize);
  t.Bytes("propReserved", r.propReserved, 4);
  t.Int("ent_num", r.ent_num);
  t.Bytes("propReserved16", r.propReserved16, 16);
  t.Bytes("material1", r.material1, kMaterialLength);
  t.Bytes("material2", r.material2, kMaterialLength);
  t.Bytes("material3", r.material3, kMaterialLength);
  t.Bytes("material4", r.material4, kMaterialLength);
  t.Int("dim", r.dim);
  t.Int("direc", r.direc);
  t.Bytes("block", r.block, 2);
  t.Bytes("level", r.level, 2);
  t.Bytes("zone", r.zone, 2);
  t.Bytes("room", r.room, 2);
  t.Point("prop_strt", r.prop_strt);
  t.Real("prop_ang", r.prop_ang);
  t.Real("prop_size", r.prop_size);
  t.Text("prop_str", r.prop_str);
}

// The Bound axis comes first for all five wall types, then the fields of the particular type.
// Several fields, such as Kind, FloorOffset and ownerWall, serve more than one type, so each case
// lists the ones it uses again.
inline void DescribeWallFamily(TFieldText& t, const TEntityRecord& r) {
  t.Axis("Bound", r.Bound);
  switch (r.type) {
    case TEntityType::wall:
      t.Address("firstItem", r.firstItem);
      t.Address("lastItem", r.lastItem);
      t.Real("FloorOffset", r.FloorOffset);
      t.Real("ExCenter", r.ExCenter);
      break;
    case TEntityType::wallOpen:
      t.Int("Kind", r.Kind);
      t.Real("Depth", r.Depth);
      t.Address("ownerWall", r.ownerWall);
      t.Real("FloorOffset", r.FloorOffset);
      break;
    case TEntityType::walljunc:
      t.Int("Kind", r.Kind);
      t.Axis("Surf", r.Surf);
      t.Bytes("LyrNm", r.LyrNm, kLayerNameLength);
      t.Int("Index", r.Index);
      t.Address("ownerWall", r.ownerWall);
      break;
    case TEntityType::wallDim: DescribeWallDimension(t, r); break;
    case TEntityType::wallRoof:
      t.Real("plane1", r.plane1);
      t.Real("plane2", r.plane2);
      t.Real("plane3", r.plane3);
      t.Real("plane4", r.plane4);
      t.Bytes("LyrNm", r.LyrNm, kLayerNameLength);
      t.Int("Index", r.Index);
      break;
    default: break;
  }
}

// Picks the fields by type, because the record has members for all types at once and those of
// other types must not influence the comparison. A new type needs a case here; without one its own
// fields are never compared and tests pass on the header alone.
inline void DescribeBody(TFieldText& t, const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline:
      t.Point("pt1", r.pt1);
      t.Point("pt2", r.pt2);
      break;
    case TEntityType::circle:
    case TEntityType::arc:
      t.Point("Center", r.Center);
      t.Real("Radius", r.Radius);
      t.Real("Startang", r.Startang);
      t.Real("Endang", r.Endang);
      t.Flag("CCW", r.CCW);
      t.Real("base", r.base);
      t.Real("hite", r.hite);
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      t.Int("ordr", r.ordr);
      t.Int("num", r.num);
      // All slots are written, not just the first num, so two curves with equal used points still
      // differ when their unused slots do.
      for (int i = 0; i < kMaxControlPoints; ++i) t.Point("control" + std::to_string(i), r.control[i]);
      t.Real("base", r.base);
      t.Real("hite", r.hite);
      break;
    case TEntityType::pt:
      t.Point("mrkpnt", r.mrkpnt);
      t.Point("mrkvec", r.mrkvec);
      t.Int("mrktyp", r.mrktyp);
      t.Int("mrksiz", r.mrksiz);
      break;
    case TEntityType::ellipse:
      t.Point("cent", r.cent);
      t.Point("rads", r.rads);
      t.Real("ang1", r.ang1);
      t.Real("ang2", r.ang2);
      t.Real("ang3", r.ang3);
      t.Real("base", r.base);
      t.Real("hite", r.hite);
      break;
    case TEntityType::chars:
      t.Point("start", r.start);
      t.Real("txtsiz", r.txtsiz);
      t.Real("ang", r.ang);
      t.Int("len", r.len);
      t.Real("slant", r.slant);
      t.Real("aspect", r.aspect);
      t.Text("txt", r.txt);
      t.Real("base", r.base);
      t.Real("hite", r.hite);
      t.Text("font", r.font);
      t.Int("fontNum", r.fontNum);
      t.Int("WinFontNum", r.WinFontNum);
      break;
    case TEntityType::disTxt: DescribeDimension(t, r); break;
    case TEntityType::symbol:
    case TEntityType::xref:
      t.Text("symname", r.symname);
      t.Address("defAddr", r.defAddr);
      t.Matrix("modmat", r.modmat);
      break;
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::hole3d:
      t.Int("npnts", r.npnts);
      t.Point("thick", r.thick);
      t.Flag("slab", r.slab);
      t.Flag("convex", r.convex);
      // Runs to the array's capacity, not to npnts. A polygon of 3 vertices still writes poly3 and
      // the slots after it, so records to be compared must agree there as well.
      for (int i = 0; i < kMaxPolygonVertices; ++i) {
        t.Point("poly" + std::to_string(i), r.poly[i]);
        t.Flag("isln" + std::to_string(i), r.isln[i]);
      }
      t.Address("firstHole", r.firstHole);
      t.Address("lastHole", r.lastHole);
      break;
    case TEntityType::property: DescribeProperty(t, r); break;
    case TEntityType::contour:
      for (int i = 0; i < kMaxContourKnots; ++i) t.Point("cknot" + std::to_string(i), r.cknot[i]);
      t.Point("ctang1", r.ctang1);
      t.Point("ctang2", r.ctang2);
      t.Int("cnpnt", r.cnpnt);
      t.Int("cmode", r.cmode);
      t.Int("cdivs", r.cdivs);
      t.Real("cstiff", r.cstiff);
      break;
    case TEntityType::polyline:
      t.Address("firstVertex", r.firstVertex);
      t.Address("lastVertex", r.lastVertex);
      t.Flag("pclos", r.pclos);
      t.Flag("Voids", r.Voids);
      t.Flag("Cover", r.Cover);
      t.Int("Typ", r.Typ);
      t.Int("WinFontFlag", r.WinFontFlag);
      t.Real("base", r.base);
      t.Real("hite", r.hite);
      t.Address("firstVoid", r.firstVoid);
      t.Address("lastVoid", r.lastVoid);
      break;
    case TEntityType::arc3d:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::trunc3d: DescribeSolid(t, r); break;
    case TEntityType::bezsurf:
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
          // Names count from 1 while the array counts from 0: bez[0][3] is written as "bez1x4".
          t.Point("bez" + std::to_string(row + 1) + "x" + std::to_string(col + 1), r.bez[row][col]);
        }
      }
      t.Int("sdiv", r.sdiv);
      t.Int("tdiv", r.tdiv);
      break;
    case TEntityType::skewbox:
      t.Point("spnt1", r.spnt1);
      t.Point("spnt2", r.spnt2);
      t.Point("spnt3", r.spnt3);
      t.Point("spnt4", r.spnt4);
      break;
    case TEntityType::revsurf:
      t.Real("bang", r.bang);
      t.Real("eang", r.eang);
      t.Matrix("modmat", r.modmat);
      t.Int("division1", r.division1);
      t.Int("division2", r.division2);
      t.Address("firstVertex", r.firstVertex);
      t.Address("lastVertex", r.lastVertex);
      t.Int("typ", r.typ);
      break;
    case TEntityType::shell:
      t.Int("typ", r.typ);
      t.Point("min", r.min);
      t.Point("max", r.max);
      break;
    case TEntityType::rohbau:
      t.Int("rbart", r.rbart);
      t.Point("rbFront1", r.rbFront1);
      t.Point("rbFront2", r.rbFront2);
      t.Point("rbBack1", r.rbBack1);
      t.Point("rbBack2", r.rbBack2);
      t.Real("base", r.base);
      t.Real("hite", r.hite);
      t.Real("rbDepth", r.rbDepth);
      break;
    case TEntityType::wall:
    case TEntityType::wallOpen:
    case TEntityType::walljunc:
    case TEntityType::wallDim:
    case TEntityType::wallRoof: DescribeWallFamily(t, r); break;
    // Kept out of DescribeWallFamily because this type writes no Bound axis, only the layer name
    // bytes and the index.
    case TEntityType::wallDimLink:
      t.Bytes("LyrNm", r.LyrNm, kLayerNameLength);
      t.Int("Index", r.Index);
      break;
    default: break;
  }
}

// The header and the fields of the record's type. The store is left out: it is a live object.
inline std::string DescribeEntity(const TEntityRecord& r) {
  TFieldText t;
  // Comes first, so for records of different types the first differing line is the type, ahead of
  // the unrelated body lines that follow from it.
  t.Int("type", static_cast<int>(r.type));
  t.Int("linetype", r.linetype);
  t.Int("width", r.width);
  t.Real("factor", r.factor);
  t.Real("ovrshut", r.ovrshut);
  t.Int("attr", r.attr);
  t.Int("color", r.color);
  t.Int("visLvl", r.visLvl);
  t.Flag("last", r.last);
  // The record's own address and its links are part of the text. The same shape stored at two
  // places therefore gives different texts, as does a record compared before and after it is given
  // an address.
  t.Address("addr", r.addr);
  t.Address("next", r.next);
  t.Address("prev", r.prev);
  t.Address("layer", r.layer);
  t.Int("user0", r.user0);
  t.Int("user1", r.user1);
  t.Int("user2", r.user2);
  t.Int("user3", r.user3);
  t.Int("ss", r.ss);
  t.Address("attrHead", r.attrHead);
  t.Address("attrTail", r.attrTail);
  t.Int("index", r.index);
  t.Int("WallIndex", r.WallIndex);
  t.Int("lastWallIndex", r.lastWallIndex);
  t.Flag("hatched", r.hatched);
  DescribeBody(t, r);
  // Returned by value, so the text is copied out before t and its buffer are destroyed.
  return t.Result();
}

}  // namespace kv::testing
