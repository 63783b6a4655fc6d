// The print library on Qt Print Support and CUPS. The built-in printer "PDF" is always first and
// writes a PDF file; any other printer is a CUPS queue printed through QPrinter. Port jobs are raw
// CUPS jobs on the queue that the program's settings give the port.
//
// A PDF goes first into a new temporary file beside its target and replaces the target only when
// the job ends with status 0: a failed or aborted job leaves an earlier file as it was.
#include <cups/cups.h>
#include <dlfcn.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTransform>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/files/files.h"
#include "platform/devices/print_library.h"
#include "platform/text/qt_text.h"

namespace kv::platform {
namespace {

constexpr int kFirstCustomPaper = 257;

// The CUPS library is opened at the first port job, not linked: linked, it and the dozen libraries
// it needs (Kerberos, TLS, service discovery) were loaded at every start of the program, which
// prints seldom. Without the library no queue is known, as without a print server.
struct TCups {
  decltype(&cupsCreateJob) createJob = nullptr;
  decltype(&cupsStartDocument) startDocument = nullptr;
  decltype(&cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&cupsFinishDocument) finishDocument = nullptr;
  decltype(&cupsCancelJob) cancelJob = nullptr;
  decltype(&cupsGetDefault) getDefault = nullptr;
  decltype(&cupsGetDests) getDests = nullptr;
  decltype(&cupsGetDest) getDest = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;

  bool Bound() const {
    return createJob && startDocument && writeRequestData && finishDocument && cancelJob && getDefault && getDests &&
           getDest && freeDests;
  }
};

// The bound library, or null; opened once (the port jobs run on the printer thread) and kept.
const TCups* Cups() {
  static const TCups* const cups = [] () -> const TCups* {
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static TCups bound;
    const auto bind = [library](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
    };
    bind(bound.createJob, "cupsCreateJob");
    bind(bound.startDocument, "cupsStartDocument");
    bind(bound.writeRequestData, "cupsWriteRequestData");
    bind(bound.finishDocument, "cupsFinishDocument");
    bind(bound.cancelJob, "cupsCancelJob");
    bind(bound.getDefault, "cupsGetDefault");
    bind(bound.getDests, "cupsGetDests");
    bind(bound.getDest, "cupsGetDest");
    bind(bound.freeDests, "cupsFreeDests");
    return bound.Bound() ? &bound : nullptr;
  }();
  return cups;
}

QColor PenColour(std::uint32_t rgb, int density) {
  // Density lightens the pen towards the paper's white.
  density = density < 0 ? 0 : (density > 100 ? 100 : density);
  auto channel = [density](std::uint32_t value) { return 255 - static_cast<int>((255 - value) * density / 100); };
  return QColor(channel((rgb >> 16) & 0xFF), channel((rgb >> 8) & 0xFF), channel(rgb & 0xFF));
}

TPrinterFacts FactsOf(const QPrinterInfo& info) {
  TPrinterFacts facts;
  facts.name = QStringToOem(info.printerName());
  int custom = kFirstCustomPaper;
  for (const QPageSize& size : info.supportedPageSizes()) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    int code = size.windowsId();
    if (code <= 0 || code == kUserPaperCode) code = custom++;
    facts.papers.push_back({QStringToOem(size.name()), code, static_cast<int>(mm.width() * 10 + 0.5),
                            static_cast<int>(mm.height() * 10 + 0.5)});
  }
  const QSizeF least = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
  const QSizeF most = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
  facts.minUserWidth = static_cast<int>(least.width() * 10);
  facts.minUserLength = static_cast<int>(least.height() * 10);
  facts.maxUserWidth = static_cast<int>(most.width() * 10);
  facts.maxUserLength = static_cast<int>(most.height() * 10);
  const int defaultId = info.defaultPageSize().windowsId();
  facts.defaultPaper = defaultId > 0 ? defaultId : 9;
  facts.defaultOrientation = 1;
  QPrinter printer(info, QPrinter::HighResolution);
  facts.resolution = printer.resolution();
  const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
  facts.printableWidth = paint.width();
  facts.printableHeight = paint.height();
  return facts;
}

class TQtPrintLibrary final : public TPrintLibrary {
 public:
  std::vector<TPrinterFacts> Printers() override {
    std::vector<TPrinterFacts> printers{PdfPrinterFacts()};
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) printers.push_back(FactsOf(info));
    return printers;
  }

  int StartPrintingEx(const TPrintJob& job) override {
    EndPrinting(1);
    if (job.pageWidth <= 0 || job.pageHeight <= 0 || job.resolution <= 0) return 1;
    const std::string file = PrintJobFile(job, current_);
    // A job to a file never reaches a printer, even one without a file name.
    if (!file.empty() || job.port == "FILE:") return StartPdf(file, job) ? 0 : 1;
    return StartPrinter(job.printerName.empty() ? current_ : job.printerName, job) ? 0 : 1;
  }

  void lineOut(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int16_t width,
               std::int16_t, std::int16_t density, std::uint32_t colour, std::int16_t& status) override {
    if (!painter_) {
      status = 1;
      return;
    }
    status = 0;
    const QPointF from(x0, y0), to(x1, y1);
    fillColour_ = PenColour(colour, density);
    if (filling_) {
      if (path_.elementCount() == 0 || path_.currentPosition() != from) path_.moveTo(from);
      path_.lineTo(to);
      return;
    }
    QPen pen(PenColour(colour, density), width < 1 ? 1 : width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_->setPen(pen);
    painter_->drawLine(from, to);
  }

  void StartFilling() override {
    filling_ = true;
    path_ = QPainterPath();
    path_.setFillRule(Qt::OddEvenFill);
  }
  void EndFilling() override {
    if (painter_ && filling_) {
      path_.closeSubpath();
      painter_->fillPath(path_, fillColour_);
    }
    filling_ = false;
    path_ = QPainterPath();
  }
  // Holes are subpaths of the one path: the odd-even rule leaves them empty.
  void StartHole() override {
    if (filling_) path_.closeSubpath();
  }
  void EndHole() override {
    if (filling_) path_.closeSubpath();
  }

  void EndPrinting(int status) override {
    filling_ = false;
    writtenFile_.clear();
    if (painter_) {
      if (status != 0 && printer_) printer_->abort();
      painter_->end();
      painter_.reset();
    }
    pdf_.reset();
    printer_.reset();
    if (temporary_) {
      if (status == 0) {
        temporary_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther);
        const QString name = temporary_->fileName();
        temporary_->close();
        if (std::rename(QFile::encodeName(name).constData(), QFile::encodeName(target_).constData()) == 0) {
          temporary_->setAutoRemove(false);
          writtenFile_ = QFile::encodeName(target_).toStdString();
        }
      }
      temporary_.reset();  // removes the temporary unless it became the target
    }
  }

  int StartPrinting(TWindowId mainWindow, std::int32_t width, std::int32_t height, int resolution,
                    std::string_view drawingName, std::string_view pathSlot9) override {
    TPrintJob job;
    job.mainWindow = mainWindow;
    job.pageWidth = width;
    job.pageHeight = height;
    job.resolution = resolution;
    job.drawingName = std::string(drawingName);
    job.fileName = std::string(pathSlot9);
    job.copies = copies_;
    return StartPrintingEx(job);
  }

  int stretchBmpOut(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    const TPrintBitmap& bitmap) override {
    if (!painter_ || bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() < static_cast<std::size_t>(bitmap.width) * bitmap.height || right <= left || top <= bottom)
      return 1;
    const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                       bitmap.width * 4, QImage::Format_RGB32);
    // The job's units run upwards; the picture's rows run down from its top edge.
    painter_->save();
    painter_->translate(left, top);
    painter_->scale(1, -1);
    painter_->drawImage(QRectF(0, 0, right - left, top - bottom), image);
    painter_->restore();
    return 0;
  }

  int bmpOut(int target, int, const TPrintBitmap& bitmap) override {
    if (target != 1 || bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() < static_cast<std::size_t>(bitmap.width) * bitmap.height)
      return 1;
    // A bitmap has no file name to go to: only a real printer takes it.
    if (current_ == kPdfPrinterName) return 1;
    const QPrinterInfo info = QPrinterInfo::printerInfo(OemToQString(current_));
    if (info.isNull()) return 1;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(copies_);
    QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                 bitmap.width * 4, QImage::Format_RGB32);
    QPainter painter;
    if (!painter.begin(&printer)) return 1;
    const QRect page = painter.viewport();
    const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), fitted), image);
    return painter.end() ? 0 : 1;
  }

  int GetDefaultPrn(char* buffer, int size, int& orientation, int& paperCode) override {
    const QString system = QPrinterInfo::defaultPrinterName();
    const std::string name = system.isEmpty() ? std::string(kPdfPrinterName) : QStringToOem(system);
    const TPrinterFacts pdf = PdfPrinterFacts();
    orientation = system.isEmpty() ? pdf.defaultOrientation : 1;
    paperCode = 9;
    if (buffer && size > static_cast<int>(name.size())) {
      std::copy(name.begin(), name.end(), buffer);
      buffer[name.size()] = '\0';
    }
    return static_cast<int>(name.size());
  }

  int SetPrintDevice(std::string_view printerName) override {
    if (printerName == kPdfPrinterName || !QPrinterInfo::printerInfo(OemToQString(printerName)).isNull()) {
      current_ = std::string(printerName);
      return 1;
    }
    return 0;
  }

  int GetDevMode(TWindowId) override {
    std::unique_ptr<QPrinter> printer;
    if (current_ == kPdfPrinterName) {
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
      printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(OemToQString(current_)), QPrinter::HighResolution);
    }
    printer->setCopyCount(copies_);
    // The dialog opens on the paper chosen so far.
    if (paperCode_ > 0 && paperCode_ != kUserPaperCode) {
      const QPageSize paper(QPageSize::id(paperCode_));
      if (paper.isValid()) printer->setPageSize(paper);
    }
    QPageSetupDialog dialog(printer.get());
    if (dialog.exec() != QDialog::Accepted) return 0;
    copies_ = printer->copyCount();
    const int id = printer->pageLayout().pageSize().windowsId();
    if (id > 0) paperCode_ = id;
    return 1;
  }

  int GetNumCopies() override { return copies_; }
  void SetNumCopies(int copies) override { copies_ = copies < 1 ? 1 : copies; }

  int GetPaperSizeX() override { return PaperSize().first; }
  int GetPaperSizeY() override { return PaperSize().second; }
  void SetPaperSize(int paperCode) override { paperCode_ = paperCode; }
  void SetPaperDimension(int width, int length) override {
    userWidth_ = width;
    userLength_ = length;
  }
  std::int32_t GetDeviceCapsHORZRES() override { return Printable().first; }
  std::int32_t GetDeviceCapsVERTRES() override { return Printable().second; }
  std::string WrittenFile() override { return writtenFile_; }

  int pr_open(int port, std::string_view jobName) override {
    pr_close();
    const std::string queue = QueueOf(port);
    if (queue.empty()) return 1;
    // The port test only asks whether the queue is there.
    if (jobName == "TestPorts") return 0;
    const TCups* cups = Cups();  // bound, since the queue is known
    const int job = cups->createJob(CUPS_HTTP_DEFAULT, queue.c_str(), std::string(jobName).c_str(), 0, nullptr);
    if (job <= 0) return 1;
    if (cups->startDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, std::string(jobName).c_str(), CUPS_FORMAT_RAW,
                            1) != HTTP_STATUS_CONTINUE) {
      cups->cancelJob(queue.c_str(), job);
      return 1;
    }
    portQueue_ = queue;
    portJob_ = job;
    return 0;
  }
  void pr_sendC(const std::uint8_t* buffer, std::int32_t count, std::uint8_t) override {
    if (portJob_ > 0 && count > 0)
      Cups()->writeRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(buffer),
                               static_cast<std::size_t>(count));
  }
  void pr_abort() override {
    if (portJob_ <= 0) return;
    Cups()->finishDocument(CUPS_HTTP_DEFAULT, portQueue_.c_str());
    Cups()->cancelJob(portQueue_.c_str(), portJob_);
    portJob_ = 0;
  }
  void pr_close() override {
    if (portJob_ <= 0) return;
    Cups()->finishDocument(CUPS_HTTP_DEFAULT, portQueue_.c_str());
    portJob_ = 0;
  }

 private:
  // The queue of a port: the one the settings name, else (LPT1 only) the system's default.
  static std::string QueueOf(int port) {
    const TCups* cups = Cups();
    if (port < 0 || port > 2 || cups == nullptr) return {};
    std::string queue = PrintPortQueue(port);
    // Asked on the printer thread: CUPS itself, not Qt's printer classes, which belong to the main thread.
    if (queue.empty() && port == 0) {
      const char* system = cups->getDefault();
      queue = system ? system : "";
    }
    if (queue.empty()) return {};
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests(&dests);
    const bool known = cups->getDest(queue.c_str(), nullptr, count, dests) != nullptr;
    cups->freeDests(count, dests);
    return known ? queue : std::string();
  }

  TPrinterFacts CurrentFacts() const {
    if (current_ != kPdfPrinterName) {
      const QPrinterInfo info = QPrinterInfo::printerInfo(OemToQString(current_));
      if (!info.isNull()) return FactsOf(info);
    }
    return PdfPrinterFacts();
  }

  // The printable pixels of the current paper.
  std::pair<std::int32_t, std::int32_t> Printable() const {
    const TPrinterFacts facts = CurrentFacts();
    const auto [width, length] = PaperSize();
    std::pair<std::int32_t, std::int32_t> area;
    PrintableOnPaper(facts, width, length, area.first, area.second);
    return area;
  }

  std::pair<int, int> PaperSize() const {
    if (paperCode_ == kUserPaperCode) return {userWidth_ * 254 / 320, userLength_ * 254 / 320};
    for (const TPrinterPaper& paper : CurrentFacts().papers)
      if (paper.code == paperCode_) return {paper.width, paper.length};
    return {0, 0};
  }

  // The job's page lies across the paper the device holds: portrait (orientation 1) takes a page
  // wider than high turned a quarter, landscape (2) one higher than wide. The old style (0) takes
  // the page as it is.
  static bool TurnedOntoPaper(const TPrintJob& job) {
    return (job.orientation == 1 && job.pageWidth > job.pageHeight) ||
           (job.orientation == 2 && job.pageWidth < job.pageHeight);
  }

  // The painter draws in device units, y up from the paper's lower edge; a turned page runs its x
  // up the paper's right edge, its top towards the paper's left. scale: device pixels per unit.
  void SetUpPainter(const TPrintJob& job, double scale) {
    painter_->setRenderHint(QPainter::Antialiasing, true);
    const double w = job.pageWidth * scale, h = job.pageHeight * scale;
    if (TurnedOntoPaper(job))
      painter_->setTransform(QTransform(0, -scale, -scale, 0, h, w));
    else
      painter_->setTransform(QTransform(scale, 0, 0, -scale, 0, h));
  }

  // The paper in millimetres, as the device holds it.
  static QSizeF PaperMillimetres(const TPrintJob& job) {
    const QSizeF page(job.pageWidth * 25.4 / job.resolution, job.pageHeight * 25.4 / job.resolution);
    return TurnedOntoPaper(job) ? page.transposed() : page;
  }

  QPageLayout LayoutOf(const TPrintJob& job) const {
    return QPageLayout(QPageSize(PaperMillimetres(job), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
  }

  bool StartPdf(const std::string& target, const TPrintJob& job) {
    std::string path;
    if (ResolvePath(target, path) != 0 || path.empty()) return false;
    target_ = QFile::decodeName(path.c_str());
    const QFileInfo where(target_);
    temporary_ = std::make_unique<QTemporaryFile>(where.absolutePath() + "/.kavrel-XXXXXX.pdf");
    if (!temporary_->open()) {
      temporary_.reset();
      return false;
    }
    pdf_ = std::make_unique<QPdfWriter>(temporary_.get());
    pdf_->setResolution(job.resolution);
    pdf_->setPageLayout(LayoutOf(job));
    pdf_->setTitle(OemToQString(job.drawingName));
    pdf_->setCreator(QStringLiteral("Kavrel"));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(pdf_.get())) {
      painter_.reset();
      EndPrinting(1);
      return false;
    }
    SetUpPainter(job, 1.0);
    return true;
  }

  bool StartPrinter(const std::string& name, const TPrintJob& job) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(OemToQString(name));
    if (info.isNull()) return false;
    printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer_->setCopyCount(job.copies < 1 ? 1 : job.copies);
    printer_->setDocName(OemToQString(job.drawingName));
    printer_->setFullPage(true);
    QPageLayout layout = LayoutOf(job);
    if (job.paperCode > 0 && job.paperCode != kUserPaperCode) {
      const QPageSize paper(QPageSize::id(job.paperCode));
      if (paper.isValid())
        layout = QPageLayout(paper, job.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    }
    printer_->setPageLayout(layout);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
      painter_.reset();
      printer_.reset();
      return false;
    }
    SetUpPainter(job, static_cast<double>(printer_->resolution()) / job.resolution);
    return true;
  }

  std::string current_ = kPdfPrinterName;
  int copies_ = 1;
  int paperCode_ = 9;
  int userWidth_ = 0, userLength_ = 0;

  std::unique_ptr<QTemporaryFile> temporary_;
  QString target_;
  std::unique_ptr<QPdfWriter> pdf_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  bool filling_ = false;
  QPainterPath path_;
  QColor fillColour_;

  std::string writtenFile_;

  std::string portQueue_;
  int portJob_ = 0;
};

}  // namespace

std::unique_ptr<TPrintLibrary> MakeQtPrintLibrary() { return std::make_unique<TQtPrintLibrary>(); }

}  // namespace kv::platform
