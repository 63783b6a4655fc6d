// The members of the 3D entity classes: slabs (holes and planar polygons too), cylinders, cones,
// truncated cones, 3D arcs, tori, domes, skew boxes, Bezier and revolution surfaces, contours.
// They read only, but for the slab's edge visibility. Units differ by member as clients have always
// had them: the slab, the cylinder's radius and length, the dome's radius and the skew box's corners
// in centimetres; the other radii, centres and points in drawing units; angles in radians.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "automation/objects/entity_classes.h"
#include "automation/objects/entity_members.h"
#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/store/record_store.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "database/ports/display.h"
#include "automation/server/cad_id.h"

namespace kv {

namespace {

// The slab's points counted from 1, within the record's room.
bool SlabIndex(const TEntityRecord& r, std::int16_t index) {
  // Clients count from 1 and the array from 0, so a caller that gets true reads poly[index - 1].
  // With npnts 4 the indexes 1 to 4 pass, while 0, negative values and 5 fail. The count comes
  // from the record, so the array's own size is tested as well and a larger count cannot lead past
  // its end.
  return index >= 1 && index <= r.npnts && index <= kMaxPolygonVertices;
}

// The coordinates are widened to double before they are subtracted, so the difference of two
// large, close floats is not rounded again. From (0, 0, 0) to (3, 4, 12) the squares sum to 169
// and the result is 13.
double Distance(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y, dz = double{a.z} - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The field thick holds a point and not an offset, so the thickness is its distance from the first
// polygon point. As a distance it has no sign: a slab that extends to either side of its polygon
// gives the same value.
double Thickness(const TEntityRecord& r) { return Centimetres(static_cast<float>(Distance(r.thick, r.poly[0]))); }

// A corner passes when the cosine between its two edges is below 1e-6 (an obtuse corner passes
// too). Two coinciding points leave an edge without length and the corner without an angle: it
// fails.
bool CornerPasses(const TVec3& corner, const TVec3& a, const TVec3& b) {
  // Both edges run from the corner outwards, so their dot product over their lengths is the cosine
  // of the angle between them. With the corner at the origin, a at (1000, 0, 0) and b at (0.0005,
  // 1000, 0), it is 0.5 / 1000000 = 5e-7 and passes; with b at (0.002, 1000, 0) it is 2e-6 and
  // fails.
  const double ax = double{a.x} - corner.x, ay = double{a.y} - corner.y, az = double{a.z} - corner.z;
  const double bx = double{b.x} - corner.x, by = double{b.y} - corner.y, bz = double{b.z} - corner.z;
  const double lengths = std::sqrt(ax * ax + ay * ay + az * az) * std::sqrt(bx * bx + by * by + bz * bz);
  // Written as a negated comparison so that a NaN length fails here too; the second test stops
  // infinite coordinates. Without this line the division below could yield NaN or divide by zero.
  if (!(lengths > 0) || !std::isfinite(lengths)) return false;
  return (ax * bx + ay * by + az * bz) / lengths < 1e-6;
}

// The values of ResultCode in Get_Dimensions. Only kRectangle comes with a length, width and
// thickness; with the other codes the handler has not assigned those three outputs, so a client
// has to look at the code first.
constexpr std::int16_t kRectangle = 0;
constexpr std::int16_t kUnreadable = 1;
constexpr std::int16_t kNotFourPoints = 2;
constexpr std::int16_t kNotRectangular = 3;

void DimensionsMember(TAutoObject& self, TAutoCall& call) {
  // Set before the read, so that the early return below already carries the right code. Each later
  // exit replaces it with its own.
  call.args[3] = kUnreadable;
  TEntityRecord r;
  // The cast is unchecked, so this handler may be listed only for interfaces whose objects derive
  // from TKvEntity. The same holds for VisibilityMember.
  if (!static_cast<TKvEntity&>(self).ReadLive(r)) return;
  if (r.npnts != 4) {
    call.args[3] = kNotFourPoints;
    return;
  }
  const TVec3* p = r.poly;
  // Each corner is tested against its two neighbours round the outline. Letting obtuse corners
  // pass does no harm here: the angles of a closed four-sided outline add up to at most 360
  // degrees, even when it is not flat, so four corners of about 90 degrees or more must all be
  // right angles. All four tests are needed for that argument; dropping one would let other shapes
  // through.
  if (!CornerPasses(p[0], p[1], p[3]) || !CornerPasses(p[1], p[0], p[2]) || !CornerPasses(p[2], p[1], p[3]) ||
      !CornerPasses(p[3], p[2], p[0])) {
    call.args[3] = kNotRectangular;
    return;
  }
  // The two sides that meet at p[0] are enough, because in a rectangle the opposite sides are
  // equal.
  const float d1 = static_cast<float>(Distance(p[0], p[1])), d2 = static_cast<float>(Distance(p[0], p[3]));
  // Length is the longer side whatever the order of the points: sides of 300 and 400 drawing units
  // give the length from 400 and the width from 300. Equal sides take the first branch in both
  // lines, so each is still used once.
  call.args[0] = Centimetres(d1 >= d2 ? d1 : d2);
  call.args[1] = Centimetres(d1 >= d2 ? d2 : d1);
  // Measured apart from the rectangle test, which looks at the four outline points alone; a
  // slanting thickness still yields code 0.
  call.args[2] = Thickness(r);
  call.args[3] = kRectangle;
}

// Erased, its edge flags set, written and drawn again: the one member of these classes that
// draws.
void VisibilityMember(TAutoObject& self, TAutoCall& call) {
  TEntityRecord r;
  if (!static_cast<TKvEntity&>(self).ReadLive(r)) return;
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  // The erase has to come before the flags change, because it must draw the same edges that are on
  // the screen now. With the new flags already set, edges that have just become hidden would not
  // be erased.
  DrawEntityInContext(ctx, r, static_cast<std::int16_t>(kDrawErase), false);
  const bool visible = Arg<bool>(call, 0);
  // A count outside the array is clamped rather than refused: -1 becomes 0 and touches no flag,
  // and a count above kMaxPolygonVertices stops at the last element.
  const int count = r.npnts < 0 ? 0 : r.npnts > kMaxPolygonVertices ? kMaxPolygonVertices : r.npnts;
  for (int i = 0; i < count; ++i) r.isln[i] = visible;
  // The whole record goes back, not just the flags, so it has to be the one ReadLive filled. The
  // redraw below uses this same record and therefore shows the new flags.
  UpdateEntity(r);
  DrawEntityInContext(ctx, r, static_cast<std::int16_t>(kDrawDraw), false);
}

TInterfaceDecl SlabInterface() {
  TInterfaceDecl decl{"IKvSlab", "IKvEntity", "slab3d (23), hole3d (28), polygon (14)", {}};
  auto& m = decl.members;
  // The parameter list and the handler are tied together by position alone: args[0] is the first
  // entry of the list, inputs included. The type letters must fit what the handler stores, "d" for
  // a double, "n" for a 16-bit integer, "b" for a bool and "o" for an object.
  m.push_back(MethodRow("Get_Thickness", 102, {Out("Value", "d")},
                        OnRecord([](TEntityRecord& r, TAutoCall& call) { call.args[0] = Thickness(r); })));
  m.push_back(MethodRow("Get_PolygonPoint", 103, {In("Index", "n"), Out("x", "d"), Out("y", "d"), Out("z", "d")},
                        OnRecord([](TEntityRecord& r, TAutoCall& call) {
                          const std::int16_t i = Arg<std::int16_t>(call, 0);
                          // An index outside the polygon is no error: the handler returns with x,
                          // y and z unassigned. Index 0 is the input here, so the outputs start at
                          // args[1].
                          if (!SlabIndex(r, i)) return;
                          const TVec3& p = r.poly[i - 1];
                          call.args[1] = Centimetres(p.x);
                          call.args[2] = Centimetres(p.y);
                          call.args[3] = Centimetres(p.z);
                        })));
  m.push_back(MethodRow("Get_GeomData", 104,
                        {Out("nPnts", "n"), Out("ptrans", "o"), Out("close", "b"), Out("convex", "b")},
                        OnRecord([](TEntityRecord& r, TAutoCall& call) {
                          call.args[0] = r.npnts;
                          // An offset, not a position: the vector from the first polygon point to
                          // thick, which is what moves the outline to the opposite face. Its
                          // length is the value of Get_Thickness. With poly[0] at (10, 0, 0) and
                          // thick at (10, 0, 20) it is (0, 0, 20) before the conversion.
                          call.args[1] = PointOut(CentimetrePoint(
                              TVec3{r.thick.x - r.poly[0].x, r.thick.y - r.poly[0].y, r.thick.z - r.poly[0].z}));
                          call.args[2] = r.slab;
                          call.args[3] = r.convex;
                        })));
  m.push_back(MethodRow("Get_FirstHole", 106, {Out("hole", "o")}, OnRecord([](TEntityRecord& r, TAutoCall& call) {
                          // A client walks the holes by calling Get_FirstHole on the slab and then
                          // Get_NextHole on each object it receives. The empty reference from
                          // SlabObjectAt, for a nil or unreadable address, ends the walk.
                          call.args[0] = SlabObjectAt(r.firstHole);
                        })));
  // Whatever follows in the chain, whatever its type.
  m.push_back(MethodRow("Get_NextHole", 107, {Out("hole", "o")}, OnRecord([](TEntityRecord& r, TAutoCall& call) {
                          call.args[0] = SlabObjectAt(r.next);
                        })));
  m.push_back(MethodRow("Get_Dimensions", 108,
                        {Out("length", "d"), Out("width", "d"), Out("thickness", "d"), Out("ResultCode", "n")},
                        DimensionsMember));
  m.push_back(MethodRow("Set_Visibility", 109, {In("visible", "b")}, VisibilityMember));
  return decl;
}

// The leading matrix, divisions and the closed flag most solids share.
TObjectRef MatrixOut(const TEntityRecord& r) { return ObjectResult(Mat4ToAutomation(r.modmat)); }

// Builds the declaration of a solid whose data comes out of one call named Get_GeomData, with
// IKvEntity as its base. The indexes used in fill must follow the order of params, since nothing
// here compares the two. A caller that needs further members appends them to the result, as the
// revolution surface and the contour do.
TInterfaceDecl OneMember(std::string name, std::string help, std::int32_t dispid, std::vector<TParamDecl> params,
                         std::function<void(TEntityRecord&, TAutoCall&)> fill) {
  TInterfaceDecl decl{std::move(name), "IKvEntity", std::move(help), {}};
  decl.members.push_back(MethodRow("Get_GeomData", dispid, std::move(params), OnRecord(std::move(fill))));
  return decl;
}

TInterfaceDecl CylinderInterface() {
  return OneMember("IKvCylinder", "cylin3d (16)", 201,
                   {Out("modMat", "o"), Out("cyldiv", "n"), Out("radius", "d"), Out("length", "d"), Out("bAng", "d"),
                    Out("eAng", "d"), Out("close", "b")},
                   [](TEntityRecord& r, TAutoCall& call) {
                     call.args[0] = MatrixOut(r);
                     call.args[1] = r.division;
                     call.args[2] = Centimetres(r.rad);
                     call.args[3] = Centimetres(r.cylLen);
                     // The braces widen the stored float to the double that "d" declares, without
                     // loss; they would not compile if the conversion could narrow.
                     call.args[4] = double{r.bang};
                     call.args[5] = double{r.eang};
                     call.args[6] = r.clos;
                   });
}

TInterfaceDecl ConeInterface() {
  return OneMember("IKvCone", "cone3d (17)", 301,
                   {Out("modMat", "o"), Out("conediv", "n"), Out("radius", "d"), Out("center", "o"), Out("bAng", "d"),
                    Out("eAng", "d"), Out("close", "b")},
                   [](TEntityRecord& r, TAutoCall& call) {
                     call.args[0] = MatrixOut(r);
                     call.args[1] = r.division;
                     call.args[2] = double{r.rad};
                     call.args[3] = PointOut(r.cent);
                     call.args[4] = double{r.bang};
                     call.args[5] = double{r.eang};
                     call.args[6] = r.clos;
                   });
}

TInterfaceDecl TorusInterface() {
  return OneMember("IKvTorus", "torus3d (19)", 401,
                   {Out("modMat", "o"), Out("div1", "n"), Out("div2", "n"), Out("smallRad", "d"), Out("bigRad", "d"),
                    Out("bAngSmall", "d"), Out("bAngBig", "d"), Out("eAngSmall", "d"), Out("eAngBig", "d"),
                    Out("close", "b")},
                   [](TEntityRecord& r, TAutoCall& call) {
                     // rad1, bang1 and eang1 belong to the big circle, the others to the small one.
                     call.args[0] = MatrixOut(r);
                     call.args[1] = r.division1;
                     call.args[2] = r.division2;
                     // The parameter list names the small circle before the big one, so the
                     // record's second radius leaves first, and the angles below cross over in the
                     // same way. The divisions above are passed on in the record's own order.
                     call.args[3] = double{r.rad2};
                     call.args[4] = double{r.rad1};
                     call.args[5] = double{r.bang2};
                     call.args[6] = double{r.bang1};
                     call.args[7] = double{r.eang2};
                     call.args[8] = double{r.eang1};
                     call.args[9] = r.clos;
                   });
}

TInterfaceDecl DomeInterface() {
  return OneMember("IKvDome", "dome3d (20)", 501,
                   {Out("modMat", "o"), Out("div1", "n"), Out("div2", "n"), Out("radius", "d"), Out("bAng1", "d"),
                    Out("bAng2", "d"), Out("eAng1", "d"), Out("eAng2", "d"), Out("close", "b")},
                   [](TEntityRecord& r, TAutoCall& call) {
                     call.args[0] = MatrixOut(r);
                     call.args[1] = r.division1;
                     call.args[2] = r.division2;
                     call.args[3] = Centimetres(r.rad);
                     // Both start angles come before both end angles, as in the parameter list, so
                     // a start and its end are two places apart: args[4] belongs with args[6] and
                     // args[5] with args[7].
                     call.args[4] = double{r.bang1};
                     call.args[5] = double{r.bang2};
                     call.args[6] = double{r.eang1};
                     call.args[7] = double{r.eang2};
                     call.args[8] = r.clos;
                   });
}

TInterfaceDecl Arc3DInterface() {
  return OneMember("IKvArc3D", "arc3d (13)", 601,
                   {Out("modMat", "o"), Out("arcdiv", "n"), Out("radius", "d"), Out("bAng", "d"), Out("eAng", "d"),
                    Out("close", "b")},
                   [](TEntityRecord& r, TAutoCall& call) {
                     call.args[0] = MatrixOut(r);
                     call.args[1] = r.division;
                     call.args[2] = double{r.rad};
                     call.args[3] = double{r.bang};
                     call.args[4] = double{r.eang};
                     call.args[5] = r.clos;
                   });
}

TInterfaceDecl SkewboxInterface() {
  return OneMember("IKvSkewbox", "skewbox (22)", 701,
                   {Out("pnt1", "o"), Out("pnt2", "o"), Out("pnt3", "o"), Out("pnt4", "o")},
                   [](TEntityRecord& r, TAutoCall& call) {
                     call.args[0] = PointOut(CentimetrePoint(r.spnt1));
                     call.args[1] = PointOut(CentimetrePoint(r.spnt2));
                     call.args[2] = PointOut(CentimetrePoint(r.spnt3));
                     call.args[3] = PointOut(CentimetrePoint(r.spnt4));
                   });
}

TInterfaceDecl TruncConeInterface() {
  return OneMember("IKvTruncCone", "trunc3d (24)", 1201,
                   {Out("modMat", "o"), Out("trncdiv", "n"), Out("center", "o"), Out("radius1", "d"),
                    Out("radius2", "d"), Out("bAng", "d"), Out("eAng", "d"), Out("close", "b")},
                   [](TEntityRecord& r, TAutoCall& call) {
                     call.args[0] = MatrixOut(r);
                     call.args[1] = r.division;
                     call.args[2] = PointOut(r.cent);
                     call.args[3] = double{r.rad1};
                     call.args[4] = double{r.rad2};
                     call.args[5] = double{r.bang};
                     call.args[6] = double{r.eang};
                     call.args[7] = r.clos;
                   });
}

TInterfaceDecl BezierSurfaceInterface() {
  return OneMember("IKvBezSurf", "Bezier Fläche, bezsurf (21)", 1501,
                   {Out("GeomMat", "o"), Out("sdiv", "n"), Out("tdiv", "n")}, [](TEntityRecord& r, TAutoCall& call) {
                     TVec3 grid[16];
                     // Flattens the net row by row, the order in which PointGridToAutomation
                     // splits it again: i = 6 takes bez[1][2] and ends up in row 1, column 2 of
                     // the result, counted from 0. The points are copied without a change of unit.
                     for (int i = 0; i < 16; ++i) grid[i] = r.bez[i / 4][i % 4];
                     call.args[0] = ObjectResult(PointGridToAutomation(grid));
                     call.args[1] = r.sdiv;
                     call.args[2] = r.tdiv;
                   });
}

TInterfaceDecl RevolutionInterface() {
  TInterfaceDecl decl = OneMember("IKvRevSurf", "Rotationskörper, revsurf (26)", 1601,
                                  {Out("bAng", "d"), Out("eAng", "d"), Out("modMat", "o"), Out("div1", "n"),
                                   Out("div2", "n"), Out("revtype", "n")},
                                  [](TEntityRecord& r, TAutoCall& call) {
                                    call.args[0] = double{r.bang};
                                    call.args[1] = double{r.eang};
                                    // The matrix stands third here, after the angles, whereas in
                                    // the other solids that have one it comes first.
                                    call.args[2] = MatrixOut(r);
                                    call.args[3] = r.division1;
                                    call.args[4] = r.division2;
                                    call.args[5] = r.typ;
                                  });
  decl.members.push_back(MethodRow("Get_FirstPVert", 1603, {Out("vertex", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     // The second argument is the head of the vertex chain, as in
                                     // Get_LastPVert; for the first vertex both addresses are the
                                     // same.
                                     call.args[0] = VertexObject(r.firstVertex, r.firstVertex);
                                   })));
  decl.members.push_back(MethodRow("Get_LastPVert", 1604, {Out("vertex", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     // The chain's head decides whether there are vertices at all.
                                     // When it is nil, lastVertex is not looked at and the output
                                     // stays unassigned.
                                     if (!IsNilAddress(r.firstVertex)) call.args[0] = VertexObject(r.lastVertex, r.firstVertex);
                                   })));
  return decl;
}

TInterfaceDecl ContourInterface() {
  TInterfaceDecl decl = OneMember("IKvContour", "contour (18)", 1801,
                                  {Out("ang1", "o"), Out("ang2", "o"), Out("pnt", "n"), Out("mode", "n"),
                                   Out("divs", "n"), Out("stiff", "d")},
                                  [](TEntityRecord& r, TAutoCall& call) {
                                    call.args[0] = PointOut(r.ctang1);
                                    call.args[1] = PointOut(r.ctang2);
                                    call.args[2] = r.cnpnt;
                                    call.args[3] = r.cmode;
                                    call.args[4] = r.cdivs;
                                    call.args[5] = double{r.cstiff};
                                  });
  decl.members.push_back(MethodRow("Get_Knot", 1802, {In("Index", "n"), Out("knot", "o")},
                                   OnRecord([](TEntityRecord& r, TAutoCall& call) {
                                     const std::int16_t i = Arg<std::int16_t>(call, 0);
                                     // The knots follow the rule of the slab's points: counted
                                     // from 1, bounded by both the record's count and the array.
                                     // With cnpnt 5, index 5 reads cknot[4] and index 6 leaves the
                                     // output unassigned.
                                     if (i >= 1 && i <= r.cnpnt && i <= kMaxContourKnots) {
                                       call.args[1] = PointOut(r.cknot[i - 1]);
                                     }
                                   })));
  return decl;
}

}  // namespace

TObjectRef SlabObjectAt(TEntityAddress address) {
  TEntityRecord record;
  // The nil test comes first, so a nil address is never handed to ReadEntity. Both failures give
  // the same empty reference, and a caller cannot tell the end of a chain from a record that could
  // not be read.
  if (IsNilAddress(address) || !ReadEntity(record, address)) return TObjectRef{};
  // The object is a TKvSlab whatever the type of the record, which is not checked here. It gets
  // its CAD id and its handle from the record just read, not from the address alone.
  auto object = std::make_shared<TKvSlab>();
  object->SetCADID(CadIdFromEntity(record));
  object->SetHandle(record);
  return ObjectResult(object);
}

// The builders above are local to this file and take effect only through this list, so a new solid
// needs both its builder and a line here.
void RegisterSolidEntityMembers() {
  RegisterAutomationInterface(SlabInterface());
  RegisterAutomationInterface(CylinderInterface());
  RegisterAutomationInterface(ConeInterface());
  RegisterAutomationInterface(TorusInterface());
  RegisterAutomationInterface(DomeInterface());
  RegisterAutomationInterface(Arc3DInterface());
  RegisterAutomationInterface(SkewboxInterface());
  RegisterAutomationInterface(TruncConeInterface());
  RegisterAutomationInterface(BezierSurfaceInterface());
  RegisterAutomationInterface(RevolutionInterface());
  RegisterAutomationInterface(ContourInterface());
}

}  // namespace kv
