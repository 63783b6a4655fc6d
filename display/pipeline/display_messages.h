#pragma once
// The display's short reports on the info and prompt lines: an entity that could not be drawn,
// counts, lengths, switches, and the texts of file and drive errors. (An entity that could not be
// stored is the database's report, ReportEntityNotStored.)
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"

namespace kv {

// Message 5000 + code, the word of the entity type, message 5291.
void ReportEntityError(std::int16_t code, TEntityType type);
// The message that names an entity type in these reports.
std::int16_t EntityErrorTypeWord(TEntityType type);
// "<n>" and message 5149.
void ShowCountInfo(std::int32_t n);
// Flips the flag and shows message onMsg + 5000 when it became set, offMsg + 5000 when not.
void ToggleWithSecondaryMessage(bool& flag, std::int16_t onMsg, std::int16_t offMsg);
void ShowPromptSecondaryMessage(std::int16_t n);
void ShowInfoSecondaryMessage(std::int16_t n);
// prefix, the length in the drawing's current unit, a full stop.
void ShowLengthInfo(std::string_view prefix, float length);
// The error of a drive: the low byte of |code| picks the message (1759..1771), |code| div 256 the
// drive letter, then message 924.
void FormatDriveErrorText(std::int32_t code, TShortString& text);
// The text of a file error on the info line and in the trace. Codes above 4096 are drive errors,
// 2049..4096 the file system's, 1..2048 the program's; a negative code does not quote the name.
void ShowFileErrorText(std::int32_t code, std::string_view fileName);
// The text ShowFileErrorText shows.
void BuildFileErrorText(std::int32_t code, std::string_view fileName, TShortString& text);

}  // namespace kv
