#pragma once
// The modes around one plot job that the plot command calls: 341 begins the job on the plot
// stream (asking for the plotter to be made ready when its port is shared), 343 ends it and tells
// the office link, 344 chooses the current plotter among the configured entries.
#include <cstdint>
#include <string>

#include "foundation/text/short_string.h"

namespace kv {

struct TPlotContext;

inline constexpr std::int16_t kPlotJobBeginMode = 341;  // io TPlotBeginRequest
inline constexpr std::int16_t kPlotJobEndMode = 343;    // io TPlotEndRequest
inline constexpr std::int16_t kPlotterChoiceMode = 344;

struct TPlotBeginRequest {
  TPlotContext* context = nullptr;
  std::int16_t pixelSize = 0;
  std::int16_t driverOption = 0;
  float pageWidth = 0;  // drawing units
  float pageLength = 0;
  std::uint8_t toFile = 0;
  TShortString fileName;  // only with toFile
  std::int16_t copies = 0;
  std::int16_t jobStatus = -1;  // out: 0 the job runs
};

struct TPlotEndRequest {
  TPlotContext* context = nullptr;
};

// The contexts the job modes take: a block naming any other address (a macro's byte image of a
// context, say) begins and ends no job instead of being taken for a live one.
void AdmitPlotContext(TPlotContext& context);
void RetirePlotContext(TPlotContext& context);

void RequestPlotBegin(TPlotContext* context, std::int16_t pixelSize, std::int16_t driverOption, float pageWidth,
                      float pageLength, bool toFile, std::string_view fileName, std::int16_t copies,
                      TPlotBeginRequest& block, std::int16_t& result);
void RequestPlotEnd(TPlotContext* context, TPlotEndRequest& block, std::int16_t& result);
void RequestPlotterChoice(std::int16_t& result);

// The entry's description followed by ".", or message 2060 when the entry (1..3) is not valid.
void PlotterNameText(int entry, std::string& text);
// The info line: message 1854, the description and ".".
void ShowPlotterName(int entry);
// The office notice of a finished job: only for a job that ran, not a test print, with the setup
// made; the title is the output file, or "Tisk z " and the drawing name.
void NotifyOfficePrint(const TPlotContext& context, std::string_view outputFileName);

void RegisterPlotJobModes();

}  // namespace kv
