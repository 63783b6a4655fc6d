#pragma once
// The in-memory form of every drawing object: one record for all entity types, copied by value
// between the store and the commands. A common header is followed by the geometry of the types;
// each type uses only its own fields (listed per type below) and the others keep whatever they
// held. Fields that several types share (base and hite, modmat, cent, rad, bang, ...) are one
// field, so code that reads, say, the height range of any 2D type reads the same member.
//
// Small numbers that are stored in one byte (linetype, width, attr, color, visLvl, divisions,
// kinds) keep only their low byte when stored.
#include <cstdint>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv {

struct TRecordStore;

enum class TEntityType : std::int16_t {
  none = 0,
  line = 1,
  circle = 2,
  bezier = 3,
  arc = 4,
  pt = 5,
  ellipse = 6,
  chars = 7,
  line3 = 8,
  bSpline = 9,
  disTxt = 10,
  symbol = 11,
  xref = 12,
  arc3d = 13,
  polygon = 14,
  property = 15,
  cylin3d = 16,
  cone3d = 17,
  contour = 18,
  torus3d = 19,
  dome3d = 20,
  bezsurf = 21,
  skewbox = 22,
  slab3d = 23,
  trunc3d = 24,
  polyline = 25,
  revsurf = 26,
  // 27 is not used.
  hole3d = 28,
  shell = 29,  // exists only in memory
  rohbau = 30,
  auxline = 31,
  wall = 32,
  wallOpen = 33,
  walljunc = 34,
  wallDim = 35,
  wallRoof = 36,
  wallDimLink = 37,
};

inline constexpr int kMaxEntityType = 37;

// Room in the record for the variable-length parts; counts above these are never stored or read.
inline constexpr int kMaxControlPoints = 20;  // num of Bezier curves and B-splines
inline constexpr int kMaxPolygonVertices = 36;  // npnts of polygons, slabs and holes
inline constexpr int kMaxContourKnots = 36;  // cnpnt
inline constexpr int kMaxLeaderPoints = 9;  // dmlpts
// Capacities of the stored length-prefixed strings.
inline constexpr int kFontNameMax = 8;  // font, dmfont, Font, BRHString
inline constexpr int kSymbolNameMax = 63;  // symname
inline constexpr int kPropertyTextMax = 23;  // prop_str
inline constexpr int kRecessTextMax = 7;  // VertRecStr .. CeilRecStr
inline constexpr int kFloorRecessTextMax = 11;  // FlorRecStr
// Fixed-length character fields (no length byte).
inline constexpr int kLayerNameLength = 8;  // LyrNm, WallLyr
inline constexpr int kMaterialLength = 16;
inline constexpr int kPropertyDataSize = 140;

struct TEntityRecord {
  // --- Common header ---
  TEntityType type = TEntityType::none;
  std::int16_t linetype = 0;
  std::int16_t width = 0;
  float factor = 0;  // line-type factor; 384 (one foot) for new entities
  float ovrshut = 0;  // overshoot of line ends
  std::int16_t attr = 0;
  std::int16_t color = 0;
  std::int16_t visLvl = 0;
  bool last = false;  // closes a group of consecutive entities
  TEntityAddress addr;  // the first piece
  TRecordStore* store = nullptr;  // where the record was read from or belongs
  TEntityAddress next, prev;  // the layer's entity chain
  TEntityAddress layer;
  std::int16_t user0 = 0, user1 = 0, user2 = 0, user3 = 0;  // user0 = 100 marks a numbered group
  std::uint16_t ss = 0;  // bit n: member of selection set n
  TEntityAddress attrHead, attrTail;
  std::int32_t index = 0;  // number within the layer, 0 = not numbered
  std::int16_t WallIndex = 0, lastWallIndex = 0;
  bool hatched = false;

  // --- Shared by several types ---
  float base = 0, hite = 0;  // height range: circle, arc, bezier, bSpline, ellipse, chars, disTxt, polyline, rohbau
  TMat4 modmat{};  // symbol, xref, the solids, revsurf
  TVec3 cent{};  // ellipse centre; apex of cone3d; centre of trunc3d
  std::int16_t division = 0, division1 = 0, division2 = 0;  // segment counts of solids and revsurf
  float rad = 0, rad1 = 0, rad2 = 0;
  float bang = 0, eang = 0, bang1 = 0, bang2 = 0, eang1 = 0, eang2 = 0;
  bool clos = false;
  TEntityAddress firstVertex, lastVertex;  // polyline, revsurf: path-vertex chain
  TWallAxis Bound{};  // wall family 32..36
  TEntityAddress ownerWall;  // wallOpen, walljunc: the wall whose item chain holds it
  float FloorOffset = 0;  // wall, wallOpen
  std::int16_t Kind = 0;  // wallOpen, walljunc
  char LyrNm[kLayerNameLength] = {};  // walljunc, wallRoof, wallDimLink: partner layer
  std::int32_t Index = 0;  // walljunc, wallRoof, wallDimLink: partner number in LyrNm
  std::uint8_t WinFont = 0;  // disTxt, wallDim: Windows font number

  // --- line (1), line3 (8), auxline (31) ---
  TVec3 pt1{}, pt2{};

  // --- circle (2), arc (4) ---
  TVec3 Center{};
  float Radius = 0, Startang = 0, Endang = 0;
  bool CCW = false;

  // --- bezier (3), bSpline (9) ---
  std::int16_t ordr = 0;
  std::int16_t num = 0;
  TVec3 control[kMaxControlPoints]{};

  // --- pt (5) ---
  TVec3 mrkpnt{}, mrkvec{};
  std::int16_t mrktyp = 0, mrksiz = 0;

  // --- ellipse (6) ---
  TVec3 rads{};
  float ang1 = 0, ang2 = 0, ang3 = 0;

  // --- chars (7) ---
  TVec3 start{};
  float txtsiz = 0, ang = 0;
  std::int16_t len = 0;  // sum of the glyph widths, in font units
  float slant = 0, aspect = 0;
  TShortString txt;
  TShortString font;  // at most kFontNameMax characters
  std::int16_t fontNum = 0;
  std::uint8_t WinFontNum = 0;

  // --- disTxt (10) ---
  TVec3 dmpt1{}, dmpt2{}, dmpt3{}, dmtxtpt{};
  float dmexo1 = 0, dmexo2 = 0, dmexe = 0, dmdli = 0, dmang = 0, dmdis = 0, dmovr = 0, dmfudge = 0;
  float dmtxtsz = 0, dmarrsz = 0, arratio = 0, dmangl = 0, dmaspt = 0, dmtang = 0, dmslnt = 0;
  std::int16_t dminc = 0, dmtm = 0, dmlpts = 0, dmtxtwt = 0, dmtic = 0, dmtype = 0;
  bool dmldr = false, dmtih = false, dmtoh = false, dmse1 = false, dmse2 = false, dmman = false, dmassoc = false,
       dmtad = false;
  TVec3 frstpt{};
  bool nolftmk = false, nortmk = false;
  std::int16_t ticwgt = 0;
  bool dinstd = false;
  float txtoff = 0;
  TShortString dmfont;  // at most kFontNameMax characters
  TVec3 dmldrpt[kMaxLeaderPoints]{};
  float dmtolp = 0, dmtolm = 0;
  bool dmtol = false, dmlim = false;
  std::int16_t txtclr = 0, ticclr = 0;

  // --- symbol (11), xref (12) ---
  TShortString symname;  // at most kSymbolNameMax characters; a reference drawing's file name
  // symbol: the definition's address in the insert's store. xref: 0; the loaded store of a
  // reference drawing is kept in the side table of reference_stores.h, never here.
  TEntityAddress defAddr;

  // --- polygon (14), slab3d (23), hole3d (28) ---
  std::int16_t npnts = 0;
  TVec3 thick{};  // where the first vertex is carried by the extrusion
  bool slab = false, convex = false;
  TVec3 poly[kMaxPolygonVertices]{};
  bool isln[kMaxPolygonVertices]{};  // the edge from this vertex is drawn
  TEntityAddress firstHole, lastHole;

  // --- property (15) ---
  std::uint8_t propData[kPropertyDataSize]{};
  std::uint8_t propReserved[4]{};  // the reserved word before ent_num
  std::int16_t ent_num = 0;
  std::uint8_t propReserved16[16]{};
  char material1[kMaterialLength] = {}, material2[kMaterialLength] = {}, material3[kMaterialLength] = {},
       material4[kMaterialLength] = {};
  char dim = 0, direc = 0;
  char block[2] = {}, level[2] = {}, zone[2] = {}, room[2] = {};
  TVec3 prop_strt{};
  float prop_ang = 0, prop_size = 0;
  TShortString prop_str;  // at most kPropertyTextMax characters

  // --- contour (18) ---
  TVec3 cknot[kMaxContourKnots]{};
  TVec3 ctang1{}, ctang2{};
  std::int16_t cnpnt = 0, cmode = 0, cdivs = 0;
  float cstiff = 0;

  // --- polyline (25) ---
  bool pclos = false, Voids = false, Cover = false;
  std::int16_t Typ = 0;  // also the wall dimension's Typ
  std::uint8_t WinFontFlag = 0;
  TEntityAddress firstVoid, lastVoid;

  // --- solids: arc3d (13), cylin3d (16), cone3d (17), torus3d (19), dome3d (20), trunc3d (24) ---
  // The shared fields above; only the cylinder's length is its own (its given name, len, is the
  // text's length already).
  float cylLen = 0;

  // --- bezsurf (21): four rows of four control points ---
  TVec3 bez[4][4]{};
  std::int16_t sdiv = 0, tdiv = 0;

  // --- skewbox (22) ---
  TVec3 spnt1{}, spnt2{}, spnt3{}, spnt4{};

  // --- revsurf (26), shell (29) ---
  std::int16_t typ = 0;

  // --- shell (29), memory only ---
  TVec3 min{}, max{};

  // --- rohbau (30) ---
  std::int16_t rbart = 0;
  TVec3 rbFront1{}, rbFront2{}, rbBack1{}, rbBack2{};
  float rbDepth = 0;

  // --- wall (32) ---
  TEntityAddress firstItem, lastItem;  // openings, junctions, dimension links
  float ExCenter = 0;

  // --- wallOpen (33) ---
  float Depth = 0;

  // --- walljunc (34) ---
  TWallAxis Surf{};  // the surface the wall meets; its width is not stored

  // --- wallDim (35) ---
  std::int16_t MidType = 0, ExtDIN = 0, InnerType = 0, PartsType = 0, OuterType = 0, ExtType = 0, DelimType = 0,
               TextType = 0, WallAlign = 0, ManText = 0, WidthColor = 0, HeightColor = 0, DelimColor = 0,
               BRHColor = 0, RecessColor = 0, Orientation = 0;  // with Typ: the 17 small fields
  TVec3 Normal{}, ManPos{};
  float InnerDist = 0, PartsDist = 0, OuterDist = 0, ExtDist = 0, ExtExtend = 0, TextSize = 0, TextRatio = 0,
        TextSlant = 0, TextWeight = 0, TextOffset = 0, Overshut = 0, DelimSize = 0, ArrowFactor = 0, ManAngle = 0;
  TEntityAddress firstSub1, lastSub1, firstSub2, lastSub2;
  TShortString Font, BRHString;  // at most kFontNameMax characters
  TShortString VertRecStr, HorzRecStr, NormRecStr, VoidRecStr, LowRecStr, HighRecStr, CeilRecStr;  // at most 7
  TShortString FlorRecStr;  // at most kFloorRecessTextMax characters
  char WallLyr[kLayerNameLength] = {};  // layer of the dimensioned wall
  // The dimensioned wall's number in WallLyr (its given name, WallIndex, is a header field).
  std::int32_t WallLyrIndex = 0;
  float Size = 0, ExtensionGap = 0;
  float UnusedMiddleExt = 0, UnusedOuterExt = 0, UnusedOffsetMid = 0, UnusedOffsetOut = 0, UnusedManData = 0;

  // --- wallRoof (36) ---
  float plane1 = 0, plane2 = 0, plane3 = 0, plane4 = 0;
};

}  // namespace kv
