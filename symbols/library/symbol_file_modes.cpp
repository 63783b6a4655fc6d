/*
 * Adapts three symbol operations to the mode registry, so that they can be requested by number
 * with a block. A request is checked for the pointers it needs, the operation runs at once, its
 * outcome goes into the block, and the mode leaves.
 */
#include "symbols/library/symbol_file_modes.h"

#include "database/access/entity_requests.h"
#include "foundation/modes/mode_registry.h"
#include "symbols/library/symbol_define.h"
#include "symbols/library/symbol_files.h"

namespace kv {

namespace {

// A one-shot mode keeps nothing between calls.
struct TOneShotState {};

std::int16_t DefineSymbolMode(TDefineSymbolRequest* block) {
  // A block without its filter or definition is left untouched, its result included, so a caller
  // should set result beforehand if it must tell this case apart.
  if (block == nullptr || block->filter == nullptr || block->def == nullptr) return kModeLeave;
  TDefineSymbolOptions options;
  options.deleteSources = block->deleteSources != 0;
  options.setExtents = block->setExtents != 0;
  options.eraseSources = block->eraseSources != 0;
  options.updateDisplay = block->updateDisplay != 0;
  options.replaceAttributes = block->replaceAttributes != 0;
  // journal keeps its default of true, so a definition requested this way can be undone.
  block->result = DefineSymbolFromEntities(*block->def, *block->filter, block->base, block->name.View(), options) ? 1 : 0;
  return kModeLeave;
}

std::int16_t WriteSymbolFileMode(TWriteSymbolFileRequest* block) {
  if (block == nullptr || block->def == nullptr) return kModeLeave;
  block->result = WriteSymbolFile(*block->def, block->name.View());
  return kModeLeave;
}

std::int16_t ReadSymbolFileMode(TReadSymbolFileRequest* block) {
  if (block == nullptr || block->def == nullptr) return kModeLeave;
  block->result = ReadSymbolFile(*block->def, block->file.View(), block->name.View());
  return kModeLeave;
}

template <class TBlock>
TModeEntry OneShot(std::int16_t (*run)(TBlock*)) {
  // The work is done by the entry handler; the second handler just leaves if it is ever called.
  return DefineMode<TOneShotState, TBlock*>([run](TOneShotState&, TBlock* block) { return run(block); },
                                            [](TOneShotState&, TBlock*) { return kModeLeave; });
}

}  // namespace

void RegisterSymbolFileModes() {
  RegisterMode(409, OneShot(DefineSymbolMode));
  RegisterMode(410, OneShot(WriteSymbolFileMode));
  RegisterMode(411, OneShot(ReadSymbolFileMode));
}

}  // namespace kv
