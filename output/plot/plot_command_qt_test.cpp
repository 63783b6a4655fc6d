// The plot command prints a drawing end to end through the Qt print library: its print settings
// ("PDF", A4 landscape, 1:50) kept with the drawing, F1 and the information form's OK; the page is
// read back with poppler's tools and compared with its golden rendering. The drawing holds what an
// architect's plan does: lines, an arc, a filled polyline with a hole, a text in the vector font, a
// dimension, and joined walls with a door and a window.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/testing/new_drawing_settings.h"
#include "annotation/testing/shipped_fonts.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "database/testing/path_builder.h"
#include "display/display_services.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/dialogs/message_box.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_numbers.h"
#include "geometry/wall_axis.h"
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
#include "platform/text/codepages.h"
#include "platform/devices/print_library.h"
#include "symbols/testing/pen_home.h"
#include "walls/core/wall_joins.h"
#include "walls/openings/opening_parameters.h"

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

// A window of the drawing at 1:50 around the origin on the page rendered at 72 dpi: a drawing unit
// is 1/32 inch, so 72 / (32 x 50) points on the paper; the origin is the page's middle.
QRect PageBox(float x0, float y0, float x1, float y1, const QSize& page) {
  constexpr double kPointsPerUnit = 72.0 / (32 * 50);
  const auto px = [&](float x) { return static_cast<int>(std::lround(page.width() / 2.0 + x * kPointsPerUnit)); };
  const auto py = [&](float y) { return static_cast<int>(std::lround(page.height() / 2.0 - y * kPointsPerUnit)); };
  return QRect(QPoint(px(x0), py(y1)), QPoint(px(x1), py(y0))).intersected(QRect(QPoint(0, 0), page));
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

  // A text in the shipped vector font, height in drawing units.
  void AddVectorText(float x, float y, float height, const char* utf8) {
    TEntityRecord text;
    InitEntityRecord(text, TEntityType::chars);
    text.start = {x, y, 0};
    text.txtsiz = height;
    text.aspect = 1;
    text.txt = TShortString(platform::Utf8ToOem(utf8));
    text.font = "roman";
    text.fontNum = 0;
    text.len = VectorTextLength(text.txt, 0);
    ASSERT_TRUE(AddEntity(text, CurrentEntityStyle(), h.layers[0]));
  }
  // A linear dimension of a new drawing's settings between two points, its line through a third;
  // its number 125 mm high (2.5 mm on the paper at 1:50).
  void AddDimension(const TVec3& p1, const TVec3& p2, const TVec3& linePoint) {
    DrawingSettings().SetReal(settings_at::kDimTextSize, 157.48f);
    TEntityRecord dimension;
    InitLinearDimension(dimension, p1, p2, linePoint);
    ASSERT_TRUE(AddEntity(dimension, CurrentEntityStyle(), h.layers[0]));
  }
  // Walls 30 cm wide along the corners, joined at each inner corner; the first carries a door, the
  // second a window, each 1.2 m wide and 1 m from the wall's start.
  void AddWallsWithDoorAndWindow(const std::vector<TVec3>& corners) {
    constexpr float kMetre = 1259.84f;
    std::vector<TEntityRecord> walls;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
      TVec3 to = corners[i + 1];
      to.z = 3 * kMetre;
      TEntityRecord wall;
      InitEntityRecord(wall, TEntityType::wall);
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, corners[i], to);
      wall.Bound.width = 0.3f * kMetre;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[0]));
      walls.push_back(wall);
    }
    for (std::size_t i = 0; i + 1 < walls.size(); ++i) {
      ASSERT_TRUE(JoinWallsAtCorner(walls[i], walls[i + 1], corners[i + 1], false, false)) << i;
      ASSERT_TRUE(StoreEntity(walls[i], false, false, true));
      ASSERT_TRUE(StoreEntity(walls[i + 1], false, false, true));
    }
    const std::int16_t kinds[] = {kOpeningDoor, kOpeningWindow};
    for (std::size_t i = 0; i < 2 && i < walls.size(); ++i) {
      ASSERT_TRUE(ReadEntity(walls[i], walls[i].addr));
      TEntityRecord opening;
      InitEntityRecord(opening, TEntityType::wallOpen);
      opening.color = walls[i].color;
      opening.Kind = kinds[i];
      opening.Bound = walls[i].Bound;
      opening.Bound.back = walls[i].Bound.back + 1 * kMetre;
      opening.Bound.front = opening.Bound.back + 1.2f * kMetre;
      opening.Bound.base = kinds[i] == kOpeningDoor ? 0 : 0.9f * kMetre;
      opening.Bound.hite = 2.1f * kMetre;
      opening.Depth = walls[i].Bound.width;
      ASSERT_TRUE(AddWallItem(opening, walls[i]));
      ASSERT_TRUE(StoreEntity(walls[i], false, false, true));
    }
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
  testing::UseShippedFonts();
  testing::UseNewDrawingSettings();
  // The drawing shows its dimensions: the switch a new drawing leaves off.
  DrawingSettings().SetByte(settings_at::kDimensionPoints, 1);
  AddLine(-7500, -4500, 7500, -4500);
  AddLine(-7500, -4500, -7500, 4500);
  AddLine(-7500, 4500, 7500, 4500);
  AddArc(4500, 0, 2400, 0, static_cast<float>(M_PI));
  AddFilledSquareWithHole(-6000, -3000, 4800, 1800);
  // 250 mm high: 5 mm on the paper at 1:50.
  AddVectorText(-6000, 2700, 315, "Půdorys 1:50");
  AddDimension({-6000, -3000, 0}, {-1200, -3000, 0}, {-6000, -3800, 0});
  AddWallsWithDoorAndWindow({{700, -500, 0}, {700, -3800, 0}, {6800, -3800, 0}, {6800, -500, 0}});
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
  // Each kind of entity is where it belongs, a few pixels against the tolerance above: the
  // text, the dimension's number above its line, the door's swing, the window's centre line.
  struct TInkCase {
    const char* what;
    float x0, y0, x1, y1;  // drawing units
    int atLeast;
  };
  const TInkCase inks[] = {
      {"text", -6000, 2700, -1500, 3100, 150},
      {"dimension number", -4200, -3720, -3000, -3520, 20},
      {"door swing", 1820, -2930, 2020, -2730, 8},
      {"window centre line", 2300, -3840, 2700, -3760, 8},
  };
  for (const TInkCase& c : inks) {
    const QRect box = PageBox(c.x0, c.y0, c.x1, c.y1, got.size());
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) ink += qGray(got.pixel(x, y)) < 160;
    EXPECT_GE(ink, c.atLeast) << c.what;
  }
  // The job's time is added to the drawing's total.
  EXPECT_GE(DrawingSettings().TotalPlotTime(), 100);
}

// The paper and orientation chosen in the print setup make the page: each A paper of the PDF
// printer, normal (portrait) and turned (landscape) on the device, chosen and confirmed with OK, is
// printed by F1 on one page of that size that way round (Qt's PDF writer gives whole points), and
// the info line names the file the page went to.
TEST_F(PlotCommandPdfTest, TheChosenPaperAndOrientationMakeThePage) {
  AddLine(-7500, -4500, 7500, -4500);
  AddLine(-7500, -4500, -7500, 4500);
  ASSERT_NO_FATAL_FAILURE(StorePrintSettings());
  const struct {
    const char* paper;
    double longMm, shortMm;
  } papers[] = {{"A0", 1189, 841}, {"A1", 841, 594}, {"A2", 594, 420}, {"A3", 420, 297}, {"A4", 297, 210}};
  const std::string pdf = pens.temp.Path("PLOT") + "/PLAN.pdf";
  const auto points = [](double mm) { return std::to_string(std::lround(mm / 25.4 * 72)); };
  for (const auto& p : papers) {
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(std::string(p.paper) + (turned ? " landscape" : " portrait"));
      TFPrintSetup& setup = PrintSetupForm();
      setup.FormShow();
      const auto at = std::find(setup.SizeItems.begin(), setup.SizeItems.end(), p.paper);
      ASSERT_NE(at, setup.SizeItems.end());
      setup.ComboSizesClick(static_cast<int>(at - setup.SizeItems.begin()));
      turned ? setup.DeviceRotatedClick() : setup.DeviceNormalClick();
      ASSERT_TRUE(setup.BtnOKClick());
      std::filesystem::remove(pdf);
      h.Key(kKeyF1);
      h.Run(kPlotCommandMode);
      h.Key(kBackKey);
      h.Run();
      std::string info;
      ASSERT_TRUE(RunPdfTool("pdfinfo", {QString::fromStdString(pdf)}, &info));
      const std::string size = turned ? points(p.longMm) + " x " + points(p.shortMm)
                                      : points(p.shortMm) + " x " + points(p.longMm);
      EXPECT_NE(info.find("Page size:       " + size + " pts (" + p.paper + ")"), std::string::npos) << info;
      const std::vector<std::string> lines = h.InfoTexts();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().rfind(MessageText(Msg(6805)) + pdf + "  ", 0), 0U) << lines.back();
    }
  }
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
