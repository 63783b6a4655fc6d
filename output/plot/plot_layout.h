#pragma once
// Plot layout files: a text file that sets the drawing's plot scale, origin and paper and lists
// sheets, each with its windows, scale divisor, layers to show and colour-to-pen lines. The
// keywords are message texts, so a translation of the message file renames them.
//
// The reader is plain data: it lives in the state records of the plot command and the plot run.
#include <cstdint>
#include <string>

#include "foundation/files/file_channel.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kPlotLayoutSlots = 26;

// Item codes (the keyword slots, and three without a keyword).
inline constexpr int kLayoutTitle = 0;
inline constexpr int kLayoutScaleIndex = 1;
inline constexpr int kLayoutReferenceScale = 2;
inline constexpr int kLayoutOriginX = 4;
inline constexpr int kLayoutOriginY = 5;
inline constexpr int kLayoutPaperIndex = 6;
inline constexpr int kLayoutSheet = 9;
inline constexpr int kLayoutSheetScale = 10;
inline constexpr int kLayoutWorldFirst = 11;  // 11..14 the world window, 15..18 the paper window
inline constexpr int kLayoutPaperLast = 18;
inline constexpr int kLayoutLayers = 19;
inline constexpr int kLayoutLayerName = 20;
inline constexpr int kLayoutScaleTexts = 21;
inline constexpr int kLayoutScaleDimTexts = 22;
inline constexpr int kLayoutPens = 23;
inline constexpr int kLayoutEnd = 24;
inline constexpr int kLayoutMultiSheet = 25;
inline constexpr int kLayoutNoItem = 26;
inline constexpr int kLayoutPenLine = 27;

// Item kinds and section kinds.
inline constexpr int kLayoutInteger = 0;
inline constexpr int kLayoutReal = 1;
inline constexpr int kLayoutText = 2;
inline constexpr int kLayoutNone = 3;
inline constexpr int kSectionNone = 0;
inline constexpr int kSectionSheet = 1;
inline constexpr int kSectionLayers = 2;
inline constexpr int kSectionPens = 3;

struct TPlotLayoutValue {
  std::int16_t integer = 0;
  float real = 0;
  TShortString text;
};

struct TPlotLayoutReader {
  TFileChannel file;
  TShortString keywords[kPlotLayoutSlots];
  std::uint8_t ItemCode = kLayoutNoItem;
  std::uint8_t ItemKind = kLayoutNone;
  std::uint8_t SectionKind = kSectionNone;
  TPlotLayoutValue ItemValue;
  std::int16_t ItemMapValue = 0;
};

void LoadPlotLayoutKeywords(TPlotLayoutReader& reader);
// Reads one line of the open file into the result fields. A value that does not convert, or
// that the drawing settings cannot hold (a scale index beyond the scale table, a paper index
// outside 0..23, a real beyond single precision), gives no item.
void ReadPlotLayoutLine(TPlotLayoutReader& reader);
// Opens the file for reading with the keywords loaded; message 2300 and false when it cannot be.
bool OpenPlotLayout(TPlotLayoutReader& reader, const std::string& fileName);
// The plot command's check: the file opens and its leading part names the reference scale.
bool CheckPlotLayoutFile(TPlotLayoutReader& reader, const std::string& fileName);
// The plot run's check: also every sheet has its scale divisor and both windows whole.
// multiSheet: the file marks itself a multi-sheet layout.
bool CheckPlotLayoutSheets(TPlotLayoutReader& reader, const std::string& fileName, bool& multiSheet);

// Times of the plot command, in seconds of the day.
std::int32_t TimeToSeconds(int hours, int minutes, int seconds);
void SecondsToTime(std::int32_t t, int& hours, int& minutes, int& seconds);
std::int32_t CurrentTimeSeconds();
// The clock CurrentTimeSeconds reads, so that a test can stand a plot across midnight; nullptr
// puts the system's time of day back. Returns the clock it replaces.
using TTimeOfDayClock = std::int32_t (*)();
TTimeOfDayClock InstallTimeOfDayClock(TTimeOfDayClock clock);
// The time a plot took is ElapsedSeconds of render/hidden/hidden_line_modes.h, which the hidden
// line run shares.
std::string FormatSecondsHMS(std::int32_t t);
// The info line shows how long a plot took: message 1758 and the time.
void ShowElapsedTime(std::int32_t t);

}  // namespace kv
