/*
 * Checks the start dialog model against real temporary folders, with message boxes answered from a
 * script. The fixture moves the home, drawing and prototype folders into one temporary tree. A
 * typical test then builds a model, runs Create, drives it through the page, list and name calls,
 * and reads its public fields after Ok. Path slots, the recent list and the Sys() settings live
 * outside the model, so a test sets them before Create. The fixture's replacement for the opening
 * preparation shows whether Ok got that far.
 */
#include "files/start_dialog_model.h"

#include <cerrno>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/feedback/object_snap.h"
#include "files/drawing_files.h"
#include "files/recovery.h"
#include "files/testing/held_file.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "platform/text/locale.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"
#include "shell/window/drawing_caption_state.h"

namespace kv {
namespace {

// Expected texts are written here in UTF-8 while the model holds string-table texts in ANSI, so
// literals with accents are converted before they are compared.
std::string StartModelAnsiText(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

// Message boxes answered from a script; a question past the script is answered No.
class TStartModelBoxes final : public testing::TPortFake<TMessageBoxPort> {
 public:
  // Records the text before deciding anything, so plain notices are counted as well as questions.
  // The low four bits of the style select the buttons: 0 means OK alone, which returns at once and
  // uses up no scripted answer.
  int ShowMessageBox(std::string_view text, std::string_view, unsigned style) override {
    texts.emplace_back(text);
    if ((style & 0x0F) == 0) return kIdOk;
    // 7 is the platform's id for No, as kYes below is its id for Yes. A question no test expected
    // is thus declined, and nothing is replaced by accident.
    if (answers.empty()) return 7;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<int> answers;
  std::vector<std::string> texts;
};
constexpr int kYes = 6;

// A home, a drawing folder (path slot 0) and a prototype folder (slot 14) of their own.
class StartModel : public ::testing::Test {
 protected:
  // The environment variables are replaced in the initialiser list, before the body asks for
  // configuration names and the home, so what is derived from them lies in the temporary tree.
  StartModel()
      : config_("XDG_CONFIG_HOME", folder_.Path("config")),
        data_("XDG_DATA_HOME", folder_.Path("data")),
        state_("XDG_STATE_HOME", folder_.Path("state")) {
    InitConfigFileNames();
    // The home has to exist on disk because it stands in when the drawing folder is gone.
    std::filesystem::create_directories(HomeDirectory());
    std::filesystem::create_directories(folder_.Path("dwg"));
    std::filesystem::create_directories(folder_.Path("proto"));
    SetPath(0, Drawings());
    SetPath(14, folder_.Path("proto/"));
    // One prototype is present in every test, so the new page can enable OK straight after Create.
    // Its bytes are compared later to prove that the copy took place.
    folder_.Write("proto/PROTO.VX6", "prototype bytes");
    DrawingCaptionState().recentFiles.clear();
  }
  // The decimal separator and the recent list are state outside the fixture's members; both are
  // put back so that one test's values do not reach the next.
  ~StartModel() override {
    platform::ResetDecimalSeparator();
    DrawingCaptionState().recentFiles.clear();
  }

  // The trailing slash lets tests append a file name directly.
  std::string Drawings() const { return folder_.Path("dwg/"); }
  // A model whose preparation for opening accepts every name and counts the calls.
  TStartDialogServices Services() {
    // Starting from the defaults keeps the real folder check; only the preparation is replaced.
    // The lambda captures the fixture, so a model using it must not outlive the test.
    TStartDialogServices services = DefaultStartDialogServices();
    services.prepareForOpen = [this](std::string&) {
      ++prepared;
      return TOpenPreparation{TOpenDecision::kOpen, true, false};
    };
    return services;
  }

  // Members are built in this order: folder_ must stay ahead of the environment members, whose
  // initialisers call folder_.Path().
  testing::FreshContext fresh_;
  testing::TTempFolder folder_;
  testing::TScopedEnv config_, data_, state_;
  TStartModelBoxes boxes;
  int prepared = 0;
};

// ---- The name proposed, the name typed, the size shown ---------------------------------------------

TEST_F(StartModel, ProposesTheFirstNameOfWhichNoDrawingFileExists) {
  struct TCase {
    std::vector<const char*> present;
    const char* expected;
  };
  // In the third case number 0 is taken by a drawing and number 1 by an in-use file in lower case,
  // so 2 is proposed. In the last, a backup does not occupy number 0, and the gap before Novy_1 is
  // used.
  const TCase cases[] = {
      {{}, "Novy_0.VX6"},
      {{"Novy_0.VX$"}, "Novy_1.VX6"},
      {{"Novy_0.VX6", "novy_1.vx$"}, "Novy_2.VX6"},
      {{"Novy_1.VX6", "Novy_0.BAK"}, "Novy_0.VX6"},
  };
  for (const TCase& c : cases) {
    // A new folder for each case, so files of earlier cases cannot occupy a number.
    testing::TTempFolder dwg;
    for (const char* name : c.present) dwg.Write(name, "x");
    EXPECT_EQ(TStartDialogModel::ProposeNewName(dwg.Dir() + "/"), c.expected);
  }
}

// An extension already there keeps the case it was typed in, a foreign one such as .txt stays and
// gets .VX6 after it, and an empty name stays empty instead of turning into a bare extension.
TEST_F(StartModel, LeavingTheNameAddsTheExtensionOnlyWhenNoDrawingExtensionIsThere) {
  const std::pair<const char*, const char*> cases[] = {
      {"plan", "plan.VX6"}, {"plan.vx6", "plan.vx6"}, {"a.Vx+", "a.Vx+"}, {"plan.txt", "plan.txt.VX6"}, {"", ""}};
  TStartDialogModel model(Services());
  for (const auto& [typed, left] : cases) {
    model.NameEdited(typed);
    model.NameExit();
    EXPECT_EQ(model.name, left);
  }
}

TEST_F(StartModel, SizesBelow1025AreBytesAboveKilobytesInTheUsersFormat) {
  struct TCase {
    char decimal;
    std::int64_t size;
    const char* text;
  };
  // 1024 is the last size given in bytes. 1025 / 1024 is about 1.001 and shows as 1,0; 10342 /
  // 1024 is about 10.0996 and shows as 10.1, so the value is rounded, not cut off. 1048576000 /
  // 1024 gives 1024000, which shows the grouping.
  const TCase cases[] = {
      {',', 0, "0 Bytes"},      {',', 1024, "1024 Bytes"},         {',', 1025, "1,0 KB"},
      {'.', 1536, "1.5 KB"},    {',', 1048576000, "1 024 000,0 KB"}, {'.', 10342, "10.1 KB"},
  };
  for (const TCase& c : cases) {
    platform::SetDecimalSeparator(c.decimal);
    EXPECT_EQ(TStartDialogModel::FileSizeText(c.size), c.text);
  }
}

// ---- Creation ----------------------------------------------------------------------------------

TEST_F(StartModel, ProjectManagementKeepsTheRecentListEmptyAndShowsTheFileList) {
  // Exactly 1024 bytes, so that the details of the first listed file have a known size text.
  folder_.Write("dwg/a.VX6", std::string(1024, 'a'));
  folder_.Write("dwg/b.VX6", "b");
  folder_.Write("dwg/c.BAK", "c");
  // The second entry names a file that does not exist; it is still expected in the list, which
  // therefore is not checked against the disk.
  DrawingCaptionState().recentFiles = {Drawings() + "b.VX6", "/elsewhere/x.VX6"};
  for (const bool project : {true, false}) {
    SCOPED_TRACE(project);
    Sys().doProject = project;
    Sys().currentProject = TShortString("P1");
    TStartDialogModel model(Services());
    model.Create();
    EXPECT_TRUE(model.existingPage);
    EXPECT_EQ(model.existingItems, (std::vector<std::string>{"a.VX6", "b.VX6"}));
    EXPECT_EQ(model.name, "Novy_0.VX6");
    if (project) {
      EXPECT_TRUE(model.historyItems.empty());
      EXPECT_FALSE(model.recentVisible);
      EXPECT_EQ(model.projectLine, StartModelAnsiText("Správa projektů je aktivní: \"P1\""));
      // Without a recent list, Create selects the first drawing of the file list, and the details
      // and preview below follow from that selection.
      EXPECT_EQ(model.existingSelected, 0);
      EXPECT_EQ(model.size, "1024 Bytes");
      EXPECT_EQ(model.sizeHint, StartModelAnsiText("Velikost souboru: 1024 Bytes"));
      EXPECT_EQ(model.previewFile, Drawings() + "a.VX6");
    } else {
      EXPECT_EQ(model.historyItems, (std::vector<std::string>{"b.VX6", "x.VX6"}));
      EXPECT_TRUE(model.recentVisible);
      EXPECT_EQ(model.projectLine, StartModelAnsiText("Správa projektu není aktivní."));
      EXPECT_EQ(model.groupCaption, StartModelAnsiText("Poslední otevřené výkresy"));
      // The file list's filter shows the working files when chosen.
      model.ToggleView();
      model.SetFilter(2);
      EXPECT_EQ(model.existingItems, (std::vector<std::string>{"c.BAK"}));
    }
    EXPECT_TRUE(model.okEnabled);
  }
}

// A drawing folder that is gone is said, and the user's home stands in, never the program's folder.
TEST_F(StartModel, AMissingDrawingFolderGivesTheHome) {
  SetPath(0, folder_.Path("gone/"));
  TStartDialogModel model(Services());
  model.Create();
  // A single box tells both that the folder is gone and which folder is used instead.
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find(StartModelAnsiText("již není platný!")), std::string::npos);
  EXPECT_NE(boxes.texts[0].find(HomeDirectory()), std::string::npos);
  EXPECT_EQ(model.drawingFolder, HomeDirectory());
}

// The section keeps the prototype and the drawing last used, and they are selected again.
TEST_F(StartModel, RemembersPrototypeAndDrawingAndFreesTheSnapMarkerOnClosing) {
  // ANOTHER.VX6 comes before PROTO.VX6 and a.VX6 before b.VX6. The first model starts on the first
  // prototype, so finding the later names selected in the second model shows they came from the
  // stored section.
  folder_.Write("proto/ANOTHER.VX6", "another");
  folder_.Write("dwg/a.VX6", "a");
  folder_.Write("dwg/b.VX6", "b");
  {
    TStartDialogModel model(Services());
    model.Create();
    EXPECT_EQ(model.prototypeItems[static_cast<std::size_t>(model.prototypeSelected)], "ANOTHER.VX6");
    model.SelectExisting(1);
    ASSERT_TRUE(model.Ok());
    EXPECT_EQ(model.result, Drawings() + "b.VX6");
    EXPECT_EQ(prepared, 1);
    // Set directly, so that Close has a prototype to store other than the one selected by default.
    model.pattern = "PROTO.VX6";
    // A marker must exist before Close, or the null check after it would prove nothing.
    SetSnapMarker(TVec3{1, 2, 0}, 1);
    model.Close();
    EXPECT_EQ(GetSnapMarker(), nullptr);
  }
  TStartDialogModel again(Services());
  again.Create();
  EXPECT_EQ(again.prototypeItems[static_cast<std::size_t>(again.prototypeSelected)], "PROTO.VX6");
  EXPECT_EQ(again.existingItems[static_cast<std::size_t>(again.existingSelected)], "b.VX6");
}

TEST_F(StartModel, OkOnTheNewPageNeedsANameAndAPrototypeUnlessNoneIsWanted) {
  TStartDialogModel model(Services());
  model.Create();
  model.SelectPage(false);
  EXPECT_TRUE(model.okEnabled);
  model.NameEdited("");
  EXPECT_FALSE(model.okEnabled);
  model.NameEdited("plan");
  model.SelectPrototype(-1);
  EXPECT_FALSE(model.okEnabled);
  model.SetPrototypeTicked(false);
  EXPECT_TRUE(model.okEnabled);
  // Without a prototype the caller makes the drawing: nothing is on the disk yet.
  ASSERT_TRUE(model.Ok());
  // The name field was edited but never left, so the extension is in place here without a call of
  // NameExit.
  EXPECT_EQ(model.result, Drawings() + "plan.VX6");
  EXPECT_TRUE(IsNewDrawing());
  EXPECT_FALSE(std::filesystem::exists(Drawings() + "plan.VX6"));
  EXPECT_EQ(prepared, 0);
}

// ---- A new drawing's name ------------------------------------------------------------------------

TEST_F(StartModel, CheckNewNameRefusesAnotherRunsDrawingAndAsksBeforeReplacing) {
  const std::string inUseText = StartModelAnsiText("Soubor je označen jako 'používaný'!");
  struct TCase {
    const char* what;
    std::vector<const char*> present;  // "work" is the drawing's work file
    std::deque<int> answers;
    bool replaceByCopy;
    bool accepted;
    bool firstIsInUse;
    std::size_t boxes;
    // Whether n.VX6 exists afterwards. Where it was not there before, false only says that the
    // check creates no file.
    bool atRestLeft;
  };
  // An in-use file without its work file is refused with one notice and no question. With the work
  // file it counts as stale and one Yes is enough. A drawing at rest takes two Yes answers; with
  // replaceByCopy it is still on disk after both, since the later copy replaces it.
  const TCase cases[] = {
      {"nothing", {}, {}, false, true, false, 0, false},
      {"in use without work file", {"n.VX$"}, {}, false, false, true, 1, false},
      {"backup only, yes", {"n.BAK"}, {kYes}, false, true, false, 1, false},
      {"backup only, no", {"n.BAK"}, {7}, false, false, false, 1, false},
      {"stale in use with its work file", {"n.VX$", "work"}, {kYes}, false, true, false, 1, false},
      {"drawing, yes then no", {"n.VX6"}, {kYes, 7}, false, false, false, 2, true},
      {"drawing replaced empty", {"n.VX6"}, {kYes, kYes}, false, true, false, 2, false},
      {"drawing replaced by a copy", {"n.VX6"}, {kYes, kYes}, true, true, false, 2, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TTempFolder dwg;
    const std::string name = dwg.Path("n.VX6");
    const TSiblingNames names = DrawingSiblingNames(name);
    for (const std::string present : c.present) {
      if (present == "work") {
        std::filesystem::create_directories(std::filesystem::path(names.work).parent_path());
        testing::WriteFileBytes(names.work, "w");
      } else {
        dwg.Write(present, "x");
      }
    }
    boxes.texts.clear();
    boxes.answers = c.answers;
    EXPECT_EQ(TStartDialogModel::CheckNewName(name, c.replaceByCopy), c.accepted);
    EXPECT_EQ(boxes.texts.size(), c.boxes);
    if (c.firstIsInUse) {
      EXPECT_EQ(boxes.texts.at(0), inUseText);
    }
    EXPECT_EQ(std::filesystem::exists(name), c.atRestLeft);
    // The work file may lie outside the case's temporary folder, so it is removed by hand; remove
    // just returns false when there is none.
    std::filesystem::remove(names.work);
  }
}

// A drawing that another run holds open is refused even when a work file of that name exists.
TEST_F(StartModel, AHeldInUseFileIsRefusedWhateverElseIsThere) {
  const std::string name = Drawings() + "held.VX6";
  const TSiblingNames names = DrawingSiblingNames(name);
  folder_.Write("dwg/held.VX$", "open elsewhere");
  std::filesystem::create_directories(std::filesystem::path(names.work).parent_path());
  testing::WriteFileBytes(names.work, "w");
  testing::THeldFile owner(names.inUse);
  // If the hold failed, this would be the stale case, which asks instead of refusing, and the
  // checks below would test the wrong path.
  ASSERT_TRUE(owner.Holding());
  // Two Yes answers stand ready, so a refusal cannot come from a declined question.
  boxes.answers = {kYes, kYes};
  EXPECT_FALSE(TStartDialogModel::CheckNewName(name, true));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], StartModelAnsiText("Soubor je označen jako 'používaný'!"));
}

// The prototype replaces a drawing only once its copy is whole: a copy that fails keeps the old
// drawing byte for byte; one that succeeds gives the prototype's bytes and the drawing is prepared.
TEST_F(StartModel, APrototypeReplacesTheDrawingOnlyWhenItsCopyIsWhole) {
  // The failing round runs first, and prepared is not reset between rounds. The count of 1 after
  // the successful round therefore also shows that the failed copy never reached the preparation.
  for (const bool fail : {true, false}) {
    SCOPED_TRACE(fail);
    folder_.Write("dwg/plan.VX6", "the user's drawing");
    TStartDialogModel model(Services());
    model.Create();
    model.SelectPage(false);
    model.NameEdited("plan");
    boxes.texts.clear();
    boxes.answers = {kYes, kYes};
    bool closed = false;
    {
      platform::TFileFaults faults;
      // The first write during Ok fails as on a full disk. The enclosing block keeps the fault
      // away from the file checks that follow.
      if (fail) faults.FailNth(platform::TFileCall::kWrite, 1, ENOSPC);
      closed = model.Ok();
    }
    EXPECT_EQ(closed, !fail);
    if (fail) {
      EXPECT_EQ(folder_.Read("dwg/plan.VX6"), "the user's drawing");
      EXPECT_EQ(boxes.texts.back(), StartModelAnsiText("Výkres \"") + Drawings() + StartModelAnsiText("plan.VX6\" nemohl být uložen!"));
      EXPECT_TRUE(model.result.empty());
      EXPECT_TRUE(model.focusName);
    } else {
      EXPECT_EQ(folder_.Read("dwg/plan.VX6"), "prototype bytes");
      EXPECT_EQ(model.result, Drawings() + "plan.VX6");
      EXPECT_EQ(model.pattern, "PROTO.VX6");
      EXPECT_EQ(prepared, 1);
    }
    // One entry in the folder means that neither a partial copy nor a renamed old file is left
    // behind, in either round.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Drawings()), {}), 1);
  }
}

// A drawing the preparation refuses keeps the dialog open, on the file list, with the drawing the
// recovery named selected.
TEST_F(StartModel, ARefusedOpeningStaysOnTheFileListWithTheNamedDrawing) {
  folder_.Write("dwg/a.VX6", "a");
  folder_.Write("dwg/b.VX6", "b");
  TStartDialogServices services = Services();
  // The name is passed by reference, and changing it imitates a recovery that points to another
  // drawing: a.VX6 is chosen below, yet b.VX6 must end up selected.
  services.prepareForOpen = [this](std::string& name) {
    name = Drawings() + "b.VX6";
    return TOpenPreparation{TOpenDecision::kRecover, false, false};
  };
  TStartDialogModel model(services);
  model.Create();
  model.SetFilter(1);
  model.SelectExisting(-1);
  EXPECT_FALSE(model.Ok());
  EXPECT_FALSE(model.okEnabled);
  model.SetFilter(0);
  model.SelectExisting(0);
  EXPECT_FALSE(model.Ok());
  EXPECT_EQ(model.filterIndex, 0);
  EXPECT_EQ(model.existingItems[static_cast<std::size_t>(model.existingSelected)], "b.VX6");
  // After a refusal the result holds a bare file name, not a full path, so a caller may use it
  // only when Ok returned true.
  EXPECT_EQ(model.result, "b.VX6");
}

// A drawing that a dead run left as its in-use file is listed under its own name, once (beside its
// drawing file, or alone), and choosing it hands that name to the preparation, which leads to the
// recovery; other filters do not list it.
TEST_F(StartModel, ADrawingLeftAsItsInUseFileIsListedUnderItsOwnName) {
  folder_.Write("dwg/a.VX6", "a");
  folder_.Write("dwg/a.vx$", "a in use");
  folder_.Write("dwg/plan.vx$", "left by a crash");
  folder_.Write("dwg/c.BAK", "c");
  std::vector<std::string> asked;
  TStartDialogServices services = Services();
  services.prepareForOpen = [&asked](std::string& name) {
    asked.push_back(name);
    return TOpenPreparation{TOpenDecision::kRecover, false, false};
  };
  TStartDialogModel model(services);
  model.Create();
  if (model.recentVisible) model.ToggleView();
  // a.vx$ merges with a.VX6 into one entry, while plan.vx$ stands alone and is shown as plan.vx6,
  // keeping the lower case of its extension.
  EXPECT_EQ(model.existingItems, (std::vector<std::string>{"a.VX6", "plan.vx6"}));
  model.SelectExisting(1);
  EXPECT_FALSE(model.Ok());
  EXPECT_EQ(asked, (std::vector<std::string>{Drawings() + "plan.vx6"}));
  model.SetFilter(2);
  EXPECT_EQ(model.existingItems, (std::vector<std::string>{"c.BAK"}));
}

// Leaving a folder field with a folder that is accepted takes it and proposes a name there; each
// time the open page's view switches.
TEST_F(StartModel, LeavingAFolderFieldTakesAnAcceptedFolderAndTogglesTheView) {
  std::filesystem::create_directories(folder_.Path("other"));
  // Novy_0 is taken in the new folder, so the proposal Novy_1 proves that the name was worked out
  // again there.
  folder_.Write("other/Novy_0.VX6", "x");
  TStartDialogModel model(Services());
  model.Create();
  // The starting view is read, not assumed, since only the switching matters here.
  const bool before = model.recentVisible;
  model.FolderExit(folder_.Path("other"));
  EXPECT_EQ(model.drawingFolder, folder_.Path("other/"));
  EXPECT_EQ(model.name, "Novy_1.VX6");
  EXPECT_EQ(model.recentVisible, !before);
  // A refused folder changes neither the drawing folder nor the text, which returns to the last
  // accepted one, but the view still switches back.
  model.FolderExit(folder_.Path("missing"));
  EXPECT_EQ(model.drawingFolder, folder_.Path("other/"));
  EXPECT_EQ(model.existingFolderText, folder_.Path("other/"));
  EXPECT_EQ(model.recentVisible, before);
}

}  // namespace
}  // namespace kv
