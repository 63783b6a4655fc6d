#include "files/start_choice.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "database/store/record_store.h"
#include "engine/core/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/open_drawing.h"
#include "files/recovery_dialog.h"
#include "files/start_dialog.h"
#include "files/testing/held_file.h"
#include "files/testing/start_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"
#include "shell/window/drawing_caption_state.h"
#include "shell/window/main_window_state.h"
#include "shell/startup/startup_files.h"

namespace kv {
namespace {

using testing::TEngineHarness;
using testing::TScriptedStartView;
using testing::TStartScript;

// The texts as the boxes show them (ANSI).
std::string Ansi(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

// Message boxes answered from a script. Only the questions take an answer; once the script is used
// up every question is answered Yes, which ends the start loop.
class TScriptedBoxes final : public testing::TPortFake<TMessageBoxPort> {
 public:
  int ShowMessageBox(std::string_view text, std::string_view, unsigned style) override {
    texts.emplace_back(text);
    styles.push_back(style);
    if ((style & 0x0F) == 0) return kIdOk;
    if (answers.empty()) return kStartAnswerYes;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<int> answers;
  std::vector<std::string> texts;
  std::vector<unsigned> styles;
};


// A home directory whose device configuration names the prototype "PROTO" in its own folder.
class TPrototypeHome {
 public:
  explicit TPrototypeHome(const testing::TTempFolder& folder, bool withPrototype = true)
      : config_("XDG_CONFIG_HOME", folder.Path("config")), data_("XDG_DATA_HOME", folder.Path("data")) {
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    std::filesystem::create_directories(folder.Path("proto"));
    testing::WriteFileBytes(
        ConfigFileName(), "[ROOT]\r\nPATHDEFAULT=" + folder.Path("proto/") + "\r\nDEFAULTNAME=PROTO.XYZ\r\n");
    if (withPrototype) folder.Write("proto/PROTO.VX6", "prototype bytes");
    ReloadDefaultPathAndName();
    NormalizePrototypeName();
  }

 private:
  testing::TScopedEnv config_;
  testing::TScopedEnv data_;
};

// ---- The confirmations ---------------------------------------------------------------------------

// Each question shows its own text as a question box, and its answer is read right.
TEST(StartConfirmations, AskTheirQuestionAndReadTheAnswer) {
  testing::FreshContext fresh;
  struct TCase {
    const char* text;
    int answer;
    int (*ask)();
    int expected;
    unsigned buttons;  // the box's button bits
  };
  const auto quit = [] { return AskQuit() ? 1 : 0; };
  const auto newDrawing = [] { return AskNewDrawing() ? 1 : 0; };
  const TCase cases[] = {
      {"Uložit aktuální výkres před načtením nového výkresu?", kStartAnswerCancel, AskSaveBeforeLoad,
       kStartAnswerCancel, 0x03},
      {"Uložit výkres před ukončením?", kStartAnswerNo, AskSaveBeforeExit, kStartAnswerNo, 0x03},
      {"Ukončit KAVREL?", kStartAnswerYes, quit, 1, 0x04},
      {"Ukončit KAVREL?", kStartAnswerNo, quit, 0, 0x04},
      {"Založit nový výkres?", kStartAnswerYes, newDrawing, 1, 0x04},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TScriptedBoxes boxes;
    boxes.answers = {c.answer};
    EXPECT_EQ(c.ask(), c.expected);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], Ansi(c.text));
    EXPECT_EQ(boxes.styles[0] & 0x0F, c.buttons);
  }
}

TEST(StartConfirmations, KeepWhatTheAnswerMeansForLater) {
  testing::FreshContext fresh;
  TScriptedBoxes boxes;
  boxes.answers = {kStartAnswerYes, kStartAnswerNo};
  AskSaveBeforeLoad();
  EXPECT_TRUE(GetSavedBeforeLoad());
  AskSaveBeforeLoad();
  EXPECT_FALSE(GetSavedBeforeLoad());

  boxes.answers = {kStartAnswerYes, kStartAnswerNo};
  AskNewDrawing();
  EXPECT_EQ(PendingFile().action, TPendingFileAction::newFromStartDialog);
  AskNewDrawing();
  EXPECT_EQ(PendingFile().action, TPendingFileAction::openFromStartDialog);
}

// Quit is asked first; only its No leads to the new-drawing question. A box that cannot be shown
// (it answers OK) counts as quitting, so the start loop never spins without a user.
TEST(StartConfirmations, QuitOrNewDrawing) {
  testing::FreshContext fresh;
  struct TCase {
    std::deque<int> answers;
    int expected;
    std::size_t boxes;
  };
  const TCase cases[] = {
      {{kStartAnswerYes}, kStartChoiceQuit, 1},
      {{kStartAnswerNo, kStartAnswerYes}, kStartChoiceNew, 2},
      {{kStartAnswerNo, kStartAnswerNo}, kStartChoiceNeither, 2},
      {{kIdOk}, kStartChoiceQuit, 1},
  };
  for (const TCase& c : cases) {
    TScriptedBoxes boxes;
    boxes.answers = c.answers;
    EXPECT_EQ(AskQuitOrNewDrawing(), c.expected);
    EXPECT_EQ(boxes.texts.size(), c.boxes);
  }
}

// ---- The prototype -------------------------------------------------------------------------------

TEST(StartPrototype, TheNameIsCutBeforeItsFirstFullStop) {
  testing::FreshContext fresh;
  struct TCase {
    const char* configured;
    const char* expected;
  };
  const TCase cases[] = {{"NOVY", "NOVY.VX6"}, {"NOVY.VX6", "NOVY.VX6"}, {"PLAN.A.B", "PLAN.VX6"}};
  for (const TCase& c : cases) {
    Dev().defaultName = c.configured;
    EXPECT_EQ(NormalizePrototypeName(), c.expected);
    EXPECT_EQ(Dev().defaultName.Str(), c.expected);
  }
}

class StartPrototypeTest : public ::testing::Test {
 protected:
  StartPrototypeTest() { SetConfiguredPath(kDefaultDrawingPathSlot, folder_.Path("")); }
  testing::FreshContext fresh_;
  testing::TTempFolder folder_{"kv_start_proto"};
  TScriptedBoxes boxes_;
};

// A new drawing never takes a name that is in use: neither a drawing at rest nor one that another
// run has open (only its in-use file exists), in any case of its letters.
TEST_F(StartPrototypeTest, CopiesOnlyUnderAFreeName) {
  struct TCase {
    const char* what;
    const char* existing;  // in the drawing folder; "" for none
    bool prototype;
    bool copied;
    const char* box;
  };
  const TCase cases[] = {
      {"a free name", "", true, true, nullptr},
      {"the drawing at rest", "plan.vx6", true, false, "Výkres již existuje!"},
      {"the drawing open elsewhere", "plan.vx$", true, false, "Výkres již existuje!"},
      {"the drawing open elsewhere, in capitals", "PLAN.VX$", true, false, "Výkres již existuje!"},
      {"no prototype", "", false, false, "Prototypový výkres neexistuje!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TTempFolder here("kv_start_case");
    SetConfiguredPath(kDefaultDrawingPathSlot, here.Path(""));
    TPrototypeHome home(here, c.prototype);
    boxes_.texts.clear();
    if (*c.existing) here.Write(c.existing, "theirs");

    EXPECT_EQ(CopyPrototypeDrawing("plan"), c.copied);
    if (c.copied) {
      EXPECT_EQ(here.Read("plan.vx6"), "prototype bytes");
      EXPECT_TRUE(boxes_.texts.empty());
      continue;
    }
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_EQ(boxes_.texts[0], Ansi(c.box));
    if (*c.existing) {
      EXPECT_EQ(here.Read(c.existing), "theirs");
    }
    if (std::string(c.existing) != "plan.vx6") {
      EXPECT_FALSE(platform::FileExists(here.Path("plan.vx6")));
    }
  }
}

// The copy itself is exclusive: a drawing that appeared after the check is never overwritten, and
// a copy that cannot start leaves nothing.
TEST_F(StartPrototypeTest, TheCopyNeverReplacesAFile) {
  folder_.Write("proto.vx6", "prototype");
  folder_.Write("plan.vx6", "theirs");
  EXPECT_EQ(CopyDrawingFileExclusively(folder_.Path("proto.vx6"), folder_.Path("plan.vx6")), platform::kErrorFileExists);
  EXPECT_EQ(folder_.Read("plan.vx6"), "theirs");
  EXPECT_NE(CopyDrawingFileExclusively(folder_.Path("missing.vx6"), folder_.Path("other.vx6")), 0);
  EXPECT_FALSE(platform::FileExists(folder_.Path("other.vx6")));
  EXPECT_EQ(CopyDrawingFileExclusively(folder_.Path("proto.vx6"), folder_.Path("new.vx6")), 0);
  EXPECT_EQ(folder_.Read("new.vx6"), "prototype");
}

// ---- The choice ----------------------------------------------------------------------------------

class StartChooseTest : public ::testing::Test {
 protected:
  StartChooseTest() {
    before_ = InstallStartDialog([this] { return std::make_unique<TScriptedStartView>(script_); });
    SetConfiguredPath(kDefaultDrawingPathSlot, folder_.Path(""));
    // The work files and autosaves of the user's own runs would count as this drawing's leftovers.
    SetConfiguredPath(kPathSlotSwap, folder_.Path(""));
    SetConfiguredPath(kPathSlotAutosave, "");
    PendingFile() = {};
  }
  ~StartChooseTest() override { InstallStartDialog(before_); }

  testing::FreshContext fresh_;
  testing::TTempFolder folder_{"kv_start_choose"};
  TStartScript script_;
  TStartDialogViewMaker before_;
};

// The main window's remembered file is taken without a dialog, once; a dialog's choice sets the
// drawing folder; the new-drawing page is shown when asked for, and only once.
TEST_F(StartChooseTest, TakesTheRememberedFileOrTheDialogsChoice) {
  PendingFile() = {TPendingFileAction::openRemembered, folder_.Path("sub/PLAN.VX6")};
  std::string name = "old";
  ASSERT_TRUE(ChooseStartDrawing(name));
  EXPECT_EQ(name, "PLAN");
  EXPECT_EQ(GetPath(kDefaultDrawingPathSlot), folder_.Path("sub/"));
  EXPECT_TRUE(script_.shown.empty());
  EXPECT_EQ(PendingFile().action, TPendingFileAction::openFromStartDialog);

  PendingFile().action = TPendingFileAction::newFromStartDialog;
  script_.answers = {folder_.Path("other/dum.vx6"), ""};
  ASSERT_TRUE(ChooseStartDrawing(name));
  EXPECT_EQ(name, "dum");
  EXPECT_EQ(GetPath(kDefaultDrawingPathSlot), folder_.Path("other/"));
  ASSERT_EQ(script_.shown.size(), 1u);
  EXPECT_EQ(script_.shown[0].page, TStartDialogPage::newDrawing);
  EXPECT_EQ(script_.shown[0].name, "PLAN");
  EXPECT_EQ(script_.shown[0].folder, folder_.Path("sub/"));

  EXPECT_FALSE(ChooseStartDrawing(name));
  EXPECT_EQ(name, "dum");
  ASSERT_EQ(script_.shown.size(), 2u);
  EXPECT_EQ(script_.shown[1].page, TStartDialogPage::open);
}

// A run without a user takes the drawing it was given once; asked again, it has none.
TEST_F(StartChooseTest, AFixedChoiceIsMadeOnce) {
  InstallStartDialog(FixedStartDrawingMaker(folder_.Path("plan.vx6")));
  std::string name;
  ASSERT_TRUE(ChooseStartDrawing(name));
  EXPECT_EQ(name, "plan");
  EXPECT_FALSE(ChooseStartDrawing(name));
}

// The stand-in dialog: an existing drawing goes through the preparation for opening (a refused one
// shows the dialog again), a new name is taken as it is; the new page proposes the name.
TEST_F(StartChooseTest, TheFileDialogStandIn) {
  platform::THeadlessFileDialog dialog;
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  TScriptedBoxes boxes;
  InstallStartDialog({});
  folder_.Write("stale.vx$", "left over");
  folder_.Write("plan.vx6", "drawing");

  boxes.answers = {kStartAnswerNo};  // the stale drawing is not taken read-only
  dialog.Choose(folder_.Path("stale.vx6"));
  dialog.Choose(folder_.Path("plan"));
  std::string name = "start";
  ASSERT_TRUE(ChooseStartDrawing(name));
  EXPECT_EQ(name, "plan");
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[0].kind, platform::TFileDialogKind::open);
  EXPECT_EQ(dialog.shown[0].fileName, "start.VX6");
  EXPECT_EQ(dialog.shown[0].initialFolder, folder_.Path(""));
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_TRUE(platform::FileExists(folder_.Path("stale.vx$")));

  dialog.Choose(folder_.Path("novy"));
  ASSERT_TRUE(ChooseStartDrawing(name));
  EXPECT_EQ(name, "novy");

  PendingFile().action = TPendingFileAction::newFromStartDialog;
  name = platform::Utf8ToOem("Nový");
  EXPECT_FALSE(ChooseStartDrawing(name));
  ASSERT_EQ(dialog.shown.size(), 4u);
  EXPECT_EQ(dialog.shown[3].kind, platform::TFileDialogKind::save);
  EXPECT_EQ(dialog.shown[3].fileName, "Nový.VX6");
  EXPECT_EQ(dialog.shown[3].title, "Nový výkres");

  // A drawing folder nobody made yet is made before the dialog opens in it.
  SetPath(kDefaultDrawingPathSlot, folder_.Path("drawings/"));
  name = "start";
  EXPECT_FALSE(ChooseStartDrawing(name));
  EXPECT_TRUE(platform::FolderExists(folder_.Path("drawings")));
  platform::InstallFileDialog(before);
}

// ---- Through the engine --------------------------------------------------------------------------

// Mode 532 as the start choice sees it: it notes what it was asked to open and answers a result.
struct TOpenRecord {
  std::string drawingPath;
  std::string drawingName;
  std::string prototype;
};

// The engine harness started without a drawing: the start choice as the no-drawing root, the file
// layer's drawing files, a scripted start dialog and scripted boxes.
class TStartEngine : public TEngineHarness {
 public:
  TStartEngine() {
    CloseRecordStoreEx(DrawingStore(), true, false);
    filesBefore_ = InstallDrawingFiles();
    dialogBefore_ = InstallStartDialog([this] { return std::make_unique<TScriptedStartView>(script); });
    UnregisterMode(kNoDrawingRoot);
    UnregisterMode(kOpenMode);
    registered = RegisterStartChoiceMode();
    RegisterMode(kOpenMode, DefineMode<TOpenState, TNewDrawingRequest>(
                                [this](TOpenState&, TNewDrawingRequest& block) {
                                  opened.push_back({DrawingFileState().drawingPath.Str(), Sys().drawingName.Str(),
                                                    static_cast<TShortString*>(block.pointer)->Str()});
                                  block.word = openResult;
                                  block.name = TShortString(openText);
                                  return kModeLeave;
                                },
                                [](TOpenState&, TNewDrawingRequest&) { return kModeLeave; }));
    SetConfiguredPath(kDefaultDrawingPathSlot, Folder().Path(""));
    ModeEngine().drawingOpen = false;
    Sys().drawingName = TShortString();
    PendingFile() = {};
    DrawingCaptionState().recentFiles.clear();
  }
  ~TStartEngine() override {
    ClearStartupDrawing();
    InstallStartDialog(dialogBefore_);
    CloseDrawingFiles();
    InstallPort<TDrawingFilesPort>(filesBefore_);
  }

  // Mode -1 entered afresh, as the engine enters it without a drawing, then run until it waits or
  // ends.
  void Start() {
    const bool waiting = Waiting();
    ModeParameterPointer() = nullptr;
    StartRootMode();
    if (waiting) Key(' ');
    Run();
  }
  std::vector<TStartDialogPage> Pages() const {
    std::vector<TStartDialogPage> pages;
    for (const TStartDialogRequest& r : script.shown) pages.push_back(r.page);
    return pages;
  }

  static constexpr std::int16_t kOpenMode = 532;
  bool registered = false;
  TStartScript script;
  TScriptedBoxes boxes;
  std::int16_t openResult = 0;
  std::string openText;
  std::vector<TOpenRecord> opened;

 private:
  struct TOpenState {
    std::uint8_t unused;
  };
  TDrawingFilesPort* filesBefore_ = nullptr;
  TStartDialogViewMaker dialogBefore_;
};

using Page = TStartDialogPage;

// The drawing named on the command line opens at once: no dialog, the caption and the recent list
// name it, and the engine goes on with the root menu.
TEST(StartEngine, TheCommandLineDrawingOpensWithoutADialog) {
  TStartEngine h;
  ASSERT_TRUE(h.registered);
  TPrototypeHome home(h.Folder());
  h.Folder().Write("PLAN.vx6", "drawing");
  SetStartupDrawing(h.Folder().Path("PLAN"), false);
  h.Start();

  EXPECT_TRUE(h.script.shown.empty());
  EXPECT_TRUE(h.boxes.texts.empty());
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(h.opened[0].drawingPath, h.Folder().Path("PLAN"));
  EXPECT_EQ(h.opened[0].drawingName, "PLAN");
  EXPECT_EQ(h.opened[0].prototype, "PROTO.VX6");
  EXPECT_TRUE(ModeEngine().drawingOpen);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(DrawingCaptionState().caption, "KAVREL zeltabor 10 - [PLAN.VX6]");
  EXPECT_EQ(DrawingCaptionState().recentFiles, (std::vector<std::string>{h.Folder().Path("PLAN.VX6")}));
}

// A drawing of which only a stale in-use file is left asks the read-only question before anything
// else; declined, the start dialog comes. A drawing named at start is taken once: forgotten, the
// dialog comes at once.
TEST(StartEngine, TheStartupDrawingIsPreparedFirstAndTakenOnce) {
  {
    TStartEngine h;
    h.Folder().Write("PLAN.vx$", "left over");
    SetStartupDrawing(h.Folder().Path("PLAN"), false);
    h.boxes.answers = {kStartAnswerNo, kStartAnswerYes};
    h.Start();
    ASSERT_EQ(h.boxes.texts.size(), 2u);
    EXPECT_NE(h.boxes.texts[0], Ansi("Ukončit KAVREL?"));
    EXPECT_EQ(h.boxes.texts[1], Ansi("Ukončit KAVREL?"));
    EXPECT_EQ(h.Pages(), (std::vector<Page>{Page::open}));
    EXPECT_TRUE(h.opened.empty());
    EXPECT_FALSE(h.Waiting()) << "the program ended";
  }
  {
    TStartEngine h;
    h.Folder().Write("PLAN.vx6", "drawing");
    SetStartupDrawing(h.Folder().Path("PLAN"), false);
    TFileLayerDrawingFiles().ClearStartupDrawingName();
    h.Start();
    EXPECT_EQ(h.Pages(), (std::vector<Page>{Page::open}));
    EXPECT_TRUE(h.opened.empty());
  }
}

// A command-line drawing of which a dead run left only the in-use file and a work file reaches the
// recovery; the start dialog then offers the drawing file the recovery made, in its folder. A named
// drawing of which nothing exists starts as a run without a drawing.
TEST(StartEngine, ACrashedStartupDrawingReachesTheRecoveryAndItsFileIsOffered) {
  class TAcceptFirstRow final : public TCorrDialogView {
   public:
    explicit TAcceptFirstRow(std::vector<std::string>& rows) : rows_(rows) {}
    bool RunCorrDialog(TCorrDialog& dialog) override {
      for (int i = 0; i < dialog.RowCount(); ++i) rows_.push_back(dialog.Row(i).file.name);
      for (int i = 0; i < dialog.RowCount(); ++i) dialog.SetChecked(i, i == 0);
      return dialog.Accept(*this);
    }
    void FocusNewName(int) override {}

   private:
    std::vector<std::string>& rows_;
  };
  {
    TStartEngine h;
    platform::MakeFolder(h.Folder().Path("swap"));
    SetConfiguredPath(11, h.Folder().Path("swap"));
    h.Folder().Write("PLAN.vx$", "in use");
    h.Folder().Write("swap/PLAN.SWP", "work");
    std::vector<std::string> rows;
    const TCorrDialogViewMaker before = InstallRecoveryForm([&rows] { return std::make_unique<TAcceptFirstRow>(rows); });
    SetStartupDrawing(h.Folder().Path("PLAN"), false);
    h.Start();
    InstallRecoveryForm(before);
    EXPECT_EQ(rows, (std::vector<std::string>{h.Folder().Path("PLAN.vx$"), h.Folder().Path("swap\\PLAN.SWP")}));
    EXPECT_EQ(h.Folder().Read("PLAN-0.vx6"), "in use");
    ASSERT_EQ(h.script.shown.size(), 1u);
    EXPECT_EQ(h.script.shown[0].name, "PLAN-0");
    EXPECT_EQ(h.script.shown[0].offered, h.Folder().Path("PLAN-0.vx6"));
    EXPECT_EQ(h.script.shown[0].folder, h.Folder().Path(""));
    EXPECT_TRUE(h.opened.empty());
  }
  {
    // Another run holds it: no recovery and no question here; the opening offers a read-only copy.
    TStartEngine h;
    h.Folder().Write("PLAN.vx$", "theirs");
    testing::THeldFile owner(h.Folder().Path("PLAN.vx$"));
    ASSERT_TRUE(owner.Holding());
    SetStartupDrawing(h.Folder().Path("PLAN"), false);
    h.Start();
    EXPECT_TRUE(h.script.shown.empty());
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0].drawingPath, h.Folder().Path("PLAN"));
    EXPECT_EQ(h.Folder().Read("PLAN.vx$"), "theirs");
  }
  {
    TStartEngine h;
    Dev().lastDrawingName = TShortString("LAST");
    SetStartupDrawing(h.Folder().Path("GONE"), false);
    h.Start();
    ASSERT_EQ(h.script.shown.size(), 1u);
    EXPECT_EQ(h.script.shown[0].name, "LAST");
    EXPECT_EQ(DrawingCaptionState().caption.find("GONE"), std::string::npos) << DrawingCaptionState().caption;
  }
}

// No to quitting and No to a new drawing bring the start dialog back; a drawing chosen there opens.
TEST(StartEngine, TheDialogComesBackUntilADrawingIsChosen) {
  TStartEngine h;
  TPrototypeHome home(h.Folder());
  h.script.answers = {"", h.Folder().Path("sub/dum.VX6")};
  h.boxes.answers = {kStartAnswerNo, kStartAnswerNo};
  h.Start();
  EXPECT_EQ(h.Pages(), (std::vector<Page>{Page::open, Page::open}));
  EXPECT_EQ(h.boxes.texts, (std::vector<std::string>{Ansi("Ukončit KAVREL?"), Ansi("Založit nový výkres?")}));
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(h.opened[0].drawingPath, h.Folder().Path("sub/dum"));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(DrawingCaptionState().caption, "KAVREL zeltabor 10 - [dum.VX6]");
}

// Yes to a new drawing: a taken name (at rest or open elsewhere) is refused and the new-drawing
// page comes again; a free one is copied from the prototype and opened.
TEST(StartEngine, ANewDrawingTakesOnlyAFreeName) {
  struct TCase {
    const char* what;
    const char* taken;
  };
  const TCase cases[] = {{"at rest", "plan.vx6"}, {"open elsewhere", "plan.vx$"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStartEngine h;
    TPrototypeHome home(h.Folder());
    h.Folder().Write(c.taken, "theirs");
    h.script.answers = {"", h.Folder().Path("plan"), h.Folder().Path("neu")};
    h.boxes.answers = {kStartAnswerNo, kStartAnswerYes};
    h.Start();
    EXPECT_EQ(h.Pages(), (std::vector<Page>{Page::open, Page::newDrawing, Page::newDrawing}));
    EXPECT_EQ(h.script.shown[1].name, platform::Utf8ToOem("Nový"));
    EXPECT_EQ(h.boxes.texts, (std::vector<std::string>{Ansi("Ukončit KAVREL?"), Ansi("Založit nový výkres?"),
                                                       Ansi("Výkres již existuje!")}));
    EXPECT_EQ(h.Folder().Read(c.taken), "theirs");
    EXPECT_EQ(h.Folder().Read("neu.vx6"), "prototype bytes");
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0].drawingPath, h.Folder().Path("neu"));
    EXPECT_TRUE(ModeEngine().drawingOpen);
  }
}

// A failed opening says why and goes back to the choice: code 5 in the disk-space box, a file we
// may not read in a box of its own that names it, -123 with only its info message, any other with
// the text of its result.
TEST(StartEngine, AFailedOpeningSaysWhyAndTheChoiceGoesOn) {
  struct TCase {
    std::int16_t code;
    const char* text;
    const char* box;   // the box before the quit question; nullptr for none
    const char* info;  // expected among the info texts
  };
  const char* const diskBox = "Nedostatečný diskový prostor pro otevření KAVRELu. Prosím vymažte přebytečná data nebo "
                              "změňte konfiguraci diskových jednotek pro výkresové soubory.";
  const TCase cases[] = {
      {5, "text 5", diskBox, nullptr},
      {kOpenAccessDenied, "access denied", "access denied\r\n", nullptr},
      {-123, "", nullptr, "{1653}"},
      {10, "wrong password", nullptr, "wrong password"},
      {2, "no angle list", nullptr, "no angle list"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.code);
    TStartEngine h;
    h.Folder().Write("PLAN.vx6", "drawing");
    SetStartupDrawing(h.Folder().Path("PLAN"), false);
    h.openResult = c.code;
    h.openText = c.text;
    h.Start();
    EXPECT_EQ(h.opened.size(), 1u);
    EXPECT_FALSE(ModeEngine().drawingOpen);
    EXPECT_EQ(h.Pages(), (std::vector<Page>{Page::open}));
    std::vector<std::string> expected;
    if (c.code == kOpenAccessDenied) {
      expected.push_back(c.box + DrawingFileNameFor(h.Folder().Path("PLAN"), kAtRestExtension));
    } else if (c.box) {
      expected.push_back(Ansi(c.box));
    }
    expected.push_back(Ansi("Ukončit KAVREL?"));
    EXPECT_EQ(h.boxes.texts, expected);
    if (c.info != nullptr) {
      const std::vector<std::string> infos = h.InfoTexts();
      EXPECT_NE(std::find(infos.begin(), infos.end(), c.info), infos.end()) << ::testing::PrintToString(infos);
    }
  }
}

// Started by an automation client, the drawing it named is opened as it is, without preparation.
TEST(StartEngine, TheAutomationDrawingIsOpenedAsNamed) {
  TStartEngine h;
  h.Folder().Write("PLAN.vx$", "left over");
  SetStartupDrawing(h.Folder().Path("PLAN"), true);
  h.Start();
  EXPECT_TRUE(h.boxes.texts.empty());
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(h.opened[0].drawingPath, h.Folder().Path("PLAN"));
}

}  // namespace
}  // namespace kv
