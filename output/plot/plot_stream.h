#pragma once
// The plot stream: the one road from a plot job to its output. Every operation fills one plot
// record, hands it to the plotter driver (plot_driver.h) and carries the bytes it answers to the
// job's file or serial port; on the Windows-printer kind (6) the print library draws the
// segments and fills instead and the driver only answers widths and colours.
//
// Coordinates here are device integers: drawing units (1/32 inch) ÷ 32 × the driver's
// resolution. The device kind is the current plotter's port (Dev().curPort); the old plot style
// is Sys().plottersInConfig.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files/file_channel.h"
#include "output/plot/plot_record.h"

namespace kv {

// Device kinds of the current plotter.
inline constexpr int kPlotKindFile = 0;
inline constexpr int kPlotKindCom1 = 1;
inline constexpr int kPlotKindCom2 = 2;
inline constexpr int kPlotKindLpt1 = 3;  // 3..5: print-library ports 0..2, spooled
inline constexpr int kPlotKindLpt3 = 5;
inline constexpr int kPlotKindWindows = 6;

// JobStatus of a write to the job's file that failed (a full disk): the DOS write-fault code,
// apart from the break answers, so the plot run never takes a lost write for the End key.
inline constexpr std::int16_t kPlotStatusWriteFault = 29;

// The state of one job, owned by the plot command and handed to every operation.
struct TPlotContext {
  std::uint8_t ToFile = 0;
  std::uint8_t Spooled = 0;
  TFileChannel OutFile;
  std::int32_t CurX = 0;
  std::int32_t CurY = 0;
  // 0 while the job runs; else a break answer (1 End, -1 stop), a file error or the print
  // library's status.
  std::int16_t JobStatus = 0;
  std::uint8_t PenUp = 1;
  std::int16_t CurPen = -1;
  std::int16_t JobPixelSize = 0;
  std::int16_t JobCopies = 0;
  // The spool file registered by the begin (empty when none), so a failed begin can give it up.
  std::string spoolFileName;
  // The file the job writes itself (empty: the print library's or a port's), and the file the
  // ended job wrote, set by the end when the job kept it (empty: a printer, a port or a failure).
  std::string outputFileName;
  std::string writtenFile;
};

// What the capability query learned of the driver.
struct TPlotStreamState {
  std::int16_t PlotResolution = 0;  // device units per inch
  std::int16_t PlotPenCount = 0;
  std::uint8_t PlotDriverOwnsOutput = 0;
  std::int16_t PlotDriverBeginWord = 0;
  // Binds the driver anew: 0 when bound. LoadPlotDriver by default; a seam kept for tests, which
  // hand in a recording driver instead of the module.
  int (*bindDriver)() = nullptr;
};
TPlotStreamState& PlotStreamState();

// The device kind of the current plotter, and whether the old plot style is in force.
int CurrentPlotKind();
bool OldPlotStyle();

void SendPlotRecord(int kind, TPlotRecord& record, TPlotContext& context);
void WritePlotOutput(const TPlotRecord& record, TPlotContext& context);
void PlotDrawTo(std::int32_t x, std::int32_t y, TPlotContext& context);
void PlotSuspend(TPlotContext& context);
void PlotResume(TPlotContext& context);
void PlotPenChange(std::int16_t pen, TPlotContext& context);
void PlotFillStart(TPlotContext& context);
void PlotFillEnd(TPlotContext& context);
void PlotHoleStart(TPlotContext& context);
void PlotHoleEnd(TPlotContext& context);

// The job's begin: page width, then length, in drawing units. 0 when the job runs; any other
// status means the caller ends the job (nothing stays open or registered).
std::int16_t PlotBeginJob(std::int16_t jobPixelSize, std::int16_t jobDriverOption, bool toFile, TPlotContext& context,
                          std::int16_t copies, std::string_view outputFileName, double pageWidth, double pageLength);
// The job's end; context.writtenFile then names the file it wrote, if any.
void PlotEndJob(TPlotContext& context);
// The last steps of a job's end: the plotter's port has taken everything, then it is closed (kinds
// 1 and 2; the other kinds hold no port).
void WaitPlotterPortReady(TPlotContext& context);
void ClosePlotterPort(TPlotContext& context);

// The capability query: false when the driver cannot be bound.
bool QueryPlotDriver();
bool PlotterHasSeveralPens();
std::int16_t GetDriverBeginWord();
// The current port kind is not 0 and another valid plotter entry uses it too.
bool PortSharedByOtherPlotter();
int SetupPlotterPort();

// Device units of a length in drawing units at the driver's resolution, rounded.
std::int32_t PlotDeviceUnits(double drawingUnits);

}  // namespace kv
