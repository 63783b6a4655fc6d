#pragma once
// Layer names: the check of a new name, the 8-character name made from a long one, the long name
// and the note kept in attributes of the layer, and the name a layer is shown by.
//
// A layer's name is 8 characters, blank-padded. A longer name is the layer's long name (at most 80
// characters, in the attribute named by message 4945) and the 8-character name is made from it:
// its first characters, "~" and a number that no other layer has taken. Characters not allowed in
// a name, short or long: codes 0 to 32 (a blank inside a name too), 127 and above, and
// * ? : . \ / ". Trailing blanks are padding, never part of the name.
#include <cstdint>
#include <string_view>

#include "database/layers/layers.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// The attributes of the long name and of the note (their names are these messages' texts).
inline constexpr std::int16_t kLayerLongNameMessage = Msg(4945);
inline constexpr std::int16_t kLayerNoteMessage = Msg(4998);
inline constexpr int kLayerLongNameMax = 80;

// The answers of the name checks.
inline constexpr int kLayerNameValid = 0;
inline constexpr int kLayerNameBadChar = 1;
inline constexpr int kLayerNameTaken = 2;
inline constexpr int kLayerNameBlank = 3;

// What stands in a shortened name's prefix for a character that may not be in a name.
inline constexpr char kLayerNameReplacement = '_';

bool IsLayerNameChar(char c);

// The 8-character name upper-cased (blank when it is all blanks); its characters and those of the
// long name checked; then the layers compared: with a long name each by its own long name
// (exactly) when it has one, else by its upper-cased 8-character name; without a long name only
// the 8-character names, over all 8 characters. Bad characters come before blank, blank before
// taken.
int CheckLayerName(const char (&name)[kLayerNameSize], std::string_view longName);
// The candidate trimmed and upper-cased, its characters checked, and compared with every layer's
// trimmed, upper-cased 8-character name.
int CheckShortLayerName(std::string_view candidate);

// A long name of fewer than 9 characters (trimmed) is the name itself, padded or cut to 8.
// Otherwise the first 6 characters, "~" and 0..9, then the first 5, "~" and 10..99, then the
// first 4, "~" and 100..999: the first candidate CheckShortLayerName finds free. Characters of the
// prefix that may not be in a name are replaced by kLayerNameReplacement, so a candidate can only
// fail by being taken.
void ShortenLayerName(std::string_view longName, char (&name)[kLayerNameSize]);
// The numbering of ShortenLayerName with the prefix taken from `text` (cut as above, bad
// characters replaced, shorter texts as they are), candidates judged by `isFree` (the trimmed
// candidate). The last candidate when none is free.
template <class IsFree>
void NumberLayerName(std::string_view text, IsFree isFree, char (&name)[kLayerNameSize]);

// False, the text untouched, when the layer cannot be read; false with an empty text when it has
// no long name.
bool GetLayerLongName(TEntityAddress layer, TShortString& text);
// Writes (or creates) the long-name attribute; nothing when the layer cannot be read.
void SetLayerLongName(TEntityAddress layer, std::string_view text);
bool GetLayerNote(TEntityAddress layer, TShortString& text);
void SetLayerNote(TEntityAddress layer, std::string_view text);

// The long name when the 8-character name holds "~" and the layer has a non-empty long name;
// otherwise the 8-character name without trailing blanks.
void GetLayerDisplayName(const TLayerRecord& layer, TShortString& text);

// ---- Implementation of the template --------------------------------------------------------

// Candidate `number` of `text` into name (blank-padded); its length without the padding.
int LayerNameCandidate(std::string_view text, int number, char (&name)[kLayerNameSize]);

template <class IsFree>
void NumberLayerName(std::string_view text, IsFree isFree, char (&name)[kLayerNameSize]) {
  for (int number = 0; number <= 999; ++number) {
    const int n = LayerNameCandidate(text, number, name);
    if (isFree(std::string_view(name, static_cast<std::size_t>(n)))) return;
  }
}

}  // namespace kv
