// One rule for the reals the drawing stores, met wherever a real comes in: the integrity check, a
// macro's entity update, the DXF import's writer and the repair of attributes give each value the
// same verdict. Tiny values (what the program's own geometry leaves where it meant zero) are
// stored as they are; NaN, the infinities and magnitudes past the format's range are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/testing/entity_helpers.h"
#include "dxf/import/entity_convert.h"
#include "foundation/core/stored_reals.h"
#include "macro/records/entity_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

constexpr std::int32_t kRecordAt = 30000;

std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// A triangle: its corners are stored and read back as they are (a line's coordinates are
// screened on reading, so a line cannot show what the drawing holds).
TEntityRecord Triangle(float x) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polygon);
  r.npnts = 3;
  r.poly[0] = {x, 0, 0};
  r.poly[1] = {10, 0, 0};
  r.poly[2] = {10, 10, 0};
  return r;
}

class StoredRealsTest : public testing::VmDrawingFixture {
 protected:
  TEntityAddress Stored(float x) {
    TEntityRecord r = Triangle(x);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), store.layers[0]));
    return r.addr;
  }

  // The check: a stored triangle with the value as a coordinate is sound.
  bool CheckTakes(float v) {
    TEntityRecord r = testing::Read(Stored(v));
    EXPECT_EQ(Bits(r.poly[0].x), Bits(v));
    return CheckEntityRecord(r) == 0;
  }

  // The macro's ENTUPDATE of a sound triangle with the value as its coordinate: stored, or
  // refused and told.
  bool MacroTakes(float v) {
    const TEntityAddress at = Stored(1);
    TEntityRecord r = testing::Read(at);
    r.poly[0].x = v;
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    Load("PUSH4 " + std::to_string(kRecordAt) + "\nENTUPDATE\nHALT\n.stack 40000\n");
    EXPECT_TRUE(VmWriteMemory(image, kRecordAt, kEntityImageSize));
    status.calls.clear();
    TVmRun run;
    VmRun(run);
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    const bool stored = Bits(testing::Read(at).poly[0].x) == Bits(v);
    EXPECT_EQ(LastInfo().rfind("{" + std::to_string(kVmUnstorableRealMessage) + "}", 0) == 0, !stored)
        << "a refusal is told: " << LastInfo();
    return stored;
  }

  // The DXF import's writer with a converted triangle of the value.
  bool ImportTakes(float v) {
    DxfConvertState() = TDxfConvertState{};
    TEntityRecord e = Triangle(v);
    e.layer = store.layers[0];
    const bool stored = StoreImportedEntity(e);
    EXPECT_EQ(DxfConvertState().refusedReals, stored ? 0 : 1);
    if (stored) EXPECT_EQ(Bits(testing::Read(e.addr).poly[0].x), Bits(v));
    return stored;
  }

  // The check's repair of a real attribute holding the value: left as it is.
  bool RepairKeeps(float v) {
    TEntityRecord owner = testing::Read(Stored(1));
    TAttributeRecord a;
    InitAttribute(a, kAttrReal);
    a.rl = v;
    EXPECT_TRUE(AddAttribute(a, owner.attrHead, owner.attrTail));
    EXPECT_TRUE(WriteEntityHeader(owner));
    const int repaired = TAttributeChecker(a.addr).Check(true);
    TAttributeRecord back;
    EXPECT_TRUE(ReadAttribute(back, a.addr));
    EXPECT_EQ(Bits(back.rl) == Bits(v), repaired == 0);
    return repaired == 0;
  }
};

TEST_F(StoredRealsTest, TheCheckTheWritersAndTheRepairGiveOneVerdict) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    double value;
    bool storable;
  } const cases[] = {
      {"0", 0.0, true},
      {"1e-30", 1e-30, true},
      {"-1e-30", -1e-30, true},
      {"6e-15", 6e-15, true},
      {"-6e-15", -6e-15, true},
      {"FLT_MIN", std::numeric_limits<float>::min(), true},
      {"FLT_MAX", std::numeric_limits<float>::max(), false},
      {"1e39", 1e39, false},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
      {"inf", inf, false},
      {"-inf", -inf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsStorableReal(c.value), c.storable);
    // Where a real reaches the drawing it is a Single: 1e39 is an infinity there.
    const float v = static_cast<float>(c.value);
    EXPECT_EQ(CheckTakes(v), c.storable);
    EXPECT_EQ(MacroTakes(v), c.storable);
    EXPECT_EQ(ImportTakes(v), c.storable);
    EXPECT_EQ(RepairKeeps(v), c.storable);
  }
}

}  // namespace
}  // namespace kv
