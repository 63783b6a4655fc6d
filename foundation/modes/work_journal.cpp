/*
 * Writes the per-user journal in two ways that share one opening routine and one record writer.
 * AppendJournalRecord opens the file, writes a three-record block and closes it within a single
 * call. Mode 107 keeps its channel open in TJournalModeState from one step to the next: each step
 * notes in s.step which answer it waits for, issues a request and returns the result, and
 * StepJournal goes on from there. Stamps, durations and the period's seconds are read through
 * JournalNow, so a clock set by SetJournalClock governs them alike.
 */
#include "foundation/modes/work_journal.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "foundation/core/context.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/database.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"

namespace kv {
namespace {

constexpr int kSecondsPerDay = 86400;
constexpr int kTwoScreens = 2;
// The blanks that indent the records that follow a block's first one.
constexpr std::string_view kIndent = "           ";
// Eight characters of task name and " @ " make 11, as do the eight of the short name, a blank, a
// one-letter event and a blank. Records with this indent therefore line up under the stamp of the
// block's first record.
static_assert(kIndent.size() == 11);

// The steps of mode 107.
constexpr std::int16_t kStepTaskName = 1;
// Repeats itself until an empty comment is given.
constexpr std::int16_t kStepComment = 2;
// This step and the next alternate: an event leads to the key question, and a key other than the
// end key leads back to waiting.
constexpr std::int16_t kStepWait = 3;
constexpr std::int16_t kStepEndKey = 4;

struct TWorkJournalState {
  // Tested at each reading, so a change takes effect with the next JournalNow call.
  std::function<TJournalTime()> clock;
};

TWorkJournalState& WorkJournalState() { return Ctx().State<TWorkJournalState>(); }

// The cast matters where char is signed: the OEM byte 0x8F would be negative there and be dropped
// as a control character, while as 143 it is kept.
bool IsFileNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u == 127) return false;
  return std::string_view("\\/:*?\"<>|.").find(c) == std::string_view::npos;
}

// The value with leading zeros to `width` digits.
void AppendDigits(TShortString& text, std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  // A value that is already wide enough stays whole: with width 2, 7 becomes "07" and 100 stays
  // "100". The test also keeps the unsigned subtraction from wrapping round.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  AppendText(text, kShortStringMax, digits);
}

// DateTimeStamp replaces its target, so the stamp is built in a string of its own; passing text
// directly would lose the indent or event already in it.
void AppendEndStamp(TShortString& text) {
  TShortString stamp;
  DateTimeStamp(stamp, false);
  AppendText(text, kShortStringMax, stamp.View());
}

// Minutes since the open drawing was opened. A drawing whose opening time was never set has been
// open for no time, rather than since the year 0.
std::int64_t MinutesSinceOpening(const TJournalTime& now) {
  const std::uint32_t opened = Sys().drawingOpenedTime;
  std::uint32_t word = 0;
  if (opened == 0 || !PackDateTime(word, now.year, now.month, now.day, now.hour, now.minute)) return 0;
  // Seconds are not packed, so 08:04:09 against an opening at 07:00 gives 64 minutes. A clock that
  // now stands before the opening time counts as 0.
  return std::max<std::int64_t>(0, PackedMinutesBetween(word, opened));
}

// ---- Mode 107 ----------------------------------------------------------------------------------

void Echo(TJournalModeState& s, std::string_view record) {
  if (Sys().monitors != kTwoScreens) return;
  WriteJournalScreenLine(record, s.row);
  // Past the last line every echo scrolls; the row need not grow any further.
  if (s.row <= kJournalLastScreenLine) ++s.row;
}

void WriteEchoed(TJournalModeState& s, const TShortString& record) {
  WriteJournalRecord(s.journal, record.View());
  Echo(s, record.View());
}

// Shared by the normal end and by a cancel. It needs the channel still open, so both callers run
// it before CloseFileChannel. The end record goes to the file only and is not echoed.
void WriteEndRecord(TJournalModeState& s) {
  TShortString record(kIndent);
  AppendEndStamp(record);
  WriteJournalRecord(s.journal, record.View());
}

std::int16_t AskText(TJournalModeState& s, std::int16_t step, std::int16_t prompt, int maxLength) {
  s.step = step;
  ShowPromptMessage(prompt);
  // The field still holds the previous answer. TakeComment reads an empty text as the end of the
  // comments, so each question starts from an empty one.
  s.text = TShortString();
  // Unless the request puts another value here, the mode ends.
  std::int16_t result = kModeLeave;
  RequestEditString(&s.text, static_cast<std::int16_t>(maxLength), s.textBlock, result);
  return result;
}

// Unlike AskText, this also clears the key menu and resets the console before the period's first
// echo is written.
std::int16_t AskTaskName(TJournalModeState& s) {
  ClearKeyMenu();
  RefreshKeyMenu();
  s.step = kStepTaskName;
  ShowPromptMessage(kJournalTaskPromptMessage);
  TextConsolePort().ResetCrtScreen(kCrtJournalScreen);
  s.text = TShortString();
  std::int16_t result = kModeLeave;
  RequestEditString(&s.text, kJournalTaskNameLength, s.textBlock, result);
  return result;
}

// The event's content is not looked at; its arrival alone moves the mode on to the key question.
std::int16_t WaitForEvent(TJournalModeState& s) {
  s.step = kStepWait;
  std::int16_t result = kModeLeave;
  RequestInputEvent(s.event, 1, result);
  return result;
}

// The task name is in: the journal is opened and the start record written.
std::int16_t StartPeriod(TJournalModeState& s) {
  // OpenJournal has already shown its message and closed the channel, so there is nothing to undo
  // here.
  if (!OpenJournal(s.journal)) return kModeLeave;
  TShortString record;
  // Cut and then padded, so the name fills exactly eight columns; an empty name becomes eight
  // blanks.
  AppendText(record, kShortStringMax, s.text.View().substr(0, kJournalTaskNameLength));
  PadChars(record, kJournalTaskNameLength, ' ', false);
  AppendText(record, kShortStringMax, " @ ");
  TShortString stamp;
  DateTimeStamp(stamp, true);
  AppendText(record, kShortStringMax, stamp.View());
  // The name, " @ " and the 26 characters of the stamp take 37 columns, the two tags 8 more. That
  // leaves 35 of the record's 80 for the user and station names together; what goes beyond is cut.
  AppendText(record, kShortStringMax, " <U>");
  AppendText(record, kShortStringMax, Sys().userName.View());
  AppendText(record, kShortStringMax, " <S>");
  AppendText(record, kShortStringMax, Sys().stationName.View());
  WriteEchoed(s, record);
  return AskText(s, kStepComment, kJournalCommentPromptMessage, kJournalCommentLength);
}

std::int16_t TakeComment(TJournalModeState& s) {
  if (s.text.Empty()) return WaitForEvent(s);
  TShortString record(kIndent);
  // The indent and 60 characters make 71, so a full comment fits into one record.
  AppendText(record, kShortStringMax, s.text.View().substr(0, kJournalCommentLength));
  WriteEchoed(s, record);
  return AskText(s, kStepComment, kJournalCommentPromptMessage, kJournalCommentLength);
}

std::int16_t EndPeriod(TJournalModeState& s) {
  s.endSecond = NowSecondsOfDay();
  s.elapsed = ElapsedSecondsOfDay(s.startSecond, s.endSecond);
  // This is the one place where the period reaches the drawing's counter; a cancelled period
  // writes its end record but adds no time.
  JournalDrawingPort().AddToTimeCounter(kWorkPeriodCounter, s.elapsed);

  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  SecondsToHms(s.elapsed, hours, minutes, seconds);
  TShortString hourText;
  AppendInteger(hourText, kShortStringMax, hours);
  // Hours are padded with blanks, minutes and seconds with zeros: 5405 seconds show as "  1:30:05"
  // after the message text.
  PadChars(hourText, 3, ' ', true);
  TShortString info;
  AssignMessageText(info, kShortStringMax, kJournalElapsedMessage);
  AppendText(info, kShortStringMax, hourText.View());
  AppendText(info, kShortStringMax, ":");
  AppendDigits(info, minutes, 2);
  AppendText(info, kShortStringMax, ":");
  AppendDigits(info, seconds, 2);
  ShowInfoText(info.View());

  WriteEndRecord(s);
  CloseFileChannel(s.journal);
  if (Sys().monitors == kTwoScreens) TextConsolePort().ResetCrtScreen(kCrtClearScreen);
  return kModeLeave;
}

}  // namespace

TJournalTime JournalNow() {
  if (const auto& clock = WorkJournalState().clock) return clock();
  TJournalTime t;
  std::int16_t millisecond = 0;
  DecodeNow(t.hour, t.minute, t.second, t.day, t.month, t.year, millisecond);
  return t;
}

// ---- The file ----------------------------------------------------------------------------------

std::string JournalUserFileName(std::string_view userName) {
  std::string name;
  // Characters are dropped, not replaced: "C:j*n?" becomes "Cjn".
  for (char c : userName)
    if (IsFileNameChar(c)) name += c;
  return name;
}

std::string JournalFileName() {
  const std::string user = JournalUserFileName(Sys().userName.View());
  // Stops before the path is joined, as the result would otherwise be a file named by the
  // extension alone.
  if (user.empty()) return {};
  return IncludeTrailingBackslash(GetPath(kJournalPathSlot)) + user + std::string(kJournalExtension);
}

bool OpenJournal(TFileChannel& journal) {
  // Starts from a blank channel, so the CloseFileChannel call after a failure does not meet values
  // left from earlier use.
  journal = TFileChannel{};
  const std::string name = JournalFileName();
  bool open = false;
  if (!name.empty()) {
    const std::int64_t size = GetFileSizeByName(name);
    if (size > 0) {
      // The seek counts in records, so the record size has to be set before it. A file of 170
      // bytes gives 170 / 82 = 2, and writing starts at byte 164. The chain stops at the first
      // step that fails.
      open = OpenFileChannel(journal, name, false, 2) == kChannelOk &&
             SetRecordSize(journal, kJournalRecordSize) == kChannelOk &&
             SeekRecord(journal, static_cast<std::int32_t>(size / kJournalRecordSize)) == kChannelOk;
    } else {
      // A home prepared before the journal had its folder lacks it: the journal makes it (one
      // level, in a folder that exists).
      const std::string folder = IncludeTrailingBackslash(GetPath(kJournalPathSlot));
      if (!folder.empty() && !platform::FolderExists(OemNameToSystem(folder))) {
        // The outcome is not tested here: if the folder could not be made, creating the file in it
        // fails and leads to the message below.
        platform::MakeFolder(OemNameToSystem(folder));
      }
      open = CreateFileChannel(journal, name, false) == kChannelOk &&
             SetRecordSize(journal, kJournalRecordSize) == kChannelOk;
    }
  }
  // Also covers a channel that was opened but whose record size or position could not be set.
  if (!open) {
    CloseFileChannel(journal);
    ShowInfoMessage(kJournalNotCreatedMessage);
  }
  return open;
}

std::string JournalRecordBytes(std::string_view text) {
  std::string record(text.substr(0, kJournalRecordText));
  // Pads a short text; a long one was cut above. With CR LF the length is exactly
  // kJournalRecordSize, the byte count WriteJournalRecord passes along with this buffer.
  record.resize(kJournalRecordText, ' ');
  record += "\r\n";
  return record;
}

std::int16_t WriteJournalRecord(TFileChannel& journal, std::string_view text) {
  const std::string record = JournalRecordBytes(text);
  return WriteChannelBytes(journal, kJournalRecordSize, record.data());
}

void AppendJournalRecord(std::string_view event) {
  // Tested before OpenJournal, which would show the message for an empty file name. A missing user
  // name is thus silent, while one that reduces to nothing is reported.
  if (Sys().userName.Empty()) return;
  TFileChannel journal;
  if (!OpenJournal(journal)) return;
  TJournalDrawingPort& drawing = JournalDrawingPort();

  TShortString first(drawing.DrawingShortName().substr(0, 8));
  PadChars(first, 8, ' ', false);
  AppendText(first, kShortStringMax, " ");
  AppendText(first, kShortStringMax, event);
  AppendText(first, kShortStringMax, " ");
  AppendEndStamp(first);
  WriteJournalRecord(journal, first.View());

  std::string where(kIndent);
  where += "<D>";
  where += GetPath(0);
  where += Sys().drawingName.View();
  where += MessageText(kDrawingExtensionMessage);
  // The path is joined in a std::string and cut before it becomes a short string. The indent and
  // tag take 14 columns, leaving 66 for folder, name and extension.
  TShortString second(std::string_view(where).substr(0, kJournalRecordText));
  UpperCaseOem(second);
  WriteJournalRecord(journal, second.View());

  const std::int64_t sinceOpening = MinutesSinceOpening(JournalNow());
  TShortString third(kIndent);
  AppendText(third, kShortStringMax, "<TT>");
  // Both values are in minutes: 64 since opening and 100 of editing give 164, shown as 02:44:00.
  // The three counters below are formatted as seconds.
  FormatDuration(third, sinceOpening + drawing.EditingMinutes(), true);
  AppendText(third, kShortStringMax, " <AT>");
  FormatDuration(third, sinceOpening, true);
  static constexpr std::pair<std::string_view, TDrawingTimeCounter> kCounters[] = {
      {" <HT>", TDrawingTimeCounter::HT}, {" <PT>", TDrawingTimeCounter::PT}, {" <UT>", TDrawingTimeCounter::UT}};
  for (const auto& [tag, counter] : kCounters) {
    AppendText(third, kShortStringMax, tag);
    FormatDuration(third, drawing.TimeCounter(counter), false);
  }
  WriteJournalRecord(journal, third.View());
  CloseFileChannel(journal);
}

// ---- Texts and times ---------------------------------------------------------------------------

void FormatDateTimeStamp(TShortString& text, const TJournalTime& time, bool isStart) {
  text = TShortString("<C>");
  AppendDigits(text, time.day, 2);
  AppendText(text, kShortStringMax, ".");
  AppendDigits(text, time.month, 2);
  AppendText(text, kShortStringMax, ".");
  AppendDigits(text, time.year, 4);
  AppendText(text, kShortStringMax, isStart ? " <ST>" : " <ET>");
  AppendDigits(text, time.hour, 2);
  AppendText(text, kShortStringMax, ":");
  AppendDigits(text, time.minute, 2);
  AppendText(text, kShortStringMax, ":");
  AppendDigits(text, time.second, 2);
}

void DateTimeStamp(TShortString& text, bool isStart) { FormatDateTimeStamp(text, JournalNow(), isStart); }

void FormatDuration(TShortString& text, std::int64_t value, bool inMinutes) {
  // Has to come before the divisions, whose remainders would be negative for a negative value.
  value = std::max<std::int64_t>(value, 0);
  const std::int64_t seconds = inMinutes ? value * 60 : value;
  AppendDigits(text, seconds / 3600, 2);
  AppendText(text, kShortStringMax, ":");
  AppendDigits(text, seconds / 60 % 60, 2);
  AppendText(text, kShortStringMax, ":");
  AppendDigits(text, seconds % 60, 2);
}

std::int32_t NowSecondsOfDay() {
  // One reading supplies all three parts; separate readings could fall on either side of a full
  // minute.
  const TJournalTime now = JournalNow();
  return HmsToSeconds(now.hour, now.minute, now.second);
}

void SecondsToHms(std::int32_t seconds, std::int32_t& hour, std::int32_t& minute, std::int32_t& second) {
  hour = seconds / 3600;
  minute = seconds / 60 % 60;
  second = seconds % 60;
}

std::int32_t HmsToSeconds(std::int32_t hour, std::int32_t minute, std::int32_t second) {
  return hour * 3600 + minute * 60 + second;
}

std::int32_t ElapsedSecondsOfDay(std::int32_t start, std::int32_t end) {
  // From 23:59:30 (86370) to 00:00:15 (15) this gives 15 - 86370 + 86400 = 45. Only times of day
  // go in, so the two must lie less than a day apart.
  return end < start ? end - start + kSecondsPerDay : end - start;
}

void PadChars(TShortString& text, int length, char ch, bool left) {
  length = std::min(length, kShortStringMax);
  // Also guarantees that the count of pad characters below is positive.
  if (text.Length() >= length) return;
  if (!left) {
    PadStringTo(text, kShortStringMax, static_cast<std::int16_t>(length), ch);
    return;
  }
  const std::string padded = std::string(static_cast<std::size_t>(length - text.Length()), ch) + text.Str();
  text = TShortString(padded);
}

void WriteJournalScreenLine(std::string_view text, int row) {
  TTextConsolePort& console = TextConsolePort();
  const std::string_view line = text.substr(0, kJournalRecordText);
  if (row < kJournalLastScreenLine) {
    console.WriteCrtText(1, row + 1, line);
    return;
  }
  console.ScrollCrtRegion(2, kJournalLastScreenLine);
  console.WriteCrtText(1, kJournalLastScreenLine, line);
}

// ---- Mode 107 ----------------------------------------------------------------------------------

namespace {

std::int16_t EnterJournal(TJournalModeState& s) {
  if (Sys().userName.Empty()) return kModeLeave;
  if (JournalFileName().empty()) {
    // Reported before any question is asked; the file itself is opened only after the task name is
    // in.
    ShowInfoMessage(kJournalNotCreatedMessage);
    return kModeLeave;
  }
  s.row = 1;
  // Taken before the task name is asked, so the time spent on that answer counts in the elapsed
  // seconds. The start record's stamp is read later, in StartPeriod.
  s.startSecond = NowSecondsOfDay();
  return AskTaskName(s);
}

void CancelJournal(TJournalModeState& s) {
  // The period ends where it was cancelled, and the file is never left open.
  if (s.journal.handle != 0) {
    WriteEndRecord(s);
    CloseFileChannel(s.journal);
  }
}

// s.step names the request that has just been answered, not the one to issue next.
std::int16_t StepJournal(TJournalModeState& s) {
  switch (s.step) {
    case kStepTaskName:
      return StartPeriod(s);
    case kStepComment:
      return TakeComment(s);
    case kStepWait: {
      ShowPromptMessage(kJournalEndPromptMessage);
      s.step = kStepEndKey;
      std::int16_t result = kModeLeave;
      RequestGetKey(s.key, result);
      return result;
    }
    case kStepEndKey:
      return s.key == kJournalEndKey ? EndPeriod(s) : WaitForEvent(s);
    default:
      return kModeLeave;
  }
}

}  // namespace

bool RegisterJournalModes() {
  return RegisterMode(kJournalMode, DefineMode<TJournalModeState, void>(EnterJournal, StepJournal, CancelJournal));
}

namespace testing {
void SetJournalClock(std::function<TJournalTime()> clock) { WorkJournalState().clock = std::move(clock); }
}  // namespace testing

}  // namespace kv
