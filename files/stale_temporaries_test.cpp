#include "files/stale_temporaries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "files/testing/held_file.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Only the program's temporaries that nobody holds go: in a drawing's folder those the writers
// make beside their targets, in the private folder every ".TMP" but the trace logs. A temporary a
// live run holds (this process's own, or another's) stays, as does everything else.
TEST(StaleTemporaries, OnlyTemporariesNobodyHoldsAreRemoved) {
  testing::TTempFolder temp{"kv_stale"};
  const std::string drawings = temp.Path("drw"), state = temp.Path("state");
  std::filesystem::create_directories(drawings);
  std::filesystem::create_directories(state + "/kavrel");
  testing::TScopedEnv stateHome("XDG_STATE_HOME", state);
  const std::string privateFolder = state + "/kavrel";
  const struct {
    std::string folder;
    const char* name;
    bool removed;
  } cases[] = {
      {drawings, "SWPa1B2c3.TMP", true},
      {drawings, "~KVa1B2c3.TMP", true},
      {drawings, "~LYa1B2c3.tmp", true},
      {drawings, "SWP.TMP", false},
      {drawings, "SWPa1B2c3d.TMP", false},
      {drawings, "plan.TMP", false},
      {drawings, "plan.vx6", false},
      {drawings, "plan.SWP", false},
      {privateFolder, "KVRa1B2c3.TMP", true},
      {privateFolder, "plan.TMP", true},
      {privateFolder, "print3.tmp", true},
      {privateFolder, "KVLOG2.TMP", false},
      {privateFolder, "plan.SWP", false},
  };
  std::set<std::string> keptDrawings, keptPrivate;
  for (const auto& c : cases) {
    testing::WriteFileBytes(c.folder + "/" + c.name, "x");
    if (!c.removed) (c.folder == drawings ? keptDrawings : keptPrivate).insert(c.name);
  }
  // A store check of another process, and a save of this run in progress (made after the other
  // process started, which would otherwise hold a copy of its descriptor).
  testing::WriteFileBytes(privateFolder + "/KVRz9y8x7.TMP", "x");
  keptPrivate.insert("KVRz9y8x7.TMP");
  testing::THeldFile other(privateFolder + "/KVRz9y8x7.TMP");
  ASSERT_TRUE(other.Holding());
  std::string ownTemp;
  const platform::THandle own = platform::CreateUniqueFile(drawings, "SWP", ".TMP", ownTemp);
  ASSERT_NE(own, platform::kInvalidHandle);
  keptDrawings.insert(std::filesystem::path(ownTemp).filename().string());

  EXPECT_EQ(RemoveStaleTemporariesIn(drawings), 3);
  EXPECT_EQ(RemoveStalePrivateTemporaries(), 3);
  EXPECT_EQ(Names(drawings), keptDrawings);
  EXPECT_EQ(Names(privateFolder), keptPrivate);
  platform::CloseFile(own);
  EXPECT_EQ(RemoveStaleTemporariesIn(drawings), 1);
}

}  // namespace
}  // namespace kv
