/*
 * Runs TakeWallWidthFromCatalogue over a table of catalogue states and checks the double-line
 * width it leaves behind. Each case builds its own fixture and fake catalogue and sets width and
 * linking anew before the call. One case meets the conditions and takes 300; the others must keep
 * the 128 set beforehand.
 */
#include "walls/drawing/wall_chain.h"

#include <gtest/gtest.h>
#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

// Only a linked wall component whose text carries the mark gives its width.
TEST(WallChain, TheCatalogueGivesTheWidthOnlyForAMarkedLinkedWallComponent) {
  struct TCase {
    const char* name;
    bool linking;
    std::string text;
    bool hasLength;
    float want;
  };
  const TCase cases[] = {
      {"marked", true, "x{5908}y", true, 300},
      {"linking off", false, "{5908}", true, 128},
      {"no mark", true, "CIHLA", true, 128},
      {"no attribute", true, "", true, 128},
      {"no length", true, "{5908}", false, 128},
  };
  for (const TCase& c : cases) {
    testing::TWallFixture d;
    testing::FakeCatalogue catalogue;
    const std::string kind = MessageText(Msg(2396)), field = MessageText(Msg(2398));
    // The cases write the mark literally as {5908}, so the test stops here if the message texts
    // have another form.
    ASSERT_EQ(MessageText(Msg(5908)), "{5908}") << "the test's message texts";
    DrawingSettings().SetDoubleLineSpacing(128);
    ViewState().SetLinkNewEntities(c.linking);
    catalogue.drawingText = c.text;
    if (c.hasLength) catalogue.lengths[kind + "/" + field] = 300;
    TakeWallWidthFromCatalogue();
    EXPECT_EQ(DrawingSettings().DoubleLineSpacing(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace kv
