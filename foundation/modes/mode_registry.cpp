#include "foundation/modes/mode_registry.h"

#include <unordered_map>
#include <utility>

#include "foundation/core/context.h"

namespace kv {
namespace {

struct TModeRegistry {
  std::unordered_map<std::int16_t, TModeEntry> entries;
  void* parameterPointer = nullptr;
};

TModeRegistry& Registry() { return Ctx().State<TModeRegistry>(); }

}  // namespace

bool IsModeResultCode(std::int16_t number) {
  // 0 is both "leave" and the root menu: the root is entered by the engine, never as a result.
  return number == kModeReadEvent || number == kModeStay || number == kModeAbort ||
         number == kModeCloseDrawing;
}

bool RegisterMode(std::int16_t number, TModeProc proc, std::size_t stateSize) {
  if (!proc || IsModeResultCode(number)) return false;
  return Registry().entries.try_emplace(number, TModeEntry{std::move(proc), stateSize}).second;
}

bool RegisterMode(std::int16_t number, TModeEntry entry) {
  if (!entry.proc || IsModeResultCode(number)) return false;
  return Registry().entries.try_emplace(number, std::move(entry)).second;
}

std::int16_t ModeOfMenuKeys(std::int16_t mode, std::span<const int> keys) {
  // Each step takes at least one key, so the walk ends; a menu calling itself stops it too.
  while (!keys.empty()) {
    const TModeEntry* entry = FindMode(mode);
    if (entry == nullptr || entry->keyWalk == nullptr) break;
    const TMenuKeyStep step = entry->keyWalk(mode, keys);
    if (step.used == 0 || step.used > keys.size()) break;
    keys = keys.subspan(step.used);
    if (step.mode == mode) break;
    mode = step.mode;
  }
  return mode;
}

bool UnregisterMode(std::int16_t number) { return Registry().entries.erase(number) != 0; }

const TModeEntry* FindMode(std::int16_t number) {
  auto& entries = Registry().entries;
  auto it = entries.find(number);
  return it == entries.end() ? nullptr : &it->second;
}

void*& ModeParameterPointer() { return Registry().parameterPointer; }

}  // namespace kv
