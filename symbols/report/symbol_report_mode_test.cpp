// The symbol report command through the engine: a template chosen, the report paged on the
// console, saved as a text file, and its temporary file gone afterwards; the refusals ask for a
// template again.
#include "symbols/report/symbol_report_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "annotation/text/text_entry.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/undo/undo_journal.h"
#include "database/objects/integrity_check.h"
#include "database/testing/fake_ports.h"
#include "database/testing/symbol_fixture.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "platform/devices/print_library.h"
#include "platform/testing/temp_folder.h"
#include "symbols/lists/symbol_list_file.h"
#include "symbols/report/symbol_report.h"
#include "symbols/testing/file_request_stand_in.h"

namespace kv {
namespace {
namespace symbol_report_mode_test {

using testing::TSymbolFixture;

// Runs the report command through the engine harness, with fakes standing in for the console, the
// edit display and the file-name request. A test first builds the drawing with Used, names the
// list with CurrentList and writes a template, then queues file names in files.answers and key
// presses in the harness, since Run consumes both. Afterwards it reads what the fakes recorded:
// console rows, prompts, status messages and display calls. Frames equal to {0} means that the
// command has left the mode stack, and an empty temp folder that its report file is gone.
class SymbolReportModeTest : public ::testing::Test {
 protected:
  SymbolReportModeTest() {
    // Messages come from the shipped texts, so a test can name one by its number; an unknown
    // number gives an empty string.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
    // The temporary files get a folder apart from the templates and saved reports, or
    // TempFolderEmpty would find those too.
    SetConfiguredPath(kPathSlotTemp, temp.Dir());
    SetConfiguredPath(3, folder.Dir());
    SetConfiguredPath(9, folder.Dir());
    RegisterSymbolReportMode();
    list = folder.Path("REPORT.SEZ");
  }
  ~SymbolReportModeTest() override { EXPECT_EQ(CheckDrawingStore(), kCheckSound); }

  // A failed ASSERT returns from this helper alone: the list file would stay unset and the test
  // would run on.
  void CurrentList(const std::vector<std::string>& entries) {
    std::vector<std::string> lines = NewSymbolListLines(2, 2, {});
    lines.insert(lines.end(), entries.begin(), entries.end());
    ASSERT_TRUE(WriteSymbolList(list, lines));
    SymbolGlobals().SetListFile(list);
  }
  // With inserts at 0 the symbol is defined but not used, the case the refusal test needs.
  void Used(const std::string& name, int inserts) {
    const TEntityAddress def = TSymbolFixture::Define(name);
    TSymbolFixture::AddMember(def, TSymbolFixture::Line(0, 0));
    for (int n = 0; n < inserts; ++n) {
      TEntityRecord r = TSymbolFixture::Insert(name);
      ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    }
  }
  bool TempFolderEmpty() const { return std::filesystem::is_empty(temp.Dir()); }
  bool InfoShown(int message) const {
    const std::string call = "info " + testing::ShippedMessageTexts().at(message);
    return std::find(h.status.calls.begin(), h.status.calls.end(), call) != h.status.calls.end();
  }
  // Gives one entry for each time the row was drawn, oldest first, so back() belongs to the latest
  // page and the entry before it to the page shown earlier. The blank that ends head keeps row 2
  // from matching rows 22 and 23.
  std::vector<std::string> ConsoleWrites(int row) const {
    std::vector<std::string> out;
    const std::string head = "write 1 " + std::to_string(row) + " ";
    for (const auto& call : console.calls)
      if (call.rfind(head, 0) == 0) out.push_back(TrimReportRecord(call.substr(head.size())));
    return out;
  }

  testing::TEngineHarness h;
  testing::TTempFolder folder{"kv_symreport_mode"};
  testing::TTempFolder temp{"kv_symreport_temp"};
  testing::TFileRequestStandIn files;
  testing::FakeTextConsole console;
  testing::FakeEditDisplay display;
  std::string list;
};

TEST_F(SymbolReportModeTest, ALongReportPagesAndIsSavedAsText) {
  Used("DOOR", 2);
  Used("WINDOW", 5);
  // DOOR is listed twice but reported once, so the 27 layout lines, two symbol lines and the total
  // make 30.
  CurrentList({"DOOR", "WINDOW", "DOOR"});
  std::string layout;
  for (int n = 0; n < 27; ++n) layout += "Line " + std::to_string(n) + "\r\n";
  folder.Write("LONG.SAB", layout + "*\r\n@NNNNNNN @CCC\r\n*\r\nTotal    @TTT\r\n-\r\nN='sym'\r\nC=<#>\r\nT=[C]\r\n");
  files.answers = {"LONG.SAB", "OUT.TXT"};
  // Escape ends the paging, F2 asks for the file to save to, which takes the second answer, and
  // the back key leaves the command.
  h.Keys({kKeyPgDn, kKeyPgDn, kKeyEscape, FunctionKeyCode(2), kBackKey});
  h.Run(kSymbolReportMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  // 30 lines: 0..21 first, 22..29 after PgDn; a second PgDn has nothing more to show.
  const std::vector<std::string> first = ConsoleWrites(2);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[first.size() - 2], "Line 0");
  EXPECT_EQ(first.back(), "Line 22");
  EXPECT_EQ(ConsoleWrites(9).back(), "Total       7");
  const std::vector<std::string> status = ConsoleWrites(25);
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[status.size() - 2], testing::ShippedMessageTexts().at(1749));
  EXPECT_EQ(status.back(), testing::ShippedMessageTexts().at(1751));

  std::string expected = layout;
  expected += "sym         2\r\nsym         5\r\nTotal       7\r\n";
  EXPECT_EQ(folder.Read("OUT.TXT"), expected);
  EXPECT_EQ(files.prompts, (std::vector<std::int16_t>{369, 627}));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(SymbolReportModeTest, RefusalsAskForATemplateAgain) {
  folder.Write("T.SAB", "*\r\n@NNNN\r\n*\r\n-\r\nN=<#>\r\n");
  // No current list, then a list with nothing used, then a template that does not exist.
  files.answers = {"T.SAB", "#349"};
  h.Run(kSymbolReportMode);
  // One prompt for T.SAB and one more after the refusal, which "#349" ends. The 404 below is a
  // message number, not the mode.
  EXPECT_EQ(files.prompts.size(), 2u);
  EXPECT_TRUE(InfoShown(404));

  // The list now opens, but DOOR has no inserts, so T.SAB is refused with another message and the
  // next answer is taken.
  Used("DOOR", 0);
  CurrentList({"DOOR"});
  files.answers = {"T.SAB", "MISSING.SAB", "#349"};
  h.Run(kSymbolReportMode);
  EXPECT_TRUE(InfoShown(372));
  ASSERT_FALSE(display.calls.empty());
  EXPECT_EQ(display.calls.back(), "file error 2 " + GetPath(3) + "MISSING.SAB");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(SymbolReportModeTest, AShortReportWaitsForAKey) {
  Used("DOOR", 3);
  CurrentList({"DOOR"});
  folder.Write("T.SAB", "Report\r\n*\r\n@NNNN @CC\r\n*\r\n-\r\nN='Door'\r\nC=<#>\r\n");
  // The second answer cancels the file name that F2 asks for; the command goes on until the back
  // key.
  files.answers = {"T.SAB", "#349"};
  h.Keys({' ', FunctionKeyCode(2), kBackKey});
  h.Run(kSymbolReportMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // The name field is 5 wide and the count field 3, with a blank between: "Door ", " ", "  3".
  EXPECT_EQ(ConsoleWrites(3).back(), "Door    3");
  EXPECT_EQ(ConsoleWrites(25).back(), testing::ShippedMessageTexts().at(281));
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(SymbolReportModeTest, F3SendsTheLinesAsOneJob) {
  platform::THeadlessPrintLibrary printer;
  platform::TPrintLibrary* previous = platform::InstallPrintLibrary(&printer);
  Used("DOOR", 3);
  CurrentList({"DOOR"});
  folder.Write("T.SAB", "Report\r\n*\r\n@NNNN @CC\r\n*\r\n-\r\nN='Door'\r\nC=<#>\r\n");
  files.answers = {"T.SAB"};
  h.Keys({' ', FunctionKeyCode(3), kBackKey});
  h.Run(kSymbolReportMode);
  // The printer is a local object, so the previous library goes back before the test ends and
  // leaves a dangling pointer.
  platform::InstallPrintLibrary(previous);
  const std::string text = "Report\r\nDoor    3\r\n";
  EXPECT_EQ(printer.SentBytes(0), std::vector<std::uint8_t>(text.begin(), text.end()));
  // Both lines, 8 + 11 bytes with their line ends, go out in a single send.
  EXPECT_EQ(printer.SendSizes().size(), 1u);
  const std::vector<std::string> calls = printer.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().rfind("pr_open 0 ", 0), 0u);
  EXPECT_EQ(calls.back(), "pr_close");
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(SymbolReportModeTest, TextsArePlacedLineByLineInOneUndoStep) {
  ASSERT_TRUE(InitUndoJournals());
  ClearUndoJournals();
  RegisterTextModes();
  TDrawingSettings& d = DrawingSettings();
  d.SetReal(settings_at::kTextHeight, 10);
  d.SetReal(settings_at::kTextAngle, 0);
  d.SetReal(settings_at::kTextLineFactor, 1.5f);
  d.SetCurrentLayer(h.layers[0]);
  Used("DOOR", 3);
  Used("WINDOW", 4);
  CurrentList({"DOOR", "WINDOW"});
  // N computes twice the insert count, 3 * 2 = 6 and 4 * 2 = 8. The numbers stand at the right of
  // a field 7 wide, which gives these lines their six leading blanks.
  folder.Write("T.SAB", "Report\r\n.\r\n*\r\n@NNNNNN @CC\r\n*\r\n-\r\nN=<#>*2\r\nC=<#>\r\n");
  files.answers = {"T.SAB"};
  // The symbol inserts lie in the same layer, so the chain is filtered down to text entities.
  const auto texts = [&] {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(h.layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::chars) out.push_back(r);
    }
    return out;
  };
  h.Keys({' ', FunctionKeyCode(1)});
  h.Point(100, 200);
  h.Key(kBackKey);
  h.Run(kSymbolReportMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::vector<TEntityRecord> placed = texts();
  ASSERT_EQ(placed.size(), 4u);
  // Leading blanks move a text's start along instead: the report's columns stay aligned.
  const char* expected[] = {"Report", ".", "6   3", "8   4"};
  for (std::size_t n = 0; n < placed.size(); ++n) {
    EXPECT_EQ(placed[n].txt.Str(), expected[n]) << n;
    EXPECT_NEAR(placed[n].start.y, 200 - 15.0 * static_cast<double>(n), 1e-3) << n;
  }
  EXPECT_NEAR(placed[0].start.x, 100, 1e-3);
  EXPECT_NEAR(placed[1].start.x, 100, 1e-3);
  EXPECT_GE(placed[2].start.x, 100);  // by the font's blank advance, none without a font
  EXPECT_NEAR(placed[3].start.x, placed[2].start.x, 1e-3);
  // A single Undo has to take back all four texts.
  Undo();
  EXPECT_TRUE(texts().empty());
  CloseUndoJournals();
}

}  // namespace symbol_report_mode_test
}  // namespace
}  // namespace kv
