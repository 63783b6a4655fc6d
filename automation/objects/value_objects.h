#pragma once
// The small value objects that carry geometry between clients and the server: a point, a row of
// four points, four such rows, a 4 x 4 matrix and a four-component vector, all kept in single
// precision and zero when made (a new matrix is the zero matrix). They never convert units but in
// one place: reading row 4 (the translation) of a matrix gives centimetres. Beside them the length
// converter between drawing units (1/32 inch) and centimetres, and the conversions between the
// drawing's records and these objects.
#include <array>
#include <memory>

#include "automation/server/member_table.h"
#include "geometry/vectors.h"

namespace kv {

class TKvPoint : public TAutoObject {
 public:
  TKvPoint() : TAutoObject("KvPoint") {}
  float x = 0, y = 0, z = 0;
};

class TKvPointVec : public TAutoObject {
 public:
  TKvPointVec() : TAutoObject("KvPointVec") {}
  std::array<TVec3, 4> Points{};  // [0] is point 1
};

class TKvPointMat : public TAutoObject {
 public:
  TKvPointMat() : TAutoObject("KvPointMat") {}
  std::array<std::shared_ptr<TKvPointVec>, 4> Rows;  // held, not copied; nil until set
};

class TKvVec4 : public TAutoObject {
 public:
  TKvVec4() : TAutoObject("KvVec4") {}
  float x = 0, y = 0, z = 0, w = 0;
};

class TKvMat4x4 : public TAutoObject {
 public:
  TKvMat4x4() : TAutoObject("KvMat4x4") {}
  std::array<TVec4, 4> M{};  // row 4 the translation, in the unit its filler gave
};

// Centimetres = drawing units × k ÷ 10 with k = 0.79375 held in single precision (millimetres per
// drawing unit), computed on extended precision.
struct TMeasureConv {
  static void ToClientLength(double& v);
  static void ToClientPoint(TVec3& p);
  static void ToDrawingLength(float& v);
  static void ToDrawingPoint(TVec3& p);
};

// Indexes 1..4; invalidArgs for another.
std::size_t ValueObjectIndex(std::int16_t index);

std::shared_ptr<TKvPoint> PointToAutomation(const TVec3& p);
// invalidArgs for nil.
void PointFromAutomation(const std::shared_ptr<TKvPoint>& point, TVec3& p);
std::shared_ptr<TKvMat4x4> Mat4ToAutomation(const TMat4& m);
// A nil matrix leaves m as it is. The stored rows are taken as they are, translation included, so
// that a matrix the server handed out comes back unchanged (reading row 4 through VecComp gives
// centimetres to clients only).
void Mat4FromAutomation(const std::shared_ptr<TKvMat4x4>& matrix, TMat4& m);
// 16 points, four rows of four.
std::shared_ptr<TKvPointMat> PointGridToAutomation(const TVec3 (&grid)[16]);
// What VecComp gives a client for the row (1..4).
std::shared_ptr<TKvVec4> Mat4RowForClient(const TKvMat4x4& matrix, std::int16_t index);

// The members and classes of the five objects.
void RegisterValueObjects();

}  // namespace kv
