// The plot command prints a drawing end to end through the Qt print library: its print settings
// ("PDF", A4 landscape, 1:50) kept with the drawing, F1 and the information form's OK; the page is
// read back with poppler's tools and compared with its golden rendering.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/sub_contours.h"
#include "database/testing/path_builder.h"
#include "display/display_services.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/message_box.h"
#include "foundation/testing/source_dir.h"
#include "output/output_services.h"
#include "output/plot/plot_command.h"
#include "output/plot/plot_frame_mode.h"
#include "output/plot/plot_job_modes.h"
#include "output/plot/plot_paper_modes.h"
#include "output/plot/plot_run.h"
#include "output/plot/plot_stream.h"
#include "output/print/print_info_form.h"
#include "output/print/print_settings.h"
#include "output/print/print_setup_model.h"
#include "platform/print_library.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {

constexpr int kA4PaperCode = 9;

class OkPrintInfo final : public TPrintInfoView {
 public:
  int RunPrintInfo(TFDruckInfo&) override { return kPrintInfoOk; }
};

bool RunPdfTool(const QString& program, const QStringList& arguments, std::string* out = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return false;
  if (out) *out = process.readAllStandardOutput().toStdString();
  return true;
}

class PlotCommandPdfTest : public ::testing::Test {
 protected:
  PlotCommandPdfTest() {
    RegisterDisplayGenerators();
    InstallOutputServices();
    RegisterPlotPaperModes();
    RegisterPlotCommand();
    RegisterPlotJobModes();
    RegisterPlotRunMode();
    RegisterPlotFrameMode();
    libraryBefore = platform::InstallPrintLibrary(library.get());
    infoBefore = InstallPrintInfoForm([] { return std::make_unique<OkPrintInfo>(); });
    std::filesystem::create_directories(pens.temp.Path("PLOT"));
    SetConfiguredPath(9, pens.temp.Path("PLOT") + "/");
    Sys().plottersInConfig = false;
    Sys().drawingName = "PLAN";
  }
  ~PlotCommandPdfTest() override {
    InstallPrintInfoForm(infoBefore);
    platform::InstallPrintLibrary(libraryBefore);
  }

  void AddLine(float x1, float y1, float x2, float y2) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = {x1, y1, 0};
    r.pt2 = {x2, y2, 0};
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  }
  void AddArc(float x, float y, float radius, float from, float to) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = {x, y, 0};
    r.Radius = radius;
    r.Startang = from;
    r.Endang = to;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  }
  // A closed polyline square with a square hole, filled.
  void AddFilledSquareWithHole(float x, float y, float side, float holeSide) {
    const auto square = [](float x0, float y0, float s) {
      return std::vector<testing::TPathPoint>{{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}};
    };
    TEntityRecord outer;
    InitEntityRecord(outer, TEntityType::polyline);
    const testing::TPathChain path = testing::BuildPath(square(x, y, side));
    outer.firstVertex = path.head;
    outer.lastVertex = path.tail;
    outer.pclos = true;
    ASSERT_TRUE(AddEntity(outer, CurrentEntityStyle(), h.layers[0]));
    TEntityRecord hole;
    ASSERT_TRUE(AddSubContour(outer, hole));
    const float inset = (side - holeSide) / 2;
    const testing::TPathChain inner = testing::BuildPath(square(x + inset, y + inset, holeSide));
    hole.firstVertex = inner.head;
    hole.lastVertex = inner.tail;
    ASSERT_TRUE(WriteSubContour(hole));
    TAttributeRecord fill;
    InitAttribute(fill, kAttrInteger);
    fill.name = TShortString("FILLCOLR");
    fill.Int = 1;
    ASSERT_TRUE(AddAttribute(fill, outer.attrHead, outer.attrTail));
    ASSERT_TRUE(UpdateEntity(outer));
  }

  // The drawing's print settings: the PDF printer's A4, landscape, at 1:50 around the origin.
  void StorePrintSettings() {
    LoadPrintSettings(true);
    PrintSetupType& s = PrintSetup();
    s.PrnName = s.PrnNameTo = "PDF";
    s.Scale = kRoutePresentation;
    const std::vector<platform::TPrinterFacts> printers = library->Printers();
    ASSERT_FALSE(printers.empty());
    const std::vector<platform::TPrinterPaper>& papers = printers[0].papers;
    for (std::size_t i = 0; i < papers.size(); ++i)
      if (papers[i].code == kA4PaperCode) s.SzIndex = static_cast<std::int32_t>(i);
    s.DvRot = 1;  // the paper turned on the device: landscape
    s.SettingsState = kSettingsPresent;
    ASSERT_TRUE(SavePrintSettings());
    TDrawingSettings& d = DrawingSettings();
    d.SetShort(settings_at::kZoomEntries, 18);
    ZoomTable().SetInverseScale(3, 50.0f);
    ZoomTable().SetChars(zoom_at::kLabels + kZoomLabelLength * 2, "1:50    ", kZoomLabelLength);
    d.SetPlotScaleIndex(3);
    d.SetPlotOriginX(0);
    d.SetPlotOriginY(0);
    d.SetTotalPlotTime(100);
    // The print setup has chosen the Windows printer route.
    Dev().plotCurrent = 1;
    Dev().curPort = kPlotKindWindows;
    // As the program's start does: the driver tells its resolution.
    ASSERT_TRUE(QueryPlotDriver());
  }

  testing::TEngineHarness h;
  testing::TPenFolders pens;
  std::unique_ptr<platform::TPrintLibrary> library = platform::MakeQtPrintLibrary();
  platform::TPrintLibrary* libraryBefore = nullptr;
  TPrintInfoViewMaker infoBefore;
};

TEST_F(PlotCommandPdfTest, F1AndOkPrintOneA4LandscapePageMatchingItsGolden) {
  AddLine(-7500, -4500, 7500, -4500);
  AddLine(-7500, -4500, -7500, 4500);
  AddLine(-7500, 4500, 7500, 4500);
  AddArc(4500, 0, 2400, 0, static_cast<float>(M_PI));
  AddFilledSquareWithHole(-6000, -3000, 4800, 1800);
  ASSERT_NO_FATAL_FAILURE(StorePrintSettings());

  // The back key comes once the job has ended: a key waiting during the run is a break.
  h.Key(kKeyF1);
  h.Run(kPlotCommandMode);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  const std::string pdf = pens.temp.Path("PLOT") + "/PLAN.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string info;
  ASSERT_TRUE(RunPdfTool("pdfinfo", {QString::fromStdString(pdf)}, &info));
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  // Qt's PDF writer gives the media box in whole points: A4 landscape is 842 x 595.
  EXPECT_NE(info.find("Page size:       842 x 595 pts (A4)"), std::string::npos) << info;
  const std::string png = pens.temp.Path("page");
  ASSERT_TRUE(RunPdfTool("pdftoppm", {"-r", "72", "-gray", "-png", "-singlefile", QString::fromStdString(pdf),
                                      QString::fromStdString(png)}));
  const QImage got = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_FALSE(got.isNull());
  const QString golden = QString::fromStdString(testing::SourceDir() + "/output/testdata/plot_a4_landscape.png");
  if (std::getenv("KV_WRITE_GOLDEN")) got.save(golden);
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(expected.size(), got.size());
  int off = 0, dark = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      off += std::abs(qGray(got.pixel(x, y)) - qGray(expected.pixel(x, y))) > 32;
      dark += qGray(got.pixel(x, y)) < 128;
    }
  }
  // The tolerance of the print library's own golden page.
  EXPECT_LE(off, got.width() * got.height() / 200);
  EXPECT_GT(dark, 1000);  // the drawing is on the page, not a blank sheet
  // The job's time is added to the drawing's total.
  EXPECT_GE(DrawingSettings().TotalPlotTime(), 100);
}

// "Do souboru": F1 asks for the file first; an existing file answered No stays in the file step,
// Yes writes it through the HP-GL driver (golden file); the print dialog's file driver writes a
// PDF page instead.
TEST_F(PlotCommandPdfTest, ToFileAsksTheFileFirstAndWritesHpglOrAPdf) {
  AddLine(-7500, -4500, 7500, -4500);
  AddLine(-7500, -4500, -7500, 4500);
  AddArc(4500, 0, 2400, 0, static_cast<float>(M_PI));
  ASSERT_NO_FATAL_FAILURE(StorePrintSettings());
  int dialogs = 0;
  std::string chosen;
  UnregisterMode(505);
  RegisterMode(505, DefineMode<char, TSaveFileRequest>(
                        [&](char&, TSaveFileRequest& b) {
                          // Asked again after No, the dialog is left.
                          const bool first = ++dialogs == 1;
                          AssignShortString(*b.fullName, kShortStringMax, first ? chosen : std::string());
                          b.status = first && !chosen.empty() ? 0 : 2;
                          return kModeLeave;
                        },
                        [](char&, TSaveFileRequest&) { return kModeLeave; }));
  const auto plotToFile = [&](int driver, const std::string& file, int answer) {
    PrintSetup().Scale = kRouteToFile;
    PrintSetup().DrvIndex = driver;
    ASSERT_TRUE(SavePrintSettings());
    chosen = file;
    dialogs = 0;
    h.MessageBoxes().answer = answer;
    h.Key(kKeyF1);
    h.Run(kPlotCommandMode);
    h.Key(kBackKey);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  };
  const std::string plt = pens.temp.Path("PLOT") + "/PLAN.PLT";
  {
    std::ofstream(plt) << "old";
  }
  plotToFile(0, plt, platform::kIdNo);
  EXPECT_EQ(dialogs, 2);
  std::stringstream kept;
  kept << std::ifstream(plt).rdbuf();
  EXPECT_EQ(kept.str(), "old");

  plotToFile(0, plt, platform::kIdYes);
  EXPECT_EQ(dialogs, 1);
  std::stringstream written;
  written << std::ifstream(plt, std::ios::binary).rdbuf();
  const std::string golden = testing::SourceDir() + "/output/testdata/plot_command_file.plt";
  if (std::getenv("KV_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << written.str();
  std::stringstream expected;
  expected << std::ifstream(golden, std::ios::binary).rdbuf();
  EXPECT_EQ(written.str(), expected.str());

  const std::string pdf = pens.temp.Path("PLOT") + "/PLAN_FILE.pdf";
  plotToFile(4, pdf, platform::kIdYes);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string info;
  ASSERT_TRUE(RunPdfTool("pdfinfo", {QString::fromStdString(pdf)}, &info));
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace kv
