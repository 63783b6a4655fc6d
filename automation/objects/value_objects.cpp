/*
 * Converts between the drawing's plain points and matrices and the objects that automation clients
 * hold, and registers the interfaces and classes of those objects. The conversions copy values, so
 * a point or matrix object made here is detached from the drawing data it came from. They leave
 * units alone, except that Mat4RowForClient scales the fourth row of a matrix; otherwise a caller
 * applies TMeasureConv itself. Client indexes run from 1 to 4 and pass through ValueObjectIndex
 * before an array is touched.
 */
#include "automation/objects/value_objects.h"

#include <string>

namespace kv {

namespace {

constexpr float kMillimetresPerUnit = 0.79375f;

// A double property of one float field.
TMemberDecl RealProperty(const std::string& name, std::int32_t dispid, float TKvPoint::*field) {
  TMemberDecl m{name, dispid, TMemberKind::property, {{name, "d", TParamDir::out}}, "", {}, {}};
  // The handler captures a pointer to the member, so one function serves x, y and z. The field is
  // a float: a client that sets 0.1 reads back about 0.1000000015.
  m.handler = [field](TAutoObject& self, TAutoCall& call) {
    call.args[0] = static_cast<double>(static_cast<TKvPoint&>(self).*field);
  };
  // The setter takes the new value from args[0], the same place where the handler above leaves the
  // current one.
  m.setter = [field](TAutoObject& self, TAutoCall& call) {
    static_cast<TKvPoint&>(self).*field = static_cast<float>(Arg<double>(call, 0));
  };
  return m;
}

TMemberDecl Vec4Property(const std::string& name, std::int32_t dispid, float TKvVec4::*field) {
  TMemberDecl m{name, dispid, TMemberKind::property, {{name, "d", TParamDir::out}}, "", {}, {}};
  m.handler = [field](TAutoObject& self, TAutoCall& call) {
    call.args[0] = static_cast<double>(static_cast<TKvVec4&>(self).*field);
  };
  m.setter = [field](TAutoObject& self, TAutoCall& call) {
    static_cast<TKvVec4&>(self).*field = static_cast<float>(Arg<double>(call, 0));
  };
  return m;
}

TMemberDecl Method(const std::string& name, std::int32_t dispid, std::vector<TParamDecl> params,
                   TMemberHandler handler) {
  // The last, empty initializer is the setter, which only properties have.
  return TMemberDecl{name, dispid, TMemberKind::method, std::move(params), "", std::move(handler), {}};
}

}  // namespace

void TMeasureConv::ToClientLength(double& v) {
  // Drawing units to millimetres, then to centimetres: 160 units * 0.79375 / 10 = 12.7. The value
  // is replaced in place, so a second call would scale it twice.
  v = static_cast<double>(static_cast<long double>(v) * kMillimetresPerUnit / 10);
}

void TMeasureConv::ToClientPoint(TVec3& p) {
  for (float* c : {&p.x, &p.y, &p.z}) *c = static_cast<float>(static_cast<long double>(*c) * kMillimetresPerUnit / 10);
}

void TMeasureConv::ToDrawingLength(float& v) {
  // The inverse of ToClientLength, with the result rounded once, at the final cast to float: 12.7
  // cm * 10 / 0.79375 = 160 units.
  v = static_cast<float>(static_cast<long double>(v) * 10 / kMillimetresPerUnit);
}

void TMeasureConv::ToDrawingPoint(TVec3& p) {
  ToDrawingLength(p.x);
  ToDrawingLength(p.y);
  ToDrawingLength(p.z);
}

std::size_t ValueObjectIndex(std::int16_t index) {
  // The check precedes the cast, since a negative index would turn into a huge unsigned one. Index
  // 1 gives 0 and 4 gives 3; anything else throws, so callers that convert the index first have
  // changed nothing by then.
  if (index < 1 || index > 4) ThrowInvalidArgs("index " + std::to_string(index) + " outside 1..4");
  return static_cast<std::size_t>(index - 1);
}

std::shared_ptr<TKvPoint> PointToAutomation(const TVec3& p) {
  auto point = std::make_shared<TKvPoint>();
  point->x = p.x;
  point->y = p.y;
  point->z = p.z;
  return point;
}

void PointFromAutomation(const std::shared_ptr<TKvPoint>& point, TVec3& p) {
  // A missing point is an error and leaves p as it was; Mat4FromAutomation instead takes a missing
  // matrix to mean no change.
  if (!point) ThrowInvalidArgs("nil point");
  p = TVec3{point->x, point->y, point->z};
}

std::shared_ptr<TKvMat4x4> Mat4ToAutomation(const TMat4& m) {
  auto matrix = std::make_shared<TKvMat4x4>();
  // The flat array holds the matrix row by row, so element c of row r is m[4 * r + c]; the z of
  // row 1, for example, is m[6].
  for (int r = 0; r < 4; ++r) matrix->M[r] = TVec4{m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2], m.m[4 * r + 3]};
  return matrix;
}

void Mat4FromAutomation(const std::shared_ptr<TKvMat4x4>& matrix, TMat4& m) {
  // The caller's matrix keeps its values, so it must hold something meaningful before the call.
  if (!matrix) return;
  for (int r = 0; r < 4; ++r) {
    const TVec4& row = matrix->M[r];
    m.m[4 * r] = row.x;
    m.m[4 * r + 1] = row.y;
    m.m[4 * r + 2] = row.z;
    m.m[4 * r + 3] = row.w;
  }
}

std::shared_ptr<TKvPointMat> PointGridToAutomation(const TVec3 (&grid)[16]) {
  auto matrix = std::make_shared<TKvPointMat>();
  for (int r = 0; r < 4; ++r) {
    // Each row needs an object of its own; one shared by all four would end up holding the last
    // row's points everywhere.
    auto row = std::make_shared<TKvPointVec>();
    for (int c = 0; c < 4; ++c) row->Points[c] = grid[4 * r + c];
    matrix->Rows[r] = row;
  }
  return matrix;
}

std::shared_ptr<TKvVec4> Mat4RowForClient(const TKvMat4x4& matrix, std::int16_t index) {
  const std::size_t r = ValueObjectIndex(index);
  auto vec = std::make_shared<TKvVec4>();
  const TVec4& row = matrix.M[r];
  double x = row.x, y = row.y, z = row.z;
  // Only the fourth row holds lengths and goes out in centimetres; the first three keep their raw
  // factors. An x of 160 in row 4 reads as 12.7, in row 1 as 160, and w is never scaled. The
  // stored matrix is unchanged, because the work is done on local copies.
  if (r == 3) {
    TMeasureConv::ToClientLength(x);
    TMeasureConv::ToClientLength(y);
    TMeasureConv::ToClientLength(z);
  }
  vec->x = static_cast<float>(x);
  vec->y = static_cast<float>(y);
  vec->z = static_cast<float>(z);
  vec->w = row.w;
  return vec;
}

void RegisterValueObjects() {
  RegisterAutomationInterface({"IKvPoint", "", "dreidimensionaler Vektor aus Double-Werten",
                               {RealProperty("x", 1, &TKvPoint::x), RealProperty("y", 2, &TKvPoint::y),
                                RealProperty("z", 3, &TKvPoint::z)}});
  RegisterAutomationInterface(
      {"IKvPointVec", "", "vierdimensionaler Vektor aus Punkten mit drei Koordinaten",
       {Method("Get_Point", 5, {{"Index", "n", TParamDir::in}, {"PointObj", "o", TParamDir::out}},
               [](TAutoObject& self, TAutoCall& call) {
                 const std::size_t i = ValueObjectIndex(Arg<std::int16_t>(call, 0));
                 // A new point object is built for each call, so editing it does not alter the
                 // vector; the client has to pass it back through Set_Point.
                 call.args[1] = ObjectResult(PointToAutomation(static_cast<TKvPointVec&>(self).Points[i]));
               }),
        Method("Set_Point", 6, {{"Index", "n", TParamDir::in}, {"PointObj", "o", TParamDir::in}},
               [](TAutoObject& self, TAutoCall& call) {
                 const std::size_t i = ValueObjectIndex(Arg<std::int16_t>(call, 0));
                 PointFromAutomation(ObjectArg<TKvPoint>(call, 1), static_cast<TKvPointVec&>(self).Points[i]);
               })}});
  RegisterAutomationInterface(
      {"IKvPointMat", "", "4x4-Matrix aus Punkten mit drei Koordinaten",
       {Method("Get_PointVec", 1, {{"Index", "n", TParamDir::in}, {"PointVecObj", "o", TParamDir::out}},
               [](TAutoObject& self, TAutoCall& call) {
                 const std::size_t i = ValueObjectIndex(Arg<std::int16_t>(call, 0));
                 // The stored row pointer is passed on as it is, not rebuilt from its values as
                 // Get_Point does with a point.
                 call.args[1] = ObjectResult(static_cast<TKvPointMat&>(self).Rows[i]);
               }),
        Method("Set_PointVec", 2, {{"Index", "n", TParamDir::in}, {"PointVecObj", "o", TParamDir::in}},
               [](TAutoObject& self, TAutoCall& call) {
                 const std::size_t i = ValueObjectIndex(Arg<std::int16_t>(call, 0));
                 // Replaces the row's pointer and copies no points.
                 static_cast<TKvPointMat&>(self).Rows[i] = ObjectArg<TKvPointVec>(call, 1);
               })}});
  RegisterAutomationInterface(
      {"IKvMat4x4", "", "4x4-Matrix aus Double-Werten",
       {Method("Get_VecComp", 5, {{"Index", "n", TParamDir::in}, {"value", "o", TParamDir::out}},
               [](TAutoObject& self, TAutoCall& call) {
                 call.args[1] =
                     ObjectResult(Mat4RowForClient(static_cast<TKvMat4x4&>(self), Arg<std::int16_t>(call, 0)));
               }),
        Method("Set_VecComp", 5, {{"Index", "n", TParamDir::in}, {"value", "o", TParamDir::in}},
               [](TAutoObject& self, TAutoCall& call) {
                 const std::size_t i = ValueObjectIndex(Arg<std::int16_t>(call, 0));
                 const auto vec = ObjectArg<TKvVec4>(call, 1);
                 static_cast<TKvMat4x4&>(self).M[i] = TVec4{vec->x, vec->y, vec->z, vec->w};
               })}});
  RegisterAutomationInterface({"IKvVec4", "", "vierdimensionaler Vektor aus Double-Werten",
                               {Vec4Property("x", 1, &TKvVec4::x), Vec4Property("y", 2, &TKvVec4::y),
                                Vec4Property("z", 3, &TKvVec4::z), Vec4Property("w", 4, &TKvVec4::w)}});
  // Each class refers to its interface by name, so the second string must match one registered
  // above. The factory makes a new object at every call.
  RegisterAutomationClass({"KvPoint", "IKvPoint", "", false, [] { return std::make_shared<TKvPoint>(); }});
  RegisterAutomationClass({"KvPointVec", "IKvPointVec", "", false, [] { return std::make_shared<TKvPointVec>(); }});
  RegisterAutomationClass({"KvPointMat", "IKvPointMat", "", false, [] { return std::make_shared<TKvPointMat>(); }});
  RegisterAutomationClass({"KvMat4x4", "IKvMat4x4", "", false, [] { return std::make_shared<TKvMat4x4>(); }});
  RegisterAutomationClass({"KvVec4", "IKvVec4", "", false, [] { return std::make_shared<TKvVec4>(); }});
}

}  // namespace kv
