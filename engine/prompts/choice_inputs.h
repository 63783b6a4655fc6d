#pragma once
// The choice inputs of the function-key menu: a folder chosen in the directory tree (mode 583), a
// colour (508), a line type from a paged list (509) and the yes/no (530) and yes/no/cancel (531)
// questions, answered by a key or by the first letter of an answer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Registers modes 583, 508, 509, 530 and 531.
void RegisterChoiceModes();

// The first non-blank character of an answer label (8 characters), upper-cased; 0 for none.
char AnswerLetter(std::string_view label);
// The key numbers of yes and no: the numbers in messages 1776 and 1777, else 5 and 6.
void YesNoKeyNumbers(int& yesKey, int& noKey);

// ---- The directory tree ------------------------------------------------------------------------
//
// Folders are written with "/" ("\" typed is read as one) and always end in "/"; a drive letter
// has no meaning and is dropped. The browser never changes the process's folder.

inline constexpr int kBrowserMaxNames = 200;
inline constexpr int kBrowserPageKeys = 15;

enum class TBrowserEntryKind : std::uint8_t { root, parent, folder };
struct TBrowserEntry {
  TBrowserEntryKind kind = TBrowserEntryKind::folder;
  std::string name;  // OEM, in full
  std::string key;   // what its key shows: 8 characters, upper-cased, blank-padded
};
// The entries of a folder: the way to the root and ".." unless it is the root, then its
// subfolders sorted by their keys (a tie by the full name); at most kBrowserMaxNames.
std::vector<TBrowserEntry> ListDirectory(std::string_view folder);

// The folder `text` names, seen from `current`: "/" separators, no drive, ".." and "." resolved,
// ending in "/". False when it would exceed 255 characters (never cut).
bool NormaliseFolderPath(std::string_view text, std::string_view current, std::string& folder);
// 0 the folder exists (`folder` receives it), 3 it does not, 206 the path is too long; an empty
// or blank text is accepted as the current folder.
int EnterDirectory(std::string_view text, std::string_view current, std::string& folder);
// 20 empty, 10 a character other than a letter, digit, "-", "_" or "/" (a leading "../" allowed),
// 0 created, 5 it exists already, else the file error of creating it.
int CheckNewDirectoryName(std::string_view text, std::string_view current, std::string& folder);

}  // namespace kv
