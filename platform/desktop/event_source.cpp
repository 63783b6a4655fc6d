#include "platform/desktop/event_source.h"

namespace kv::platform {
namespace {

// The hook's two bytes: process-wide like the hook itself, and cleared by its next keystroke.
bool numpadDecimalDown = false;
bool endReleased = false;

}  // namespace

int LayoutKeyOfChar(std::uint8_t ansi) {
  switch (ansi) {
    case '-': return kVkMinusKey;
    case '.': return kVkPeriodKey;
    case '\'': return kVkApostropheKey;
    case 223: return kVkSharpSKey;  // "ß" in CP1250
    case '=': return kVkEqualsKey;
    default: return -1;
  }
}

bool IsNumpadDecimalDown() { return numpadDecimalDown; }

bool TakeEndReleased() {
  const bool released = endReleased;
  endReleased = false;
  return released;
}

void SetNumpadDecimalDown(bool down) { numpadDecimalDown = down; }
void SetEndReleased(bool released) { endReleased = released; }

}  // namespace kv::platform
