/*
 * Checks the caption text, the recent-file list and the save dialog through the state they leave
 * behind: the caption state, the INI file, the files on disk and the requests recorded by the
 * headless dialog and desktop. The first tests set hooks and state directly and clear them again
 * before they end, because some hooks refer to local variables. The dialog tests need a saved
 * drawing in a temporary folder, so a fixture opens one through the file layer and closes it again
 * afterwards. Files are filled with their own names where a test must prove that nobody touched
 * them.
 */
#include "files/drawing_caption.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/store/record_store.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/save_thread.h"
#include "files/testing/held_file.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/files/paths.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/desktop/recent_documents.h"
#include "shell/testing/startup_home.h"
#include "shell/window/drawing_caption_state.h"
#include "shell/window/recent_files.h"
#include "shell/startup/version_texts.h"

namespace kv {
namespace {

TEST(DrawingCaption, NamesTheProgramTheEditionTheDrawingAndItsState) {
  struct TCase {
    const char* what;
    bool readOnly;
    std::string project;
    std::string expected;  // UTF-8
  };
  // The project part ends in a space after its bracket, and the read-only marker follows two
  // spaces, so the comparison is exact to the blank.
  const TCase cases[] = {
      {"plain", false, "", "KAVREL zeltabor 10 - [NAME.VX6]"},
      {"read-only", true, "", "KAVREL zeltabor 10 - [NAME.VX6]  > REŽIM POUZE PRO ČTENÍ <"},
      {"office project", false, "DUM", "KAVREL zeltabor 10 - [NAME.VX6] [DUM] "},
  };
  // The numbers differ from one another, so the 10 in the expected captions can only come from the
  // second one.
  VersionNumbers() = {1, 10, 3, 0, 0};
  int changes = 0;
  // The callback refers to the local counter, so it must be gone before the test returns;
  // resetting the caption state below removes it.
  DrawingCaptionState().changed = [&changes] { ++changes; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Captures the current case by reference, which holds because the table outlives the loop and
    // the hooks are emptied after it.
    OfficeFileHooks().officeProjectName = [&c] { return c.project; };
    DrawingFileState().readOnlyDrawing = c.readOnly;
    // Counting from the value before the call proves exactly one notification for each caption,
    // not just one in total.
    const int before = changes;
    SetDrawingCaption("NAME.VX6");
    // The caption is ANSI while the expected texts are UTF-8, so it is converted before comparing;
    // the accented read-only marker would differ otherwise.
    EXPECT_EQ(platform::AnsiToUtf8(DrawingCaptionState().caption), c.expected);
    EXPECT_EQ(changes, before + 1) << "the window hears of it";
  }
  DrawingFileState().readOnlyDrawing = false;
  DrawingCaptionState() = {};
  OfficeFileHooks() = {};
  // Puts the real version numbers back in place of the invented ones.
  VersionNumbers() = ReadVersionResource();
}

TEST(DrawingCaption, TheRecentListKeepsEachNameOnceNewestFirstAndDropsMissingFiles) {
  testing::TTempFolder folder("kv_recent");
  const auto in = [&](const std::string& name) { return folder.Path(name); };
  folder.Write("a.vx6", "a");
  folder.Write("c.vx6", "c");
  std::vector<std::string>& list = DrawingCaptionState().recentFiles;
  list.clear();
  // The desktop's list is kept apart from the caption state, so it has to be cleared on its own.
  platform::HeadlessRecentDocuments().added.clear();
  for (const char* name : {"c.vx6", "gone.vx6", "a.vx6", "", "c.vx6", "lost.vx6"}) {
    // The empty name is passed as it is, because joining it to the folder would give the folder's
    // path, which is not empty.
    AddRecentFile(*name ? in(name) : "");
  }
  // The second "c.vx6" moves its entry instead of adding one: a, gone, c becomes c, a, gone, and
  // "lost.vx6" then goes on top. The empty name leaves no trace.
  EXPECT_EQ(list, (std::vector<std::string>{in("lost.vx6"), in("c.vx6"), in("a.vx6"), in("gone.vx6")}));
  // The desktop hears of each one, by the name the disk has for it.
  AddRecentFile(in("A.VX6"));
  // The desktop gets "c.vx6" twice although the list holds it once, and "A.VX6" arrives as
  // "a.vx6", the name of the existing file.
  EXPECT_EQ(platform::HeadlessRecentDocuments().added,
            (std::vector<std::string>{in("c.vx6"), in("gone.vx6"), in("a.vx6"), in("c.vx6"), in("lost.vx6"),
                                      in("a.vx6")}));
  // Removes the entry just added for "A.VX6", which leaves lost, c, a, gone. Pruning then drops
  // "lost.vx6", while the equally missing "gone.vx6" stays because it is last.
  list.erase(list.begin());
  PruneRecentFiles();
  // The last entry is never looked at.
  EXPECT_EQ(list, (std::vector<std::string>{in("c.vx6"), in("a.vx6"), in("gone.vx6")}));
  DrawingCaptionState() = {};
}

// The list reaches the INI file as each drawing opens, not only when the window goes: a run that
// ends in a crash keeps it. What else the file holds stays.
TEST(DrawingCaption, EachAddedNameReachesTheIniFileAtOnce) {
  testing::TStartupHome start("kv_recent_ini");
  const std::string ini = start.home + "Kavrel32.ini";
  // The window section is there to show that writing the list leaves other sections alone, and the
  // old entry to show that the list's own section is rewritten.
  testing::WriteFileBytes(ini, "[MainWindow]\r\nLeft=10\r\n[Recent File List]\r\n1=/gone/old.vx6\r\n");
  testing::TTempFolder folder("kv_recent_drw");
  folder.Write("a.vx6", "a");
  folder.Write("b.vx6", "b");
  // With the list in memory empty, the old entry of the file has no way back into the result.
  DrawingCaptionState().recentFiles.clear();
  AddRecentFile(folder.Path("a.vx6"));
  AddRecentFile(folder.Path("b.vx6"));
  platform::TIniFile written;
  // The values read below mean nothing if the file did not load, so the test stops here.
  ASSERT_TRUE(written.Load(ini));
  EXPECT_EQ(LoadRecentFiles(written), (std::vector<std::string>{folder.Path("b.vx6"), folder.Path("a.vx6")}));
  EXPECT_EQ(written.ReadString(kRecentFileSection, "2", ""), folder.Path("a.vx6"));
  EXPECT_EQ(written.ReadString("MainWindow", "Left", ""), "10");
  DrawingCaptionState() = {};
}

// ---- The save dialog ----------------------------------------------------------------------------

// A drawing of the file layer open as "plan" in the harness's folder, saved once (its in-use file
// held), and another drawing "other" there with all its files.
class ChooseDrawingNameTest : public ::testing::Test {
 protected:
  // The harness's store is closed before the file layer opens its own drawing. A failure aborts
  // the run, since a constructor cannot leave a test through a fatal assertion.
  ChooseDrawingNameTest() {
    CloseRecordStoreEx(DrawingStore(), true, false);
    before_ = InstallDrawingFiles();
    if (!testing::OpenNewTestDrawing(In("plan")) || SaveDrawingSync() != 0) std::abort();
    work_ = GetStoreFileNameText(DrawingStore());
    // Each file holds its own name as its content, so a later read tells an untouched file from a
    // replaced one.
    for (const char* name : {"other.vx6", "other.BAK", "other.asv", "state/kavrel/other.SWP"}) h_.Folder().Write(name, name);
    SetConfiguredPath(0, In(""));
    platform::HeadlessFileDialog() = {};
  }
  // The drawing is closed while the port installed by the constructor is still in place; only then
  // does the earlier port return.
  ~ChooseDrawingNameTest() override {
    CloseDrawingFiles();
    InstallPort<TDrawingFilesPort>(before_);
    platform::HeadlessFileDialog() = {};
  }
  std::string In(const std::string& name) const { return h_.Folder().Path(name); }
  // A missing file reads as "(none)", which keeps it apart from an empty one.
  std::string Read(const std::string& name) const {
    return platform::FileExists(In(name)) ? h_.Folder().Read(name) : "(none)";
  }

  // As a member it is built before the constructor's body and destroyed after the destructor's, so
  // the folder exists during both.
  testing::TEngineHarness h_;
  TDrawingFilesPort* before_ = nullptr;
  std::string work_;
};

TEST_F(ChooseDrawingNameTest, AsksWithTheDrawingFilterAndGivesTheAtRestName) {
  struct TCase {
    const char* what;
    int kind;
    std::string chosen;  // empty: cancelled
    bool accepted;
    std::string name;
  };
  const TCase cases[] = {
      {"a bare name", 1, "neu", true, "neu.VX6"},
      {"the other extension", 2, "neu.vx+", true, "neu.VX6"},
      {"a name with a full stop", 1, "neu.v1", true, "neu.v1.VX6"},
      {"cancelled", 2, "", false, "keep"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::THeadlessFileDialog& dialog = platform::HeadlessFileDialog();
    // Forgets the request of the case before, so that exactly one is recorded when the count is
    // checked.
    dialog = {};
    if (c.chosen.empty()) {
      dialog.Cancel();
    } else {
      dialog.Choose(c.chosen);
    }
    std::string name = "keep";
    EXPECT_EQ(ChooseDrawingFileName(name, c.kind), c.accepted);
    // An accepted name comes back with its folder; a cancelled dialog leaves the caller's text as
    // it was.
    EXPECT_EQ(name, c.accepted ? In(c.name) : c.name);
    ASSERT_EQ(dialog.shown.size(), 1u);
    const platform::TFileDialogRequest& request = dialog.shown[0];
    EXPECT_EQ(request.kind, platform::TFileDialogKind::save);
    EXPECT_EQ(request.title, c.kind == kSaveCopyDialogKind ? "Vytvoření kopie" : "");
    EXPECT_EQ(request.initialFolder, In(""));
    EXPECT_EQ(request.fileName, "keep");
    EXPECT_EQ(request.filter, "Kavrel (*.VX6)|*.VX6");
    EXPECT_EQ(request.defaultExtension, "VX6");
    EXPECT_EQ(request.options, platform::kFileDialogOverwritePrompt | platform::kFileDialogPathMustExist);
  }
}

// Choosing deletes nothing: not the drawing's own files, not another drawing's before the save
// succeeded. The save replaces the other drawing and removes its stale autosave and work file,
// never its backup; a drawing another run has is refused.
TEST_F(ChooseDrawingNameTest, NothingGoesBeforeTheSaveAndAHeldDrawingIsRefused) {
  platform::THeadlessFileDialog& dialog = platform::HeadlessFileDialog();
  // Chooses the open drawing itself in another case; its in-use file and work file must survive
  // the choice.
  dialog.Choose(In("PLAN.vx6"));
  std::string name;
  ASSERT_TRUE(ChooseDrawingFileName(name, 1));
  EXPECT_TRUE(platform::FileInUse(In("plan.vx$")));
  EXPECT_TRUE(platform::FileExists(work_));

  h_.Folder().Write("taken.vx6", "taken");
  {
    // Stands for the other run. The hold ends with this block, so it does not affect the choices
    // after it.
    testing::THeldFile owner(In("taken.vx6"));
    ASSERT_TRUE(owner.Holding());
    dialog.Choose(In("taken"));
    name = "keep";
    EXPECT_FALSE(ChooseDrawingFileName(name, 1));
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(h_.InfoTexts(), std::vector<std::string>{"{2367}"});
  }
  // Here only the in-use name exists and nobody holds it, yet the choice is refused and the file's
  // content stays.
  h_.Folder().Write("stale.vx$", "stale");
  dialog.Choose(In("stale"));
  EXPECT_FALSE(ChooseDrawingFileName(name, 1)) << "an in-use file waiting for its recovery";
  EXPECT_EQ(Read("stale.vx$"), "stale");

  dialog.Choose(In("other"));
  ASSERT_TRUE(ChooseDrawingFileName(name, 1));
  for (const char* file : {"other.vx6", "other.BAK", "other.asv", "state/kavrel/other.SWP"})
    EXPECT_EQ(Read(file), file) << "before the save";
  ASSERT_EQ(SaveDrawingAs(name), 0);
  EXPECT_EQ(Read("other.vx6"), "(none)") << "the drawing is in use under the name";
  EXPECT_TRUE(platform::FileInUse(In("other.vx$")));
  EXPECT_EQ(Read("other.asv"), "(none)");
  EXPECT_EQ(Read("other.BAK"), "other.BAK");
  // The store now works in the file named after the new drawing, so the old content under that
  // name must be gone.
  EXPECT_EQ(GetStoreFileNameText(DrawingStore()), In("state/kavrel/other.SWP"));
  EXPECT_NE(Read("state/kavrel/other.SWP"), "state/kavrel/other.SWP");
  // This is the temporary name belonging to "other.SWP", the "S" replaced by "~"; none may be left
  // over.
  EXPECT_EQ(Read("state/kavrel/other.~WP"), "(none)");
  EXPECT_EQ(Read("plan.vx6").empty(), false) << "the drawing it was is at rest again";
}

}  // namespace
}  // namespace kv
