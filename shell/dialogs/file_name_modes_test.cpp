/*
 * Checks the filter preparation by itself, then the open and save inputs as a command would meet
 * them in the engine. The fixture registers a calling mode that pushes the typed keys, sets the
 * dialog kind and makes the request; headless dialogs answer from scripts and record what they
 * were shown. A test sets the fixture's fields, calls RunOpen or RunSave, and reads the request
 * block and the texts it points to. These fields keep their values between runs within a test, so
 * a second run starts from the first one's answers.
 */
#include "shell/dialogs/file_name_modes.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/input/key_buffer.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"
#include "shell/dialogs/module_tree.h"
#include "shell/dialogs/open_dialog.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// ---- The filter, pure ------------------------------------------------------------------------------

TEST(FileNameFilter, PreparesEachFormWithItsDefaultExtensionAndIndex) {
  struct TCase {
    const char* filter;
    bool plotters;
    const char* dialogFilter;  // nullptr: not checked
    const char* extension;
    std::int16_t indexAfter;   // the index given is 3
  };
  // Rows with a null dialogFilter check the extension and index alone. ".prn" expects "plt"
  // because the first pattern of the plot filter is "*.plt". "Vše (*.*)|*.*" expects nothing,
  // since the wildcard follows the dot at once, and "Text|*.t x" stops at the blank.
  const TCase cases[] = {
      {".bmp", false, nullptr, "bmp", 3},
      {".prn", true, "(*.plt)|*.plt|", "plt", 1},
      {".PLT", true, "(*.plt)|*.plt|", "plt", 1},
      {".prn", false, nullptr, "plt", 3},
      {"Písma (*.chr)|*.chr", false, "Písma (*.chr)|*.chr", "chr", 1},
      {"  Výkresy (*.VX6)|*.VX6;*.VX+|  ", false, "Výkresy (*.VX6)|*.VX6;*.VX+|", "vx6", 1},
      {".CHR", false, "*.CHR|*.CHR", "chr", 1},
      {".Vxxl", false, "*.Vxxl|*.Vxxl", "vxx", 1},
      {"Bez vzorku", false, "Bez vzorku", "", 1},
      {"Vše (*.*)|*.*", false, "Vše (*.*)|*.*", "", 1},
      {"Text|*.t x", false, nullptr, "t", 1},
      {"", false, "", "", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.filter);
    // Starts at 3 so that an index left alone differs from one reset to 1.
    std::int16_t index = 3;
    const TFileNameFilter prepared = PrepareFileNameFilter(c.filter, c.plotters, index);
    if (c.dialogFilter != nullptr) {
      EXPECT_EQ(prepared.dialogFilter, c.dialogFilter);
    }
    EXPECT_EQ(prepared.defaultExtension, c.extension);
    EXPECT_EQ(index, c.indexAfter);
  }
  std::int16_t index = 2;
  EXPECT_TRUE(PrepareFileNameFilter(".bmp", false, index).dialogFilter.starts_with("Obrazové soubory"));
  EXPECT_NE(PrepareFileNameFilter(".PRN", false, index).dialogFilter.find("Windows tiskové soubory (*.prn)|*.prn|"),
            std::string::npos);
}

// ---- The modes in the engine ------------------------------------------------------------------------

// A command number of the table, taken over for the test.
constexpr std::int16_t kCallerMode = 3023;
constexpr int kTestSlot = 9;
// Numbers that the fixture's messageText hook answers with the filter and the title; others get a
// text made from the number.
constexpr std::int16_t kFilterMessage = 4901;
constexpr std::int16_t kTitleMessage = 4902;

// The calling mode keeps nothing here, as the fixture holds all it works with.
struct TCallerState {
  std::uint8_t unused = 0;
};

// The engine started as the harness starts it, with a mode that does what a command does: puts the
// keys of a macro into the key buffer, sets the dialog kind and requests the file-name input.
class FileNameModes : public ::testing::Test {
 protected:
  FileNameModes() {
    EXPECT_TRUE(RegisterFileNameModes());
    // The number has to be free before the test's own mode can be registered under it.
    UnregisterMode(kCallerMode);
    EXPECT_TRUE(RegisterMode(kCallerMode, DefineMode<TCallerState, void>(
                                  [this](TCallerState&) {
                                    // The whole list is pushed at each run, so a test that runs
                                    // twice clears or reuses it knowingly.
                                    for (const std::int16_t key : typed) PushKey(key);
                                    FileDialogKind() = kind;
                                    std::int16_t result = 0;
                                    request(result);
                                    // The request has put into result what the engine is to do
                                    // next; the second handler leaves once the input has come
                                    // back.
                                    return result;
                                  },
                                  [](TCallerState&) { return kModeLeave; })));
    // The filter is read when the message is asked for, so a test may change it after
    // construction. The title is turned into OEM, the form the modes expect of messages.
    Hooks().messageText = [this](int n) {
      if (n == kFilterMessage) return filter;
      if (n == kTitleMessage) return platform::Utf8ToOem("Otevřít");
      return "M" + std::to_string(n) + " ";
    };
    SetPath(kTestSlot, start.Dir() + "/");
    // Counts of dialogs shown and previewed have to start at zero in each test.
    platform::HeadlessFileDialog().script.clear();
    platform::HeadlessFileDialog().shown.clear();
    platform::HeadlessFileDialog().previewed.clear();
  }
  // Drops answers that were not used up, so they cannot answer a dialog of the next test.
  ~FileNameModes() override {
    platform::HeadlessFileDialog().script.clear();
    HeadlessModuleChooser().script.clear();
  }

  void Type(std::string_view text, bool enter = true) {
    // Going through unsigned char keeps bytes above 127 positive. The reader takes keys from 32 to
    // 255 and would drop a negative one.
    for (const char c : text) typed.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(c)));
    if (enter) typed.push_back(13);
  }
  void RunOpen(std::uint8_t keepExtension = 1) {
    request = [this, keepExtension](std::int16_t& result) {
      RequestOpenFile(&name, kTestSlot, kFilterMessage, kTitleMessage, 0, 0, &fullName, keepExtension, open, result);
      // Set after the request has prepared the block and before mode 504 reads it, since that mode
      // runs when the calling handler has returned.
      open.filterIndex = 2;
    };
    h.Run(kCallerMode);
  }
  void RunSave(std::string_view saveFilter, std::uint8_t keepExtension = 1) {
    // The filter is captured as a view and must stay alive until the run below is over; the
    // callers pass literals.
    request = [this, saveFilter, keepExtension](std::int16_t& result) {
      RequestSaveFile(&name, &folder, saveFilter, kTitleMessage, 0, 0, &fullName, keepExtension, save, result);
    };
    h.Run(kCallerMode);
  }
  std::string Start() const { return start.Dir() + "/"; }

  TEngineHarness h;
  testing::TTempFolder start{"kv_file_name"};
  std::vector<std::int16_t> typed;
  std::int16_t kind = kFileDialogKindOpen;
  std::string filter = ".PLT";
  std::function<void(std::int16_t&)> request;
  // The proposed name. Finding it unchanged after a run shows that no name was answered.
  TShortString name = "navrh";
  TShortString folder;
  TShortString fullName;
  TOpenFileRequest open;
  TSaveFileRequest save;
};

TEST_F(FileNameModes, TypedAheadNamesNeedNoDialog) {
  struct TCase {
    const char* typed;
    std::uint8_t keep;
    std::string expectedFull;  // "@" stands for the start folder, "~" for the home folder
    const char* expectedName;
  };
  // The filter ".PLT" gives the default extension "plt", so "plan" ends as "plan.plt" when
  // extensions are kept. In "/abs/dir.d/plan" the dot belongs to the folder, so the extension is
  // still added. Names with a folder inside go to the home folder, with either kind of separator.
  const TCase cases[] = {
      {"plan", 1, "@plan.plt", "plan"},
      {"plan.plt", 1, "@plan.plt", "plan"},  // the extension is not doubled
      {"plan.txt", 1, "@plan.txt", "plan"},
      {"plan.txt", 0, "@plan", "plan"},
      {"  [plan  ", 1, "@plan.plt", "plan"},
      {"sub/plan", 1, "~sub/plan.plt", "plan"},
      {"sub\\plan.x", 0, "~sub\\plan", "plan"},
      {"/abs/dir.d/plan", 1, "/abs/dir.d/plan.plt", "plan"},
      {"C:\\abs\\plan", 0, "C:\\abs\\plan", "plan"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // The keys and the name are reset for each case, because the last run left its own keys in the
    // list and its answer in the name.
    typed.clear();
    Type(c.typed);
    name = "navrh";
    RunOpen(c.keep);
    std::string expected = c.expectedFull;
    if (expected[0] == '@') expected = Start() + expected.substr(1);
    // This relies on HomeDirectory ending in its separator, as none is added here.
    if (expected[0] == '~') expected = HomeDirectory() + expected.substr(1);
    EXPECT_EQ(open.status, 0);
    EXPECT_EQ(fullName.Str(), expected);
    EXPECT_EQ(name.Str(), c.expectedName);
    EXPECT_EQ(open.filterIndex, 2);  // ".PLT" without plotters keeps the index
    EXPECT_EQ(FileDialogKind(), kFileDialogKindNone);
    // The Enter that ends the name has been taken from the buffer too.
    EXPECT_FALSE(KeyWaiting());
  }
  EXPECT_TRUE(platform::HeadlessFileDialog().shown.empty());
}

TEST_F(FileNameModes, ShiftF10AmongTheKeysCancels) {
  // No Enter is typed, so it is the cancel key that ends the reading.
  Type("pl", false);
  typed.push_back(kFileNameCancelKey);
  typed.push_back('x');
  RunOpen();
  EXPECT_EQ(open.status, kFileNameCancelled);
  EXPECT_EQ(open.key, kFileNameCancelKey);
  EXPECT_EQ(name.Str(), "navrh");
  // What follows the cancel is left for whoever reads next: here the root.
  EXPECT_EQ(h.RootKeys(), std::vector<std::int16_t>{'x'});
  EXPECT_EQ(FileDialogKind(), kFileDialogKindNone);
}

TEST_F(FileNameModes, AFullNameTooLongIsRefusedNotCut) {
  // The folder has 202 characters; with the 50 of the name and the 4 of ".plt" that makes 256, one
  // more than fits.
  SetPath(kTestSlot, "/" + std::string(200, 'd') + "/");
  Type(std::string(50, 'a'));
  RunOpen();
  EXPECT_EQ(open.status, kFileNameCancelled);
  EXPECT_EQ(open.key, kFileNameCancelKey);
  // A shortened name would show up here; a refusal writes none.
  EXPECT_TRUE(fullName.Empty());
  EXPECT_EQ(platform::LastFileError(), platform::kErrorFilenameTooLong);
}

TEST_F(FileNameModes, ATypedFolderOpensTheDialogThereOrCancelsASave) {
  testing::TTempFolder other{"kv_file_name_x"};
  other.Write("a.PLT", "x");
  Type(other.Dir() + "/");
  // Scripted in advance: the next dialog shown answers with this file.
  platform::HeadlessFileDialog().Choose(other.Path("a.PLT"));
  RunOpen(0);
  ASSERT_EQ(platform::HeadlessFileDialog().shown.size(), 1u);
  const platform::TFileDialogRequest& shown = platform::HeadlessFileDialog().shown[0];
  EXPECT_EQ(shown.kind, platform::TFileDialogKind::open);
  EXPECT_EQ(shown.initialFolder, other.Dir() + "/");
  // A typed folder brings no name with it, and the caller's "navrh" is not proposed in its place.
  EXPECT_EQ(shown.fileName, "");
  EXPECT_EQ(shown.title, "Otevřít");
  EXPECT_EQ(shown.defaultExtension, "plt");
  EXPECT_EQ(open.status, 0);
  // The run was asked to drop extensions, so "a.PLT" comes back as "a".
  EXPECT_EQ(fullName.Str(), other.Path("a"));
  EXPECT_EQ(name.Str(), "a");
  // The folder of the file chosen is the slot's from now on.
  EXPECT_EQ(GetPath(kTestSlot), other.Dir() + "/");

  typed.clear();
  Type(other.Dir() + "/");
  kind = kFileDialogKindSave;
  folder = TShortString(Start());
  RunSave(".PLT");
  // The count is still the one from the open: a save given just a folder ends without showing a
  // dialog.
  EXPECT_EQ(platform::HeadlessFileDialog().shown.size(), 1u);
  EXPECT_EQ(save.status, kFileNameCancelled);
  EXPECT_EQ(save.key, kFileNameCancelKey);
  EXPECT_EQ(folder.Str(), Start());
  EXPECT_EQ(FileDialogKind(), kFileDialogKindNone);
}

TEST_F(FileNameModes, ADialogChoiceGivesNameFolderAndFullName) {
  testing::TTempFolder other{"kv_file_name_y"};
  // A folder with a dot in its name, to tell cutting the file's extension from cutting at any dot.
  std::filesystem::create_directory(other.Path("my.dir"));
  other.Write("my.dir/v.chr", "x");
  filter = "Písma (*.chr)|*.chr|Vše|*.*";
  // Answers with the second filter entry, so the index coming back differs from the one shown.
  platform::HeadlessFileDialog().Choose(other.Path("my.dir/v.chr"), 2);
  std::string currentBefore, currentAfter;
  ASSERT_TRUE(platform::CurrentFolder(currentBefore));
  RunOpen(0);
  ASSERT_TRUE(platform::CurrentFolder(currentAfter));
  // Names are made absolute without moving the process's current folder.
  EXPECT_EQ(currentAfter, currentBefore);
  ASSERT_EQ(platform::HeadlessFileDialog().shown.size(), 1u);
  EXPECT_EQ(platform::HeadlessFileDialog().shown[0].fileName, "navrh");
  EXPECT_EQ(platform::HeadlessFileDialog().shown[0].initialFolder, Start());
  // RunOpen gives 2, but a ready-made platform filter sets the index back to 1 before the dialog
  // is shown.
  EXPECT_EQ(platform::HeadlessFileDialog().shown[0].filterIndex, 1);
  EXPECT_EQ(open.status, 0);
  EXPECT_EQ(open.filterIndex, 2);
  // Only the file's own extension goes, not the folder's dot.
  EXPECT_EQ(fullName.Str(), other.Path("my.dir/v"));
  EXPECT_EQ(name.Str(), "v");

  // Cancelled: the slot and the names stay.
  FileDialogKind() = kFileDialogKindOpen;
  // The single scripted answer is used up, so this dialog ends without a choice.
  RunOpen(0);
  EXPECT_EQ(open.status, kFileNameCancelled);
  EXPECT_EQ(open.key, kFileNameCancelKey);
  EXPECT_EQ(name.Str(), "v");
}

TEST_F(FileNameModes, AMacroMarkerKeepsThePathSlots) {
  testing::TTempFolder other{"kv_file_name_z"};
  Type(other.Dir() + "/");
  other.Write("b.plt", "x");
  platform::HeadlessFileDialog().Choose(other.Path("b.plt"));
  request = [this](std::int16_t& result) {
    // Set inside the request so that it is in force when mode 504 starts.
    Sys().lastPathSlot = -1;
    RequestOpenFile(&name, kTestSlot, kFilterMessage, 0, 0, 0, &fullName, 1, open, result);
  };
  h.Run(kCallerMode);
  EXPECT_EQ(open.status, 0);
  EXPECT_EQ(fullName.Str(), other.Path("b.plt"));
  EXPECT_EQ(Sys().lastPathSlot, -1);
  // The file came from another folder, yet the slot keeps its start folder.
  EXPECT_EQ(GetPath(kTestSlot), Start());
}

TEST_F(FileNameModes, SaveStoresTheFolderInTheSlotLastAsked) {
  testing::TTempFolder other{"kv_file_name_s"};
  kind = kFileDialogKindSave;
  // The save request carries no slot number; this query makes the test slot the last one asked,
  // and the folder is stored there.
  folder = TShortString(GetPath(kTestSlot));
  platform::HeadlessFileDialog().Choose(other.Path("out"));
  RunSave("Plot (*.plt)|*.plt", 1);
  ASSERT_EQ(platform::HeadlessFileDialog().shown.size(), 1u);
  EXPECT_EQ(platform::HeadlessFileDialog().shown[0].kind, platform::TFileDialogKind::save);
  EXPECT_EQ(save.status, 0);
  // The chosen path "out" has no extension and the mode adds none to a dialog's answer, so ".plt"
  // comes from the dialog, which was given it as the default.
  EXPECT_EQ(fullName.Str(), other.Path("out.plt"));
  EXPECT_EQ(folder.Str(), other.Dir() + "/");
  EXPECT_EQ(GetPath(kTestSlot), other.Dir() + "/");
}

TEST_F(FileNameModes, MacroModulesAreChosenInTheChooser) {
  testing::TTempFolder macros{"kv_file_name_m"};
  macros.Write("kreslit.vxx", "x");
  // Slot 4 is where the file-name input looks for macro modules.
  SetPath(4, macros.Dir() + "/");
  filter = ".VXX";
  HeadlessModuleChooser().ChooseMacro("kreslit");
  RunOpen(1);
  EXPECT_EQ(open.status, 0);
  EXPECT_EQ(open.filterIndex, 1);
  EXPECT_EQ(fullName.Str(), macros.Path("kreslit.vxx"));
  EXPECT_EQ(name.Str(), "kreslit");

  // A category chosen is a cancel.
  HeadlessModuleChooser().script.push_back([](TModuleChooser& chooser) {
    // Selects a branch of the tree and not a module, so the chooser ends without a module to
    // return.
    chooser.Select(chooser.Tree().Other());
    return chooser.Choose();
  });
  FileDialogKind() = kFileDialogKindOpen;
  RunOpen(1);
  EXPECT_EQ(open.status, kFileNameCancelled);
  EXPECT_EQ(open.key, kFileNameCancelKey);
}

TEST_F(FileNameModes, FontFilesShowThePictureBesideThem) {
  testing::TTempFolder fonts{"kv_file_name_f"};
  fonts.Write("roman.chr", "x");
  // The picture's name differs from "roman.chr" in case and must still be found; "script.chr" has
  // no picture.
  fonts.Write("ROMAN.BMP", "picture");
  fonts.Write("script.chr", "x");
  std::vector<std::string> loaded;
  InstallPreviewPictureLoader([&loaded](const std::string& file) {
    loaded.push_back(file);
    platform::TFileDialogPreviewPicture picture;
    picture.width = picture.height = 1;
    picture.pixels = {0xFF102030u};
    return std::optional(picture);
  });
  filter = ".CHR";
  // Two answers are queued, one for each run below.
  platform::HeadlessFileDialog().Choose(fonts.Path("roman.chr"));
  platform::HeadlessFileDialog().Choose(fonts.Path("script.chr"));
  RunOpen(1);
  FileDialogKind() = kFileDialogKindOpen;
  RunOpen(1);
  // The loader refers to the local list, so it is taken out before that list goes away.
  InstallPreviewPictureLoader({});
  ASSERT_EQ(platform::HeadlessFileDialog().previewed.size(), 2u);
  EXPECT_TRUE(platform::HeadlessFileDialog().previewed[0].has_value());
  EXPECT_FALSE(platform::HeadlessFileDialog().previewed[1].has_value());
  // One load for two previews: the loader is not called for a font without a picture.
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0].ends_with(".bmp") || loaded[0].ends_with(".BMP"));
  EXPECT_EQ(platform::HeadlessFileDialog().shown[0].filter, "*.CHR|*.CHR");
  EXPECT_EQ(fullName.Str(), fonts.Path("script.chr"));
}

}  // namespace
}  // namespace kv
