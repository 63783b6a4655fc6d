#pragma once
// The catalogue's seams: the outside editors an item's edit cycle runs. The parametric window and
// door symbol editor and the 2D component editor come with their own issues; until then the
// default answers 0 (nothing accepted), and tests install an editor that writes working copies.
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TCatalogueEditorPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";  // a seam for tests
  virtual ~TCatalogueEditorPort() = default;
  // The parametric 3D symbol editor of windows (1) and doors (2) on the working folder; 1 accepted.
  virtual int EditWindowDoor3DSymbol(int kind, const std::string& workingFolder) = 0;
  // The 2D component editor: 2 jambs, 3 walls; 1 accepted.
  virtual int RunComponentEditor(int kind, const std::string& workingFolder) = 0;
};

template <>
TCatalogueEditorPort& DefaultPort<TCatalogueEditorPort>();
inline TCatalogueEditorPort& CatalogueEditorPort() { return Port<TCatalogueEditorPort>(); }
inline void InstallCatalogueEditorPort(TCatalogueEditorPort* port) { InstallPort(port); }

}  // namespace kv
