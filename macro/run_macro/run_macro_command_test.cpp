#include "macro/run_macro/run_macro_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "engine/input/key_conversion.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/mode_requests.h"
#include "macro/builtins/entity_rows.h"
#include "macro/records/entity_image.h"
#include "macro/run_macro/macro_file_set.h"
#include "macro/testing/macro_harness.h"
#include "platform/desktop/event_source.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"

namespace kv {
namespace {

// Stuffs one key and stops: the key runs once the command has left.
std::string StuffKey(char key) {
  return std::string(".stack 3000\nPUSH2 10\nPUSH2 0\nPUSH4 2100\nSTUFFKEYS\nHALT\n.org 2100\n.string \"") + key +
         "\", 10\n";
}

class RunMacroCommandTest : public ::testing::Test, public testing::TMacroHarness {
 protected:
  using TMacroHarness::Run;

  RunMacroCommandTest() {
    UnregisterMode(504);
    RegisterMode(504, DefineMode<char, TOpenFileRequest*>(
                          [this](char&, TOpenFileRequest* r) {
                            ++pickerAsked;
                            // The chooser opens a macro; it never offers to write one.
                            EXPECT_EQ(FileDialogKind(), kFileDialogKindOpen);
                            offered = std::string(r->name->View());
                            if (picks.empty()) {
                              r->status = 2;
                              r->key = kKeyShiftF10;
                            } else {
                              r->status = 0;
                              *r->name = TShortString(picks.front());
                              *r->fullName = TShortString(macros.Path(picks.front() + ".VXX"));
                              picks.erase(picks.begin());
                            }
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest*) { return kModeLeave; }));
  }

  std::vector<std::string> picks;  // the names the chooser gives, then Shift+F10
  int pickerAsked = 0;
  std::string offered;
};

TEST_F(RunMacroCommandTest, AMacroChosenInThePickerRunsAndItsStackGrowsTheFileByWholePages) {
  // One page: the stack starts 64 bytes below the end of page 0 and grows across it.
  std::string source = ".stack 4000\n";
  for (int i = 0; i < 20; ++i) source += "PUSH4 0x5A5A5A5A\n";
  source += "HALT\n";
  WriteMacro("BIG", source);
  ASSERT_EQ(platform::FileSizeByName(macros.Path("BIG.VXX")), 4096);
  picks = {"BIG"};
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(pickerAsked, 1);
  EXPECT_EQ(Sys().vm.loaded, 0);
  EXPECT_EQ(platform::FileSizeByName(macros.Path("BIG.VXX")), 8192);
  // The value pushed at VM address 4064 lies at the start of page 1's data.
  const std::string bytes = macros.Read("BIG.VXX");
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + 4096 + 32, 4);
  EXPECT_EQ(v, 0x5A5A5A5Au);
  // The name is remembered and offered the next time.
  EXPECT_EQ(DrawingSettings().String(settings_at::kLastMacroName, 8).View(), "BIG");
  Run(kRunMacroMode);
  EXPECT_EQ(offered, "BIG");
}

TEST_F(RunMacroCommandTest, PendingNamesRunTopFirstAndTheirStuffedKeysAfterTheCommand) {
  WriteMacro("ONE", StuffKey('A'));
  WriteMacro("TWO", StuffKey('B'));
  PushName("ONE");
  PushName("TWO");
  Run(kRunMacroMode);
  EXPECT_EQ(pickerAsked, 0);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(RootKeys(), (std::vector<std::int16_t>{'B', 'A'}));
  EXPECT_EQ(Sys().nameCount, 0);
}

TEST_F(RunMacroCommandTest, ShiftF10InThePickerAndAMissingFileLeaveWithoutLoading) {
  Run(kRunMacroMode);
  EXPECT_EQ(pickerAsked, 1);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Sys().vm.loaded, 0);

  PushName("NONE");
  Run(kRunMacroMode);
  EXPECT_EQ(pickerAsked, 1);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Sys().vm.loaded, 0);
}

// Files the macro left open are closed once each when it ends, whatever their handle; one it closed
// itself is not closed again.
TEST_F(RunMacroCommandTest, FilesAMacroLeftOpenAreClosedOnceEach) {
  std::vector<platform::THandle> handles;
  for (int i = 0; i < 300; ++i) {
    const platform::THandle h = platform::OpenFile(macros.Path("F" + std::to_string(i)), platform::kAccessWrite, 0,
                                                   platform::TDisposition::kCreateAlways);
    ASSERT_NE(h, platform::kInvalidHandle);
    handles.push_back(h);
  }
  auto has = [&](platform::THandle h) { return std::find(handles.begin(), handles.end(), h) != handles.end(); };
  ASSERT_TRUE(has(5) && has(200) && has(7));
  const platform::THandle high = handles.back();
  ASSERT_GT(high, 255);

  // The macro waits for a point, then stops with an error. It is run twice, the second time with
  // no file of its own: the difference in closes is what the set closed.
  WriteMacro("ERR", ".stack 3000\nPUSH4 2000\nPUSH4 2020\nYIELD2001\nCALLA 3\nHALT\n");
  platform::TFileFaults faults;
  PushName("ERR");
  Run(kRunMacroMode);
  ASSERT_EQ(Frames().back(), 3);
  for (platform::THandle h : {5, 200, 7, high}) MarkMacroFileOpen(h);
  ASSERT_TRUE(platform::CloseFile(7));
  MarkMacroFileClosed(7);
  const int before = faults.Calls(platform::TFileCall::kClose);
  Point(1, 1);
  Run();
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  const int withFiles = faults.Calls(platform::TFileCall::kClose) - before;
  for (platform::THandle h : {5, 200, high}) {
    EXPECT_FALSE(IsMacroFileOpen(h));
    EXPECT_FALSE(platform::CloseFile(h));
  }

  // A file opened meanwhile may get one of the numbers again; the next macro leaves it alone.
  const platform::THandle reused = platform::OpenFile(macros.Path("LATER"), platform::kAccessWrite, 0,
                                                      platform::TDisposition::kCreateAlways);
  ASSERT_NE(reused, platform::kInvalidHandle);
  PushName("ERR");
  Run(kRunMacroMode);
  const int middle = faults.Calls(platform::TFileCall::kClose);
  Point(1, 1);
  Run();
  const int withoutFiles = faults.Calls(platform::TFileCall::kClose) - middle;
  EXPECT_EQ(withFiles - withoutFiles, 3);
  EXPECT_TRUE(platform::CloseFile(reused));
  for (platform::THandle h : handles)
    if (h != 5 && h != 200 && h != 7 && h != high) platform::CloseFile(h);
}

TEST_F(RunMacroCommandTest, CtrlCWhileTheMacroWaitsClosesTheMacroAndItsFiles) {
  const platform::THandle h = platform::OpenFile(macros.Path("OPEN.TXT"), platform::kAccessWrite, 0,
                                                 platform::TDisposition::kCreateAlways);
  ASSERT_NE(h, platform::kInvalidHandle);
  WriteMacro("WAIT", ".stack 3000\nPUSH4 2000\nPUSH4 2020\nYIELD2001\nHALT\n");
  PushName("WAIT");
  Run(kRunMacroMode);
  ASSERT_EQ(Frames(), (std::vector<std::int16_t>{0, kRunMacroMode, kMacroResumeMode, 2001, 3}));
  MarkMacroFileOpen(h);
  Key(kKeyCtrlC);
  Run();
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Sys().vm.loaded, 0);
  EXPECT_FALSE(IsMacroFileOpen(h));
  EXPECT_FALSE(platform::CloseFile(h));
}

// A macro that opens an undo step, adds a line and then loops without asking for input is stopped
// by Esc, Ctrl+C or Del typed meanwhile: the abort's error with the source line, the line it added
// stays, and its undo step (the line noted in it) is closed: one undo takes the line away.
TEST_F(RunMacroCommandTest, EscCtrlCOrDelStopAMacroThatLoopsWithoutInput) {
  ASSERT_TRUE(InitUndoJournals());
  struct TClose {
    ~TClose() {
      CloseUndoJournals();
      InstallBreakPort(nullptr);
    }
  } close;
  TEntityRecord line;
  line.type = TEntityType::line;
  for (TEntityAddress* a : {&line.addr, &line.next, &line.prev, &line.layer, &line.attrHead, &line.attrTail}) {
    SetNilAddress(*a);
  }
  line.pt2 = TVec3{1000, 2000, 0};
  TEntityImageBytes image;
  EncodeEntityImage(line, image);
  std::string bytes;
  for (int i = 0; i < kEntityImageSize; ++i) bytes += (i == 0 ? "" : ", ") + std::to_string(image[i]);
  WriteMacro("LOOP", ".stack 3000\nLINE 7, 0\nCALLB 74\nPUSH4 rec\nENTADD\nPUSH4 rec\nCALLB 76\nloop: JMP loop\nrec: .byte " + bytes + "\n");
  RegisterEntityRows();
  InstallBreakPort(&Gate());
  const std::function<void(platform::THeadlessEventSource&)> keys[] = {
      [](platform::THeadlessEventSource& s) { s.Stroke(platform::kVkEscape, 0, 27); },
      [](platform::THeadlessEventSource& s) { s.Stroke('C', platform::kShiftSetCtrl, 3); },
      [](platform::THeadlessEventSource& s) { s.Stroke(platform::kVkDelete); },
  };
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE("key " + std::to_string(i));
    ClearUndoJournals();
    ClearShown();
    const std::string before = testing::DumpDrawing();
    keys[i](Raw());
    Raw().Then();
    PushName("LOOP");
    Run(kRunMacroMode);
    EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(Sys().vm.loaded, 0);
    const std::vector<std::string> infos = InfoTexts();
    EXPECT_NE(std::find(infos.begin(), infos.end(), "{1228} 7"), infos.end());
    EXPECT_NE(testing::DumpDrawing(), before);
    EXPECT_EQ(CheckDrawingStore(), 0);
    Undo();
    EXPECT_EQ(testing::DumpDrawing(), before);
  }
}

}  // namespace
}  // namespace kv
