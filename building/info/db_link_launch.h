#pragma once
// Starting the outside program of an entity's database link, by the link's kind: kind 4 hands
// the linked name over on the command line, kinds 6, 8 and 9 in a hand-over file whose one line
// is the name padded to 16 characters. Where the program, its folder and its parameters come
// from is configured (messages, path slots and keys of the device configuration); a value or a
// file that cannot be had ends the action without starting anything.
#include <string>
#include <string_view>

namespace kv {

struct TDbLink;

// The link kinds that start a program.
inline constexpr int kDbLinkKindCommandLine = 4;
inline constexpr int kDbLinkKindHandOver = 6;
inline constexpr int kDbLinkKindHandOver8 = 8;
inline constexpr int kDbLinkKindHandOver9 = 9;
inline constexpr int kHandOverNameWidth = 16;

// The text quoted so that the Windows splitting of a parameter text (platform::
// SplitWindowsCommandLine) gives it back as one argument, whatever quotes, blanks and
// backslashes it holds.
std::string QuoteWindowsArgument(std::string_view text);

// The one line of a hand-over file: the name padded with blanks to 16 characters, then CR LF.
std::string HandOverLine(std::string_view name);

// Starts the program of the link (its kind is the link's database type, the linked name its
// table). True when a program was started.
bool OpenDbLink(const TDbLink& link);

}  // namespace kv
