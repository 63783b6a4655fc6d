#pragma once
// The default list files and the settings-group file: small text files read and written line by
// line through the text channel (foundation/files/file_channel.h), reals in the channel's text form.
//
// Scale list: a header line (ignored; written as 0), then per scale a line with 12 times the scale
// value and a line with its 8-character name, ended by a line -1 (or the end of the file, or the
// 18th scale). A scale that is not positive ends reading as a bad line does: it would leave a stale
// zoom step or give a negative zoom factor.
//
// Value lists: a header line, then one real per line, ended by -1 (or the end of the file, or the
// limit). The further value list knows no end mark: it is read to the end of the file or the limit
// and takes a -1 as a value, so it is shipped without one.
//
// Settings-group file: one item per line, version 1 only (see list_files.cpp for the items and
// where they sit in the drawing's blobs 4, 5, 6 and 8).
//
// Names are OEM paths. A file that cannot be opened or created shows the file error with its name
// (the Quiet readers leave that to their caller) and gives false; a file that opens but holds a bad
// line keeps what was read before that line and counts as read. Every write goes to a temporary
// file beside the list that is renamed over it only when written whole, so a failed write (a full
// disk) leaves the old list as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/system_variables.h"

namespace kv {

// The messages naming the default list files, and the extensions under which the list commands
// write a user's lists (the default list name ends in the same extension, so that a user's list
// saved under the default's name replaces it).
inline constexpr int kScaleListReadName = 526;
inline constexpr int kScaleListWriteName = 829;
inline constexpr int kAngleListReadName = 804;
inline constexpr int kAngleListWriteName = 810;
inline constexpr int kLengthListReadName = 805;
inline constexpr int kLengthListWriteName = 814;
inline constexpr int kRealStepListReadName = 865;

// The folders of the lists: the user's first, the language folder when the user's has none.
inline constexpr int kPathSlotLanguage = 6;
inline constexpr int kPathSlotUserLists = 12;

inline constexpr int kListEntries = 18;
inline constexpr int kScaleNameLength = 8;
inline constexpr int kSettingsGroupVersion = 1;
inline constexpr int kSettingsGroupDescriptionMax = 132;

using TValueListHolder = TSystemVariables::TRealStepList;

// How a value list ends: at a line -1, or only at the end of the file (the further list).
enum class TValueListEnd { kMinusOne, kFileEnd };

// The list's file name: a path slot's folder and a message's text.
std::string ListFileName(int pathSlot, int message);

// Into the zoom table: step n := the value / 12 and its name; the count into the drawing
// settings; the steps after the count factor 0 and inverse scale 1. On false nothing changed.
bool ReadScaleList(std::string_view name);
// The drawing settings' count of steps (clamped to 0..18), each as it is read: 12 times its scale
// value (32 / its inverse scale) and its name.
bool WriteScaleList(std::string_view name);

// Up to limit (at most 18) values into the holder with their count. On false nothing changed.
bool ReadValueList(TValueListHolder& holder, std::string_view name, int limit,
                   TValueListEnd end = TValueListEnd::kMinusOne);
// The holder's count of values (clamped to 0..18) and the end mark.
bool WriteValueList(const TValueListHolder& holder, std::string_view name);

// Without the file error when the file cannot be opened: the caller tries another folder first.
// The Windows code of the open, or 0.
std::int32_t ReadScaleListQuiet(std::string_view name);
std::int32_t ReadValueListQuiet(TValueListHolder& holder, std::string_view name, int limit, TValueListEnd end);

// A complete file of version 1 goes into the drawing's blobs 4, 5, 6 and 8, and its description
// into description. A file of another version, or one that ends early or holds a bad line, changes
// nothing and gives false.
bool ReadSettingsGroupFile(std::string_view name, std::string& description);
// The drawing's blobs, or their defaults when it holds none, with the description.
bool WriteSettingsGroupFile(std::string_view name, std::string_view description);
// Only the description of a file of version 1.
bool ReadSettingsGroupDescription(std::string_view name, std::string& description);

}  // namespace kv
