/*
 * Calls the automation members of drawing entities as a client would and compares the answers with
 * the records in the drawing. The fixture holds a test drawing, and its Call helper finds a member
 * by interface and name, runs it on an object and hands back the arguments with the results filled
 * in. Tests that write then read the record again, compare dumps of the drawing taken before and
 * after, or run the store's check. Each test works on its own fixture, and the automation objects
 * are cleared after it.
 */
#include "automation/objects/entity_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "automation/objects/value_objects.h"
#include "automation/server/object_table.h"
#include "automation/testing/entity_drawing.h"
#include "database/drawing/drawing_header.h"
#include "database/objects/integrity_check.h"
#include "database/testing/drawing_dump.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"

namespace kv {
namespace {

// The helpers read results with std::get, so a member that answers in another type, say a 16-bit
// number where a real is expected, fails the test by an exception.
class EntityClasses : public ::testing::Test {
 protected:
  // A destructor's body runs before the members are destroyed, so the automation objects are
  // dropped while the drawing d still exists.
  ~EntityClasses() override { ClearAutomationObjects(); }
  // Returns the whole argument list, inputs included, so a result is found at its position among
  // the declared parameters: Get_ControlPoint takes its index at 0 and answers at 1. For a put,
  // the new value is the single argument. An EAutomation thrown by the member passes through to
  // the caller, which the tests of refused values rely on.
  static std::vector<TAutoValue> Call(TAutoObject& object, std::string_view interface, std::string_view member,
                                      std::vector<TAutoValue> args = {}, bool put = false) {
    const TMemberDecl* decl = FindAutomationMember(interface, member);
    EXPECT_NE(decl, nullptr) << interface << "." << member;
    if (!decl) return {};
    TAutoCall call{":1.5", std::move(args)};
    InvokeAutomationMember(object, *decl, call, put);
    return call.args;
  }
  std::shared_ptr<TKvEntity> Object(TEntityType type) { return EntityObjectFor(d.Of(type)); }
  // Gives null when the object is of another class, because dynamic_pointer_cast looks at the real
  // type.
  template <class T>
  static std::shared_ptr<T> As(const TAutoValue& value) {
    return std::dynamic_pointer_cast<T>(std::get<TObjectRef>(value).object);
  }
  // Asks the reference's own nil flag, not whether the pointer is empty.
  static bool Nil(const TAutoValue& value) { return std::get<TObjectRef>(value).nil; }
  static TObjectRef Point(float x, float y, float z) { return ObjectResult(PointToAutomation({x, y, z})); }
  static double Real(const TAutoValue& value) { return std::get<double>(value); }
  static std::int16_t Short(const TAutoValue& value) { return std::get<std::int16_t>(value); }
  testing::TAutomationDrawing d;
};

// Each type code gets its class, whose interfaces are its own and IKvEntity; the types without a
// class of their own come as the base.
TEST_F(EntityClasses, EveryTypeGetsItsClassAndInterfaces) {
  struct TRow {
    TEntityType type;
    std::string_view coClass;
  };
  const TRow rows[] = {
      {TEntityType::line, "KvLine"},        {TEntityType::line3, "KvLine"},          {TEntityType::auxline, "KvLine"},
      {TEntityType::circle, "KvArc"},       {TEntityType::arc, "KvArc"},             {TEntityType::bezier, "KvSpline"},
      {TEntityType::bSpline, "KvSpline"},   {TEntityType::pt, "KvPt"},               {TEntityType::ellipse, "KvEllipse"},
      {TEntityType::chars, "KvChars"},      {TEntityType::disTxt, "KvDisTxt"},       {TEntityType::symbol, "KvSymbol"},
      {TEntityType::arc3d, "KvArc3D"},      {TEntityType::polygon, "KvSlab"},        {TEntityType::slab3d, "KvSlab"},
      {TEntityType::hole3d, "KvSlab"},      {TEntityType::cylin3d, "KvCylinder"},    {TEntityType::cone3d, "KvCone"},
      {TEntityType::contour, "KvContour"},  {TEntityType::torus3d, "KvTorus"},       {TEntityType::dome3d, "KvDome"},
      {TEntityType::bezsurf, "KvBezSurf"},  {TEntityType::skewbox, "KvSkewbox"},     {TEntityType::trunc3d, "KvTruncCone"},
      {TEntityType::polyline, "KvPolyline"}, {TEntityType::revsurf, "KvRevSurf"},    {TEntityType::wall, "KvWall"},
      {TEntityType::wallOpen, "KvWallOpen"}, {TEntityType::wallDim, "KvWallDim"},    {TEntityType::xref, "KvEntity"},
      {TEntityType::property, "KvEntity"},  {TEntityType::shell, "KvEntity"},        {TEntityType::rohbau, "KvEntity"},
      {TEntityType::walljunc, "KvEntity"},  {TEntityType::wallRoof, "KvEntity"},     {TEntityType::wallDimLink, "KvEntity"},
  };
  for (const TRow& row : rows) {
    // Only the type is set, since the class is chosen from it; the record is not stored in the
    // drawing.
    TEntityRecord r;
    r.type = row.type;
    const auto object = EntityToAutomationObject(r, "HOUSE:L0:1");
    EXPECT_EQ(object->CoClass(), row.coClass) << static_cast<int>(row.type);
    const TCoClassDecl* coClass = FindAutomationClass(object->CoClass());
    ASSERT_NE(coClass, nullptr);
    std::vector<std::string> interfaces;
    for (const TInterfaceDecl* decl : ClassInterfaces(*coClass)) interfaces.push_back(decl->name);
    if (row.coClass == "KvEntity") {
      EXPECT_EQ(interfaces, std::vector<std::string>{"IKvEntity"});
    } else {
      // The class's own interface comes first and the base second, so KvLine gives IKvLine,
      // IKvEntity. The next check takes front() as the own interface because of that order.
      EXPECT_EQ(interfaces, (std::vector<std::string>{"I" + std::string(row.coClass), "IKvEntity"}));
      EXPECT_FALSE(ClassInterfaces(*coClass).front()->members.empty()) << row.coClass;
    }
  }
  EXPECT_NE(std::dynamic_pointer_cast<TKvLine>(Object(TEntityType::line)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TKvWallDim>(Object(TEntityType::wallDim)), nullptr);
}

// The two property classes: their fields as bus properties, in their dispid order.
TEST_F(EntityClasses, DimensionClassesAreProperties) {
  struct TRow {
    const char* interface;
    int properties;
    std::int32_t firstDispid;
  };
  // The counts cover properties only, as an interface can hold methods too, such as Set_LeaderPnt.
  // Clients may keep a dispid instead of a name, so the numbers are checked as well as the counts.
  for (const TRow& row : {TRow{"IKvDisTxt", 46, 2001}, TRow{"IKvWallDim", 47, 2401}}) {
    const TInterfaceDecl* decl = FindAutomationInterface(row.interface);
    ASSERT_NE(decl, nullptr);
    int properties = 0;
    for (const TMemberDecl& m : decl->members) {
      if (m.kind != TMemberKind::property) continue;
      ++properties;
      EXPECT_TRUE(m.setter) << m.name;
    }
    EXPECT_EQ(properties, row.properties) << row.interface;
    EXPECT_EQ(decl->members.front().dispid, row.firstDispid) << row.interface;
  }
  const TInterfaceDecl* walls = FindAutomationInterface("IKvWallDim");
  // Here the ids run without a gap: member 0 has 2401 and member 46 has 2447. The loop above has
  // already ended the test if the interface is missing, so walls is not null.
  for (std::size_t i = 0; i < walls->members.size(); ++i) EXPECT_EQ(walls->members[i].dispid, 2401 + std::int32_t(i));
  EXPECT_EQ(FindAutomationInterface("IKvDisTxt")->members.back().name, "Set_LeaderPnt");
}

// Every geometry member against its record, in the unit clients have always had it in.
TEST_F(EntityClasses, GeometryComesInEachMembersUnit) {
  struct TRow {
    const char* what;
    const char* unit;  // du drawing units, cm centimetres, rad radians
    double expected;
    std::function<double()> actual;
  };
  // Each use fetches the object again and keeps one argument of the answer, so a row does not
  // depend on the rows before it.
  const auto slot = [this](TEntityType type, const char* interface, const char* member, std::size_t i,
                           std::vector<TAutoValue> args = {}) {
    return Call(*Object(type), interface, member, std::move(args))[i];
  };
  const auto x = [](const TAutoValue& v) { return double{As<TKvPoint>(v)->x}; };
  // The unit belongs to the member, not to the drawing: lines and cones answer in drawing units,
  // cylinders and walls in centimetres, angles in radians. A drawing unit is 0.079375 cm, so the
  // wall width of 1.905 cm is 24 units.
  const TRow rows[] = {
      {"line pt2", "du", 32, [&] { return x(slot(TEntityType::line, "IKvLine", "Get_GeomData", 1)); }},
      {"point pnt", "du", 5, [&] { return x(slot(TEntityType::pt, "IKvPt", "Get_GeomData", 0)); }},
      {"arc radius", "du", 40, [&] { return Real(slot(TEntityType::arc, "IKvArc", "Get_GeomData", 1)); }},
      {"arc start angle", "rad", 0.5, [&] { return Real(slot(TEntityType::arc, "IKvArc", "Get_GeomData", 2)); }},
      {"ellipse radius1", "du", 40, [&] { return Real(slot(TEntityType::ellipse, "IKvEllipse", "Get_GeomData", 1)); }},
      {"ellipse ang3", "rad", 1, [&] { return Real(slot(TEntityType::ellipse, "IKvEllipse", "Get_GeomData", 5)); }},
      {"spline control point 3", "du", 3,
       [&] { return x(slot(TEntityType::bSpline, "IKvSpline", "Get_ControlPoint", 1, {std::int16_t{3}})); }},
      {"text start", "du", 3, [&] { return x(slot(TEntityType::chars, "IKvChars", "Get_GeomData", 0)); }},
      {"text size", "du", 10, [&] { return Real(slot(TEntityType::chars, "IKvChars", "Get_GeomData", 1)); }},
      {"dimension point 2", "du", 100, [&] { return x(slot(TEntityType::disTxt, "IKvDisTxt", "scndDimPoint", 0)); }},
      {"polyline vertex 2", "cm", 100,
       [&] {
         auto first = As<TAutoObject>(slot(TEntityType::polyline, "IKvPolyline", "Get_FirstVertex", 0));
         auto second = As<TAutoObject>(Call(*first, "IKvPolylineVertex", "Get_Next")[0]);
         return x(Call(*second, "IKvPolylineVertex", "Get_GeomData")[1]);
       }},
      {"cylinder radius", "cm", 100, [&] { return Real(slot(TEntityType::cylin3d, "IKvCylinder", "Get_GeomData", 2)); }},
      {"cylinder length", "cm", 50, [&] { return Real(slot(TEntityType::cylin3d, "IKvCylinder", "Get_GeomData", 3)); }},
      {"cylinder matrix row 4", "cm", 100,
       [&] {
         // Get_VecComp counts rows from 1, so 4 is the last row, and the row comes back as a
         // vector object behind the index.
         auto m = As<TKvMat4x4>(slot(TEntityType::cylin3d, "IKvCylinder", "Get_GeomData", 0));
         return double{As<TKvVec4>(Call(*m, "IKvMat4x4", "Get_VecComp", {std::int16_t{4}})[1])->x};
       }},
      {"cone radius", "du", 40, [&] { return Real(slot(TEntityType::cone3d, "IKvCone", "Get_GeomData", 2)); }},
      {"cone centre", "du", 1, [&] { return x(slot(TEntityType::cone3d, "IKvCone", "Get_GeomData", 3)); }},
      {"torus small radius", "du", 10, [&] { return Real(slot(TEntityType::torus3d, "IKvTorus", "Get_GeomData", 3)); }},
      {"torus big radius", "du", 50, [&] { return Real(slot(TEntityType::torus3d, "IKvTorus", "Get_GeomData", 4)); }},
      {"torus small begin", "rad", 0.5, [&] { return Real(slot(TEntityType::torus3d, "IKvTorus", "Get_GeomData", 5)); }},
      {"dome radius", "cm", 100, [&] { return Real(slot(TEntityType::dome3d, "IKvDome", "Get_GeomData", 3)); }},
      {"3D arc radius", "du", 40, [&] { return Real(slot(TEntityType::arc3d, "IKvArc3D", "Get_GeomData", 2)); }},
      {"truncated cone radius1", "du", 30,
       [&] { return Real(slot(TEntityType::trunc3d, "IKvTruncCone", "Get_GeomData", 3)); }},
      {"truncated cone centre", "du", 4, [&] { return x(slot(TEntityType::trunc3d, "IKvTruncCone", "Get_GeomData", 2)); }},
      {"skew box corner 2", "cm", 100, [&] { return x(slot(TEntityType::skewbox, "IKvSkewbox", "Get_GeomData", 1)); }},
      {"Bezier surface row 4 point 4", "du", 15,
       [&] {
         auto grid = As<TKvPointMat>(slot(TEntityType::bezsurf, "IKvBezSurf", "Get_GeomData", 0));
         return double{grid->Rows[3]->Points[3].z};
       }},
      {"revolution end angle", "rad", 6.25, [&] { return Real(slot(TEntityType::revsurf, "IKvRevSurf", "Get_GeomData", 1)); }},
      {"revolution profile vertex", "cm", 100,
       [&] {
         auto first = As<TAutoObject>(slot(TEntityType::revsurf, "IKvRevSurf", "Get_FirstPVert", 0));
         return x(Call(*first, "IKvPolylineVertex", "Get_GeomData")[1]);
       }},
      {"contour knot 3", "du", 9, [&] { return x(slot(TEntityType::contour, "IKvContour", "Get_Knot", 1, {std::int16_t{3}})); }},
      {"slab point 2", "cm", 100,
       [&] { return Real(slot(TEntityType::slab3d, "IKvSlab", "Get_PolygonPoint", 1, {std::int16_t{2}})); }},
      {"slab thickness", "cm", 1, [&] { return Real(slot(TEntityType::slab3d, "IKvSlab", "Get_Thickness", 0)); }},
      {"wall width", "cm", 1.905, [&] { return Real(slot(TEntityType::wall, "IKvWall", "Get_GeomData", 0)); }},
      {"wall length", "cm", 200, [&] { return Real(slot(TEntityType::wall, "IKvWall", "Get_GeomData", 2)); }},
      {"opening length", "cm", 50, [&] { return Real(slot(TEntityType::wallOpen, "IKvWallOpen", "Get_GeomData", 4)); }},
  };
  for (const TRow& row : rows) {
    // The expected drawing units and angles are numbers that a single holds exactly, such as 32,
    // 0.5 or 6.25, so 1e-6 is enough for them. Centimetres come out of a conversion and get 1e-3.
    const double tolerance = std::string_view(row.unit) == "cm" ? 1e-3 : 1e-6;
    EXPECT_NEAR(row.actual(), row.expected, tolerance) << row.what << " in " << row.unit;
  }
  // Indexes outside the points give nil.
  for (std::int16_t i : {0, 4}) {
    // Points and knots count from 1. Knot 3 of the contour is read in the table above, so 4 is the
    // first index past its end; a wrong index does not throw.
    EXPECT_TRUE(Nil(Call(*Object(TEntityType::bezier), "IKvSpline", "Get_ControlPoint", {i})[1])) << i;
    EXPECT_TRUE(Nil(Call(*Object(TEntityType::contour), "IKvContour", "Get_Knot", {i})[1])) << i;
  }
  // Two distinct point objects.
  const auto pt = Call(*Object(TEntityType::pt), "IKvPt", "Get_GeomData");
  // If both answers were one shared object, the second point would now read 99 as well.
  As<TKvPoint>(pt[0])->x = 99;
  EXPECT_EQ(As<TKvPoint>(pt[1])->x, 0);
  auto last = As<TAutoObject>(Call(*Object(TEntityType::polyline), "IKvPolyline", "Get_LastVertex")[0]);
  EXPECT_TRUE(Nil(Call(*last, "IKvPolylineVertex", "Get_Next")[0]));
  EXPECT_TRUE(std::get<bool>(Call(*last, "IKvPolylineVertex", "Get_GeomData")[3]));
  EXPECT_TRUE(Nil(Call(*Object(TEntityType::polyline), "IKvPolyline", "Get_FirstHole")[0]));
  // The hole comes as a slab object itself, while the polyline above, which has no hole, answers
  // nil and not an error.
  auto hole = As<TKvSlab>(Call(*Object(TEntityType::polygon), "IKvSlab", "Get_FirstHole")[0]);
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(Short(Call(*hole, "IKvEntity", "Get_EntType")[0]), 28);
}

// Get_Dimensions answers length, width and thickness at 0 to 2 and a code at 3: 0 for a rectangle,
// 2 for a slab of three points, 3 for four points that form no rectangle.
TEST_F(EntityClasses, SlabDimensions) {
  // The object is fetched once and used again after each UpdateEntity below. It shows the new
  // shape because a call reads the record, not a copy taken when the object was made.
  auto slab = Object(TEntityType::slab3d);
  auto dims = Call(*slab, "IKvSlab", "Get_Dimensions");
  EXPECT_NEAR(Real(dims[0]), 100, 1e-3);
  EXPECT_NEAR(Real(dims[1]), 50, 1e-3);
  EXPECT_NEAR(Real(dims[2]), 1, 1e-3);
  EXPECT_EQ(Short(dims[3]), 0);

  TEntityRecord r = d.Of(TEntityType::slab3d);
  struct TShape {
    const char* what;
    int n;
    TVec3 points[4];
    std::int16_t code;
    double length;
  };
  // This is 86.6, the height of an equilateral triangle with side 100. It makes the rhombus's
  // sides equal: from (100, 0) to (150, 86.6) is the root of 2500 + 7500, again 100. Equal sides
  // alone must not pass for a rectangle.
  const float h = std::sqrt(3.0f) / 2 * 100;
  // The length is compared for code 0 only; the zeros in the other rows are fillers. The last row
  // goes along 50 cm first and then 100 cm and still expects 100, so the longer side counts and
  // not the first. The row with coinciding points has an edge of length 0, which has no direction
  // to measure an angle from.
  const TShape shapes[] = {
      {"triangle", 3, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, 2, 0},
      {"rhombus of 60 degrees at point 1", 4, {{0, 0, 0}, {100, 0, 0}, {150, h, 0}, {50, h, 0}}, 3, 0},
      {"two coinciding points", 4, {{0, 0, 0}, {0, 0, 0}, {100, 100, 0}, {0, 100, 0}}, 3, 0},
      {"starting at the short side", 4, {{0, 0, 0}, {0, kv::testing::kHalfMetre, 0},
                                         {kv::testing::kMetre, kv::testing::kHalfMetre, 0}, {kv::testing::kMetre, 0, 0}},
       0, 100},
  };
  for (const TShape& shape : shapes) {
    // For the triangle only three points are written; the fourth keeps its old value, and npnts
    // keeps it out of the shape.
    r.npnts = static_cast<std::int16_t>(shape.n);
    for (int i = 0; i < shape.n; ++i) r.poly[i] = shape.points[i];
    r.thick = r.poly[0];
    ASSERT_TRUE(UpdateEntity(r));
    dims = Call(*slab, "IKvSlab", "Get_Dimensions");
    EXPECT_EQ(Short(dims[3]), shape.code) << shape.what;
    if (shape.code == 0) EXPECT_NEAR(Real(dims[0]), shape.length, 1e-3) << shape.what;
  }

  // Past the last point nothing is written.
  r.npnts = 4;
  // The fourth point gets coordinates other than 0, so that a real read of index 4 differs from
  // the zeros expected outside the range. Valid indexes here are 1 to 4.
  r.poly[3] = {5, 5, 5};
  ASSERT_TRUE(UpdateEntity(r));
  EXPECT_NE(Real(Call(*slab, "IKvSlab", "Get_PolygonPoint", {std::int16_t{4}})[3]), 0);
  for (std::int16_t i : {0, 5, -1}) {
    const auto point = Call(*slab, "IKvSlab", "Get_PolygonPoint", {i});
    EXPECT_EQ(Real(point[1]) + Real(point[2]) + Real(point[3]), 0) << i;
  }

  // Five edges hidden, the rest left as they were.
  r.npnts = 5;
  r.poly[4] = {1, 1, 0};
  // With all flags set beforehand, the comparison below tells which ones Set_Visibility cleared:
  // with five points, flags 0 to 4.
  for (bool& edge : r.isln) edge = true;
  ASSERT_TRUE(UpdateEntity(r));
  Call(*slab, "IKvSlab", "Set_Visibility", {false});
  const TEntityRecord after = d.Of(TEntityType::slab3d);
  // The sixth flag shares its piece with the fifth and is stored beside it; it stays set.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(after.isln[i], i == 5) << i;
}

// What the setters write is what the drawing holds after it is saved and opened again, and the
// reopened drawing is sound.
TEST_F(EntityClasses, SettersSurviveSaveAndReopen) {
  Call(*Object(TEntityType::line), "IKvLine", "Set_GeomData", {Point(1, 2, 3), Point(64, 0, 0)});
  Call(*Object(TEntityType::pt), "IKvPt", "Set_GeomData", {Point(8, 9, 0), Point(1, 0, 0), std::int16_t{4}, std::int16_t{6}});
  Call(*Object(TEntityType::ellipse), "IKvEllipse", "Set_GeomData",
       {Point(2, 2, 0), 30.0, 15.0, 0.0, 1.0, 2.0, 0.0, 5.0});
  auto dim = Object(TEntityType::disTxt);
  // The font name is stored in eight characters, so HELVETICA12 is expected back as HELVETIC.
  Call(*dim, "IKvDisTxt", "font", {std::string("HELVETICA12")}, true);
  Call(*dim, "IKvDisTxt", "hasLeader", {true}, true);
  Call(*dim, "IKvDisTxt", "TextSize", {12.5}, true);
  // Leader points count from 1 to 9 for clients and from 0 in the record, so point 9 is found
  // again as dmldrpt[8].
  Call(*dim, "IKvDisTxt", "NumLeaderPnts", {std::int16_t{9}}, true);
  Call(*dim, "IKvDisTxt", "Set_LeaderPnt", {std::int16_t{9}, Point(4, 4, 0)});
  // The indexes 10 and 0 lie on either side of the range. The setter accepts them without an error
  // and changes nothing, which the comparison of the dumps shows.
  const std::string before = testing::DumpDrawing();
  Call(*dim, "IKvDisTxt", "Set_LeaderPnt", {std::int16_t{10}, Point(5, 5, 0)});
  Call(*dim, "IKvDisTxt", "Set_LeaderPnt", {std::int16_t{0}, Point(5, 5, 0)});
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << "leader points beyond 1..9";
  EXPECT_TRUE(Nil(Call(*dim, "IKvDisTxt", "Get_LeaderPnt", {std::int16_t{10}})[1]));
  auto wallDim = Object(TEntityType::wallDim);
  Call(*wallDim, "IKvWallDim", "typ", {std::int16_t{3}}, true);
  Call(*wallDim, "IKvWallDim", "WallLyr", {std::string("AB")}, true);

  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_EQ(d.Reopen(), kOpenStoreOk);
  const int check = CheckDrawingStore();
  EXPECT_EQ(check, kCheckSound) << CheckErrorText(check).Str();
  const TEntityRecord line = d.Of(TEntityType::line);
  EXPECT_EQ(line.pt2.x, 64);
  EXPECT_EQ(line.pt1.z, 3);
  const TEntityRecord pt = d.Of(TEntityType::pt);
  EXPECT_EQ(pt.mrkpnt.y, 9);
  EXPECT_EQ(pt.mrksiz, 6);
  const TEntityRecord ellipse = d.Of(TEntityType::ellipse);
  EXPECT_EQ(ellipse.rads.x, 30);
  EXPECT_EQ(ellipse.hite, 5);
  const TEntityRecord text = d.Of(TEntityType::disTxt);
  EXPECT_EQ(text.dmfont, "HELVETIC");
  EXPECT_TRUE(text.dmldr);
  EXPECT_EQ(text.dmtxtsz, 12.5f);
  EXPECT_EQ(text.dmldrpt[8].x, 4);
  // The object is fetched anew after the reopening, and its getter must agree with the record read
  // above.
  EXPECT_EQ(std::get<bool>(Call(*Object(TEntityType::disTxt), "IKvDisTxt", "hasLeader")[0]), true);
  const TEntityRecord walls = d.Of(TEntityType::wallDim);
  EXPECT_EQ(walls.Typ, 3);
  // The layer name is padded with zero bytes to a fixed length. memcmp covers the padding too,
  // which a comparison of C strings would not reach; the client gets AB without it.
  EXPECT_EQ(std::memcmp(walls.WallLyr, "AB\0\0\0\0\0\0", kLayerNameLength), 0);
  EXPECT_EQ(std::get<std::string>(Call(*Object(TEntityType::wallDim), "IKvWallDim", "WallLyr")[0]), "AB");
}

// Each call must throw EAutomation of kind failed, and the drawing must be the same at the end. A
// setter therefore has to check its arguments before it changes a record: in the first case the
// good point (1, 2, 3) must not be stored when the second one is refused.
TEST_F(EntityClasses, RealsThatAreNotFiniteAreRefusedBeforeAnythingIsWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::string before = testing::DumpDrawing();
  // A call that returns normally is recorded as a failure and the test goes on; an exception of
  // another type is not caught here and ends it.
  auto expectRefused = [&](const char* what, const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << what;
    } catch (const EAutomation& e) {
      EXPECT_EQ(e.Kind(), EAutomation::TKind::failed) << what;
    }
  };
  expectRefused("line point", [&] {
    Call(*Object(TEntityType::line), "IKvLine", "Set_GeomData", {Point(1, 2, 3), Point(float(nan), 0, 0)});
  });
  expectRefused("ellipse radius", [&] {
    Call(*Object(TEntityType::ellipse), "IKvEllipse", "Set_GeomData", {Point(2, 2, 0), inf, 15.0, 0.0, 1.0, 2.0, 0.0, 5.0});
  });
  expectRefused("dimension real", [&] { Call(*Object(TEntityType::disTxt), "IKvDisTxt", "TextSize", {-inf}, true); });
  expectRefused("real beyond single", [&] { Call(*Object(TEntityType::wallDim), "IKvWallDim", "size", {1e300}, true); });
  // 1e13 fits a single, whose limit is about 3.4e38, unlike the 1e300 before it. It is refused
  // because the drawing stores a smaller range than that type holds.
  expectRefused("real beyond the stored range", [&] { Call(*Object(TEntityType::wallDim), "IKvWallDim", "size", {1e13}, true); });
  expectRefused("line factor", [&] {
    Call(*Object(TEntityType::line), "IKvEntity", "Set_LineProps", {std::int16_t{1}, std::int16_t{1}, nan, 0.0});
  });
  expectRefused("attribute value", [&] {
    Call(*Object(TEntityType::line), "IKvEntity", "Set_Attribute",
         {std::string("Cena"), std::int16_t{kAttrReal}, false, std::uint8_t{0}, TObjectRef{}, std::int16_t{1}, 1.0, 0.0,
          0.0, 1.0, TVariantValue{nan}, TVariantValue{}, TVariantValue{}, std::int16_t{0}});
  });
  expectRefused("matrix", [&] {
    auto m = std::make_shared<TKvMat4x4>();
    m->M[3].x = float(inf);
    Call(*Object(TEntityType::symbol), "IKvSymbol", "Set_ModMat", {ObjectResult(m)});
  });
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(EntityClasses, Walls) {
  struct TRow {
    const char* what;
    TWallAxis axis;
    double angle;
  };
  // The angle is that of the line, not of its direction: a wall from 500 to 0 gives 0, the same as
  // one from 0 to 500. The wall along y also climbs by 250 and still gives a quarter turn, so the
  // slope does not count.
  const TRow rows[] = {
      {"along +x", testing::TWallFixture::AlongX(0, 500, 24), 0},
      {"along -x", testing::TWallFixture::AlongX(500, 0, 24), 0},
      {"along y", [] {
         TWallAxis a = InitAxis();
         MakeLineAxis(a, {0, 0, 0}, {0, 500, 250});
         a.width = 24;
         return a;
       }(), Pi / 2},
      {"arc", testing::TWallFixture::Arc(kv::testing::kMetre, 0, Pi / 2, 24), 0},
  };
  for (const TRow& row : rows) {
    const TEntityRecord wall = d.AddWall(row.axis);
    const auto data = Call(*EntityObjectFor(wall), "IKvWall", "Get_GeomData");
    EXPECT_NEAR(Real(data[3]), row.angle, 1e-6) << row.what;
    EXPECT_NEAR(Real(data[0]), 1.905, 1e-5) << row.what;
    const bool arc = row.axis.curved != 0;
    EXPECT_EQ(std::get<bool>(data[5]), arc) << row.what;
    if (arc) EXPECT_NEAR(Real(data[4]), 100, 1e-3) << row.what;
  }

  // Oberkante, Unterkante, height, Bruestung: the window stands on a sill, the door not.
  const auto window = Call(*EntityObjectFor(d.opening), "IKvWallOpen", "Get_GeomData");
  // The height below an opening is reported in one of two places. The window's 90 units, 7.14 cm,
  // come as the sill at 3 while its lower edge at 1 is 0; the door's 10 units, 0.79 cm, come at 1
  // while its sill is 0.
  const auto door = Call(*EntityObjectFor(d.door), "IKvWallOpen", "Get_GeomData");
  EXPECT_NEAR(Real(window[3]), 90 * 0.079375, 1e-4);
  EXPECT_EQ(Real(window[1]), 0);
  EXPECT_NEAR(Real(window[6]), 12 * 0.079375, 1e-4);
  EXPECT_NEAR(Real(door[1]), 10 * 0.079375, 1e-4);
  EXPECT_EQ(Real(door[3]), 0);
  EXPECT_NEAR(Real(door[0]), 210 * 0.079375, 1e-4);
  auto wallOfWindow = As<TKvWall>(Call(*EntityObjectFor(d.opening), "IKvWallOpen", "Get_Wall")[0]);
  ASSERT_NE(wallOfWindow, nullptr);

  TEntityRecord orphan = d.Of(TEntityType::wallOpen);
  // An opening whose wall address is nil answers with zeros instead of an error.
  SetNilAddress(orphan.ownerWall);
  ASSERT_TRUE(UpdateEntity(orphan));
  const auto zeros = Call(*EntityObjectFor(orphan), "IKvWallOpen", "Get_GeomData");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Real(zeros[i]), 0) << i;

  auto first = As<TKvEntity>(Call(*Object(TEntityType::wall), "IKvWall", "Get_FirstWallEntity")[0]);
  ASSERT_NE(first, nullptr);
  // The cast above would accept a derived class too, so the name is compared to show that the item
  // comes as the base class.
  EXPECT_EQ(first->CoClass(), "KvEntity");
  EXPECT_EQ(Short(Call(*first, "IKvEntity", "Get_EntType")[0]), 33);

  // An item lies in its wall's chain, not in the layer's: the delete of layer entities leaves it
  // there and the drawing sound.
  Call(*EntityObjectFor(d.door), "IKvEntity", "Delete");
  Call(*first, "IKvEntity", "Delete");
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(WallItemsOf(d.Of(TEntityType::wall), TEntityType::wallOpen).size(), 2u);
}

// Get_DefaultAttributes looks the six up by the names of messages 1182 to 1187 (after their kind
// character); Set_DefaultAttributes writes the German names, strings as strings and the cost as a
// real. A definition that cannot be read gives nothing.
TEST_F(EntityClasses, DefaultAttributesOfASymbolDefinition) {
  auto definition = std::make_shared<TKvSymbolDef>();
  definition->SetHandle(d.definition);
  Call(*definition, "IKvSymbolDef", "Set_DefaultAttributes",
       {std::string(81, 'a'), std::string("Morvalin"), std::string("S-1"), std::string(), std::string(), 12.5});
  TSymbolDefRecord def;
  ASSERT_TRUE(ReadSymbolDef(def, d.definition));
  std::vector<std::string> names;
  TAttributeRecord a;
  // The walk ends when an attribute cannot be read, and after ten names at the latest, so a chain
  // that ran in a circle could not hang the test.
  for (TEntityAddress at = def.attrHead; names.size() < 10 && ReadAttribute(a, at); at = NextAttribute(a)) {
    names.push_back(a.name.Str() + "/" + std::to_string(a.typ));
    if (a.name == "Artikel") EXPECT_EQ(a.str.Length(), 80);
    if (a.name == "Kosten") EXPECT_EQ(a.rl, 12.5f);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Artikel/2", "Hersteller/2", "Modell Nr/2", "Bemerk 1/2", "Bemerk 2/2",
                                             "Kosten/1"}));

  TShortString producer;
  AssignMessageText(producer, kShortStringMax, Msg(1183));
  TAttributeRecord named;
  InitAttribute(named, kAttrString);
  // The kind character at the start of the message is not part of the name, so the attribute is
  // named from the second character on.
  named.name = TShortString(producer.View().substr(1));
  named.str = TShortString("Skrin");
  ASSERT_TRUE(AddAttribute(named, def.attrHead, def.attrTail));
  ASSERT_TRUE(WriteSymbolDef(def));
  const auto got = Call(*definition, "IKvSymbolDef", "Get_DefaultAttributes");
  EXPECT_EQ(std::get<std::string>(got[1]), "Skrin");
  // The article was written under its German name, yet reading gives an empty string, because the
  // lookup goes by the message text. The producer is found because it was added under that text.
  EXPECT_EQ(std::get<std::string>(got[0]), "");

  // Made by class name, the definition has no address yet. Its members answer nil, or the result
  // code 1 at position 13, and do not throw.
  auto unbound = CreateAutomationObject("KvSymbolDef");
  EXPECT_TRUE(Nil(Call(*unbound, "IKvSymbolDef", "Get_Entities")[0]));
  EXPECT_EQ(Short(Call(*unbound, "IKvSymbolDef", "Get_Attribute", {std::string("Kosten")})[13]), 1);
}

// After Delete every get answers nil or zero and every set does nothing, for every class.
TEST_F(EntityClasses, DeletedObjectsReadNothingAndWriteNothing) {
  std::vector<std::shared_ptr<TKvEntity>> objects;
  for (const auto& [type, record] : d.records) objects.push_back(EntityObjectFor(d.Of(type)));
  for (const auto& object : objects) {
    TEntityRecord r;
    // ReadLive passes over objects whose entity is already gone when their turn comes, and hole3d
    // is not deleted on its own. Forget is called on those objects too, so the sweep below covers
    // them as well.
    if (object->ReadLive(r) && r.type != TEntityType::hole3d) Call(*object, "IKvEntity", "Delete");
    object->Forget();
  }
  // Dumped after the deletions, so the comparison at the end covers the calls of the sweep only.
  const std::string before = testing::DumpDrawing();
  // Picks a value by the parameter's type code. An object parameter gets a point whatever class
  // the member wants, which is why invalidArgs is accepted below.
  const auto fill = [](const TParamDecl& p) -> TAutoValue {
    if (p.type == "n") return std::int16_t{1};
    if (p.type == "i") return std::int32_t{1};
    if (p.type == "y") return std::uint8_t{1};
    if (p.type == "d") return 2.0;
    if (p.type == "b") return true;
    if (p.type == "s") return std::string("x");
    if (p.type == "v") return TVariantValue{1.0};
    if (p.type == "o") return ObjectResult(PointToAutomation({1, 2, 3}));
    return {};
  };
  for (const auto& object : objects) {
    const TCoClassDecl* coClass = FindAutomationClass(object->CoClass());
    for (const TInterfaceDecl* decl : ClassInterfaces(*coClass)) {
      for (const TMemberDecl& m : decl->members) {
        if (m.name == "CADID") continue;
        std::vector<TAutoValue> args;
        for (const TParamDecl& p : m.params) args.push_back(p.dir == TParamDir::out ? TAutoValue{} : fill(p));
        const bool property = m.kind == TMemberKind::property;
        std::vector<TAutoValue> out;
        try {
          out = Call(*object, decl->name, m.name, property ? std::vector<TAutoValue>{} : args);
        } catch (const EAutomation& e) {
          // A point where the member wants another object.
          EXPECT_EQ(e.Kind(), EAutomation::TKind::invalidArgs) << object->CoClass() << "." << m.name;
          continue;
        }
        for (std::size_t i = 0; i < m.params.size(); ++i) {
          // Inputs of a method still hold what was passed in and are skipped. A property's
          // parameter is checked whatever its direction, as it holds the value just read.
          if (!property && m.params[i].dir == TParamDir::in) continue;
          const TAutoValue& v = out[i];
          // Numbers and flags count as empty at zero, strings without characters, and objects by
          // their nil flag. Variants and the remaining types pass unchecked.
          const bool empty = std::visit(
              [](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, TObjectRef>) return x.nil;
                else if constexpr (std::is_same_v<T, std::string>) return x.empty();
                else if constexpr (std::is_same_v<T, TVariantValue>) return true;
                else if constexpr (std::is_arithmetic_v<T>) return x == T{};
                else return true;
              },
              v);
          // A result code says why nothing came back.
          if (m.params[i].name != "ResultCode") EXPECT_TRUE(empty) << object->CoClass() << "." << m.name << " " << i;
        }
        try {
          // The put may be refused for its class of object; if it is accepted, the dump at the end
          // must still show no change.
          if (property && m.setter) Call(*object, decl->name, m.name, {fill(m.params.front())}, true);
        } catch (const EAutomation& e) {
          EXPECT_EQ(e.Kind(), EAutomation::TKind::invalidArgs) << object->CoClass() << "." << m.name;
        }
      }
    }
  }
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace kv
