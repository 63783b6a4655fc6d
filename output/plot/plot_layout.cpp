/*
 * Reads plot layout files line by line, turning each line into one item (code, kind and value) in
 * the reader, and passes scale, paper and origin on to the drawing settings as they are read. The
 * keywords come from the message texts and are loaded on opening, so a file must be opened through
 * OpenPlotLayout before lines are read. The current section is kept in the reader between lines
 * and decides how a line without a keyword is understood. Two checks scan a whole file for the
 * items it must have and close it again. The time functions at the end turn times of day into
 * seconds and back, with a clock that can be replaced.
 */
#include "output/plot/plot_layout.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <ctime>
#include <string_view>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "output/print/print_settings.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

// The position in this table is the slot, and the slot is also the item code, so inserting an
// entry would shift all codes after it; Msg(2230), for example, is slot 10. A 0 marks a slot
// without a keyword.
constexpr std::int16_t kLayoutKeywordMessages[kPlotLayoutSlots] = {
    Msg(2220), Msg(2221), Msg(2222), Msg(2223), Msg(2224), Msg(2225), Msg(2226), Msg(2227), Msg(2228), Msg(2229),
    Msg(2230), Msg(2231), Msg(2232), Msg(2233), Msg(2234), Msg(2235), Msg(2236), Msg(2237), Msg(2238), Msg(2239),
    0,         Msg(2294), Msg(2295), Msg(2303), Msg(2240), Msg(2250)};
constexpr std::int16_t kLayoutNoFileMessage = Msg(2300);
constexpr std::int16_t kLayoutNoReferenceMessage = Msg(2297);
constexpr std::int16_t kLayoutNoSheetScaleMessage = Msg(2298);
constexpr std::int16_t kLayoutNoWindowsMessage = Msg(2299);

// The highest paper index a drawing keeps (0 the user's paper, 1..23 the table's).
constexpr int kLayoutPaperIndexMax = 23;

// Digits are not word characters, so a word ends at the first digit: "ABC2" gives "ABC". A line of
// digits only has no word, which is how pen lines are told apart.
bool LayoutWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.'; }
// Signs are taken at any place; a run such as "1-2" is collected whole and then refused by
// LayoutInteger.
bool LayoutIntegerChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }
bool LayoutRealChar(char c) { return LayoutIntegerChar(c) || c == '.' || c == 'E' || c == 'e'; }

// The run of characters of a class after skipping those outside it; pos moves past the run.
template <class Class>
std::string_view LayoutRun(std::string_view line, std::size_t& pos, Class inClass) {
  while (pos < line.size() && !inClass(line[pos])) ++pos;
  // When no character of the class is left, start is the line's end and the result is empty.
  const std::size_t start = pos;
  while (pos < line.size() && inClass(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

// The run of a class right after blanks (a value after "="), pos moves past it.
template <class Class>
std::string_view LayoutValueRun(std::string_view line, std::size_t& pos, Class inClass) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  // Other characters are not skipped here, unlike in LayoutRun: after "=", the text "x5" gives an
  // empty run and so a failed value instead of 5.
  const std::size_t start = pos;
  while (pos < line.size() && inClass(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

// Converts the whole text or fails, leaving value untouched on failure. The work is done in int,
// so 40000 converts and is then refused as too large for 16 bits.
bool LayoutInteger(std::string_view text, std::int16_t& value) {
  // std::from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n < INT16_MIN || n > INT16_MAX) return false;
  value = static_cast<std::int16_t>(n);
  return true;
}

// A real the stored single precision holds: finite and within its range.
bool LayoutReal(std::string_view text, float& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double d = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d);
  // A value such as 1e39 fits a double but exceeds FLT_MAX, and is refused before the cast.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(d) || std::fabs(d) > FLT_MAX)
    return false;
  value = static_cast<float>(d);
  return true;
}

// Blanks at the end stay and become part of the title or layer name.
std::string_view LayoutTrimmedFront(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Text beyond kShortStringMax is cut off.
void LayoutItemText(TPlotLayoutReader& reader, int code, std::string_view text) {
  reader.ItemCode = static_cast<std::uint8_t>(code);
  reader.ItemKind = kLayoutText;
  reader.ItemValue.text = TShortString(text.substr(0, kShortStringMax));
}

// The match is exact, including case, and limited to the slots the caller allows. Slots without a
// keyword are passed over, so they match nothing, not even an empty word.
int LayoutKeywordSlot(const TPlotLayoutReader& reader, std::string_view word, std::initializer_list<int> slots) {
  for (int slot : slots)
    if (!reader.keywords[slot].Empty() && reader.keywords[slot].View() == word) return slot;
  return -1;
}

// With "Sheet" as the keyword, "[Sheet 3]" gives the word "Sheet" and then the number 3. An
// unknown word or a missing number yields no item and leaves the section as it was.
void ReadLayoutSectionLine(TPlotLayoutReader& reader, std::string_view line) {
  // Steps over the opening bracket.
  std::size_t pos = 1;
  const std::string_view word = LayoutRun(line, pos, LayoutWordChar);
  const int slot = LayoutKeywordSlot(reader, word, {kLayoutSheet, kLayoutLayers, kLayoutPens, kLayoutMultiSheet,
                                                    kLayoutEnd});
  // These two take no number and do not change SectionKind. An end line gives the same code as the
  // end of the file.
  if (slot == kLayoutMultiSheet || slot == kLayoutEnd) {
    reader.ItemCode = static_cast<std::uint8_t>(slot);
    return;
  }
  if (slot < 0) return;
  std::int16_t number = 0;
  if (!LayoutInteger(LayoutRun(line, pos, LayoutIntegerChar), number)) return;
  reader.ItemCode = static_cast<std::uint8_t>(slot);
  reader.ItemKind = kLayoutInteger;
  reader.ItemValue.integer = number;
  reader.SectionKind = slot == kLayoutSheet ? kSectionSheet : slot == kLayoutLayers ? kSectionLayers : kSectionPens;
}

// Reads "colour = pen": "3 = 25" stores colour 3 as the item's value and pen 25 as ItemMapValue.
// Blanks around the equals sign are allowed.
void ReadLayoutPenLine(TPlotLayoutReader& reader, std::string_view line) {
  std::size_t pos = 0;
  std::int16_t colour = 0, pen = 0;
  if (!LayoutInteger(LayoutValueRun(line, pos, LayoutIntegerChar), colour)) return;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos >= line.size() || line[pos] != '=') return;
  ++pos;
  if (!LayoutInteger(LayoutValueRun(line, pos, LayoutIntegerChar), pen)) return;
  // Colours 1 to 255 and pens 0 to 999 are accepted; a line outside these ranges gives no item.
  if (colour <= 0 || colour >= 256 || pen < 0 || pen >= 1000) return;
  reader.ItemCode = kLayoutPenLine;
  reader.ItemKind = kLayoutInteger;
  reader.ItemValue.integer = colour;
  reader.ItemMapValue = pen;
}

// A keyword with its value; false when the value does not convert or does not fit the settings.
bool ReadLayoutKeywordValue(TPlotLayoutReader& reader, int slot, std::string_view line, std::size_t pos) {
  // These two count by their presence alone, so no equals sign is looked for.
  if (slot == kLayoutScaleTexts || slot == kLayoutScaleDimTexts) {
    reader.ItemCode = static_cast<std::uint8_t>(slot);
    return true;
  }
  const std::size_t equals = line.find('=', pos);
  if (equals == std::string_view::npos) return false;
  pos = equals + 1;
  // The text is the rest of the line after the first equals sign, so it may contain further ones.
  if (slot == kLayoutTitle || slot == 3) {
    LayoutItemText(reader, slot, LayoutTrimmedFront(line.substr(pos)));
    return true;
  }
  // Scale index, paper index and origin take effect as soon as their line is read, whichever
  // function is reading.
  TDrawingSettings& settings = DrawingSettings();
  if (slot == kLayoutScaleIndex || slot == kLayoutPaperIndex) {
    std::int16_t n = 0;
    if (!LayoutInteger(LayoutValueRun(line, pos, LayoutIntegerChar), n)) return false;
    if (slot == kLayoutScaleIndex) {
      // An index past the scale table would read beyond it wherever the scale is looked up.
      if (!TZoomTable::IsStep(n)) return false;
      settings.SetPlotScaleIndex(n);
    } else {
      if (n < 0 || n > kLayoutPaperIndexMax) return false;
      // A layout names a paper of the table or the user paper, never the printer's.
      ChoosePrinterPaper(false);
      settings.SetPlotPaperIndex(n);
    }
    reader.ItemKind = kLayoutInteger;
    reader.ItemValue.integer = n;
  } else {
    float x = 0;
    // The remaining slots all carry a real. Only the two origin slots reach the settings; the
    // others are just reported in the item.
    if (!LayoutReal(LayoutValueRun(line, pos, LayoutRealChar), x)) return false;
    if (slot == kLayoutOriginX) settings.SetPlotOriginX(x);
    if (slot == kLayoutOriginY) settings.SetPlotOriginY(x);
    reader.ItemKind = kLayoutReal;
    reader.ItemValue.real = x;
  }
  reader.ItemCode = static_cast<std::uint8_t>(slot);
  return true;
}

// A keyword is looked for before a layer name, so it wins even inside a layer section. There, a
// line whose first word is no keyword is taken whole as a layer name; elsewhere it gives no item.
void ReadLayoutOtherLine(TPlotLayoutReader& reader, std::string_view line) {
  std::size_t pos = 0;
  const std::string_view word = LayoutRun(line, pos, LayoutWordChar);
  // No letters at all: a layer name made of digits or signs, or a pen line, depending on the
  // section.
  if (word.empty()) {
    if (reader.SectionKind == kSectionLayers) {
      const std::string_view name = LayoutTrimmedFront(line);
      if (!name.empty()) LayoutItemText(reader, kLayoutLayerName, name);
    } else if (reader.SectionKind == kSectionPens) {
      ReadLayoutPenLine(reader, line);
    }
    return;
  }
  const int slot = LayoutKeywordSlot(reader, word, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                    kLayoutScaleTexts, kLayoutScaleDimTexts});
  if (slot >= 0) {
    if (!ReadLayoutKeywordValue(reader, slot, line, pos)) {
      // A line with a bad value is treated as if it held nothing, and reading goes on.
      reader.ItemCode = kLayoutNoItem;
      reader.ItemKind = kLayoutNone;
    }
    return;
  }
  if (reader.SectionKind == kSectionLayers) LayoutItemText(reader, kLayoutLayerName, LayoutTrimmedFront(line));
}

// The layout file opened for reading; a failure of any kind is the same "cannot be read".
std::int16_t OpenPlotLayoutChannel(TFileChannel& file, const std::string& fileName) {
  // A thrown file error becomes a status, so the caller has a single failure path.
  try {
    return OpenFileChannel(file, fileName, true, 0);
  } catch (const EFileError&) {
    return kChannelReadFailed;
  }
}

// Reads until one of the codes; notes the codes seen on the way.
template <class Seen>
void ReadLayoutUntil(TPlotLayoutReader& reader, std::initializer_list<int> stops, Seen seen) {
  // The stops must include kLayoutEnd: it is what every read returns once the file is used up, and
  // without it the loop would not finish. The line that stops the loop is passed to seen as well.
  for (;;) {
    ReadPlotLayoutLine(reader);
    seen(reader.ItemCode);
    for (int stop : stops)
      if (reader.ItemCode == stop) return;
  }
}

}  // namespace

// On success the file is left open and the caller must close it; on failure it is closed here and
// the message shown.
bool OpenPlotLayout(TPlotLayoutReader& reader, const std::string& fileName) {
  reader.file = TFileChannel();
  if (fileName.empty() || OpenPlotLayoutChannel(reader.file, fileName) != kChannelOk) {
    CloseFileChannel(reader.file);
    ShowInfoMessage(kLayoutNoFileMessage);
    return false;
  }
  LoadPlotLayoutKeywords(reader);
  reader.SectionKind = kSectionNone;
  return true;
}

// Slots without a message are emptied too, so nothing is left over from earlier use of the reader.
void LoadPlotLayoutKeywords(TPlotLayoutReader& reader) {
  for (int slot = 0; slot < kPlotLayoutSlots; ++slot) {
    reader.keywords[slot] = TShortString();
    if (kLayoutKeywordMessages[slot] != 0) AssignMessageText(reader.keywords[slot], kShortStringMax, kLayoutKeywordMessages[slot]);
  }
}

// Resets the item's code and kind but not its value, which means something only when the kind says
// so. A line that is not understood comes back as kLayoutNoItem, not as an error.
void ReadPlotLayoutLine(TPlotLayoutReader& reader) {
  reader.ItemCode = kLayoutNoItem;
  reader.ItemKind = kLayoutNone;
  TShortString text;
  // A file that is not open, its end and a read error all look the same to callers, so their loops
  // finish.
  if (reader.file.handle == 0 || IsChannelEof(reader.file) ||
      ReadChannelLine(reader.file, text, kShortStringMax, kShortStringMax) != kChannelOk) {
    reader.ItemCode = kLayoutEnd;
    return;
  }
  std::string_view line = text.View();
  // A line ending in CR LF may leave the CR behind, where it would become part of a name or title.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!line.empty() && line.front() == '[') ReadLayoutSectionLine(reader, line);
  else ReadLayoutOtherLine(reader, line);
}

// The reference scale counts only if it stands before the first sheet or pen section; nothing read
// later changes the answer.
bool CheckPlotLayoutFile(TPlotLayoutReader& reader, const std::string& fileName) {
  if (!OpenPlotLayout(reader, fileName)) return false;
  bool reference = false;
  ReadLayoutUntil(reader, {kLayoutEnd, kLayoutSheet, kLayoutPens},
                  [&](int code) { reference = reference || code == kLayoutReferenceScale; });
  if (reader.ItemCode != kLayoutEnd) ReadLayoutUntil(reader, {kLayoutEnd, kLayoutSheet, kLayoutLayers}, [](int) {});
  CloseFileChannel(reader.file);
  if (!reference) {
    ShowInfoMessage(kLayoutNoReferenceMessage);
    return false;
  }
  return true;
}

// Beyond the reference scale, each sheet must have its own scale and all window values. A file
// with the reference but no sheets passes. The first failing sheet ends the check, so one message
// is shown.
bool CheckPlotLayoutSheets(TPlotLayoutReader& reader, const std::string& fileName, bool& multiSheet) {
  // Set before opening, so the caller has a defined value when the file cannot be read.
  multiSheet = false;
  if (!OpenPlotLayout(reader, fileName)) return false;
  bool reference = false;
  ReadLayoutUntil(reader, {kLayoutEnd, kLayoutSheet, kLayoutPens}, [&](int code) {
    reference = reference || code == kLayoutReferenceScale;
    multiSheet = multiSheet || code == kLayoutMultiSheet;
  });
  bool usable = reference;
  if (!reference) ShowInfoMessage(kLayoutNoReferenceMessage);
  // Each sheet, from its opening line: its own lines up to its layers, pens or the end.
  while (usable && reader.ItemCode != kLayoutEnd) {
    // The scan may have stopped at pens or at a sheet's layers; move on to the next sheet or the
    // end.
    if (reader.ItemCode != kLayoutSheet) {
      ReadLayoutUntil(reader, {kLayoutEnd, kLayoutSheet}, [](int) {});
      continue;
    }
    bool codes[kLayoutPaperLast + 1] = {};
    ReadLayoutUntil(reader, {kLayoutEnd, kLayoutLayers, kLayoutPens, kLayoutSheet}, [&](int code) {
      // Higher codes are not required of a sheet and would fall outside the array.
      if (code <= kLayoutPaperLast) codes[code] = true;
    });
    if (!codes[kLayoutSheetScale]) {
      ShowInfoMessage(kLayoutNoSheetScaleMessage);
      usable = false;
      break;
    }
    // Every code of the range must have been seen, in whatever order, before the sheet's layers or
    // pens.
    for (int code = kLayoutWorldFirst; code <= kLayoutPaperLast; ++code)
      if (!codes[code]) usable = false;
    if (!usable) {
      ShowInfoMessage(kLayoutNoWindowsMessage);
      break;
    }
    // If the scan already stands on the next sheet's opening line, reading on would skip that
    // sheet.
    if (reader.ItemCode != kLayoutSheet && reader.ItemCode != kLayoutEnd)
      ReadLayoutUntil(reader, {kLayoutEnd, kLayoutSheet}, [](int) {});
  }
  // The failures above use break, not return, so that the file is closed on every path.
  CloseFileChannel(reader.file);
  return usable;
}

// 1:02:03 gives 3600 + 120 + 3 = 3723. The parts are not range checked.
std::int32_t TimeToSeconds(int hours, int minutes, int seconds) { return hours * 3600 + minutes * 60 + seconds; }

// The reverse of TimeToSeconds for t of 0 or more: 3723 gives 1, 2 and 3. Hours do not wrap at 24,
// so 90000 gives 25 hours.
void SecondsToTime(std::int32_t t, int& hours, int& minutes, int& seconds) {
  hours = t / 3600;
  minutes = t % 3600 / 60;
  seconds = t % 60;
}

namespace {
// Null means the system clock is used.
TTimeOfDayClock timeOfDayClock = nullptr;
}  // namespace

// Returns the clock in use before, so the caller can put it back; passing null returns to the
// system clock.
TTimeOfDayClock InstallTimeOfDayClock(TTimeOfDayClock clock) {
  const TTimeOfDayClock before = timeOfDayClock;
  timeOfDayClock = clock;
  return before;
}

// Seconds since local midnight. The count starts again from 0 at midnight, so a later reading can
// be the smaller one.
std::int32_t CurrentTimeSeconds() {
  if (timeOfDayClock != nullptr) return timeOfDayClock();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return TimeToSeconds(local.tm_hour, local.tm_min, local.tm_sec);
}

// Each part has at least two digits: 3723 gives "01:02:03", and 100 hours or more simply take more
// places.
std::string FormatSecondsHMS(std::int32_t t) {
  int h = 0, m = 0, s = 0;
  SecondsToTime(t, h, m, s);
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return two(h) + ":" + two(m) + ":" + two(s);
}

// Expects a duration in seconds, not a time of day.
void ShowElapsedTime(std::int32_t t) { ShowInfoText(MessageText(Msg(1758)) + FormatSecondsHMS(t)); }

}  // namespace kv
