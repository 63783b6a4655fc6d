#pragma once
// The label that closes the last undo step, as the commands' tests compare it: the message text cut
// or padded to the journal's label length.
#include <cstdint>
#include <string>

#include "database/undo/undo_journal.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv::testing {

inline std::string UndoLabelOf(std::int16_t message) {
  TShortString text;
  AssignMessageText(text, kJournalLabelLength, message);
  std::string label(text.View());
  label.resize(kJournalLabelLength, ' ');
  return label;
}

// The label of the last step of the undo journal, or "" when it does not end in one.
inline std::string LastUndoLabel() {
  const std::uint8_t direction = JournalDirection();
  JournalDirection() = 0;
  std::string label;
  if (LastJournalKind(TJournalSide::read) == kJournalLabel) {
    std::uint8_t bytes[kJournalLabelLength] = {};
    ReadLastJournalRecord(bytes, sizeof bytes);
    label.assign(reinterpret_cast<const char*>(bytes), kJournalLabelLength);
  }
  JournalDirection() = direction;
  return label;
}

}  // namespace kv::testing
