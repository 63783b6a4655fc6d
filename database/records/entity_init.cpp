/*
 * Fills a record in memory with what a new entity starts from; nothing is written to a store here.
 * InitEntityRecordIn lays down the current style, resets the links and the rest of the header and
 * then hands over to a switch on the type, which sets the type's own fields and calls separate
 * functions for the two kinds of dimension. The order matters, because later steps replace values
 * of earlier ones. A separate function sorts the type codes into spatial ones and others.
 */
#include "database/records/entity_init.h"

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/store/record_store.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {


// Texts of new wall dimensions: the sill prefix, the seven recess prefixes, the floor suffix and
// the font.
constexpr std::int16_t kSillLabelMessage = Msg(3031);
// In the order of the pointer list in InitWallDimension: the first text, 3032, goes to VertRecStr
// and the last, 3038, to CeilRecStr. A change of order here needs the same change there.
constexpr std::int16_t kRecessLabelMessages[] = {Msg(3032), Msg(3033), Msg(3034), Msg(3035),
                                                 Msg(3036), Msg(3037), Msg(3038)};
constexpr std::int16_t kFloorLabelMessage = Msg(3039);
constexpr std::int16_t kWallDimensionFontMessage = Msg(3040);

// Fills the full length without a terminator. Taking the array by reference makes the compiler
// refuse a name field of another length.
void BlankName(char (&name)[kLayerNameLength]) {
  for (char& c : name) c = ' ';
}

// The start shared by the solids that have a placement matrix and a clos flag. Their divisions,
// radii and angles differ and are set in the switch.
void InitSolid(TEntityRecord& r) {
  SetIdentity(r.modmat);
  r.clos = false;
}

// Mixes values read from the drawing settings with fixed ones. The settings are read at the moment
// of the call and held in the record, so a later change of the settings does not alter a record
// already filled. The colour is not touched and stays that of the current style, unlike in a wall
// dimension.
void InitDimension(TEntityRecord& r) {
  const TDrawingSettings& s = DrawingSettings();
  namespace at = settings_at;
  r.dmpt1 = r.dmpt2 = r.dmpt3 = r.dmtxtpt = ZeroVec;
  r.dmexo1 = s.Real(at::kDimExtOffset);
  r.dmexo2 = s.Real(at::kDimExtOffsetCurrent);
  r.dmexe = s.Real(at::kDimExtBeyond);
  r.dmdli = s.Real(at::kDimBaselineIncrement);
  r.dmang = 0;
  r.dmdis = 0;
  r.dmovr = s.Real(at::kDimOvershoot);
  r.dmfudge = 0;
  r.dmtxtsz = s.Real(settings_at::kDimensionTextHeight);
  r.dmarrsz = s.Real(at::kDimArrowSize);
  r.arratio = s.Real(at::kDimArrowRatio);
  r.dmangl = 0;
  r.dmaspt = s.Real(settings_at::kDimensionTextAspect);
  r.dmtang = 0;
  r.base = r.hite = 0;
  r.dmslnt = s.Real(settings_at::kDimensionTextSlant);
  r.dminc = r.dmtm = r.dmlpts = 0;
  r.dmtxtwt = s.Short(settings_at::kDimensionTextWidth);
  r.dmtic = s.Short(at::kDimTickKind);
  r.dmtype = 2;
  r.dmldr = false;
  r.dmtih = s.Flag(at::kDimTextInsideHorizontal);
  r.dmtoh = s.Flag(at::kDimTextOutsideHorizontal);
  r.dmse1 = s.Flag(at::kDimSuppressExt1);
  r.dmse2 = s.Flag(at::kDimSuppressExt2);
  r.dmman = r.dmassoc = false;
  r.dmtad = s.Flag(at::kDimTextAbove);
  r.frstpt = ZeroVec;
  r.nolftmk = r.nortmk = false;
  r.ticwgt = s.Short(at::kDimTickWeight);
  r.dinstd = s.Flag(at::kDimDinStyle);
  r.txtoff = s.Real(at::kDimTextOffset);
  r.dmfont = s.String(settings_at::kDimensionTextFont, kFontNameMax);
  // The leader points are cleared although dmlpts is 0, so that no point of an earlier use of the
  // record stays behind.
  for (TVec3& p : r.dmldrpt) p = ZeroVec;
  r.dmtolp = r.dmtolm = 0;
  r.dmtol = r.dmlim = false;
  r.txtclr = s.Short(at::kDimTextColour);
  r.ticclr = s.Short(at::kDimTickColour);
  r.WinFont = 0;
}

// Runs after the current style has been applied, so the colour 14 replaces the style's colour,
// while line type, width and the other style values stay. Apart from the text height, the sizes
// and distances are fixed numbers and do not follow the drawing settings.
void InitWallDimension(TEntityRecord& r) {
  r.color = 14;
  r.Bound = InitAxis();
  r.Typ = r.MidType = r.ExtDIN = r.InnerType = r.PartsType = r.OuterType = 1;
  r.ExtType = r.DelimType = 0;
  r.TextType = r.WallAlign = r.ManText = 1;
  r.WidthColor = r.HeightColor = 15;
  r.DelimColor = 13;
  r.BRHColor = 10;
  r.RecessColor = 15;
  r.Orientation = 0;
  r.Normal = {1, 1, 1};
  r.ManPos = ZeroVec;
  r.InnerDist = r.PartsDist = r.OuterDist = 4;
  r.ExtDist = r.ExtExtend = 1;
  // The size and the ratio must be set before the offset and the overshoot below, which are worked
  // out from them. With a height of 24 in the settings and the ratio 1, the offset is 24 / 1 = 24
  // and Overshut is 24 too; in another order they would come from whatever the record held before.
  r.TextSize = DrawingSettings().Real(settings_at::kDimensionTextHeight);
  r.TextRatio = 1;
  r.TextSlant = 0;
  r.TextWeight = 1;
  r.TextOffset = r.TextSize / r.TextRatio;
  r.Overshut = r.TextSize;
  r.DelimSize = 0.75f;
  r.ArrowFactor = 2;
  r.ManAngle = 0;
  // Both point chains start empty. An address left from an earlier use would make the new
  // dimension point at the points of another.
  r.firstSub1 = r.lastSub1 = r.firstSub2 = r.lastSub2 = NilAddress();
  AssignMessageText(r.Font, kFontNameMax, kWallDimensionFontMessage);
  AssignMessageText(r.BRHString, kFontNameMax, kSillLabelMessage);
  TShortString* recess[] = {&r.VertRecStr, &r.HorzRecStr, &r.NormRecStr, &r.VoidRecStr,
                            &r.LowRecStr,  &r.HighRecStr, &r.CeilRecStr};
  // The count 7 belongs to both lists, the pointers above and the message numbers, and has to
  // change with them. The floor text is set on its own because its field has a different maximum
  // length.
  for (int i = 0; i < 7; ++i) AssignMessageText(*recess[i], kRecessTextMax, kRecessLabelMessages[i]);
  AssignMessageText(r.FlorRecStr, kFloorRecessTextMax, kFloorLabelMessage);
  // A blank name with number 0 stands for no wall, the same state that a copied wall dimension is
  // put in.
  BlankName(r.WallLyr);
  r.WallLyrIndex = 0;
  r.Size = r.ExtensionGap = 0;
  r.UnusedMiddleExt = r.UnusedOuterExt = r.UnusedOffsetMid = r.UnusedOffsetOut = r.UnusedManData = 0;
  r.WinFont = 0;
}

// Switches on r.type, so the type must be in the record before the call. Types that share a group
// of fields share a case.
void InitTypeDefaults(TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline: r.pt1 = r.pt2 = ZeroVec; break;
    case TEntityType::circle:
    case TEntityType::arc:
      r.Center = ZeroVec;
      r.Radius = 0;
      r.Startang = 0;
      // From 0 to TwoPi is a full turn, so an arc also starts as a full circle, of radius 0, until
      // its angles are set.
      r.Endang = TwoPi;
      r.base = r.hite = 0;
      r.CCW = true;
      break;
    case TEntityType::bezier:
    case TEntityType::bSpline:
      r.ordr = 4;
      // No control points are in use yet; the array is cleared all the same.
      r.num = 0;
      for (TVec3& p : r.control) p = ZeroVec;
      r.base = r.hite = 0;
      break;
    case TEntityType::pt:
      r.mrkpnt = r.mrkvec = ZeroVec;
      r.mrktyp = 1;
      r.mrksiz = 1;
      break;
    case TEntityType::ellipse:
      r.cent = ZeroVec;
      r.rads = {1, 1, 1};
      r.ang1 = 0;
      r.ang2 = TwoPi;
      r.ang3 = 0;
      r.base = r.hite = 0;
      break;
    case TEntityType::chars:
      r.start = ZeroVec;
      // Text takes nothing from the drawing settings here: its size starts at 0 and its font
      // empty, for the caller to fill in.
      r.txtsiz = 0;
      r.ang = 0;
      r.len = 0;
      r.slant = 0;
      r.aspect = 1;
      r.txt = TShortString();
      r.base = r.hite = 0;
      r.font = TShortString();
      r.fontNum = 0;
      r.WinFontNum = 0;
      break;
    case TEntityType::disTxt: InitDimension(r); break;
    case TEntityType::symbol:
      SetIdentity(r.modmat);
      r.defAddr = NilAddress();
      r.symname = TShortString();
      break;
    case TEntityType::xref:
      SetIdentity(r.modmat);
      r.defAddr = TEntityAddress{0, 0};  // no store loaded
      r.symname = TShortString();
      break;
    case TEntityType::arc3d:
      InitSolid(r);
      r.division = 4;
      r.rad = 1;
      r.bang = 0;
      r.eang = TwoPi;
      break;
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::hole3d:
      r.npnts = 0;
      r.thick = ZeroVec;
      // The three outline types share this case, and the flag tells them apart: true for slab3d,
      // false for polygon and hole3d.
      r.slab = r.type == TEntityType::slab3d;
      r.convex = true;
      for (TVec3& p : r.poly) p = ZeroVec;
      // Set for the whole array although there are no vertices yet, so the edges of an outline
      // filled in later count as drawn unless they are switched off.
      for (bool& drawn : r.isln) drawn = true;
      r.firstHole = r.lastHole = NilAddress();
      break;
    case TEntityType::cylin3d:
      InitSolid(r);
      r.division = 4;
      r.rad = 1;
      r.cylLen = 0;
      r.bang = 0;
      r.eang = TwoPi;
      break;
    case TEntityType::cone3d:
      InitSolid(r);
      r.division = 4;
      r.rad = 1;
      r.cent = ZeroVec;
      r.bang = 0;
      r.eang = TwoPi;
      break;
    case TEntityType::contour:
      for (TVec3& p : r.cknot) p = ZeroVec;
      r.ctang1 = r.ctang2 = ZeroVec;
      r.cnpnt = 0;
      r.cmode = 0;
      r.cdivs = 10;
      r.cstiff = 1;
      break;
    case TEntityType::torus3d:
      InitSolid(r);
      r.division1 = r.division2 = 4;
      r.rad1 = r.rad2 = 1;
      r.bang1 = r.bang2 = 0;
      r.eang1 = r.eang2 = TwoPi;
      break;
    case TEntityType::dome3d:
      InitSolid(r);
      r.division1 = r.division2 = 4;
      r.rad = 1;
      r.bang1 = r.bang2 = 0;
      r.eang1 = TwoPi;
      // Half a turn, where the torus has a full one: the first angle of a dome goes round to TwoPi
      // and the second to Pi.
      r.eang2 = Pi;
      break;
    case TEntityType::bezsurf:
      for (auto& row : r.bez) {
        for (TVec3& p : row) p = ZeroVec;
      }
      r.sdiv = r.tdiv = 4;
      break;
    case TEntityType::skewbox: r.spnt1 = r.spnt2 = r.spnt3 = r.spnt4 = ZeroVec; break;
    case TEntityType::trunc3d:
      InitSolid(r);
      r.division = 4;
      r.cent = ZeroVec;
      r.rad1 = r.rad2 = 1;
      r.bang = 0;
      r.eang = TwoPi;
      break;
    case TEntityType::polyline:
      // Two separate chains, the vertices of the outline and the voids. Both must be nil, because
      // what is added later continues from these ends.
      r.firstVertex = r.lastVertex = r.firstVoid = r.lastVoid = NilAddress();
      r.pclos = r.Voids = r.Cover = false;
      r.Typ = 0;
      r.WinFontFlag = 0;
      r.base = r.hite = 0;
      break;
    case TEntityType::revsurf:
      r.bang = 0;
      r.eang = TwoPi;
      // Sets the matrix directly instead of through InitSolid, so clos is left as the record held
      // it.
      SetIdentity(r.modmat);
      r.division1 = r.division2 = 4;
      r.firstVertex = r.lastVertex = NilAddress();
      r.typ = 0;
      break;
    case TEntityType::rohbau:
      r.rbart = 5;
      r.rbFront1 = r.rbFront2 = r.rbBack1 = r.rbBack2 = ZeroVec;
      r.base = r.hite = r.rbDepth = 0;
      break;
    case TEntityType::wall:
      r.Bound = InitAxis();
      r.firstItem = r.lastItem = NilAddress();
      r.FloorOffset = 0;
      r.ExCenter = 0;
      break;
    case TEntityType::wallOpen:
      r.Bound = InitAxis();
      r.Kind = 0;
      r.Depth = 0;
      r.ownerWall = NilAddress();
      r.FloorOffset = 0;
      break;
    case TEntityType::walljunc:
      r.Bound = InitAxis();
      r.Surf = InitAxis();
      r.Kind = 0;
      BlankName(r.LyrNm);
      r.Index = 0;
      r.ownerWall = NilAddress();
      break;
    case TEntityType::wallDim: InitWallDimension(r); break;
    case TEntityType::wallRoof:
      r.Bound = InitAxis();
      r.plane1 = r.plane2 = r.plane3 = r.plane4 = 0;
      // Blank like the partner names of junctions and dimension links: no partner yet.
      BlankName(r.LyrNm);
      r.Index = 0;
      break;
    case TEntityType::wallDimLink:
      BlankName(r.LyrNm);
      r.Index = 0;
      break;
    default: break;  // property records, shells and unknown codes: the header only
  }
}

}  // namespace

// The store is not changed; its address is kept in the record, which does not own it, so the store
// must outlive the use of that pointer.
void InitEntityRecordIn(TRecordStore& store, TEntityRecord& record, TEntityType type) {
  // Comes first because the lines below override part of it: the overshoot ends as 0 even if the
  // current style holds 7, and a wall dimension gets its own colour in InitTypeDefaults.
  ApplyEntityStyle(CurrentEntityStyle(), record);
  record.type = type;
  record.store = &store;
  // The record belongs to no chain or layer yet. The nil attribute ends matter too, since
  // attributes added later are linked on from them.
  record.addr = record.next = record.prev = record.layer = record.attrHead = record.attrTail = NilAddress();
  record.user0 = record.user1 = record.user2 = record.user3 = 0;
  record.visLvl = 0;
  record.ss = 0;
  record.index = 0;
  record.WallIndex = record.lastWallIndex = 0;
  record.ovrshut = 0;
  record.last = false;
  record.hatched = false;
  // Last, since it needs the type set above and may replace header values.
  InitTypeDefaults(record);
}

void InitEntityRecord(TEntityRecord& record, TEntityType type) { InitEntityRecordIn(DrawingStore(), record, type); }

// Goes by the type code alone. A polygon and a slab count as spatial, while hole3d and the wall
// types do not, and a code outside the enumeration gives false.
bool IsSpatialType(TEntityType type) {
  switch (type) {
    case TEntityType::pt:
    case TEntityType::line3:
    case TEntityType::symbol:
    case TEntityType::xref:
    case TEntityType::arc3d:
    case TEntityType::polygon:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::contour:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::bezsurf:
    case TEntityType::skewbox:
    case TEntityType::slab3d:
    case TEntityType::trunc3d:
    case TEntityType::revsurf:
    case TEntityType::auxline: return true;
    default: return false;
  }
}

}  // namespace kv
