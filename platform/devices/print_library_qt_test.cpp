#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QTimer>
#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/devices/print_library.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

// No print server answers in these tests: the printers are the built-in one alone.
[[maybe_unused]] const bool noPrintServer = (setenv("CUPS_SERVER", "/nonexistent/kavrel-cups.sock", 1), true);

constexpr int kDeviceUnitsPerInch = 1016;

// A4 landscape in device units: 297 mm × 210 mm at 1016 units per inch.
TPrintJob A4LandscapeToFile(const std::string& file) {
  TPrintJob job;
  job.pageWidth = 11880;
  job.pageHeight = 8400;
  job.resolution = kDeviceUnitsPerInch;
  job.drawingName = "PLAN";
  job.fileName = file;
  job.port = "FILE:";
  job.orientation = 2;
  job.paperCode = 9;
  return job;
}

void Square(TPrintLibrary& library, int x, int y, int side, std::uint32_t colour) {
  std::int16_t status = 0;
  const int xs[] = {x, x + side, x + side, x, x};
  const int ys[] = {y, y, y + side, y + side, y};
  for (int i = 0; i < 4; ++i) library.lineOut(xs[i], ys[i], xs[i + 1], ys[i + 1], 1, 1, 100, colour, status);
}

// The page: two lines of other widths and colours, and a square filled around a square hole.
void DrawPage(TPrintLibrary& library) {
  std::int16_t status = -1;
  library.lineOut(1000, 1000, 10000, 1000, 40, 1, 100, 0x000000, status);
  EXPECT_EQ(status, 0);
  library.lineOut(1000, 7000, 10000, 2000, 120, 2, 100, 0xFF0000, status);
  library.StartFilling();
  Square(library, 4000, 3000, 3000, 0x0000FF);
  library.StartHole();
  Square(library, 5000, 4000, 1000, 0x0000FF);
  library.EndHole();
  library.EndFilling();
}

// Runs a program to its end; true when it ended well, its output in out.
bool RunProgram(const QString& program, const QStringList& arguments, std::string* out = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return false;
  if (out) *out = process.readAllStandardOutput().toStdString();
  return true;
}

TEST(QtPrintLibrary, WithoutAPrintServerOnlyThePdfPrinterAndNoPorts) {
  const std::unique_ptr<TPrintLibrary> library = MakeQtPrintLibrary();
  const std::vector<TPrinterFacts> printers = library->Printers();
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].name, "PDF");
  EXPECT_EQ(printers[0].resolution, 600);
  EXPECT_EQ(library->pr_open(0, "TestPorts"), 1);
  EXPECT_EQ(library->pr_open(1, "KAVREL - PLAN.VX6"), 1);
  char name[16] = {};
  int orientation = 0, paper = 0;
  EXPECT_EQ(library->GetDefaultPrn(name, sizeof name, orientation, paper), 3);
  EXPECT_STREQ(name, "PDF");
  EXPECT_NE(library->SetPrintDevice("PDF"), 0);
  EXPECT_EQ(library->SetPrintDevice("NoSuchPrinter"), 0);
  library->SetPaperSize(8);
  EXPECT_EQ(library->GetPaperSizeX(), 2970);
  EXPECT_EQ(library->GetPaperSizeY(), 4200);
}

TEST(QtPrintLibrary, FileJobOnA4LandscapeMatchesTheGoldenPage) {
  testing::TTempFolder temp("kv_print_pdf");
  const std::string pdf = temp.Path("page.pdf");
  const std::unique_ptr<TPrintLibrary> library = MakeQtPrintLibrary();
  ASSERT_EQ(library->StartPrintingEx(A4LandscapeToFile(pdf)), 0);
  DrawPage(*library);
  library->EndPrinting(0);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Dir()), {}), 1);

  std::string info;
  ASSERT_TRUE(RunProgram("pdfinfo", {QString::fromStdString(pdf)}, &info));
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  // Qt's PDF writer gives the media box in whole points: A4 is 842 × 595.
  EXPECT_NE(info.find("Page size:       842 x 595 pts (A4)"), std::string::npos) << info;

  ASSERT_TRUE(RunProgram("pdftoppm", {"-r", "72", "-gray", "-png", "-singlefile", QString::fromStdString(pdf),
                               QString::fromStdString(temp.Path("page"))}));
  const QImage page(QString::fromStdString(temp.Path("page.png")));
  ASSERT_FALSE(page.isNull());
  ASSERT_EQ(page.width(), 842);
  ASSERT_EQ(page.height(), 595);
  const QString golden = QString::fromStdString(testing::SourceDir() + "/platform/testdata/print_a4_landscape.png");
  if (std::getenv("KV_WRITE_GOLDEN")) page.save(golden);
  const QImage expected = QImage(golden).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(expected.size(), page.size());
  const QImage got = page.convertToFormat(QImage::Format_Grayscale8);
  int off = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) off += std::abs(qGray(got.pixel(x, y)) - qGray(expected.pixel(x, y))) > 32;
  EXPECT_LE(off, got.width() * got.height() / 200);
  // Device units to points: 72 / 1016. The hole is white, the filled ring dark, y up from the bottom.
  auto at = [&](int ux, int uy) { return qGray(got.pixel(ux * 72 / 1016, 595 - uy * 72 / 1016)); };
  EXPECT_GT(at(5800, 4800), 230);
  EXPECT_LT(at(4500, 3500), 100);
  EXPECT_GT(at(9000, 6000), 230);
}

// The device's paper decides the page: the landscape page on portrait paper is turned a quarter,
// its lower left corner at the paper's lower right, the job's x running up the paper; on landscape
// paper it stands as it is. The library tells which file it wrote.
TEST(QtPrintLibrary, APageIsTurnedOntoPortraitPaper) {
  testing::TTempFolder temp("kv_print_turn");
  const std::unique_ptr<TPrintLibrary> library = MakeQtPrintLibrary();
  const struct {
    int orientation;
    const char* size;
    int width, height;  // points
    bool turned;
  } cases[] = {{1, "595 x 842 pts (A4)", 595, 842, true}, {2, "842 x 595 pts (A4)", 842, 595, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::string pdf = temp.Path("page" + std::to_string(c.orientation) + ".pdf");
    TPrintJob job = A4LandscapeToFile(pdf);
    job.orientation = c.orientation;
    ASSERT_EQ(library->StartPrintingEx(job), 0);
    EXPECT_EQ(library->WrittenFile(), "");
    DrawPage(*library);
    library->EndPrinting(0);
    EXPECT_EQ(library->WrittenFile(), pdf);
    std::string info;
    ASSERT_TRUE(RunProgram("pdfinfo", {QString::fromStdString(pdf)}, &info));
    EXPECT_NE(info.find(std::string("Page size:       ") + c.size), std::string::npos) << info;
    const std::string png = temp.Path("turn" + std::to_string(c.orientation));
    ASSERT_TRUE(RunProgram("pdftoppm", {"-r", "72", "-gray", "-png", "-singlefile", QString::fromStdString(pdf),
                                        QString::fromStdString(png)}));
    const QImage got = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(got.size(), QSize(c.width, c.height));
    // Device units to points, y up from the job's lower edge, onto the paper as it lies.
    auto at = [&](int ux, int uy) {
      const int x = ux * 72 / 1016, y = uy * 72 / 1016;
      return c.turned ? qGray(got.pixel(c.width - 1 - y, c.height - 1 - x)) : qGray(got.pixel(x, c.height - 1 - y));
    };
    EXPECT_GT(at(5800, 4800), 230);  // the hole
    EXPECT_LT(at(4500, 3500), 100);  // the ring around it
    EXPECT_LT(at(4500, 1000), 100);  // the black line, 40 units wide, near the lower edge
    EXPECT_GT(at(9000, 6000), 230);
  }
  // A job that fails keeps nothing and names no file.
  ASSERT_EQ(library->StartPrintingEx(A4LandscapeToFile(temp.Path("failed.pdf"))), 0);
  library->EndPrinting(1);
  EXPECT_EQ(library->WrittenFile(), "");
  EXPECT_FALSE(std::filesystem::exists(temp.Path("failed.pdf")));
}

TEST(QtPrintLibrary, AFailedJobLeavesTheOldFileAsItWas) {
  testing::TTempFolder temp("kv_print_keep");
  const std::string pdf = temp.Path("page.pdf");
  temp.Write("page.pdf", "the earlier plot\n");
  const std::unique_ptr<TPrintLibrary> library = MakeQtPrintLibrary();
  ASSERT_EQ(library->StartPrintingEx(A4LandscapeToFile(pdf)), 0);
  DrawPage(*library);
  library->EndPrinting(1);
  EXPECT_EQ(temp.Read("page.pdf"), "the earlier plot\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Dir()), {}), 1);
  // Without a page there is no job.
  TPrintJob empty = A4LandscapeToFile(pdf);
  empty.pageWidth = 0;
  EXPECT_EQ(library->StartPrintingEx(empty), 1);
  library->EndPrinting(1);
  EXPECT_EQ(temp.Read("page.pdf"), "the earlier plot\n");
}

TEST(QtPrintLibrary, ThePdfPrinterWritesBesideThePathSlot) {
  testing::TTempFolder temp("kv_print_slot");
  const std::unique_ptr<TPrintLibrary> library = MakeQtPrintLibrary();
  TPrintJob job = A4LandscapeToFile(temp.Dir() + "/");
  job.port = "";
  job.printerName = "PDF";
  ASSERT_EQ(library->StartPrintingEx(job), 0);
  DrawPage(*library);
  library->EndPrinting(0);
  EXPECT_TRUE(std::filesystem::exists(temp.Path("PLAN.pdf")));
}

TEST(QtPrintLibrary, ThePropertiesDialogAnswersItsButton) {
  const std::unique_ptr<TPrintLibrary> library = MakeQtPrintLibrary();
  library->SetPaperSize(8);
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      shown = true;
      // It opens on the paper chosen before (A3).
      bool a3Shown = false;
      for (const QComboBox* box : dialog->findChildren<QComboBox*>()) a3Shown |= box->currentText() == "A3";
      EXPECT_TRUE(a3Shown);
      if (const char* shot = std::getenv("KV_PRINT_DIALOG_SHOT")) dialog->grab().save(shot);
      accept ? dialog->accept() : dialog->reject();
    });
    EXPECT_EQ(library->GetDevMode(0) != 0, accept);
    EXPECT_TRUE(shown);
  }
}

}  // namespace
}  // namespace kv::platform
