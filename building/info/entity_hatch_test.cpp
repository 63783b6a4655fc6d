#include "building/info/entity_hatch.h"

#include <gtest/gtest.h>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"

namespace kv {
namespace {

// Lines in a row on the first layer, each with the given attr; the one at `hatched` carries a
// hatch header named BRICK.
std::vector<TEntityRecord> Row(testing::TDrawingFixture& d, std::initializer_list<std::int16_t> attrs, int hatched) {
  std::vector<TEntityRecord> row;
  for (std::int16_t attr : attrs) {
    TEntityRecord r = testing::TDrawingFixture::Line(static_cast<float>(row.size()), 0);
    TEntityStyle style = CurrentEntityStyle();
    style.attr = attr;
    EXPECT_TRUE(AddEntity(r, style, d.layers[0]));
    if (static_cast<int>(row.size()) == hatched) {
      THatchHeader header;
      InitHatchHeader(header);
      SetHatchHeaderName(header, "BRICK");
      header.scale = 2.5f;
      TAttributeRecord attribute;
      WriteHatchHeaderAttribute(attribute, header, true);
      EXPECT_TRUE(AddAttribute(attribute, r.attrHead, r.attrTail));
      EXPECT_TRUE(UpdateEntity(r));
    }
    row.push_back(r);
  }
  return row;
}

// An entity's own header; a run opened with attr 1 lends the header of a later member; a run ends
// where attr is no longer 1.
TEST(EntityHatch, OwnHeaderOrTheHatchedRunsHeader) {
  struct Case {
    const char* name;
    std::initializer_list<std::int16_t> attrs;
    int hatched;
    bool found;
  };
  const Case cases[] = {
      {"own header", {0}, 0, true},
      {"no header, no run", {0, 0}, 1, false},
      {"run lends a later header", {1, 1, 1}, 2, true},
      {"run ends before the header", {1, 0, 1}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TDrawingFixture d;
    const std::vector<TEntityRecord> row = Row(d, c.attrs, c.hatched);
    TEntityRecord first;
    ASSERT_TRUE(ReadEntity(first, row[0].addr));
    THatchHeader header;
    InitHatchHeader(header);
    EXPECT_EQ(ReadEntityHatchHeader(first, header), c.found);
    if (c.found) {
      EXPECT_EQ(HatchHeaderName(header), "BRICK");
      EXPECT_FLOAT_EQ(header.scale, 2.5f);
    }
  }
}

}  // namespace
}  // namespace kv
