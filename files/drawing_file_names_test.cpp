/*
 * Checks the name builders as plain text against fixed results, with no drawing open. Two tables
 * cover the names for each role and the save-as names, one test covers the path parts, and the
 * last sets path slots to see which folder comes back.
 */
#include "files/drawing_file_names.h"

#include <gtest/gtest.h>
#include <string>

#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// The name is built while the table is being filled, so the loop only compares; a std::string
// against a C string compares the characters.
struct TNameCase {
  const char* what;
  std::string got;
  const char* expected;
};

TEST(DrawingFileNames, RoleNamesFromThePathAndName) {
  // Upper and lower case matter in the expected texts: names beside the drawing take ".vx6" or
  // ".asv", work files keep ".SWP", and backups keep ".BAK" and ".~AK".
  const TNameCase cases[] = {
      {"at rest keeps the folder's case", DrawingFileNameFor("/Work/Plany/Dum", kAtRestExtension), "/Work/Plany/Dum.vx6"},
      {"in use", DrawingFileNameFor("/Work/Plany/Dum", kInUseExtension), "/Work/Plany/Dum.vx$"},
      {"work file keeps the extension's case", WorkFileNameFor("/swap/", "Dum", kWorkFileExtension), "/swap/Dum.SWP"},
      {"work file adds a separator", WorkFileNameFor("/swap", "Dum", kWorkFileExtension), "/swap/Dum.SWP"},
      {"autosave in its folder", AutosaveFileNameFor("C:\\ASV\\", "/w/Dum", "Dum", kAutosaveExtension),
       "C:\\ASV\\Dum.ASV"},
      {"autosave beside the drawing", AutosaveFileNameFor("", "/w/Dum", "Dum", kAutosaveExtension), "/w/Dum.asv"},
      {"snapshot", SnapshotFileNameFor("/swap/Dum.SWP"), "/swap/Dum.TMP"},
      {"snapshot of a name with dots", SnapshotFileNameFor("/swap/Dum.v2.SWP"), "/swap/Dum.v2.TMP"},
      {"snapshot ignores a dotted folder", SnapshotFileNameFor("/a.b/Dum"), "/a.b/Dum.TMP"},
      {"previous autosave", PreviousAutosaveFileNameFor("/w/Dum.asv"), "/w/Dum.TMP"},
      {"backup", BackupFileNameFor("/w/Dum"), "/w/Dum.BAK"},
      {"backup during rotation", BackupRotationFileNameFor("/w/Dum"), "/w/Dum.~AK"},
  };
  // A failed case does not stop the loop, and its label tells which one it was.
  for (const TNameCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(DrawingFileNames, SaveAsNames) {
  // The temporaries cover each branch: replacing a character, inserting a second "~", and
  // appending to a bare dot or to a name without one. In "/w.d/Novy" the only dot belongs to the
  // folder.
  const TNameCase cases[] = {
      {"bare name", SaveAsTargetNameFor("/w/Novy", kAtRestExtension), "/w/Novy.vx6"},
      {"drawing extension in any case", SaveAsTargetNameFor("/w/Novy.Vx6", kAtRestExtension), "/w/Novy.Vx6"},
      {"alternative extension", SaveAsTargetNameFor("/w/Novy.vx+", kAtRestExtension), "/w/Novy.vx+"},
      {"autosave extension", SaveAsTargetNameFor("/w/Novy.ASV", kAtRestExtension), "/w/Novy.ASV"},
      {"another extension gets one", SaveAsTargetNameFor("/w/Novy.txt", kAtRestExtension), "/w/Novy.txt.vx6"},
      {"temporary", SaveAsTemporaryNameFor("/w/Novy.vx6"), "/w/Novy.~x6"},
      {"temporary of a tilde extension differs", SaveAsTemporaryNameFor("/w/Novy.~x6"), "/w/Novy.~~x6"},
      {"temporary of a bare dot", SaveAsTemporaryNameFor("/w/Novy."), "/w/Novy.~"},
      {"temporary without extension", SaveAsTemporaryNameFor("/w.d/Novy"), "/w.d/Novy.~"},
  };
  for (const TNameCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(DrawingFileNames, PathParts) {
  EXPECT_EQ(BaseNameOf("C:\\W\\Dum.vx6"), "Dum.vx6");
  EXPECT_EQ(BaseNameOf("Dum"), "Dum");
  EXPECT_EQ(FolderOf("/w/x/Dum.vx6"), "/w/x/");
  EXPECT_EQ(FolderOf("Dum"), "");
  // The dot before "x" lies in the folder, so the name has no extension.
  EXPECT_EQ(ExtensionOf("/w.x/Dum"), "");
  EXPECT_TRUE(SameDrawingName("/W/DUM.VX6", "/w/dum.vx6"));
  // Letter case is ignored but the extension still counts: the at-rest and in-use names of one
  // drawing are different names.
  EXPECT_FALSE(SameDrawingName("/w/dum.vx6", "/w/dum.vx$"));
}

TEST(DrawingFileNames, AutosaveFolderIsEmptyForAnEmptySlot) {
  // Works in a fresh context, because the test clears and sets configured paths.
  testing::FreshContext context;
  ClearConfiguredPaths();
  EXPECT_EQ(AutosaveFolder(), "");
  // Sets the autosave slot alone, so the swap slot is still empty for the last check.
  SetConfiguredPath(kPathSlotAutosave, "/asv");
  // The backslash is already there when the path arrives, and the folder function accepts it as a
  // separator and adds no second one.
  EXPECT_EQ(AutosaveFolder(), "/asv\\");
  // An empty swap slot is the private folder, never the home folder.
  EXPECT_EQ(SwapFolder(), platform::PrivateFolder());
}

}  // namespace
}  // namespace kv
