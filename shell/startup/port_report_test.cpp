// The port listing the program prints: every folder's ports, each with the service behind it.
#include "shell/startup/port_report.h"

#include <gtest/gtest.h>

#include "engine/ports/shell.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

TEST(PortReport, NamesTheServiceBehindEachPort) {
  const TPortEntry installed{"TAPort", "engine", "shell", false};
  const TPortEntry seam{"TBPort", "engine", "engine", true};
  const TPortEntry standIn{"TCPort", "engine", "shell", true};
  EXPECT_EQ(PortReportLines({installed, seam, standIn}),
            (std::vector<std::string>{"TAPort installed", "TBPort default", "TCPort stand-in"}));
}

TEST(PortReport, ListsEveryFolderAndFollowsWhatIsInstalled) {
  testing::FreshContext fresh;
  auto find = [](const TPortList& list, std::string_view name) {
    for (const TPortEntry& p : list)
      if (p.name == name) return p;
    // A name not found gives an empty entry, so the name comparison below fails for that port.
    return TPortEntry{};
  };
  const TPortList before = ListProgramPorts();
  for (std::string_view name : {"TPathPort", "TJournalDrawingPort", "TProgramStatePort", "TDisplayShellPort"}) {
    EXPECT_EQ(find(before, name).name, name) << "missing";
  }
  EXPECT_EQ(PortServiceKind(find(before, "TProgramStatePort")), "stand-in");
  // Declaring `state` is what installs the fake; no other call stands between the two checks.
  struct TState final : testing::TPortFake<TProgramStatePort> {
    void ResetDrawingState() override {}
    void FatalStop(int) override {}
  } state;
  // The ports are listed anew because `before` still holds the entry made while the default was in
  // place.
  EXPECT_EQ(PortServiceKind(find(ListProgramPorts(), "TProgramStatePort")), "installed");
}

}  // namespace
}  // namespace kv
