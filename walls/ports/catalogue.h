#pragma once
// What the walls ask of the component catalogue: its ports, each naming its implementer.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// The database navigator on a table: the user browses it and picks a record. True when the
// navigator was left with Enter; the key (in: the record to start at, empty for the first) then
// holds the chosen record's key.
class TTableChooserPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TTableChooserPort() = default;
  virtual bool ChooseTableRecord(std::string_view table, std::string& key) = 0;
};

// The default has no navigator: nothing is chosen.
template <>
TTableChooserPort& DefaultPort<TTableChooserPort>();
inline TTableChooserPort& TableChooserPort() { return Port<TTableChooserPort>(); }

// What the element data sheet asks when the user chooses a catalogue record for a link: the
// catalogue's browser of the element's kind, or else a plain record picker over the link's table
// file.
class TElementCataloguePort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TElementCataloguePort() = default;
  // The browser of the kind (the link's kind name): 1 a record chosen (its key and its name
  // given back), 0 nothing chosen, -1 no browser for the kind or no catalogue.
  virtual int BrowseKind(std::string_view kindName, std::string& key, std::string& name) = 0;
  // A record of the table file (its path given): 13 chosen (the key given back), else nothing.
  virtual int PickTableRecord(const std::string& tablePath, std::string& key) = 0;
};

// The default has no catalogue: no browser (-1) and nothing picked (27).
template <>
TElementCataloguePort& DefaultPort<TElementCataloguePort>();
inline TElementCataloguePort& ElementCataloguePort() { return Port<TElementCataloguePort>(); }
// nullptr restores the default.
inline void InstallElementCataloguePort(TElementCataloguePort* port) { InstallPort(port); }

// The 2D component editor of the catalogue's record editors, run on a working folder's parameter
// file for a window (1) or a door (2): 1 accepted, 2 back to the module's dialog, 0 cancelled.
// The editor is an outside program; where it is absent its step counts as accepted.
class TComponentEditorPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TComponentEditorPort() = default;
  virtual bool ComponentEditorPresent() = 0;
  virtual int RunComponentEditor(int kind, const std::string& workFolder) = 0;
};

// The default has no editor.
template <>
TComponentEditorPort& DefaultPort<TComponentEditorPort>();
inline TComponentEditorPort& ComponentEditorPort() { return Port<TComponentEditorPort>(); }
// nullptr restores the default.
inline void InstallComponentEditorPort(TComponentEditorPort* port) { InstallPort(port); }

}  // namespace kv
