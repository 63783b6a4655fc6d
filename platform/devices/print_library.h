#pragma once
// The print library: printing through the system's printers and raw jobs to printer ports, one
// operation per entry of the maker's library, plus the printer facts the setup dialog shows.
//
// Two implementations: the Qt one (print_library_qt.cpp: Qt Print Support over CUPS, with a
// built-in printer "PDF" that is always there) and the headless one below, whose printers come
// from a script and whose calls are recorded, for the core's tests.
//
// Units: page sizes and lines in device units of the job's resolution (device units per inch);
// paper sizes in tenths of a millimetre; user paper dimensions as the caller stores them
// (millimetres ÷ 25.4 × 320). Texts are OEM bytes. The port operations (pr_*) may be called from
// the printer thread; every other operation only from the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/window_ids.h"

namespace kv::platform {

inline constexpr int kUserPaperCode = 256;  // a paper size of the user's
inline constexpr const char* kPdfPrinterName = "PDF";

struct TPrinterPaper {
  std::string name;
  int code = 0;      // the Windows paper number; sizes without one from 257 on
  int width = 0;     // 0.1 mm
  int length = 0;    // 0.1 mm
};

struct TPrinterFacts {
  std::string name;
  std::vector<TPrinterPaper> papers;
  // The user sizes the printer takes, 0.1 mm.
  int minUserWidth = 0, minUserLength = 0, maxUserWidth = 0, maxUserLength = 0;
  int defaultPaper = 9;       // A4
  int defaultOrientation = 1; // 1 portrait, 2 landscape
  int resolution = 600;       // dots per inch
  int printableWidth = 0;     // pixels
  int printableHeight = 0;
};

// What StartPrintingEx is given.
struct TPrintJob {
  TWindowId mainWindow = 0;
  std::int32_t pageWidth = 0;   // device units
  std::int32_t pageHeight = 0;
  int resolution = 0;           // device units per inch
  std::string drawingName;
  std::string fileName;         // the output file, or path slot 9 when not printing to a file
  std::string printerName;      // empty in the old plot style
  std::string port;             // "FILE:", "OLD" or ""
  int orientation = 0;          // 1 portrait, 2 landscape, 0 old style
  int paperCode = 0;            // Windows paper number, 256 user size, 0 old style
  int paperLength = 0;
  int paperWidth = 0;
  int copies = 1;
};

// A picture for bmpOut: rows top down, 0x00RRGGBB.
struct TPrintBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class TPrintLibrary {
 public:
  virtual ~TPrintLibrary() = default;

  // The printers, the built-in "PDF" first.
  virtual std::vector<TPrinterFacts> Printers() = 0;

  // 0: job open; 1: failed (the caller then calls EndPrinting(1) at once).
  virtual int StartPrintingEx(const TPrintJob& job) = 0;
  // One segment of the open job, device units, y up from the paper's lower edge; width in device
  // units (at least 1), colour 0x00RRGGBB. Between StartFilling and EndFilling segments outline
  // an area instead, and between StartHole and EndHole an island of it.
  virtual void lineOut(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int16_t width,
                       std::int16_t pen, std::int16_t density, std::uint32_t colour, std::int16_t& status) = 0;
  virtual void StartFilling() = 0;
  virtual void EndFilling() = 0;
  virtual void StartHole() = 0;
  virtual void EndHole() = 0;
  // Ends the job: status 0 keeps what was printed; any other status drops it, and a file the job
  // would have replaced keeps its old bytes.
  virtual void EndPrinting(int status) = 0;
  // The hard copy's job: a page of width × height at the resolution on the current printer.
  virtual int StartPrinting(TWindowId mainWindow, std::int32_t width, std::int32_t height, int resolution,
                            std::string_view drawingName, std::string_view pathSlot9) = 0;
  // The bitmap output of screen areas: target 1 the printer; the status.
  virtual int bmpOut(int target, int reserved, const TPrintBitmap& bitmap) = 0;
  // A picture stretched into a rectangle of the open job, in the device units of lineOut (y up:
  // top above bottom); its top row at the top. 0 when drawn.
  virtual int stretchBmpOut(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            const TPrintBitmap& bitmap) = 0;

  // The default printer's name length (≤ 0: none); with a buffer of at least length + 1 bytes the
  // name, zero-terminated.
  virtual int GetDefaultPrn(char* buffer, int size, int& orientation, int& paperCode) = 0;
  // Nonzero when the printer exists and is now the current one.
  virtual int SetPrintDevice(std::string_view printerName) = 0;
  // The current printer's properties dialog; nonzero when confirmed.
  virtual int GetDevMode(TWindowId owner) = 0;
  virtual int GetNumCopies() = 0;
  virtual void SetNumCopies(int copies) = 0;
  virtual int GetPaperSizeX() = 0;  // 0.1 mm
  virtual int GetPaperSizeY() = 0;
  virtual void SetPaperSize(int paperCode) = 0;
  virtual void SetPaperDimension(int width, int length) = 0;
  // The printable pixels across and down the current paper of the current printer.
  virtual std::int32_t GetDeviceCapsHORZRES() = 0;
  virtual std::int32_t GetDeviceCapsVERTRES() = 0;
  // The file the last job wrote, once EndPrinting(0) has kept it; empty when the job went to a
  // printer, failed or is still open.
  virtual std::string WrittenFile() = 0;

  // Raw port jobs: 0 when the port's job is open.
  virtual int pr_open(int port, std::string_view jobName) = 0;
  virtual void pr_sendC(const std::uint8_t* buffer, std::int32_t count, std::uint8_t port) = 0;
  virtual void pr_abort() = 0;
  virtual void pr_close() = 0;
};

// The print queue of a print-library port (0 to 2: LPT1 to LPT3), as the program's settings name
// it; empty for the system's default queue. Set by the output subsystem at start-up.
void SetPrintPortQueueSource(std::function<std::string(int port)> source);
std::string PrintPortQueue(int port);

// The Qt library (print_library_qt.cpp): CUPS printers and port jobs, PDF always there.
std::unique_ptr<TPrintLibrary> MakeQtPrintLibrary();

// The library in use: the headless one until the program installs its own.
TPrintLibrary& PrintLibrary();
// Installs a library (nullptr: the headless default) and answers the one it replaced.
TPrintLibrary* InstallPrintLibrary(TPrintLibrary* library);

// ---- The headless library ----------------------------------------------------------------------

// The standard papers: A4 (9), A3 (8), letter (1) and the rest the PDF printer offers.
std::vector<TPrinterPaper> StandardPapers();
// The built-in PDF printer's facts.
TPrinterFacts PdfPrinterFacts();
// The printable pixels of a paper (0.1 mm) on a printer: the unprintable margins are those of its
// default paper, so its printable area stands as given on that paper and grows or shrinks with
// any other (a PDF page, without margins, is printable whole).
void PrintableOnPaper(const TPrinterFacts& facts, int width, int length, std::int32_t& printableWidth,
                      std::int32_t& printableHeight);
// The file a job writes: its own file on port "FILE:", the job's file name (path slot 9) + drawing
// name + ".pdf" on the PDF printer (named, or current when the job names none); empty for a printer.
std::string PrintJobFile(const TPrintJob& job, std::string_view currentPrinter);

class THeadlessPrintLibrary final : public TPrintLibrary {
 public:
  THeadlessPrintLibrary();

  // The script: the printers after "PDF"; the answer of pr_open per port (0 when not given);
  // a hook run inside pr_sendC on the calling thread (a test holds the sender there).
  std::vector<TPrinterFacts> scriptedPrinters;
  std::map<int, int> portOpenAnswers;
  int startAnswer = 0;
  int bmpOutAnswer = 0;
  int stretchBmpOutAnswer = 0;
  int devModeAnswer = 1;
  std::function<void(int port, std::int32_t count)> onSend;

  // What was called, one line per call ("pr_open 1 KAVREL - A.VX6", "lineOut 0 0 10 10 ...").
  std::vector<std::string> Calls() const;
  // Every byte sent to a port, and the size of each send in order.
  std::vector<std::uint8_t> SentBytes(int port) const;
  std::vector<std::int32_t> SendSizes() const;
  void ClearCalls();

  std::vector<TPrinterFacts> Printers() override;
  int StartPrintingEx(const TPrintJob& job) override;
  void lineOut(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int16_t width,
               std::int16_t pen, std::int16_t density, std::uint32_t colour, std::int16_t& status) override;
  void StartFilling() override;
  void EndFilling() override;
  void StartHole() override;
  void EndHole() override;
  void EndPrinting(int status) override;
  int StartPrinting(TWindowId mainWindow, std::int32_t width, std::int32_t height, int resolution,
                    std::string_view drawingName, std::string_view pathSlot9) override;
  int bmpOut(int target, int reserved, const TPrintBitmap& bitmap) override;
  int stretchBmpOut(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    const TPrintBitmap& bitmap) override;
  int GetDefaultPrn(char* buffer, int size, int& orientation, int& paperCode) override;
  int SetPrintDevice(std::string_view printerName) override;
  int GetDevMode(TWindowId owner) override;
  int GetNumCopies() override;
  void SetNumCopies(int copies) override;
  int GetPaperSizeX() override;
  int GetPaperSizeY() override;
  void SetPaperSize(int paperCode) override;
  void SetPaperDimension(int width, int length) override;
  std::int32_t GetDeviceCapsHORZRES() override;
  std::int32_t GetDeviceCapsVERTRES() override;
  // The file the job would have written (nothing is written here), once it ended with status 0.
  std::string WrittenFile() override;
  int pr_open(int port, std::string_view jobName) override;
  void pr_sendC(const std::uint8_t* buffer, std::int32_t count, std::uint8_t port) override;
  void pr_abort() override;
  void pr_close() override;

 private:
  void Record(std::string line);
  const TPrinterFacts* Current() const;
  // The current paper's size, 0.1 mm (0 × 0 for a code the current printer does not list).
  std::pair<int, int> CurrentPaperSize() const;

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<int, std::vector<std::uint8_t>> sent_;
  std::vector<std::int32_t> sendSizes_;
  std::string current_ = kPdfPrinterName;
  int copies_ = 1;
  int paperCode_ = 9;
  int userWidth_ = 0, userLength_ = 0;
  std::string jobFile_, writtenFile_;
};

}  // namespace kv::platform
