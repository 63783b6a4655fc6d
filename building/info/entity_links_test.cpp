#include "building/info/entity_links.h"

#include <gtest/gtest.h>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

TEST(EntityLinks, ALinkIsAnAttributeNamedWithThePrefix) {
  testing::TDrawingFixture d;
  Hooks().messageText = [](int n) { return n == 2155 ? std::string("DB@") : std::string(); };
  TEntityRecord line = testing::TDrawingFixture::Line(1, 2);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), d.layers[0]));
  EXPECT_FALSE(HasDbLink(line));
  for (const char* name : {"COUNT", "XDB@WALL", "DB@WALL"}) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString(name);
    ASSERT_TRUE(AddAttribute(a, line.attrHead, line.attrTail));
    ASSERT_TRUE(StoreEntity(line, false, false, false));
    EXPECT_EQ(HasDbLink(line), std::string(name) == "DB@WALL") << name;
  }
}

}  // namespace
}  // namespace kv
