#pragma once
// The function-key file picker. Mode 588 shows the names of the files of a folder that match a
// mask on the keys F1 to Shift+F5, 15 a page, and takes a key or a typed name of at most 8
// characters; Shift+F8 chooses another folder. A list file (path slot 6, the name of message 1851)
// may put names first in its own order ("NAME"), insert empty places ("^") and hide names
// (">NAME"); the other names follow sorted without case. Mode 587 is the entry callers request: it
// takes the folder from a path slot and the mask from a message, runs mode 588 and stores the
// folder the user ended in back into the slot.
//
// Names found on the disk are upper-cased on the keys; the full path handed back is in lower case,
// which the file layer finds again without case.
//
// RegisterFilePickerModes registers modes 587 and 588.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kFilePickerMode = 587;
inline constexpr std::int16_t kFileNamePickerMode = 588;
// At most so many names are listed; the first found.
inline constexpr int kPickerMaxNames = 200;
inline constexpr int kPickerPageSize = 15;
// The path slot of the list file and the message that names it.
inline constexpr int kPickerListSlot = 6;
inline constexpr std::int16_t kPickerListFileMessage = Msg(1851);

// The block of mode 587, filled by the caller.
struct TFilePickerRequest {
  TShortString name;                 // in: the name proposed; out: the name chosen
  std::int16_t pathSlot = 0;         // the folder's slot, which receives the folder back
  std::int16_t maskMessage = 0;      // the message whose text is the mask (".EXT")
  std::int16_t prompt = 0;           // 0 keeps the input line's text
  std::uint8_t showList = 0;
  std::uint8_t strict = 0;
  TShortString* fullPath = nullptr;  // out
  std::uint8_t appendMask = 0;
  std::uint8_t resultKind = 0;  // out: 0 a name was chosen, 2 a key ended the picker
  std::int16_t resultKey = 0;   // out
};
void RequestFilePicker(std::string_view name, std::int16_t pathSlot, std::int16_t maskMessage, std::int16_t prompt,
                       std::uint8_t showList, std::uint8_t strict, TShortString* fullPath, std::uint8_t appendMask,
                       TFilePickerRequest& block, std::int16_t& result);

// The name upper-cased is a short file name: at most 8 characters (else message 111), not empty
// (112), and without control characters, blanks or any of "+,./:;<=>[\]| (114). error gets the
// message's text.
bool IsValidShortName(std::string_view name, TShortString& error);
// The message number IsValidShortName would report, 0 for a valid name.
std::int16_t ShortNameError(std::string_view name);

// The names of the folder's files that match the mask (".EXT"), as the picker lists them: 8
// characters each, blank-padded, upper case, at most 200, ordered by the list file (its lines
// given here) and sorted after the names it placed.
std::vector<std::string> FolderNames(std::string_view folder, std::string_view mask);
void ApplyPickerList(std::vector<std::string>& names, const std::vector<std::string>& lines);

void RegisterFilePickerModes();

}  // namespace kv
