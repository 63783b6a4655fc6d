#pragma once
// What the drawing files, layers and reference drawings ask of the symbol library: its ports, each
// naming its implementer.
#include <cstdint>
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

struct TRecordStore;

// The layer files of the symbol library (symbols/library/layer_files.h), for the layer transfer of
// the layer import form, which runs outside the mode engine and so cannot ask modes 578 and 579;
// and the symbol definitions a bound reference drawing carries into the drawing. The symbols' door
// installs the library's implementation.
class TSymbolFilesPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~TSymbolFilesPort() = default;
  // The layer into the file (its extension replaced by the layer files' own): 0 written, else the
  // writer's code.
  virtual std::int16_t WriteLayerFile(TEntityAddress layer, std::string_view name) = 0;
  // The file into the layer: 0 read, 2 no such file, else the reader's code.
  virtual std::int16_t ReadLayerFile(TEntityAddress layer, std::string_view name, bool replace, bool redraw) = 0;
  // Copies the definitions of the source store's list from `first` that the drawing lacks into the
  // drawing's list; false when a copy failed (then none is kept).
  virtual bool ImportSymbolDefs(TEntityAddress first, TRecordStore& source) = 0;
};

// The default has no symbol library: a write creates nothing (-3), a read finds no file (2), an
// import copies nothing.
template <>
TSymbolFilesPort& DefaultPort<TSymbolFilesPort>();
inline TSymbolFilesPort& SymbolFilesPort() { return Port<TSymbolFilesPort>(); }
// nullptr restores the default; the one replaced is answered.
inline TSymbolFilesPort* InstallSymbolFilesPort(TSymbolFilesPort* port) { return InstallPort(port); }

}  // namespace kv
