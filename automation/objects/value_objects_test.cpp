/*
 * Drives the value objects the way a client does: an object is made by class name, a member is
 * looked up by interface and name, and the answer is read from the call's slots. The conversions
 * between drawing data and objects are called directly instead. The fixture registers the library
 * before a test body runs, since both the factory and the member lookup depend on it. Between them
 * the tests pin down precision, units, copying against sharing, and the refusals.
 */
#include "automation/objects/value_objects.h"

#include <gtest/gtest.h>

#include "automation/automation_library.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

class ValueObjects : public ::testing::Test {
 protected:
  // Members are built before the constructor's body runs, so the registration already finds the
  // fresh context in place.
  ValueObjects() { RegisterAutomationLibrary(); }
  // Calls a member (put for a property's put) with the given slots; answers the slots after.
  std::vector<TAutoValue> Call(TAutoObject& object, std::string_view interface, std::string_view member,
                               std::vector<TAutoValue> args, bool put = false) {
    const TMemberDecl* decl = FindAutomationMember(interface, member);
    EXPECT_NE(decl, nullptr) << member;
    TAutoCall call{"test", std::move(args)};
    InvokeAutomationMember(object, *decl, call, put);
    // In slots stay in front of the answer: a property read begun with no slots answers in [0], a
    // method given one index answers in [1].
    return call.args;
  }
  static TObjectRef Ref(std::shared_ptr<TAutoObject> o) { return ObjectResult(std::move(o)); }
  testing::FreshContext context;
};

TEST_F(ValueObjects, NewObjectsAreZero) {
  auto point = CreateAutomationObject("KvPoint");
  EXPECT_EQ(std::get<double>(Call(*point, "IKvPoint", "x", {})[0]), 0.0);
  auto matrix = CreateAutomationObject("KvMat4x4");
  for (std::int16_t row = 1; row <= 4; ++row) {
    auto vec = std::dynamic_pointer_cast<TKvVec4>(std::get<TObjectRef>(Call(*matrix, "IKvMat4x4", "Get_VecComp", {row})[1]).object);
    ASSERT_NE(vec, nullptr);
    EXPECT_EQ(vec->x + vec->y + vec->z + vec->w, 0.0f) << row;
  }
}

TEST_F(ValueObjects, DoublesAreKeptInSinglePrecision) {
  auto point = CreateAutomationObject("KvPoint");
  Call(*point, "IKvPoint", "x", {0.1}, true);
  // The float nearest 0.1 lies about 1.5e-9 above it, so the tolerance of 1e-15 tells a value kept
  // in single precision from an untouched double.
  EXPECT_NEAR(std::get<double>(Call(*point, "IKvPoint", "x", {})[0]), 0.100000001490116, 1e-15);
}

TEST_F(ValueObjects, LengthConversion) {
  double inch = 32;
  TMeasureConv::ToClientLength(inch);
  // 32 × 0.79375 ÷ 10 would be 2.54 exactly; the factor's single precision takes off about 3.8e-8.
  EXPECT_NEAR(inch, 2.53999996185303, 1e-12);
  float metre = 100;
  TMeasureConv::ToDrawingLength(metre);
  EXPECT_FLOAT_EQ(metre, 1259.8425f);
}

TEST_F(ValueObjects, TranslationRowReadsInCentimetres) {
  TMat4 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
  // Element 12 is the first of row 4 (4 × 3 + 0), the x of the translation; 1259.8425 × 0.79375 ÷
  // 10 is 100.
  m.m[12] = 1259.8425f;
  auto matrix = Mat4ToAutomation(m);
  auto row4 = Mat4RowForClient(*matrix, 4);
  EXPECT_NEAR(row4->x, 100.0, 1e-4);
  EXPECT_EQ(row4->w, 1.0f);
  auto row1 = Mat4RowForClient(*matrix, 1);
  EXPECT_EQ(row1->x, 1.0f);
  EXPECT_EQ(row1->w, 0.0f);
  // Inside the server the stored rows come back as they went out: nothing moves.
  TMat4 back{};
  Mat4FromAutomation(matrix, back);
  EXPECT_EQ(back.m[12], 1259.8425f);
  TMat4 untouched{};
  untouched.m[3] = 7;
  Mat4FromAutomation(nullptr, untouched);
  EXPECT_EQ(untouched.m[3], 7.0f);
}

TEST_F(ValueObjects, PointIsCopiedRowIsShared) {
  auto vec = CreateAutomationObject("KvPointVec");
  auto point = std::make_shared<TKvPoint>();
  point->x = 5;
  Call(*vec, "IKvPointVec", "Set_Point", {std::int16_t{2}, Ref(point)});
  // Set_Point has taken the coordinates by now, so the change to 9 must not reach the row.
  point->x = 9;
  auto got = std::dynamic_pointer_cast<TKvPoint>(std::get<TObjectRef>(Call(*vec, "IKvPointVec", "Get_Point", {std::int16_t{2}})[1]).object);
  EXPECT_EQ(got->x, 5.0f);

  auto mat = CreateAutomationObject("KvPointMat");
  auto row = std::make_shared<TKvPointVec>();
  Call(*mat, "IKvPointMat", "Set_PointVec", {std::int16_t{2}, Ref(row)});
  // Written after the row was handed over: the matrix holds the same object, so the 3 shows
  // through it.
  row->Points[0].y = 3;
  auto held = std::get<TObjectRef>(Call(*mat, "IKvPointMat", "Get_PointVec", {std::int16_t{2}})[1]).object;
  EXPECT_EQ(std::static_pointer_cast<TKvPointVec>(held)->Points[0].y, 3.0f);
  EXPECT_TRUE(std::get<TObjectRef>(Call(*mat, "IKvPointMat", "Get_PointVec", {std::int16_t{1}})[1]).nil);
}

TEST_F(ValueObjects, GridRowsStayApart) {
  TVec3 grid[16];
  // x numbers the points and y the rows: grid[6] is (6, 1, 0) and belongs in Rows[1]->Points[2].
  for (int i = 0; i < 16; ++i) grid[i] = TVec3{float(i), float(i / 4), 0};
  auto mat = PointGridToAutomation(grid);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(mat->Rows[r]->Points[c].x, float(4 * r + c));
  }
  EXPECT_NE(mat->Rows[0], mat->Rows[1]);
}

TEST_F(ValueObjects, BadIndexAndNilAreInvalidArguments) {
  auto vec = CreateAutomationObject("KvPointVec");
  // The nearest values outside 1..4 on both sides, and a negative one.
  for (std::int16_t index : {std::int16_t{0}, std::int16_t{5}, std::int16_t{-1}}) {
    try {
      Call(*vec, "IKvPointVec", "Get_Point", {index});
      ADD_FAILURE() << index;
    } catch (const EAutomation& e) {
      EXPECT_EQ(e.Kind(), EAutomation::TKind::invalidArgs);
    }
  }
  try {
    Call(*vec, "IKvPointVec", "Set_Point", {std::int16_t{1}, TObjectRef{}});
    ADD_FAILURE();
  } catch (const EAutomation& e) {
    EXPECT_EQ(e.Kind(), EAutomation::TKind::invalidArgs);
  }
}

TEST_F(ValueObjects, LibraryHasItsClasses) {
  int creatable = 0;
  for (const TCoClassDecl& c : AutomationClasses()) {
    if (c.factory) ++creatable;
    EXPECT_FALSE(ClassInterfaces(c).empty()) << c.name;
  }
  EXPECT_EQ(AutomationClasses().size(), 38u);
  // One class has no factory, and asking for it by name must be refused as notCreatable.
  EXPECT_EQ(creatable, 37);
  try {
    CreateAutomationObject("KvCadids");
    ADD_FAILURE();
  } catch (const EAutomation& e) {
    EXPECT_EQ(e.Kind(), EAutomation::TKind::notCreatable);
  }
  const TCoClassDecl* line = FindAutomationClass("KvLine");
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(ClassInterfaces(*line).size(), 2u);
  // A class lists its own interface first and the inherited one after it.
  EXPECT_EQ(ClassInterfaces(*line)[1]->name, "IKvEntity");
}

}  // namespace
}  // namespace kv
