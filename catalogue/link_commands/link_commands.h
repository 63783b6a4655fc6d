#pragma once
// The database-link commands: mode 1079 picks a record of a dBase article table in the database
// navigator, mode 1124 lets the quantity article program choose a quantity article, mode 1128 runs
// an article program and links its answer. Each writes the current kind's link (1124 the quantity
// link). The element banks request them with a parameter: 0 the user chooses the table or program,
// 1 the kind's link decides, 2 the default article table (1079 only), 3 both.
//
// The article programs are outside programs: they are started only from their own folders, the
// answer file of an earlier run is removed before the start, and the answer is read after the
// program has ended (Esc stops the wait and links nothing).
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kArticleTableMode = 1079;
inline constexpr std::int16_t kQuantityArticleMode = 1124;
inline constexpr std::int16_t kArticleProgramMode = 1128;

// The path slots of the article programs and their answers.
inline constexpr int kQuantityProgramSlot = 29;
inline constexpr int kArticleProgramSlot = 32;
inline constexpr int kArticleResultSlot = 33;

// What the link commands keep for the run: the article key mode 1124 hands on to mode 1079 (at
// most 16 characters) and the quantity mode (1 "E", 2 "A", 0 none).
struct TLinkCommandState {
  std::string handedKey;
  std::uint8_t quantityMode = 0;
};
TLinkCommandState& LinkCommands();

// The link name of the quantity attribute: message 4949 (mode 1), 4950 (mode 2), else "ARTIC_Q".
std::string QuantityLinkName();

// Runs the navigator on the table and key; true when a record was chosen (key changed to it).
// Without afterBrowse a choice also applies the wall kind's thickness.
bool BrowseArticleTable(std::string& tablePath, std::string& key, bool afterBrowse);
// The text console's window telling that the handed-on key is not in the table.
void ShowArticleInfoWindow();

// The program mode 1128 may run for the name a kind's link gives: that name when it is a bare
// file name (no separator, no "..") present in the folder, else the configured one.
std::string ChooseArticleProgram(std::string_view linked, std::string_view configured, const std::string& folder);

// The first line of an answer file and whether it names a key (a non-blank among its first 16
// characters).
bool ReadArticleAnswer(const std::string& file, std::string& key);

// Starts the program in its folder with the arguments and waits for its end; false when it could
// not be started or Esc stopped the wait.
bool RunArticleProgram(const std::string& folder, const std::string& program, const std::string& arguments,
                       bool console);

// Registers modes 1079, 1124 and 1128.
void RegisterLinkCommandModes();

}  // namespace kv
