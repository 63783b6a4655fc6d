/*
 * Turns pen moves, pen changes and fills into records for the plotter driver and carries the bytes
 * it returns to the job's file, a spool file or a serial port; on the Windows kind the print
 * library draws as well. QueryPlotDriver comes first, because it stores the resolution that later
 * scaling uses. PlotBeginJob then chooses the output and resets the context, the pen calls follow,
 * and PlotEndJob closes the job. Position, pen and JobStatus live in the context, and a status
 * other than zero marks a job that is ending.
 */
#include "output/plot/plot_stream.h"

#include <cmath>
#include <string>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/engine.h"
#include "output/plot/plot_driver.h"
#include "output/print/print_settings.h"
#include "output/spool/print_spool.h"
#include "platform/files/files.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {

// A file that HP-GL bytes go to: the old style always, the new style only with HP-GL file output.
bool PlotStreamWritesFiles() { return OldPlotStyle() || PrintSetup().HpglFileOutput != 0; }

// Returns 0 when a driver is bound. A hook in the stream's state takes the place of the normal
// loading.
int BindPlotDriverAnew() {
  TPlotStreamState& state = PlotStreamState();
  return state.bindDriver ? state.bindDriver() : LoadPlotDriver();
}

void SendAndWritePlotRecord(int kind, TPlotContext& context) {
  TPlotRecord record;
  SendPlotRecord(kind, record, context);
  WritePlotOutput(record, context);
}

// The spool file of the begin is given up (its entry and file go), so it never holds up the
// jobs queued behind it.
void AbandonPlotSpool(TPlotContext& context) {
  // The channel is closed before its file is given up. Clearing the name afterwards makes a second
  // call leave the spool alone.
  if (context.OutFile.handle != 0) CloseFileChannel(context.OutFile);
  if (!context.spoolFileName.empty()) AbandonSpoolFile(context.spoolFileName);
  context.spoolFileName.clear();
}

// The spool file is made new (never an existing name, never through a link), then taken over
// by the job's channel.
std::int16_t CreatePlotSpoolChannel(TPlotContext& context, const std::string& name) {
  const platform::THandle made = CreateSpoolFile(name);
  if (made == platform::kInvalidHandle) return kChannelWriteFailed;
  // The file is created only to claim the name; the handle is closed again so that the channel can
  // open the file itself.
  platform::CloseFile(made);
  return OpenFileChannel(context.OutFile, name, false, 1);
}

}  // namespace

TPlotStreamState& PlotStreamState() { return Ctx().State<TPlotStreamState>(); }

int CurrentPlotKind() { return Dev().curPort; }
bool OldPlotStyle() { return Sys().plottersInConfig; }

// An inch is 32 drawing units, so at a resolution of 320 a length of 10 becomes 10 / 32 * 320 =
// 100. The result is rounded to the nearest unit, not cut off.
std::int32_t PlotDeviceUnits(double drawingUnits) {
  const double units = std::round(drawingUnits / 32.0 * PlotStreamState().PlotResolution);
  // The test is written as a negation so that a NaN, which fails both comparisons, is caught too
  // and gives 2147483647. The limits are symmetric, so a result can be negated without overflow.
  if (!(units > -2147483647.0 && units < 2147483647.0)) return units < 0 ? -2147483647 : 2147483647;
  return static_cast<std::int32_t>(units);
}

// Fills in what every record shares; the caller must have set its payload before. Pen state and
// position are those from before the action, since callers update the context only after sending.
// The driver writes its answer into the same record.
void SendPlotRecord(int kind, TPlotRecord& record, TPlotContext& context) {
  record.SetKind(static_cast<std::int16_t>(kind));
  record.SetWord(plotabi::kWord4, context.PenUp);
  record.SetWord(plotabi::kWord6, context.ToFile);
  record.SetLong(plotabi::kCurX, context.CurX);
  record.SetLong(plotabi::kCurY, context.CurY);
  PlotDriverLoop(record);
}

// Takes the driver's bytes from the record to the output. For a file the bytes are written first
// and the break polled afterwards; for a port the break is polled first, and a break holds back
// the record that met it.
void WritePlotOutput(const TPlotRecord& record, TPlotContext& context) {
  const std::span<const std::uint8_t> bytes = PlotDriverOutput(record);
  const auto count = static_cast<std::int32_t>(bytes.size());
  if (context.ToFile) {
    if (!PlotStreamWritesFiles()) return;
    TFileChannel& file = context.OutFile;
    if (context.JobStatus != 0) {
      // The job already ends: what still follows (pen up, end) is written without polling.
      file.status = kChannelOk;
      if (count > 0) WriteChannelBytes(file, count, bytes.data());
      return;
    }
    file.position = 1;
    file.count = 0;
    if (file.status == kChannelOk && count > 0) WriteChannelBytes(file, count, bytes.data());
    // The break is polled only after a good write, so a user's break cannot take the place of a
    // write error.
    if (file.status == kChannelWriteFailed) context.JobStatus = kPlotStatusWriteFault;
    else if (file.status != kChannelOk) context.JobStatus = file.status;
    else context.JobStatus = static_cast<std::int16_t>(BreakPort().CheckBreak());
    return;
  }
  const int kind = CurrentPlotKind();
  if (PlotStreamState().PlotDriverOwnsOutput || kind == kPlotKindWindows) return;
  // A job that already ends skips the poll and falls through to the write, so its pen up and end
  // records still reach the port.
  if (context.JobStatus == 0) {
    context.JobStatus = static_cast<std::int16_t>(BreakPort().CheckBreak());
    if (context.JobStatus != 0) return;
  }
  if ((kind == kPlotKindCom1 || kind == kPlotKindCom2) && count > 0) {
    std::int32_t written = 0;
    WritePortBlock(count, bytes.data(), written);
  }
}

void PlotDrawTo(std::int32_t x, std::int32_t y, TPlotContext& context) {
  TPlotRecord record;
  record.SetLong(plotabi::kPayload, x);
  record.SetLong(plotabi::kPayload + 4, y);
  SendPlotRecord(plotabi::kMoveDraw, record, context);
  WritePlotOutput(record, context);
  // The library draws a line only with the pen down, and takes its attributes from the words the
  // driver left in the record. This must come before the position is updated, as CurX and CurY are
  // still the line's start.
  if (CurrentPlotKind() == kPlotKindWindows && context.PenUp == 0) {
    platform::PrintLibrary().lineOut(context.CurX, context.CurY, x, y, record.Word(10), record.Word(12),
                                     record.Word(14), static_cast<std::uint32_t>(record.Long(28)),
                                     context.JobStatus);
  }
  context.CurX = x;
  context.CurY = y;
}

// Sends nothing when the pen is already up, so callers may use it freely. The record goes out
// while PenUp is still 0, and the driver thus sees the state being left.
void PlotSuspend(TPlotContext& context) {
  if (context.PenUp) return;
  SendAndWritePlotRecord(plotabi::kPenUp, context);
  context.PenUp = 1;
}

void PlotResume(TPlotContext& context) {
  if (context.PenUp != 1) return;
  SendAndWritePlotRecord(plotabi::kPenDown, context);
  context.PenUp = 0;
}

// Lifts the pen before the change and leaves it up, so the caller has to move and call PlotResume
// before drawing. The same pen again sends nothing and does not lift the pen.
void PlotPenChange(std::int16_t pen, TPlotContext& context) {
  if (pen == context.CurPen) return;
  PlotSuspend(context);
  TPlotRecord record;
  record.SetWord(plotabi::kPayload, pen);
  SendPlotRecord(plotabi::kPenChange, record, context);
  WritePlotOutput(record, context);
  context.CurPen = pen;
}

void PlotFillStart(TPlotContext& context) {
  SendAndWritePlotRecord(plotabi::kFillStart, context);
  if (CurrentPlotKind() == kPlotKindWindows) platform::PrintLibrary().StartFilling();
}

void PlotFillEnd(TPlotContext& context) {
  SendAndWritePlotRecord(plotabi::kFillEnd, context);
  if (CurrentPlotKind() == kPlotKindWindows) platform::PrintLibrary().EndFilling();
}

// A hole lies inside an open fill, so the calls nest: fill start, hole start, hole end, fill end.
void PlotHoleStart(TPlotContext& context) {
  SendAndWritePlotRecord(plotabi::kHoleStart, context);
  if (CurrentPlotKind() == kPlotKindWindows) platform::PrintLibrary().StartHole();
}

void PlotHoleEnd(TPlotContext& context) {
  SendAndWritePlotRecord(plotabi::kHoleEnd, context);
  if (CurrentPlotKind() == kPlotKindWindows) platform::PrintLibrary().EndHole();
}

// Returns 0 when the job is open and otherwise a status. A job not meant for a file goes to the
// serial port or the Windows library by its kind; the remaining kinds turn into a spooled file
// job. QueryPlotDriver must have run before, for the resolution and the begin word.
std::int16_t PlotBeginJob(std::int16_t jobPixelSize, std::int16_t jobDriverOption, bool toFile, TPlotContext& context,
                          std::int16_t copies, std::string_view outputFileName, double pageWidth, double pageLength) {
  const int kind = CurrentPlotKind();
  const bool oldStyle = OldPlotStyle();
  const PrintSetupType& setup = PrintSetup();
  std::string fileName(outputFileName);
  context.Spooled = 0;
  context.spoolFileName.clear();
  context.outputFileName.clear();
  context.writtenFile.clear();
  if (!toFile) {
    if (kind == kPlotKindCom1 || kind == kPlotKindCom2) {
      OpenSerialPort(kind);
    } else if (kind != kPlotKindWindows) {
      toFile = true;
      context.Spooled = 1;
      if (oldStyle || setup.HpglFileOutput) {
        // Kind 0 without a file of the user's hands the print library port -3: what that port
        // does is the library's affair.
        std::int16_t status = static_cast<std::int16_t>(RegisterSpoolFile(kind - 3, fileName));
        // The registration queues the entry whatever the port test answers.
        context.spoolFileName = fileName;
        if (status == 0) {
          status = CreatePlotSpoolChannel(context, fileName);
          if (status != 0) CloseFileChannel(context.OutFile);
        }
        if (status != 0) {
          AbandonPlotSpool(context);
          return status;
        }
      }
    }
  }
  context.ToFile = toFile ? 1 : 0;
  context.CurX = context.CurY = 0;
  context.JobStatus = 0;
  context.PenUp = 1;
  // No pen has been chosen yet: -1 differs from every real pen number, so the first PlotPenChange
  // goes out.
  context.CurPen = -1;
  context.JobPixelSize = jobPixelSize;
  context.JobCopies = copies;
  if (toFile && !context.Spooled) {
    if (oldStyle || setup.HpglFileOutput) {
      const std::int16_t status = CreateFileChannel(context.OutFile, fileName, false);
      if (status != 0) {
        CloseFileChannel(context.OutFile);
        return status;
      }
      // Noted only once the file exists; PlotEndJob reports this name as the written file if the
      // job ends with status 0.
      context.outputFileName = fileName;
    }
  } else if (!PlotStreamState().PlotDriverOwnsOutput && kind < 3) {
    SetupPlotterPort();
  }
  const std::int32_t pageX = PlotDeviceUnits(pageWidth);
  const std::int32_t pageY = PlotDeviceUnits(pageLength);

  int orientation = 0, paperCode = 0, paperLength = 0, paperWidth = 0;
  // The old style leaves all four paper values at zero.
  if (!oldStyle) {
    orientation = setup.DvRot ? 2 : 1;
    if (setup.Scale >= kRouteToFile) {
      paperCode = setup.PaperCode;
      if (setup.UserSize) {
        paperWidth = static_cast<int>(setup.PaperW);
        paperLength = static_cast<int>(setup.PaperL);
      }
    } else if (setup.UserSize) {
      paperCode = platform::kUserPaperCode;
      // Converts by 25.4 to the inch into units of 1/320 inch, whatever the driver's resolution:
      // 254 gives 254 / 25.4 * 320 = 3200. The page size further down needs only a factor of 10,
      // because 320 / 32 = 10.
      paperWidth = static_cast<int>(setup.PaperW / 25.4 * 320);
      paperLength = static_cast<int>(setup.PaperL / 25.4 * 320);
    } else if (setup.PaperCode == 9) {
      paperCode = 9;
    } else {
      paperCode = platform::kUserPaperCode;
      paperWidth = static_cast<int>(pageWidth * 10);
      paperLength = static_cast<int>(pageLength * 10);
    }
  }

  // Bound only after the output is open, so a failure has to undo both the spool entry and the
  // channel.
  if (BindPlotDriverAnew() != 0) {
    AbandonPlotSpool(context);
    if (context.OutFile.handle != 0) CloseFileChannel(context.OutFile);
    context.JobStatus = 1;
    return 1;
  }
  TPlotRecord record;
  record.SetLong(plotabi::kPayload, pageX);
  record.SetLong(plotabi::kPayload + 4, pageY);
  record.SetWord(24, jobDriverOption);
  record.SetWord(26, Dev().curLocation);
  record.SetWord(28, copies);
  record.SetWord(30, Dev().curHandshake);
  record.SetWord(36, PlotStreamState().PlotDriverBeginWord);
  SendPlotRecord(plotabi::kBeginJob, record, context);
  WritePlotOutput(record, context);

  if (kind == kPlotKindWindows) {
    platform::TPrintJob job;
    job.pageWidth = pageX;
    job.pageHeight = pageY;
    job.resolution = PlotStreamState().PlotResolution;
    job.drawingName = Sys().drawingName.Str();
    const std::string& routePrinter = setup.Scale == kRoutePresentation ? setup.PrnName : setup.PrnNameTo;
    if (context.ToFile) {
      job.fileName = fileName;
      job.printerName = oldStyle ? std::string() : routePrinter;
      job.port = "FILE:";
    } else {
      job.fileName = GetPath(9);
      job.port = oldStyle ? "OLD" : "";
      job.printerName = oldStyle ? std::string() : routePrinter;
    }
    job.orientation = orientation;
    job.paperCode = paperCode;
    job.paperLength = paperLength;
    job.paperWidth = paperWidth;
    job.copies = PrintState().PrintCopies;
    context.JobStatus = static_cast<std::int16_t>(platform::PrintLibrary().StartPrintingEx(job));
    // Status 1 from the start ends the print at once, with the same status.
    if (context.JobStatus == 1) platform::PrintLibrary().EndPrinting(1);
  }
  if (context.JobStatus != 0 && context.Spooled) AbandonPlotSpool(context);
  return context.JobStatus;
}

// The pen is lifted before the end record, and the file is closed before the spooler is told that
// it is complete. The old style also frees the driver, so the next job has to bind it again.
void PlotEndJob(TPlotContext& context) {
  PlotSuspend(context);
  SendAndWritePlotRecord(plotabi::kEndJob, context);
  const int kind = CurrentPlotKind();
  const bool oldStyle = OldPlotStyle();
  if (context.ToFile && (oldStyle || PrintSetup().HpglFileOutput) && context.OutFile.handle != 0)
    CloseFileChannel(context.OutFile);
  context.writtenFile.clear();
  if (kind == kPlotKindWindows) {
    platform::PrintLibrary().EndPrinting(context.JobStatus);
    context.writtenFile = platform::PrintLibrary().WrittenFile();
  } else if (!context.ToFile || context.Spooled) {
    SpoolFileComplete();
  }
  if (!context.outputFileName.empty() && context.JobStatus == 0) context.writtenFile = context.outputFileName;
  context.spoolFileName.clear();
  if (oldStyle) FreePlotDriver();
}

// Binds the driver and stores its resolution, pen count and begin word. Without a current plotter
// nothing is asked and the stored values stay as they were; the result is still true, as it tells
// only whether the bind worked.
bool QueryPlotDriver() {
  if (BindPlotDriverAnew() != 0) return false;
  TPlotStreamState& state = PlotStreamState();
  if (Dev().plotCurrent != 0) {
    // The query's records go to the driver alone, never to an output.
    TPlotRecord record;
    record.SetKind(plotabi::kQuery);
    PlotDriverLoop(record);
    state.PlotResolution = record.Word(plotabi::kWord4);
    state.PlotPenCount = record.Word(plotabi::kWord6);
    state.PlotDriverOwnsOutput = record.Word(8) != 0 ? 1 : 0;
    // The begin word is learned from a trial job of one begin and one end record. The record is
    // made new before each of them, since the driver has written its last answer into it.
    state.PlotDriverBeginWord = 0;
    record = TPlotRecord();
    record.SetKind(plotabi::kBeginJob);
    PlotDriverLoop(record);
    state.PlotDriverBeginWord = record.Word(36);
    record = TPlotRecord();
    record.SetKind(plotabi::kEndJob);
    PlotDriverLoop(record);
  }
  if (OldPlotStyle()) FreePlotDriver();
  return true;
}

bool PlotterHasSeveralPens() { return PlotStreamState().PlotPenCount > 1; }

std::int16_t GetDriverBeginWord() { return PlotStreamState().PlotDriverBeginWord; }

bool PortSharedByOtherPlotter() {
  const TDeviceSettings& dev = Dev();
  if (dev.curPort == 0) return false;
  const int count = dev.plotterCount < kPlotterEntries ? dev.plotterCount : kPlotterEntries;
  // Entries count from 1 in plotterValid but from 0 in plotterPorts, so entry 3 has its port at
  // index 2. The current plotter is passed over, or it would match itself.
  for (int entry = 1; entry <= count; ++entry) {
    if (entry == dev.plotCurrent || !dev.plotterValid[entry]) continue;
    if (dev.plotterPorts[entry - 1] == dev.curPort) return true;
  }
  return false;
}

int SetupPlotterPort() { return SetupSerialPort(Dev().curPort, Dev().curSerialInit); }

void WaitPlotterPortReady(TPlotContext&) {
  const int kind = CurrentPlotKind();
  if (kind != kPlotKindCom1 && kind != kPlotKindCom2) return;
  // The port answers ready at once; the bound keeps a port that never does from holding the job.
  for (int i = 0; i < kPortByteTries && PollPortReady(kind) == 0; ++i) {
  }
}

// Counterpart of the OpenSerialPort call in PlotBeginJob. PlotEndJob does not call it, and for
// kinds other than the two serial ones it does nothing.
void ClosePlotterPort(TPlotContext&) {
  const int kind = CurrentPlotKind();
  if (kind == kPlotKindCom1 || kind == kPlotKindCom2) CloseSerialPort();
}

}  // namespace kv
