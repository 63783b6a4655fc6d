// The input modes nest deeply: a point input runs a global command, which asks a point whose typed
// distance is edited in the line editor, which reads one key. That chain, under the root menu and
// the menu base input, must fit the mode stack with room to spare.
#include "engine/prompts/input_modes.h"

#include <gtest/gtest.h>

#include "engine/core/mode_stack.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

TEST(InputModes, TheDeepestInputChainFitsTheModeStack) {
  testing::FreshContext fresh;
  RegisterInputModes();
  ASSERT_TRUE(AllocModeStack());
  // The root menu, the menu base input and the global commands are not the inputs' own: their
  // records are taken at the sizes they are specified with.
  const auto sizeOf = [](std::int16_t mode) -> std::size_t {
    switch (mode) {
      case 0: return 68;
      case 11: return 5720;
      case 6: return 5732;
      default: {
        const TModeEntry* entry = FindMode(mode);
        EXPECT_NE(entry, nullptr) << "mode " << mode;
        return entry ? entry->stateSize : 0;
      }
    }
  };
  for (std::int16_t mode : {0, 11, 3, 6, 3, 13, 12, 8, 2}) {
    ASSERT_TRUE(PushMode(mode, sizeOf(mode), nullptr)) << "mode " << mode;
  }
  EXPECT_FALSE(ModeStackOverflowed());
  EXPECT_LT(ModeStackTop(), kModeStackSize / 2) << "the chain leaves room for a command's own nesting";
  FreeModeStack();
}

}  // namespace
}  // namespace kv
