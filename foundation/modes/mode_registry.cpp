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
  return RegisterMode(number, std::move(entry.proc), entry.stateSize);
}

bool UnregisterMode(std::int16_t number) { return Registry().entries.erase(number) != 0; }

const TModeEntry* FindMode(std::int16_t number) {
  auto& entries = Registry().entries;
  auto it = entries.find(number);
  return it == entries.end() ? nullptr : &it->second;
}

void*& ModeParameterPointer() { return Registry().parameterPointer; }

}  // namespace kv
