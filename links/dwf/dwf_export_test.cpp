/*
 * Runs the export command end to end against the writer module and checks the package it leaves on
 * disk. The fixture supplies a headless display, a file dialog that answers from a string and a
 * temporary directory. Each test draws lines, sets the dialog's answer, calls ExportDwf and, where
 * a file is expected, unpacks single parts of it to search their text or bytes. The palette
 * entries set by the fixture are what the expected colour strings are derived from.
 */
#include "links/dwf/dwf_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/named_views.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "display/testing/device_image.h"
#include "display/testing/headless_display.h"
#include "foundation/core/system_variables.h"
#include "platform/dialogs/file_dialog.h"

namespace kv {
namespace {
namespace dwf_export_test {

namespace fs = std::filesystem;

// Stands in for the user: the answer is set before the command runs, and the stored requests show
// afterwards whether and how the dialog was asked. An empty answer means that the dialog was left.
class TScriptedFileDialog final : public platform::TFileDialog {
 public:
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest& request) override {
    requests.push_back(request);
    platform::TFileDialogAnswer a;
    a.accepted = !answer.empty();
    a.fileName = answer;
    return a;
  }
  std::string answer;
  std::vector<platform::TFileDialogRequest> requests;
};

// A part of the package as unzip gives it.
std::string Part(const std::string& package, const std::string& part) {
  // The names are wrapped in single quotes for the shell, so neither may contain one itself. A
  // missing part or package gives an empty string, which then fails the caller's searches.
  const std::string command = "unzip -p '" + package + "' '" + part + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

class DwfExportTest : public testing::TConstructionFixture {
 protected:
  // The palette is set after the display exists. Entry 0 is 10, 20, 30, which in hexadecimal gives
  // the background #0A141E; entries 1 and 3 give the strokes #FF0000 and #0000FF.
  DwfExportTest() {
    Fresh();
    display.emplace(200, 150, false);
    before_ = platform::InstallFileDialog(&dialog);
    // The process number in the name keeps test processes that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("kv_dwf_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    DeviceSetPaletteRGB(0, 10, 20, 30);
    DeviceSetPaletteRGB(1, 255, 0, 0);
    DeviceSetPaletteRGB(3, 0, 0, 255);
  }
  // Puts back what outlives the fixture: the installed dialog and the module name. The error code
  // overload keeps a failed removal from throwing out of the destructor.
  ~DwfExportTest() override {
    platform::InstallFileDialog(before_);
    SetDwfModuleName("");
    display.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  std::optional<testing::THeadlessDisplay> display;
  TScriptedFileDialog dialog;
  platform::TFileDialog* before_ = nullptr;
  fs::path dir_;
};

// One line in colour 1 and one in colour 3 must arrive with their palette colours, and the setting
// and view must survive the pass. The value 7 is used so that a setting left at 0 would show.
TEST_F(DwfExportTest, ThePackageHoldsTheViewsLinesInTheirColoursAndTheMap) {
  TEntityRecord red = Line({0, 0, 0}, {100, 0, 0});
  TEntityRecord blue = Line({0, 0, 0}, {0, 100, 0});
  blue.color = 3;
  UpdateEntity(blue);
  DrawingSettings().SetShort(settings_at::kPointInputSetting, 7);
  TViewRecord viewBefore;
  CaptureCurrentView(viewBefore);
  dialog.answer = File("view.dwf");
  ASSERT_TRUE(ExportDwf());
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0].defaultExtension, "dwf");
  EXPECT_NE(dialog.requests[0].filter.find("*.dwfx"), std::string::npos);

  const std::string page = Part(File("view.dwf"), "Documents/1/Pages/1.fpage");
  EXPECT_NE(page.find("Fill=\"#0A141E\""), std::string::npos) << "the background is palette colour 0";
  EXPECT_NE(page.find("Stroke=\"#FF0000\""), std::string::npos) << page;
  EXPECT_NE(page.find("Stroke=\"#0000FF\""), std::string::npos) << page;
  const std::string map = Part(File("view.dwf"), "Documents/1/Resources/ColorMap.bin");
  // 1028 bytes are 4 leading bytes and 256 entries of 4. Entry 0 therefore starts at byte 4, and
  // the fourth byte of each entry lies at 7, 11, 15 and so on.
  ASSERT_EQ(map.size(), 1028u);
  EXPECT_EQ(static_cast<unsigned char>(map[4]), 10);
  EXPECT_EQ(static_cast<unsigned char>(map[5]), 20);
  EXPECT_EQ(static_cast<unsigned char>(map[6]), 30);
  for (std::size_t i = 7; i < map.size(); i += 4) ASSERT_EQ(static_cast<unsigned char>(map[i]), 255) << i;
  const std::string core = Part(File("view.dwf"), "docProps/core.xml");
  EXPECT_NE(core.find("<cp:keywords>KAVREL</cp:keywords>"), std::string::npos) << core;
  EXPECT_NE(core.find(".VX6</dc:title>"), std::string::npos) << core;

  // Afterwards the screen is the screen again, with the view and setting as they were.
  EXPECT_EQ(Sys().outputRedirect, kRedirectScreen);
  EXPECT_EQ(DrawingSettings().Short(settings_at::kPointInputSetting), 7);
  TViewRecord viewAfter;
  CaptureCurrentView(viewAfter);
  EXPECT_EQ(std::memcmp(&viewAfter.parallel, &viewBefore.parallel, sizeof viewBefore.parallel), 0);
  EXPECT_EQ(viewAfter.kind, viewBefore.kind);

  // An outside reader renders it.
  if (std::system("command -v xpstopng > /dev/null") == 0) {
    const std::string render = "xpstopng '" + File("view.dwf") + "' '" + File("view") + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(render.c_str()), 0);
    EXPECT_TRUE(fs::exists(File("view-1.png")));
    if (const char* shots = std::getenv("KV_SHOT_DIR"); shots != nullptr && fs::exists(File("view-1.png")))
      fs::copy_file(File("view-1.png"), fs::path(shots) / "dwf_view.png", fs::copy_options::overwrite_existing);
  }
}

// With the display list in use, as in the program, the view's redraw would replay the list: the
// pass walks the drawing all the same, and the screen shows the line again afterwards.
TEST_F(DwfExportTest, WithADisplayListTheLinesReachTheWriterAndStayOnTheScreen) {
  display.reset();
  display.emplace(200, 150, true);
  DeviceSetPaletteRGB(1, 255, 0, 0);
  ASSERT_TRUE(IsDisplayListActive());
  Line({0, 0, 0}, {100, 0, 0});
  // Counts the pixels that hold palette index 1. The same count before and after the export shows
  // that the line was redrawn on the screen.
  const auto red = [] {
    const testing::TDeviceImage bits = testing::DeviceImage(200, 150);
    return std::count(bits.begin(), bits.end(), std::uint8_t{1});
  };
  RedrawDrawingWindow();
  const auto shown = red();
  ASSERT_GT(shown, 0);
  dialog.answer = File("list.dwf");
  ASSERT_TRUE(ExportDwf());
  const std::string page = Part(File("list.dwf"), "Documents/1/Pages/1.fpage");
  EXPECT_NE(page.find("Stroke=\"#FF0000\""), std::string::npos) << page;
  EXPECT_EQ(red(), shown);
}

TEST_F(DwfExportTest, ASegmentFarOffScreenIsClampedToTheDeviceRange) {
  Line({0, 0, 0}, {100, 0, 0});
  Line({0, 0, 0}, {1e9f, 0, 0});
  dialog.answer = File("far.dwf");
  ASSERT_TRUE(ExportDwf());
  const std::string page = Part(File("far.dwf"), "Documents/1/Pages/1.fpage");
  // The far end lands on 32767: the page spans to it, scaled to its 4096 units.
  EXPECT_NE(page.find("Width=\"4096.00\""), std::string::npos) << page.substr(0, 200);
}

// The module is loaded before the dialog is asked, so with a missing module the request list stays
// empty even though an answer is ready. The second half has the module but leaves the dialog.
TEST_F(DwfExportTest, AMissingModuleOrALeftDialogWritesNothing) {
  Line({0, 0, 0}, {100, 0, 0});
  SetDwfModuleName("nosuchdwf.dll");
  dialog.answer = File("none.dwf");
  EXPECT_FALSE(ExportDwf());
  EXPECT_TRUE(dialog.requests.empty());
  SetDwfModuleName("");
  dialog.answer.clear();
  EXPECT_FALSE(ExportDwf());
  EXPECT_FALSE(fs::exists(File("none.dwf")));
  EXPECT_EQ(Sys().outputRedirect, kRedirectScreen);
}

}  // namespace dwf_export_test
}  // namespace
}  // namespace kv
