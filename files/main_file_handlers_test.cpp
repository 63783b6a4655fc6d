/*
 * Drives the main window's file commands through scripted ports and checks what comes out: boxes,
 * file layer calls, posted keys, client events and the pending note. The fakes turn calls into
 * short lines of text, so comparing one list checks arguments and order together. The fixture
 * starts each test with a note already written, which lets a test tell a command that got through
 * from one that was cancelled, refused or failed. A test sets the answers and result codes first,
 * then calls the handler, then compares. Fixture state carries over between table rows, so each
 * loop resets what the previous row may have changed.
 */
#include "files/main_file_handlers.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/ports/files.h"
#include "files/drawing_files.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"
#include "platform/testing/temp_folder.h"
#include "shell/window/main_window_state.h"

namespace kv {
namespace {

using MainLines = std::vector<std::string>;

// Boxes answered from a script (OK once it is used up); each shown as "<style> <text>" in UTF-8.
class TFilesBoxes final : public testing::TPortFake<TMessageBoxPort> {
 public:
  // The box title is dropped, so a changed title passes unnoticed; style and text are both
  // compared.
  int ShowMessageBox(std::string_view text, std::string_view, unsigned style) override {
    // String-table texts are ANSI while the expected literals in this file are UTF-8, so the text
    // is converted before it is stored.
    shown.push_back(std::to_string(style) + " " + platform::AnsiToUtf8(text));
    if (answers.empty()) return platform::kIdOk;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<int> answers;
  MainLines shown;
};

// The file layer's port from a script of chosen names ("" cancels).
class TFilesPortScript final : public testing::TPortFake<TDrawingFilesPort> {
 public:
  bool IsReadOnlyDrawing() override { return readOnly; }
  int SaveDrawingOnClose() override { return 0; }
  // The call is logged before the code is returned, so a failed save still shows in the list; any
  // code but 0 counts as a failure.
  int SaveDrawingAs(std::string_view name) override {
    calls.push_back("save as " + std::string(name));
    return saveAsCode;
  }
  bool ChooseDrawingFileName(std::string& name, int kind) override {
    calls.push_back("choose " + std::to_string(kind));
    // An empty entry cancels without being taken off the script, so further questions are
    // cancelled too, as they are once the script has run out. A handler that asks again in a loop
    // therefore comes to an end. The caller's name is left untouched.
    if (chosen.empty() || chosen.front().empty()) return false;
    name = chosen.front();
    chosen.pop_front();
    return true;
  }
  void CloseDrawingFiles() override {}
  void ReleaseDrawingFiles() override {}
  void SetNewDrawing(bool flag) override { calls.push_back(flag ? "new 1" : "new 0"); }
  void ReportSaveError(std::string_view fileName, int code) override {
    calls.push_back("save error " + std::string(fileName) + " " + std::to_string(code));
  }
  void AppendJournalRecord(std::string_view) override {}
  void ClearStartupDrawingName() override {}
  // This code tells only whether the save could be started; the result of the finished save comes
  // from waitForSave in the fixture.
  int StartCommitSave() override {
    calls.push_back("start save");
    return startSaveCode;
  }
  bool SaveRunning() override { return saveRunning; }
  void SetSavedBeforeLoad(bool flag) override { calls.push_back(flag ? "saved before load" : "not saved before load"); }
  bool readOnly = false;
  bool saveRunning = false;
  int saveAsCode = 0;
  int startSaveCode = 0;
  std::deque<std::string> chosen;
  MainLines calls;
};

// Collects everything a command sends to the input in one list, whichever way it was sent, so the
// order between posted commands, characters, virtual keys and key codes is checked too.
class TFilesKeys final : public TFileCommandKeys {
 public:
  bool PostFileCommand(int kind) override {
    keys.push_back("command " + std::to_string(kind));
    return true;
  }
  void PushChar(std::uint8_t ansi) override { keys.push_back("char " + std::to_string(ansi)); }
  // The virtual codes of letter keys equal their capital ASCII letters, so the code can be printed
  // as a character: 0x43 with shift 4 becomes "vk C+4".
  bool PushVirtualKey(int vk, unsigned shift) override {
    keys.push_back("vk " + std::string(1, static_cast<char>(vk)) + "+" + std::to_string(shift));
    return true;
  }
  void PushKeyCode(std::int16_t code) override { keys.push_back("code " + std::to_string(code)); }
  MainLines keys;
};

class TFilesPrinting final : public testing::TPortFake<TPrintingStatePort> {
 public:
  bool PrintPreviewActive() override { return preview; }
  bool Printing() override { return printing; }
  // Clears the printing flag as a real stop would, so a handler that asks again sees no printing;
  // the counter shows whether the stop was requested at all.
  void StopPrinting() override { printing = false, ++stops; }
  bool preview = false, printing = false;
  int stops = 0;
};

// The three flags are answers set by the test; only the calls that tell the client something are
// logged.
class TFilesClient final : public testing::TPortFake<TAutomationClientPort> {
 public:
  bool ClientConnected() override { return connected; }
  bool QuitByClient() override { return quitByClient; }
  bool SaveOnQuit() override { return saveOnQuit; }
  void SetSaveOnQuit(bool saved) override { calls.push_back(saved ? "saved flag 1" : "saved flag 0"); }
  void SetNotInteractive() override { calls.push_back("not interactive"); }
  void FireDrawingClosed(bool saved, std::string_view oldName, std::string_view newName) override {
    calls.push_back("closed " + std::to_string(saved) + " " + std::string(oldName) + " " + std::string(newName));
  }
  bool connected = false, quitByClient = false, saveOnQuit = false;
  MainLines calls;
};

constexpr int kMainYes = platform::kIdYes, kMainNo = platform::kIdNo, kMainCancel = platform::kIdCancel;
constexpr unsigned kMainQuestionBox = platform::kMbYesNoCancel | platform::kMbIconQuestion;

// Members are built in the order declared and destroyed in reverse, so the fresh context must stay
// first: it then exists before the fakes and outlives them.
class MainFileHandlers : public ::testing::Test {
 protected:
  MainFileHandlers() {
    // The path is kept without an extension; the expected texts below show it completed to
    // /d/PLAN.VX6 or /d/PLAN.VX$, depending on the message.
    DrawingFileState().drawingPath = TShortString("/d/PLAN");
    // A note left by an earlier command: a command that does not get through keeps it.
    PendingFile() = {TPendingFileAction::openRemembered, "/d/EARLIER.VX6"};
    // The replaced calls log into the same list as the file port, so their place among its calls
    // can be checked, as in "new 0", "start save", "wait". They capture the fixture and must not
    // be called after it is gone.
    MainFileSaves().startSaveAsCopy = [this](std::string_view name) {
      files.calls.push_back("copy " + std::string(name));
      return copyCode;
    };
    // Set apart from startSaveCode so that a save can start well and still fail, as the close
    // question's row with result 5 needs.
    MainFileSaves().waitForSave = [this] {
      files.calls.push_back("wait");
      return saveResult;
    };
    MainFileSaves().isNewDrawing = [] { return false; };
  }
  bool PendingIs(TPendingFileAction action, const std::string& name) const {
    return PendingFile().action == action && PendingFile().name == name;
  }
  // OpenRecentFile writes the same action, so it is the name EARLIER that tells an untouched note
  // from a new one.
  bool PendingKept() const { return PendingIs(TPendingFileAction::openRemembered, "/d/EARLIER.VX6"); }

  testing::FreshContext fresh;
  TFilesBoxes boxes;
  TFilesPortScript files;
  TFilesKeys keys;
  TFilesPrinting printing;
  TFilesClient client;
  TMainFileHandlers handlers;
  int copyCode = 0;
  int saveResult = 0;
};

TEST_F(MainFileHandlers, NewAndOpenCloseTheDrawingAndLeaveTheNoteOnlyWhenTheCloseIsPosted) {
  // One row is one run of a command: the answers and names fed in, the keys expected out, and
  // whether the note must have been replaced.
  struct TCase {
    const char* what;
    bool makeNew;
    bool readOnly;
    std::deque<int> answers;
    std::deque<std::string> chosen;
    MainLines keys;
    bool noted;
  };
  // In the row saved under a new name, the first Yes answers the save question, the second accepts
  // a new name, and /d/OTHER.VX6 is chosen. The close is then posted as command 8, the same as
  // after No, and not as command 7, which follows a plain Yes.
  const TCase cases[] = {
      {"new, yes", true, false, {kMainYes}, {}, {"command 7", "char 27"}, true},
      {"new, no", true, false, {kMainNo}, {}, {"command 8", "char 27"}, true},
      {"new, cancel still leaves the menu", true, false, {kMainCancel}, {}, {"char 27"}, false},
      {"open, yes", false, false, {kMainYes}, {}, {"command 7"}, true},
      {"open, cancel", false, false, {kMainCancel}, {}, {}, false},
      {"open read-only, saved under a new name", false, true, {kMainYes, kMainYes}, {"/d/OTHER.VX6"}, {"command 8"}, true},
      {"open read-only, not saved", false, true, {kMainYes, kMainNo}, {}, {}, false},
      {"open read-only, name dialog cancelled", false, true, {kMainYes, kMainYes}, {""}, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A row that got through has replaced the note, so it is put back before the next one;
    // otherwise PendingKept would fail for the wrong reason.
    PendingFile() = {TPendingFileAction::openRemembered, "/d/EARLIER.VX6"};
    files.readOnly = c.readOnly;
    // The read-only state is held both by the port's answer and by the drawing state, so both are
    // set to agree.
    DrawingFileState().readOnlyDrawing = c.readOnly;
    files.chosen = c.chosen;
    boxes.answers = c.answers;
    boxes.shown.clear();
    keys.keys.clear();
    c.makeNew ? handlers.NewDrawing(keys) : handlers.OpenDrawing(keys);
    EXPECT_EQ(keys.keys, c.keys);
    if (c.noted) {
      // The note carries no file name here, because the file is still to be picked in the start
      // dialog.
      EXPECT_TRUE(PendingIs(c.makeNew ? TPendingFileAction::newFromStartDialog : TPendingFileAction::openFromStartDialog, ""));
    } else {
      EXPECT_TRUE(PendingKept()) << "nothing was posted: the note stays as it was";
    }
    // Ends the test when no box was shown, as the next line would otherwise read past the end of
    // the list.
    ASSERT_GE(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0], std::to_string(kMainQuestionBox) + " Uložit aktuální výkres před načtením nového výkresu?");
    if (c.readOnly) {
      ASSERT_EQ(boxes.shown.size(), 2U);
      EXPECT_EQ(boxes.shown[1], std::to_string(platform::kMbYesNo | platform::kMbIconQuestion) +
                                    " Soubor \"/d/PLAN.VX$\" je označen jako chráněný proti zápisu.\n"
                                    "Přejete si jej uložit pod nové jméno?");
    }
  }
  // The last rows leave the flag set, so it is cleared again.
  DrawingFileState().readOnlyDrawing = false;
}

TEST_F(MainFileHandlers, AModuleRunningRefusesEveryDrawingChange) {
  // With menu number 511 the handlers take a module to be running; the number is set back to 0 at
  // the end.
  SetMenuNumber(511);
  handlers.OpenDrawing(keys);
  handlers.NewDrawing(keys);
  EXPECT_EQ(boxes.shown, (MainLines{"48 Ukončení kreslení není možné, protože je aktivní nějaký modul!",
                                "48 Ukončení kreslení není možné, protože je aktivní nějaký modul!"}));
  // Both commands were refused, yet NewDrawing still sends Escape (27) to leave its menu, while
  // OpenDrawing sends nothing.
  EXPECT_EQ(keys.keys, MainLines{"char 27"});
  EXPECT_TRUE(PendingKept());
  EXPECT_FALSE(handlers.CloseQuery(keys));
  EXPECT_EQ(boxes.shown.back(), "48 KAVREL nelze ukončit, pokud je aktivní nějaký modul!");
  client.connected = client.quitByClient = true;
  boxes.shown.clear();
  EXPECT_FALSE(handlers.CloseQuery(keys));
  EXPECT_EQ(boxes.shown, MainLines{}) << "the client that asked for the end gets no box";
  SetMenuNumber(0);
}

TEST_F(MainFileHandlers, SaveOfAReadOnlyDrawingShowsItsRestingName) {
  files.readOnly = true;
  // The refusal comes before any call to the file layer, so the call list stays empty and the
  // second half can compare it without clearing it.
  handlers.SaveDrawing();
  EXPECT_EQ(boxes.shown, MainLines{"64 Soubor \"/d/PLAN.VX6\" je označen jako chráněný proti zápisu."});
  EXPECT_EQ(files.calls, MainLines{});
  files.readOnly = false;
  files.startSaveCode = 1159;
  handlers.SaveDrawing();
  // The new-drawing flag is cleared before the save is started, and a start code other than 0 is
  // reported with the full file name.
  EXPECT_EQ(files.calls, (MainLines{"new 0", "start save", "save error /d/PLAN.VX6 1159"}));
}

TEST_F(MainFileHandlers, SaveAsAsksAgainForItsOwnNameAndNotesOnlyASuccess) {
  // The first two names differ from /d/PLAN.VX6 only in case, so they count as the drawing's own
  // name and the dialog comes back; the third is accepted. That gives three "choose 1" lines and a
  // single save.
  files.chosen = {"/d/plan.vx6", "/D/Plan.VX6", "/d/NEW.VX6"};
  client.connected = true;
  handlers.SaveDrawingAs();
  // Here "new 0" follows the save, unlike in SaveDrawing: the flag is cleared only once the save
  // under the new name has succeeded, and the failed row below shows no such line.
  EXPECT_EQ(files.calls, (MainLines{"choose 1", "choose 1", "choose 1", "save as /d/NEW.VX6", "new 0"}));
  EXPECT_TRUE(PendingIs(TPendingFileAction::rememberedSavedAs, "/d/NEW.VX6"));
  EXPECT_EQ(client.calls, MainLines{"closed 0 /d/PLAN.VX6 /d/NEW.VX6"});

  const struct {
    const char* what;
    std::deque<std::string> chosen;
    int code;
    MainLines calls;
  } failures[] = {
      {"cancelled", {""}, 0, {"choose 1"}},
      {"own name, then cancelled", {"/d/PLAN.VX6", ""}, 0, {"choose 1", "choose 1"}},
      {"the save failed", {"/d/X.VX6"}, 5, {"choose 1", "save as /d/X.VX6", "save error /d/X.VX6 5"}},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    PendingFile() = {TPendingFileAction::openRemembered, "/d/EARLIER.VX6"};
    files.chosen = f.chosen;
    files.saveAsCode = f.code;
    files.calls.clear();
    handlers.SaveDrawingAs();
    EXPECT_EQ(files.calls, f.calls);
    EXPECT_TRUE(PendingKept());
  }
}

TEST_F(MainFileHandlers, ACopyIsNotedOnceItStarted) {
  files.chosen = {"/d/PLAN.VX6", "/d/COPY.VX6"};
  copyCode = 1158;
  handlers.SaveCopy();
  // Choice kind 2 marks a copy, where save-as uses 1. The own name is asked again here as well,
  // and code 1158 means the copy did not start, so the note must stay.
  EXPECT_EQ(files.calls, (MainLines{"choose 2", "choose 2", "copy /d/COPY.VX6", "save error /d/COPY.VX6 1158"}));
  EXPECT_TRUE(PendingKept());
  files.chosen = {"/d/COPY.VX6"};
  copyCode = 0;
  handlers.SaveCopy();
  EXPECT_TRUE(PendingIs(TPendingFileAction::rememberedSavedAs, "/d/COPY.VX6"));
}

TEST_F(MainFileHandlers, ARecentFileOpensOnlyWhenItExistsAndTheCloseIsPosted) {
  testing::TTempFolder folder("kv_main_files_recent");
  folder.Write("r.vx6", "x");
  std::string existing, gone;
  // The handlers take OEM names while the temporary folder gives system ones, so both paths are
  // converted first.
  ASSERT_TRUE(SystemNameToOem(folder.Path("r.vx6"), existing));
  ASSERT_TRUE(SystemNameToOem(folder.Path("gone.vx6"), gone));

  handlers.OpenRecentFile(gone, keys);
  // The message shows the bare file name, not the path, and no save question is asked for a file
  // that is not there.
  EXPECT_EQ(boxes.shown, MainLines{"16 Soubor \"gone.vx6\" neexistuje!"});
  boxes.answers = {kMainCancel};
  handlers.OpenRecentFile(existing, keys);
  EXPECT_EQ(keys.keys, MainLines{});
  EXPECT_TRUE(PendingKept());

  client.connected = true;
  boxes.answers = {kMainNo};
  handlers.OpenRecentFile(existing, keys);
  EXPECT_EQ(keys.keys, MainLines{"command 8"});
  EXPECT_TRUE(PendingIs(TPendingFileAction::openRemembered, existing));
  // After No the client first hears that the drawing is not saved, then that it was closed, with
  // the file about to be opened as the new name.
  EXPECT_EQ(client.calls, (MainLines{"saved flag 0", "closed 0 /d/PLAN.VX6 " + existing}));
}

TEST_F(MainFileHandlers, ADroppedFileGivesTheKeyOfItsKindOrIsForgotten) {
  testing::TTempFolder folder("kv_main_files_drop");
  // A folder with a drawing's extension must be turned away, so the extension alone does not
  // decide.
  std::filesystem::create_directory(folder.Path("folder.vx6"));
  const struct {
    const char* name;
    MainLines keys;
  } cases[] = {
      {"plan.vx6", {"vk C+4", "code 8133"}}, {"plan.VX$", {"vk C+4", "code 8133"}},
      {"house.SM6", {"vk C+4", "code 572"}}, {"offer.o2c", {"vk C+4", "code 8134"}},
      {"notes.txt", {}},                     {"README", {}},
      {"folder.vx6", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "folder.vx6") folder.Write(c.name, "x");
    std::string name;
    ASSERT_TRUE(SystemNameToOem(folder.Path(c.name), name));
    keys.keys.clear();
    DroppedFile() = {};
    // Only the first name counts: the second is a drawing in every row, yet notes.txt in front of
    // it gives no keys.
    handlers.FilesDropped({name, "/other.vx6"}, keys);
    EXPECT_EQ(keys.keys, c.keys);
    EXPECT_EQ(DroppedFile().name, c.keys.empty() ? "" : name) << "a file that gives nothing is forgotten";
  }
  // An empty drop has no first name to read; the call only has to return.
  handlers.FilesDropped({}, keys);
}

TEST_F(MainFileHandlers, ADroppedUrlIsDispatchedOnlyWhenTheDownloadMadeTheFile) {
  testing::TTempFolder folder("kv_main_files_url");
  SetPath(11, folder.Dir() + "/");
  // Keeps the completion function instead of running it, so the test decides when the download
  // ends and whether the file exists by then.
  class TDownload final : public testing::TPortFake<TUrlDownloadPort> {
   public:
    bool StartDownload(std::string_view url, std::string_view target, std::function<void()> end) override {
      started.push_back(std::string(url) + " > " + std::string(target));
      done = std::move(end);
      return true;
    }
    MainLines started;
    std::function<void()> done;
  } download;
  handlers.UrlDropped("http://example.org/a/notes.txt", keys);
  handlers.UrlDropped("", keys);
  EXPECT_EQ(download.started, MainLines{});
  handlers.UrlDropped("http://example.org/a/plan.VX6?x=1", keys);
  std::string target;
  // The local name is the host, an underscore, the last part of the path without its query, and
  // .VX6 appended: example.org, plan.VX6?x=1 becomes example.org_plan.VX6.VX6. The URL itself is
  // passed on with its query.
  ASSERT_TRUE(SystemNameToOem(folder.Path("example.org_plan.VX6.VX6"), target));
  ASSERT_EQ(download.started, MainLines{"http://example.org/a/plan.VX6?x=1 > " + target});
  download.done();
  EXPECT_EQ(keys.keys, MainLines{}) << "nothing came";
  folder.Write("example.org_plan.VX6.VX6", "x");
  // The same completion runs a second time, now with the file in place, so the file's existence
  // alone makes the difference.
  download.done();
  EXPECT_EQ(keys.keys, (MainLines{"vk C+4", "code 8133"}));
}

TEST_F(MainFileHandlers, TheCloseQuestion) {
  struct TCase {
    const char* what;
    bool preview, printing, saveRunning;
    std::deque<int> answers;
    int saveResult;
    bool closes;
    MainLines boxes;  // the boxes' texts, without style
    MainLines calls;
  };
  const std::string exitQuestion = "Uložit výkres před ukončením?";
  const std::string printingQuestion =
      "KAVREL právě tiskne. Pokud bude KAVREL nyní ukončen, budou zrušeny všechny tiskové úlohy. Přejete si KAVREL "
      "ukončit?";
  // In the row that ends anyway, Yes stops the printing and No then closes without saving, so two
  // boxes appear and no save is started. A save already running refuses the close with code 1159
  // and asks nothing.
  const TCase cases[] = {
      {"print preview", true, false, false, {}, 0, false, {"Prosím nejdříve ukončete náhled tisku!"}, {}},
      {"printing, stay", false, true, false, {kMainNo}, 0, false, {printingQuestion}, {}},
      {"printing, end anyway", false, true, false, {kMainYes, kMainNo}, 0, true, {printingQuestion, exitQuestion}, {}},
      {"a save runs", false, false, true, {}, 0, false, {}, {"save error /d/PLAN.VX6 1159"}},
      {"yes saves and waits", false, false, false, {kMainYes}, 0, true, {exitQuestion}, {"new 0", "start save", "wait"}},
      {"yes, the save failed", false, false, false, {kMainYes}, 5, false, {exitQuestion}, {"new 0", "start save", "wait"}},
      {"no closes unsaved", false, false, false, {kMainNo}, 0, true, {exitQuestion}, {}},
      {"cancel", false, false, false, {kMainCancel}, 0, false, {exitQuestion}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    printing.preview = c.preview;
    printing.printing = c.printing;
    printing.stops = 0;
    files.saveRunning = c.saveRunning;
    files.calls.clear();
    saveResult = c.saveResult;
    boxes.answers = c.answers;
    boxes.shown.clear();
    keys.keys.clear();
    EXPECT_EQ(handlers.CloseQuery(keys), c.closes);
    // Command 2 is posted exactly when the close is allowed; a refused close must leave the input
    // empty.
    EXPECT_EQ(keys.keys, c.closes ? MainLines{"command 2"} : MainLines{});
    MainLines texts;
    // Cuts off the style number up to the first space, leaving the text alone.
    for (const std::string& b : boxes.shown) texts.push_back(b.substr(b.find(' ') + 1));
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(files.calls, c.calls);
    // Only the row that prints and has two answers gets as far as stopping the printer; the one
    // answered No must leave it running.
    EXPECT_EQ(printing.stops, c.answers.size() == 2 && c.printing ? 1 : 0);
  }
}

TEST_F(MainFileHandlers, AClientThatAskedForTheEndAnswersTheQuestionItself) {
  client.connected = client.quitByClient = client.saveOnQuit = true;
  EXPECT_TRUE(handlers.CloseQuery(keys));
  EXPECT_EQ(boxes.shown, MainLines{});
  EXPECT_EQ(files.calls, (MainLines{"new 0", "start save", "wait"}));
  EXPECT_EQ(client.calls, (MainLines{"not interactive", "saved flag 1"}));
  // Without the client's wish to save, the close still goes through, but no save is started and
  // the client's saved flag is set to 0.
  client.saveOnQuit = false;
  client.calls.clear();
  files.calls.clear();
  EXPECT_TRUE(handlers.CloseQuery(keys));
  EXPECT_EQ(files.calls, MainLines{});
  EXPECT_EQ(client.calls, (MainLines{"not interactive", "saved flag 0"}));
}

}  // namespace
}  // namespace kv
