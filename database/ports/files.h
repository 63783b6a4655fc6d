#pragma once
// What the drawing database asks of drawing files, layers and reference drawings: its ports, each
// naming its implementer.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What copying an entity asks of the reference drawings (drawing files, layers and reference
// drawings): a copied reference-drawing entity (type 12) has no store loaded for it, so the
// referenced drawing is loaded again for the copy.
struct TEntityRecord;

class TReferenceReloadPort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TReferenceReloadPort() = default;
  // Loads the referenced drawing from the entity's swap-name attribute into a fresh store.
  virtual void ReloadReferenceDrawing(TEntityRecord& record) = 0;
};

// The default loads nothing: the copy stays without a loaded store until the drawing files
// install theirs.
template <>
TReferenceReloadPort& DefaultPort<TReferenceReloadPort>();
inline TReferenceReloadPort& ReferenceReloadPort() { return Port<TReferenceReloadPort>(); }
// nullptr restores the default.
inline void InstallReferenceReloadPort(TReferenceReloadPort* port) { InstallPort(port); }

}  // namespace kv
