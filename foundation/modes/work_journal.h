#pragma once
// The work journal: a per-user text file of fixed-width records, written only. Every save of a
// drawing appends a block with the date, the drawing and its time counters; the journal mode lets
// the user record a work period with a task name, comment lines and its end.
//
// The file is the folder of path slot 26 (PATHJOURNAL), the user name and ".JNL". Nothing is
// written without a user name. The user name comes from the configuration, so it is reduced to
// file-name characters before it names a file: a name such as "../x" names "x.JNL" in the journal
// folder, never a file elsewhere.
//
// A record is 80 characters, blank-padded on the right (a longer text is cut), and CR LF: 82 bytes.
// Appending starts at the end of the last complete record (file size div 82), so stray bytes after
// it are overwritten. Texts are OEM.
//
// The drawing's short name and time counters are asked of TJournalDrawingPort, the
// echo of a work period goes to the text console (TTextConsolePort) when two screens
// are configured.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/files/file_channel.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kJournalMode = 107;
inline constexpr int kJournalPathSlot = 26;
inline constexpr int kJournalRecordText = 80;
inline constexpr int kJournalRecordSize = 82;
inline constexpr std::string_view kJournalExtension = ".JNL";

// The event texts of a save block: a save when a drawing is closed, when the program quits and
// when the automation server saves; and the global command's entry.
inline constexpr std::string_view kJournalSaveEvent = "S";
inline constexpr std::string_view kJournalCommandEvent = "J";

// The drawing file's extension, which the save block appends to the drawing's name.
inline constexpr std::int16_t kDrawingExtensionMessage = Msg(274);
inline constexpr std::int16_t kJournalEndPromptMessage = Msg(1867);
inline constexpr std::int16_t kJournalElapsedMessage = Msg(1868);
inline constexpr std::int16_t kJournalNotCreatedMessage = Msg(1881);
inline constexpr std::int16_t kJournalTaskPromptMessage = Msg(1882);
inline constexpr std::int16_t kJournalCommentPromptMessage = Msg(1883);

// The program key code ("@") that ends a work period.
inline constexpr std::int16_t kJournalEndKey = 64;
inline constexpr int kJournalTaskNameLength = 8;
inline constexpr int kJournalCommentLength = 60;
// The text console's last line for the echo; lines 2 to it scroll once it is reached.
inline constexpr int kJournalLastScreenLine = 24;

// A reading of the journal's clock: local time.
struct TJournalTime {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
};

// The current local time (or the clock a test set).
TJournalTime JournalNow();

// ---- The file --------------------------------------------------------------------------------

// The user name without the characters that cannot stand in a file name or would reach outside
// its folder: control characters, blanks, ".", and \ / : * ? " < > |.
std::string JournalUserFileName(std::string_view userName);
// The journal of the current user: GetPath(26), the reduced user name and ".JNL"; empty when the
// user name is empty or nothing of it is left.
std::string JournalFileName();

// Opens the journal, or creates it (and its folder, when that is missing) when it does not exist
// or is empty, positioned at the end of its last complete record. False, after info message 1881, when it can be neither opened nor
// created; the channel is then closed.
bool OpenJournal(TFileChannel& journal);
// One record: the text blank-padded or cut to 80 characters, then CR LF. The channel's status.
std::int16_t WriteJournalRecord(TFileChannel& journal, std::string_view text);
// The 82 bytes of a record.
std::string JournalRecordBytes(std::string_view text);

// The save block of the open drawing (three records) with the event text, when there is a
// journal: opened or created, written and closed.
void AppendJournalRecord(std::string_view event);

// ---- Texts and times -------------------------------------------------------------------------

// "<C>dd.mm.yyyy <ST>hh:mm:ss" for a start, "<ET>" for an end.
void FormatDateTimeStamp(TShortString& text, const TJournalTime& time, bool isStart);
// text becomes the stamp of the current time.
void DateTimeStamp(TShortString& text, bool isStart);
// Appends a duration: hours (at least two digits), ":", minutes, ":", seconds (two digits each).
// A value in minutes shows 00 as seconds. A negative value counts as 0.
void FormatDuration(TShortString& text, std::int64_t value, bool inMinutes);
std::int32_t NowSecondsOfDay();
void SecondsToHms(std::int32_t seconds, std::int32_t& hour, std::int32_t& minute, std::int32_t& second);
std::int32_t HmsToSeconds(std::int32_t hour, std::int32_t minute, std::int32_t second);
// end - start, plus a day when end < start (a work period across midnight).
std::int32_t ElapsedSecondsOfDay(std::int32_t start, std::int32_t end);
// Pads the text with ch to `length` characters, on the left or the right; a longer text stays.
void PadChars(TShortString& text, int length, char ch, bool left);
// The echo of a record on the text console: column 1, line row + 1; a row beyond 23 scrolls lines
// 2 to 24 up and writes on line 24.
void WriteJournalScreenLine(std::string_view text, int row);

// ---- Mode 107 --------------------------------------------------------------------------------
// A work period: the task name, comment lines until an empty one, then the mode waits; after any
// event it asks for a key, and "@" ends the period (the drawing's work-period counter grows by its
// seconds, the info line shows them). A cancel closes the journal, writing the end record first.

struct TJournalModeState {
  std::int16_t step;
  std::int32_t startSecond;
  std::int32_t endSecond;
  std::int32_t elapsed;
  std::int16_t row;  // the text console's line for the next echo, less one
  TShortString text;
  TStringRequest textBlock;
  TInputEvent event;
  std::int16_t key;
  TFileChannel journal;  // open from the start record to the end record
};
static_assert(std::is_trivially_destructible_v<TJournalModeState>);

// Registers mode 107; false when the number is taken.
bool RegisterJournalModes();

namespace testing {
// The journal's clock; an empty function puts the local time back.
void SetJournalClock(std::function<TJournalTime()> clock);
}  // namespace testing

}  // namespace kv
