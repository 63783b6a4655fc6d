/*
 * Checks layer names, makes short names out of long ones and keeps the long name and the note as
 * text attributes of the layer. The checks work on upper-cased copies and walk the layer list
 * until a name is found taken. ShortenLayerName feeds numbered candidates from LayerNameCandidate
 * through CheckShortLayerName, so a numbered name is free when it is chosen, as long as one of the
 * candidates is.
 */
#include "database/layers/layer_names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/drawing/message_attributes.h"
#include "database/layers/layer_list.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// True for an empty text as well, so the callers test for a blank name separately.
bool AllNameChars(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsLayerNameChar);
}

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpCaseChar(c);
  return upper;
}

std::string PaddedName(std::string_view text) {
  std::string padded(text.substr(0, kLayerNameSize));
  padded.resize(kLayerNameSize, ' ');
  return padded;
}

}  // namespace

bool IsLayerNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u >= 127) return false;
  return std::string_view("*?:.\\/\"").find(c) == std::string_view::npos;
}

int CheckLayerName(const char (&name)[kLayerNameSize], std::string_view longName) {
  const std::string upper = UpperText(std::string_view(name, kLayerNameSize));
  // A view into upper, which keeps its padding for the comparison over all 8 characters below.
  const std::string_view shortName = TrimRightSpaces(upper);
  longName = TrimRightSpaces(longName);
  if (!AllNameChars(shortName) || !AllNameChars(longName)) return kLayerNameBadChar;
  if (shortName.empty()) return kLayerNameBlank;
  bool taken = false;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    TShortString other;
    if (!longName.empty() && GetLayerLongName(at, other)) {
      taken = other.View() == longName;
    } else {
      taken = UpperText(std::string_view(layer.name, kLayerNameSize)) == upper;
    }
    // Stopping at the first match is necessary: taken is assigned anew for each layer, so going on
    // would lose the answer.
    return !taken;
  });
  return taken ? kLayerNameTaken : kLayerNameValid;
}

int CheckShortLayerName(std::string_view candidate) {
  // Only the outer blanks go; one inside, as in "A B", is reported as a bad character.
  const std::string upper = UpperText(TrimSpaces(candidate));
  if (upper.empty()) return kLayerNameBlank;
  if (!AllNameChars(upper)) return kLayerNameBadChar;
  bool taken = false;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    taken = UpperText(TrimSpaces(std::string_view(layer.name, kLayerNameSize))) == upper;
    return !taken;
  });
  return taken ? kLayerNameTaken : kLayerNameValid;
}

int LayerNameCandidate(std::string_view text, int number, char (&name)[kLayerNameSize]) {
  const std::string digits = std::to_string(number);
  // "~" and the number fill the field's end; the prefix takes what is left.
  const std::size_t room = kLayerNameSize - 1 - digits.size();
  std::string candidate(text.substr(0, room));
  for (char& c : candidate) {
    if (!IsLayerNameChar(c)) c = kLayerNameReplacement;
  }
  candidate += '~';
  candidate += digits;
  const std::string padded = PaddedName(candidate);
  std::memcpy(name, padded.data(), kLayerNameSize);
  return static_cast<int>(candidate.size());
}

void ShortenLayerName(std::string_view longName, char (&name)[kLayerNameSize]) {
  // The trimmed length decides, but the text is copied untrimmed: " ABCDEFGH" counts as 8 and
  // becomes " ABCDEFG".
  if (TrimSpaces(longName).size() < 9) {
    const std::string padded = PaddedName(longName);
    std::memcpy(name, padded.data(), kLayerNameSize);
    return;
  }
  // Each candidate costs a walk of the layer list, up to 1000 of them when every number is taken.
  NumberLayerName(
      longName, [](std::string_view candidate) { return CheckShortLayerName(candidate) == kLayerNameValid; }, name);
}

bool GetLayerLongName(TEntityAddress layer, TShortString& text) {
  TLayerRecord record;
  // Reading the layer first separates the two failures: an unreadable layer leaves the text alone,
  // a missing attribute empties it.
  if (!ReadLayer(layer, record)) return false;
  if (GetLayerTextAttribute(kLayerLongNameMessage, layer, text, kLayerLongNameMax)) return true;
  text = TShortString();
  return false;
}

void SetLayerLongName(TEntityAddress layer, std::string_view text) {
  SetLayerTextAttribute(kLayerLongNameMessage, layer, text);
}

// Answers like GetLayerLongName, and the long name's limit of 80 characters holds for the note
// too.
bool GetLayerNote(TEntityAddress layer, TShortString& text) {
  TLayerRecord record;
  if (!ReadLayer(layer, record)) return false;
  if (GetLayerTextAttribute(kLayerNoteMessage, layer, text, kLayerLongNameMax)) return true;
  text = TShortString();
  return false;
}

void SetLayerNote(TEntityAddress layer, std::string_view text) {
  SetLayerTextAttribute(kLayerNoteMessage, layer, text);
}

void GetLayerDisplayName(const TLayerRecord& layer, TShortString& text) {
  const std::string_view name(layer.name, kLayerNameSize);
  if (name.find('~') != std::string_view::npos) {
    TShortString longName;
    // The long name is looked up by the record's address, so the record must carry the address of
    // a stored layer.
    if (GetLayerLongName(layer.addr, longName) && !longName.Empty()) {
      text = longName;
      return;
    }
  }
  text = TShortString(TrimRightSpaces(name));
}

}  // namespace kv
