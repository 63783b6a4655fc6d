/*
 * Checks the extrusion classes and the bit arithmetic of the exchange flags word on fixed values,
 * without a drawing or a file.
 */
#include "dxf/import/import_options.h"

#include <gtest/gtest.h>

#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

TEST(ImportOptions, ExtrusionClasses) {
  struct Case {
    TVec3 d;
    int cls;
  } cases[] = {
      {{0, 0, 1}, 0},
      {{1e-9f, 0, 1}, 0},  // rounding noise on either side stays in plan
      {{-1e-9f, 0, 1}, 0},
      {{0, 1e-17f, 0.99999999f}, 0},
      {{0, 0, -1}, 1},
      {{5e-7f, -5e-7f, -1.0000001f}, 1},
      {{1e-3f, 0, 1}, 2},
      {{0, 0, 0.5f}, 2},
      {{1, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    // A copy, since the call may rewrite the direction and the failure message prints the case as
    // listed.
    TVec3 d = c.d;
    EXPECT_EQ(ClassifyExtrusion(d), c.cls) << c.d.x << " " << c.d.y << " " << c.d.z;
  }
  // The class alone would not show the snapping: x must come back as exactly 0 through the
  // reference ExtrusionMatrix passes on.
  TVec3 mirrored{5e-7f, 0, -1};
  TMat4 m;
  EXPECT_EQ(ExtrusionMatrix(mirrored, m), 1);
  EXPECT_EQ(mirrored.x, 0);
  EXPECT_EQ(mirrored.z, -1);
}

TEST(ImportOptions, UnitWordAndStartOptions) {
  EXPECT_EQ(ImportUnitWord(2 | 4), Msg(2389));  // inch is tested first
  EXPECT_EQ(ImportUnitWord(4), Msg(2392));
  EXPECT_EQ(ImportUnitWord(8), Msg(2391));
  EXPECT_EQ(ImportUnitWord(16), Msg(2390));
  EXPECT_EQ(ImportUnitWord(0), Msg(2390));

  EXPECT_EQ(ApplyImportStartOptions(0x1e, 1, false, false), 8);
  EXPECT_EQ(ApplyImportStartOptions(0, 0, true, true), 16 | 0x8000 | 0x80);
  // Kind 3 picks bit 1: 4 gives way to 2, both options go, and bit 0, no unit bit, stays.
  EXPECT_EQ(ApplyImportStartOptions(0x8000 | 0x80 | 4 | 1, 3, false, false), 2 | 1);
  EXPECT_EQ(ApplyImportStartOptions(4, 7, false, false), 4);  // another kind leaves the unit
  EXPECT_EQ(SetExchangeUnitBit(0x1e | 1, 2), 4 | 1);
  EXPECT_EQ(SetExchangeUnitBit(6, 5), 6);
  EXPECT_EQ(SetExchangeUnitBit(6, 0), 6);
}

}  // namespace
}  // namespace kv
