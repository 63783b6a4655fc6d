// ActivateIdentMenu through the real root menu and global commands: the queued key 579 starts the
// identify mode, whose pick reaches the client's sink with the entity's CADID, and whose Shift+F10
// reaches it as "CANCELLED". Called as a global command the mode also picks where the cursor stands
// as it starts, which may report the same entity once more.
#include <gtest/gtest.h>

#include "automation/automation_services.h"
#include "automation/server/cad_id.h"
#include "automation/server/conn_info.h"
#include "automation/server/member_table.h"
#include "automation/server/object_table.h"
#include "building/building_modes.h"
#include "database/access/entity_access.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

class TIdentifySink final : public TEventSink {
 public:
  bool CallEvent(std::string_view event, const std::vector<TAutoValue>& args) override {
    std::string line(event);
    for (const TAutoValue& a : args)
      if (const auto* s = std::get_if<std::string>(&a)) line += " " + *s;
    heard.push_back(line);
    return true;
  }
  const std::string& Owner() const override { return owner; }
  std::vector<std::string> heard;
  std::string owner = ":1.4";
};

TEST(IdentifyForClient, APickAndShiftF10ReachTheClient) {
  testing::TEngineHarness h;
  Sys().drawingName = "HOUSE";
  RegisterBuildingModes();
  InstallAutomationServices();
  h.UseRealRootMenu();
  auto app = CreateAutomationObject("KvApplication");
  auto sink = std::make_shared<TIdentifySink>();
  ComConnInfo().Sink = sink;
  ExportAutomationObject(app, sink->owner);

  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt1 = {100, 400, 0};
  line.pt2 = {300, 400, 0};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[1]));
  EnsureEntityNumber(line);
  const std::string cadId = CadIdFromEntity(line);
  sink->heard.clear();

  const TMemberDecl* ident = FindAutomationMember("IKvApplication", "ActivateIdentMenu");
  ASSERT_NE(ident, nullptr);
  TAutoCall call{sink->owner, {}};
  InvokeAutomationMember(*app, *ident, call);
  h.Point(200, 400);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 6, 1119, 1120, 3}));
  ASSERT_FALSE(sink->heard.empty());
  for (const std::string& heard : sink->heard) EXPECT_EQ(heard, "OnEntityClicked " + cadId);
  const std::size_t picks = sink->heard.size();
  for (int i = 0; i < 3 && sink->heard.size() == picks; ++i) {
    h.Key(kBackKey);
    h.Run();
  }
  EXPECT_EQ(sink->heard.back(), "OnEntityClicked CANCELLED");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3})) << "back in the root menu's input";
  ComConnInfo().Sink.reset();
  ClearAutomationObjects();
}

}  // namespace
}  // namespace kv
