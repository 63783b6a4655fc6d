#include <gtest/gtest.h>

#include "engine/ports/seams.h"
#include "engine/testing/fake_ports.h"
#include "foundation/modes/key_menu.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

// Without a fake the engine's requests reach the menu itself.
TEST(KeyMenuPort, ReachesTheMenu) {
  testing::FreshContext fresh;
  SetKeyMenuMode(1);
  {
    testing::FakeKeyMenu fake;
    KeyMenuPort().SetKeyMenuMode(kKeyMenuDisabled);
    EXPECT_EQ(fake.modes, std::vector<int>{kKeyMenuDisabled});
    EXPECT_TRUE(GetKey(1)->enabled);
  }
  KeyMenuPort().SetKeyMenuMode(kKeyMenuDisabled);
  EXPECT_EQ(GetKeyMenuMode(), kKeyMenuAllDisabled);
  EXPECT_FALSE(GetKey(1)->enabled);
}

}  // namespace
}  // namespace kv
