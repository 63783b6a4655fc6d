/*
 * Chooses the print library the process uses, works out papers, printable areas and job files, and
 * supplies a headless library that records calls instead of printing. Callers reach the library in
 * use through PrintLibrary. In the headless one a job runs from StartPrintingEx, which settles the
 * file it would write, to EndPrinting, which decides whether WrittenFile names it. SetPrintDevice
 * and the paper setters only store a choice; sizes and printable pixels are derived from it on
 * each query. One mutex guards the recorded calls and sent bytes, which the printer thread may add
 * to while a test reads them.
 */
#include "platform/devices/print_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv::platform {
namespace {

THeadlessPrintLibrary& HeadlessDefault() {
  static THeadlessPrintLibrary library;
  return library;
}

TPrintLibrary*& InstalledLibrary() {
  static TPrintLibrary* library = nullptr;
  return library;
}

// The wide parameter lets every integer type of the calls print in decimal without a change of
// sign: colour 0x00FF0000 is recorded as 16711680.
std::string CallNumber(long long value) { return std::to_string(value); }

std::function<std::string(int)>& PortQueueSource() {
  static std::function<std::string(int)> source;
  return source;
}

}  // namespace

void SetPrintPortQueueSource(std::function<std::string(int port)> source) { PortQueueSource() = std::move(source); }

// Calling an empty std::function throws, so an unset source is answered with the empty name, which
// stands for the default queue.
std::string PrintPortQueue(int port) { return PortQueueSource() ? PortQueueSource()(port) : std::string(); }

TPrintLibrary& PrintLibrary() {
  TPrintLibrary* library = InstalledLibrary();
  return library ? *library : HeadlessDefault();
}

// Ownership stays with the caller: an installed library must be replaced here before it is
// destroyed.
TPrintLibrary* InstallPrintLibrary(TPrintLibrary* library) {
  TPrintLibrary* previous = InstalledLibrary();
  InstalledLibrary() = library;
  return previous;
}

std::vector<TPrinterPaper> StandardPapers() {
  // Sizes without a Windows number are numbered from 257 on.
  return {{"A4", 9, 2100, 2970},      {"A3", 8, 2970, 4200},     {"A2", 66, 4200, 5940},
          {"A1", 257, 5940, 8410},    {"A0", 258, 8410, 11890},  {"A5", 11, 1480, 2100},
          {"B4", 12, 2570, 3640},     {"B5", 13, 1820, 2570},    {"C4", 30, 2290, 3240},
          {"C5", 28, 1620, 2290},     {"Letter", 1, 2159, 2794}, {"Legal", 5, 2159, 3556},
          {"Tabloid", 3, 2794, 4318}};
}

TPrinterFacts PdfPrinterFacts() {
  TPrinterFacts facts;
  facts.name = kPdfPrinterName;
  facts.papers = StandardPapers();
  facts.minUserWidth = 100;
  facts.minUserLength = 100;
  facts.maxUserWidth = 50000;
  facts.maxUserLength = 50000;
  facts.defaultPaper = 9;
  // A page has no feed direction: the drawing's sheet, wider than high, stands upright on it.
  facts.defaultOrientation = 2;
  facts.resolution = 600;
  // The whole A4 page at 600 dpi: a PDF has no unprintable margin.
  facts.printableWidth = 4961;
  // Both figures follow the rounding in PrintableOnPaper: 2970 * 600 / 254 is 7015.7, so 7016.
  // With 7015 here, the printable length would come out one pixel short of the paper on every
  // size.
  facts.printableHeight = 7016;
  return facts;
}

void PrintableOnPaper(const TPrinterFacts& facts, int width, int length, std::int32_t& printableWidth,
                      std::int32_t& printableHeight) {
  printableWidth = facts.printableWidth;
  printableHeight = facts.printableHeight;
  const auto standard = std::find_if(facts.papers.begin(), facts.papers.end(),
                                     [&](const TPrinterPaper& p) { return p.code == facts.defaultPaper; });
  // The default paper's area is already in the results, so it is what the caller gets when there
  // is no paper to compare with or the size is unknown.
  if (standard == facts.papers.end() || width <= 0 || length <= 0) return;
  // 0.1 mm to whole pixels, rounded up: a page without margins is never printable short of its
  // paper, so the area clamped to the paper is the paper exactly.
  const auto pixels = [&](int tenths) {
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(tenths) * facts.resolution / 254.0));
  };
  // The default paper's margins are carried over by adding the difference between the papers. For
  // A3 on the PDF printer the width is 4961 + 7016 - 4961 = 7016. A paper smaller than the margins
  // gives 0, not a negative area.
  printableWidth = std::max<std::int32_t>(0, facts.printableWidth + pixels(width) - pixels(standard->width));
  printableHeight = std::max<std::int32_t>(0, facts.printableHeight + pixels(length) - pixels(standard->length));
}

std::string PrintJobFile(const TPrintJob& job, std::string_view currentPrinter) {
  // The port is tested first, so a job to "FILE:" keeps its own file name even on the PDF printer.
  if (job.port == "FILE:") return job.fileName;
  const std::string_view printer = job.printerName.empty() ? currentPrinter : std::string_view(job.printerName);
  // The parts are joined as they are, so the file name must bring its own separator: "/out/" and
  // "A" give "/out/A.pdf".
  if (printer == kPdfPrinterName) return job.fileName + job.drawingName + ".pdf";
  return {};
}

THeadlessPrintLibrary::THeadlessPrintLibrary() = default;

// Takes the mutex itself, and the mutex is not recursive, so it must not be called by code that
// already holds it.
void THeadlessPrintLibrary::Record(std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}

std::vector<std::string> THeadlessPrintLibrary::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Looks the port up without creating an entry; a port that was sent nothing gives an empty vector.
std::vector<std::uint8_t> THeadlessPrintLibrary::SentBytes(int port) const {
  std::lock_guard lock(mutex_);
  const auto found = sent_.find(port);
  return found == sent_.end() ? std::vector<std::uint8_t>{} : found->second;
}

std::vector<std::int32_t> THeadlessPrintLibrary::SendSizes() const {
  std::lock_guard lock(mutex_);
  return sendSizes_;
}

// Forgets only what was recorded. The scripted answers, the current printer and paper, and the
// job's file stay as they are.
void THeadlessPrintLibrary::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  sent_.clear();
  sendSizes_.clear();
}

std::vector<TPrinterFacts> THeadlessPrintLibrary::Printers() {
  std::vector<TPrinterFacts> printers{PdfPrinterFacts()};
  printers.insert(printers.end(), scriptedPrinters.begin(), scriptedPrinters.end());
  return printers;
}

// The pointer may lead into scriptedPrinters, so it holds only until that vector changes. A
// current name that the script no longer lists falls back to the PDF printer.
const TPrinterFacts* THeadlessPrintLibrary::Current() const {
  static const TPrinterFacts pdf = PdfPrinterFacts();
  if (current_ == kPdfPrinterName) return &pdf;
  for (const TPrinterFacts& facts : scriptedPrinters)
    if (facts.name == current_) return &facts;
  return &pdf;
}

int THeadlessPrintLibrary::StartPrintingEx(const TPrintJob& job) {
  Record("StartPrintingEx " + CallNumber(job.pageWidth) + " " + CallNumber(job.pageHeight) + " " + CallNumber(job.resolution) +
         " " + job.drawingName + " " + job.fileName + " [" + job.printerName + "] [" + job.port + "] " +
         CallNumber(job.orientation) + " " + CallNumber(job.paperCode) + " " + CallNumber(job.paperLength) + " " +
         CallNumber(job.paperWidth) + " " + CallNumber(job.copies));
  writtenFile_.clear();
  // A start that is scripted to fail leaves no job file, so the EndPrinting that follows cannot
  // report one.
  jobFile_ = startAnswer == 0 ? PrintJobFile(job, current_) : std::string();
  return startAnswer;
}

void THeadlessPrintLibrary::lineOut(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                    std::int16_t width, std::int16_t pen, std::int16_t density,
                                    std::uint32_t colour, std::int16_t& status) {
  Record("lineOut " + CallNumber(x0) + " " + CallNumber(y0) + " " + CallNumber(x1) + " " + CallNumber(y1) + " " + CallNumber(width) +
         " " + CallNumber(pen) + " " + CallNumber(density) + " " + CallNumber(colour));
  status = 0;
}

void THeadlessPrintLibrary::StartFilling() { Record("StartFilling"); }
void THeadlessPrintLibrary::EndFilling() { Record("EndFilling"); }
void THeadlessPrintLibrary::StartHole() { Record("StartHole"); }
void THeadlessPrintLibrary::EndHole() { Record("EndHole"); }
void THeadlessPrintLibrary::EndPrinting(int status) {
  Record("EndPrinting " + CallNumber(status));
  // The file is named only after status 0. The job file is then cleared, so it cannot be reported
  // again for a later job.
  writtenFile_ = status == 0 ? jobFile_ : std::string();
  jobFile_.clear();
}

std::string THeadlessPrintLibrary::WrittenFile() { return writtenFile_; }

int THeadlessPrintLibrary::StartPrinting(TWindowId, std::int32_t width, std::int32_t height, int resolution,
                                         std::string_view drawingName, std::string_view pathSlot9) {
  Record("StartPrinting " + CallNumber(width) + " " + CallNumber(height) + " " + CallNumber(resolution) + " " +
         std::string(drawingName) + " " + std::string(pathSlot9));
  return startAnswer;
}

int THeadlessPrintLibrary::bmpOut(int target, int reserved, const TPrintBitmap& bitmap) {
  Record("bmpOut " + CallNumber(target) + " " + CallNumber(reserved) + " " + CallNumber(bitmap.width) + "x" +
         CallNumber(bitmap.height));
  return bmpOutAnswer;
}

int THeadlessPrintLibrary::stretchBmpOut(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                         const TPrintBitmap& bitmap) {
  Record("stretchBmpOut " + CallNumber(left) + " " + CallNumber(top) + " " + CallNumber(right) + " " +
         CallNumber(bottom) + " " + CallNumber(bitmap.width) + "x" + CallNumber(bitmap.height));
  return stretchBmpOutAnswer;
}

int THeadlessPrintLibrary::GetDefaultPrn(char* buffer, int size, int& orientation, int& paperCode) {
  const std::string name = kPdfPrinterName;
  const TPrinterFacts pdf = PdfPrinterFacts();
  orientation = pdf.defaultOrientation;
  paperCode = pdf.defaultPaper;
  // The size must exceed the name's length to leave room for the closing zero: "PDF" needs 4
  // bytes. A shorter or null buffer is left untouched, but the length is still answered, so a
  // caller can ask for it first.
  if (buffer && size > static_cast<int>(name.size())) std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<int>(name.size());
}

int THeadlessPrintLibrary::SetPrintDevice(std::string_view printerName) {
  Record("SetPrintDevice " + std::string(printerName));
  for (const TPrinterFacts& facts : Printers())
    if (facts.name == printerName) {
      // The name is copied because facts belongs to a temporary list that ends with the loop. An
      // unknown name leaves the current printer as it was.
      current_ = facts.name;
      return 1;
    }
  return 0;
}

int THeadlessPrintLibrary::GetDevMode(TWindowId) {
  Record("GetDevMode");
  return devModeAnswer;
}

int THeadlessPrintLibrary::GetNumCopies() { return copies_; }
void THeadlessPrintLibrary::SetNumCopies(int copies) { copies_ = std::max(1, copies); }

std::pair<int, int> THeadlessPrintLibrary::CurrentPaperSize() const {
  // User sizes are stored at 320 units to the inch and answered in tenths of a millimetre: 2646 *
  // 254 / 320 gives 2100, the width of A4. Multiplying first matters, as the integer division
  // would otherwise drop every part of an inch.
  if (paperCode_ == kUserPaperCode) return {userWidth_ * 254 / 320, userLength_ * 254 / 320};
  for (const TPrinterPaper& paper : Current()->papers)
    if (paper.code == paperCode_) return {paper.width, paper.length};
  // PrintableOnPaper takes this zero size as unknown and answers with the default paper's area.
  return {0, 0};
}

int THeadlessPrintLibrary::GetPaperSizeX() { return CurrentPaperSize().first; }
int THeadlessPrintLibrary::GetPaperSizeY() { return CurrentPaperSize().second; }

// The code is not checked here but looked up on each query, so after a change of printer it is
// sought among the new printer's papers.
void THeadlessPrintLibrary::SetPaperSize(int paperCode) { paperCode_ = paperCode; }

// These dimensions count only while the paper code is kUserPaperCode; the two setters may be
// called in either order.
void THeadlessPrintLibrary::SetPaperDimension(int width, int length) {
  userWidth_ = width;
  userLength_ = length;
}

std::int32_t THeadlessPrintLibrary::GetDeviceCapsHORZRES() {
  std::int32_t across = 0, down = 0;
  const auto [width, length] = CurrentPaperSize();
  PrintableOnPaper(*Current(), width, length, across, down);
  return across;
}

std::int32_t THeadlessPrintLibrary::GetDeviceCapsVERTRES() {
  std::int32_t across = 0, down = 0;
  const auto [width, length] = CurrentPaperSize();
  PrintableOnPaper(*Current(), width, length, across, down);
  return down;
}

int THeadlessPrintLibrary::pr_open(int port, std::string_view jobName) {
  Record("pr_open " + CallNumber(port) + " " + std::string(jobName));
  // Locked only after Record has released the mutex; taking it earlier would block this thread on
  // itself.
  std::lock_guard lock(mutex_);
  const auto found = portOpenAnswers.find(port);
  return found == portOpenAnswers.end() ? 0 : found->second;
}

void THeadlessPrintLibrary::pr_sendC(const std::uint8_t* buffer, std::int32_t count, std::uint8_t port) {
  // The hook runs before the mutex is taken, so a test can hold the sender here and still read the
  // calls recorded so far.
  if (onSend) onSend(port, count);
  std::lock_guard lock(mutex_);
  calls_.push_back("pr_sendC " + CallNumber(count) + " " + CallNumber(port));
  sendSizes_.push_back(count);
  // A count of zero or less is still recorded as a call and a size, but the buffer is not read.
  if (count > 0) sent_[port].insert(sent_[port].end(), buffer, buffer + count);
}

void THeadlessPrintLibrary::pr_abort() { Record("pr_abort"); }
void THeadlessPrintLibrary::pr_close() { Record("pr_close"); }

}  // namespace kv::platform
