#include "engine/core/mode_dispatcher.h"

#include <string>

#include "engine/core/mode_table.h"
#include "engine/ports/macro.h"
#include "engine/ports/shell.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

void SwitchContextIconBar(std::int16_t record) {
  const std::string fileName = GetPath(kIconMenuPathSlot) + MessageText(kIconMenuFileMessage);
  // A bar that cannot be shown leaves the old one; the mode runs all the same.
  (void)IconBarPort().SwitchIconMenu(fileName, record, 1);
}

}  // namespace

std::int16_t ModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io, std::size_t* sizeAnswer) {
  std::size_t size = 0;
  std::int16_t result = kModeLeave;
  bool unknown = false;

  if (mode == kOverflowMarkerMode) {
    result = kModeAbort;
  } else if (mode == kEmptyMode) {
    result = kModeLeave;
  } else if (IsMacroModeNumber(mode)) {
    result = MacroModePort().MacroModeDispatcher(mode, act, state, io, unknown, size);
  } else if (const TModeEntry* entry = IsTableMode(mode) ? FindMode(mode) : nullptr) {
    // The registration knows the record's size, so the entry itself is never asked.
    if (act == kModeSizeQuery) {
      size = entry->stateSize;
    } else {
      result = entry->proc(act, state, io);
    }
  } else {
    // Outside the table, or a command whose owner has not registered it.
    unknown = true;
  }

  if (!unknown && (act == kModeEnter || act == kModeEvent)) {
    if (const std::int16_t record = IconBarRecord(mode); record != 0) SwitchContextIconBar(record);
  }
  if (unknown) {
    ReportUnknownMode(mode);
    size = 0;
    result = kModeAbort;
  }
  if (sizeAnswer != nullptr && act == kModeSizeQuery) *sizeAnswer = size;
  return result;
}

bool IsModeAvailable(std::int16_t mode) {
  if (mode == kEmptyMode) return true;
  // The macro machine knows its numbers only as it runs them: once installed, it is taken at its word.
  if (IsMacroModeNumber(mode)) return !PortOnDefault<TMacroModePort>();
  return IsTableMode(mode) && FindMode(mode) != nullptr;
}

void ReportUnknownMode(std::int16_t mode) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kUnknownModeMessage);
  AppendSmallInt(text, kShortStringMax, mode);
  ShowInfoText(text.View());
}

}  // namespace kv
