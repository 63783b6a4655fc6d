/*
 * Checks the model behind the properties form without opening a window. Load copies the drawing
 * into edits and grid rows, the tests change the edits, and Store writes the changes back or
 * refuses them all. The report goes from Load through Report to the RTF writer and a file, which
 * is then read again by the program's own reader and, where it is installed, by unrtf. The
 * fixture's drawing is the shared starting point, so the expected counts and texts follow from its
 * constructor.
 */
#include "files/properties/properties_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/symbol_fixture.h"
#include "database/testing/undo_fixture.h"
#include "files/drawing_files.h"
#include "files/properties/drawing_properties.h"
#include "foundation/files/paths.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/codepages.h"
#include "shell/dialogs/rtf_text.h"

namespace kv {
namespace {

// The output of a command, or nullopt when it cannot be run.
std::optional<std::string> CommandOutput(const std::string& command) {
  // The deleter closes the pipe on both returns. A command the shell cannot find still opens a
  // pipe, so it gives an empty string and not nullopt.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

bool HasProgram(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

class PropertiesFormTest : public ::testing::Test {
 protected:
  PropertiesFormTest() {
    DrawingFileState().drawingPath = TShortString(u.Folder().Path("PLAN"));
    DrawingSettings().SetShort(settings_at::kHourRate, 150);
    SetProjectNumber("P-17");
    // The drawing keeps ANSI text, so the name is converted first. Of "Šťastný Jan" the designer
    // edit shows just "Šťastný".
    SetDesigner(platform::Utf8ToAnsi("Šťastný Jan"));
    testing::TSymbolFixture::Define("DVERE");
  }
  testing::TUndoFixture u{2};
};

TEST_F(PropertiesFormTest, OkStoresOnlyWhatWasChangedAndAnEmptyNumberStoresNothing) {
  TPropertiesFormModel m;
  m.Load();
  EXPECT_EQ(m.edits.hourRate, "99");
  EXPECT_EQ(m.edits.designer, platform::Utf8ToAnsi("Šťastný"));
  EXPECT_EQ(m.layerRows.size(), 3u);
  EXPECT_EQ(m.folderRows.size(), 34u);
  ASSERT_EQ(m.symbolRows.size(), 2u);
  EXPECT_TRUE(m.ClearVisible(TPropertiesPage::symbols));
  EXPECT_FALSE(m.ClearVisible(TPropertiesPage::layers));

  // The hour rate is not touched: the drawing keeps its 150, though the form shows 99.
  m.edits.department = "";
  m.edits.projectNumber = "NEW";
  std::string error;
  EXPECT_FALSE(m.Store(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(GetProjectNumber(), "P-17");
  m.edits.department = "42";
  EXPECT_TRUE(m.Store(error));
  EXPECT_EQ(GetProjectNumber(), "NEW");
  EXPECT_EQ(GetDepartment(), 42);
  EXPECT_EQ(DrawingSettings().Short(settings_at::kHourRate), 150);

  // Key 8 is Backspace and has to pass, or a number could not be corrected; 13, Enter, is refused
  // like a letter.
  for (int key : {int{'0'}, int{'9'}, 8}) EXPECT_TRUE(TPropertiesFormModel::NumberKeyPasses(key)) << key;
  for (int key : {int{'a'}, int{'-'}, int{' '}, 13}) EXPECT_FALSE(TPropertiesFormModel::NumberKeyPasses(key)) << key;
}

TEST_F(PropertiesFormTest, ThePositionComesBack) {
  testing::TTempFolder home;
  // Both folders are redirected before InitConfigFileNames runs, so the first LoadPosition finds
  // nothing saved and returns false.
  testing::TScopedEnv config("XDG_CONFIG_HOME", home.Path("config")), data("XDG_DATA_HOME", home.Path("data"));
  InitConfigFileNames();
  std::filesystem::create_directories(HomeDirectory());
  int left = 0, top = 0;
  EXPECT_FALSE(TPropertiesFormModel::LoadPosition(left, top));
  TPropertiesFormModel::SavePosition(120, 45);
  ASSERT_TRUE(TPropertiesFormModel::LoadPosition(left, top));
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 45);
}

// The saved report read back by our own reader and by unrtf: the title, the four sections with
// their rows, the Czech letters.
TEST_F(PropertiesFormTest, TheSavedReportHoldsTheTitleAndTheFourSections) {
  TPropertiesFormModel m;
  m.Load();
  // Without the selection the page argument makes no difference to the count: all four sections
  // come.
  const TReportDocument all = m.Report(false, TPropertiesPage::project);
  ASSERT_EQ(all.sections.size(), 4u);
  const std::string rtf = WriteRtfReport(all);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1250", 0), 0u);
  // The tab stops are kept in points and written in twips, 20 to a point: 60, 120, 180 and 240
  // become these four numbers.
  EXPECT_NE(rtf.find("\\tx1200\\tx2400\\tx3600\\tx4800"), std::string::npos);
  EXPECT_NE(rtf.find("\\b\\ul "), std::string::npos);

  const std::string name = u.Folder().Path("PLAN.rtf");
  EXPECT_EQ(m.ReportFileName(), name);
  ASSERT_TRUE(SaveRtfReport(all, name));
  std::string text;
  ASSERT_TRUE(ReadRtfDescription(name, text));
  std::vector<std::string> readers{text};
  if (HasProgram("unrtf")) {
    // Its text output knows no code page 1250; its HTML names every letter.
    const std::optional<std::string> unrtf = CommandOutput(
        "unrtf --html " + name + " 2>/dev/null | python3 -c 'import html,sys; print(html.unescape(sys.stdin.read()))'");
    ASSERT_TRUE(unrtf.has_value());
    readers.push_back(*unrtf);
  } else {
    std::fprintf(stderr, "unrtf is not installed: only our own reader reads the report\n");
  }
  // The expected texts are UTF-8 literals, so both readers have to deliver the code page 1250
  // letters as UTF-8.
  for (const std::string& read : readers) {
    for (const char* expected : {"Vlastnosti - [", "Informace o projektu", "Fólie", "Složky", "použitý symbol",
                                 "Hodinová sazba:", "Šťastn", "Jméno", "ZAP", "L1", "DVERE", "Adresář - funkce",
                                 "Kumulovaný celkový čas:", "Čas projektanta:"}) {
      EXPECT_NE(read.find(expected), std::string::npos) << expected << "\n" << read;
    }
  }
  // A selection gives the title and the active page's section alone.
  const TReportDocument layers = m.Report(true, TPropertiesPage::layers);
  ASSERT_EQ(layers.sections.size(), 1u);
  EXPECT_EQ(layers.sections[0].title, platform::Utf8ToAnsi("Fólie"));
  EXPECT_EQ(layers.title, m.caption);
}

TEST_F(PropertiesFormTest, ThePurgeReadsTheSymbolGridAgain) {
  TPropertiesFormModel m;
  m.Load();
  EXPECT_EQ(m.PurgeSymbols(), 1);
  // Of the two rows only the one that is no symbol remains, which is why the clear button goes and
  // a second purge removes 0.
  EXPECT_EQ(m.symbolRows.size(), 1u);
  EXPECT_FALSE(m.ClearVisible(TPropertiesPage::symbols));
  EXPECT_EQ(m.PurgeSymbols(), 0);
}

}  // namespace
}  // namespace kv
