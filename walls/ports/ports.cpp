// The port defaults of the walls, and their listing.
#include "walls/ports/catalogue.h"
#include "walls/ports/links.h"
#include "walls/ports/port_list.h"

namespace kv {
namespace {
namespace wall_ports {

// Leaves the key as it came; false reads as a navigator left without Enter.
class TNoTableChooser final : public TTableChooserPort {
 public:
  bool ChooseTableRecord(std::string_view, std::string&) override { return false; }
};
TNoTableChooser noTableChooser;

// The -1 tells the caller that there is no browser for the kind, which is different from 0,
// nothing chosen. The 27 counts as nothing picked because only 13 means a chosen record.
class TNoElementCatalogue final : public TElementCataloguePort {
 public:
  int BrowseKind(std::string_view, std::string&, std::string&) override { return -1; }
  int PickTableRecord(const std::string&, std::string&) override { return 27; }
};
TNoElementCatalogue noElementCatalogue;

// Answers 1, accepted, so that a window or door can be finished without the editor; 0 would cancel
// it and 2 would lead back to the module's dialog.
class TNoComponentEditor final : public TComponentEditorPort {
 public:
  bool ComponentEditorPresent() override { return false; }
  int RunComponentEditor(int, const std::string&) override { return 1; }
};
TNoComponentEditor noComponentEditor;

// The handle and the extents are not written, so a caller may read them only after true.
class TNoLayerScene final : public TLayerScenePort {
 public:
  bool BuildCurrentLayerVisObject(std::uint32_t&, double&, double&, double&) override { return false; }
};
TNoLayerScene noLayerScene;

}  // namespace wall_ports
}  // namespace

// The defaults are objects of static lifetime, so the reference stays good while other ports are
// installed and removed.
template <>
TTableChooserPort& DefaultPort<TTableChooserPort>() {
  return wall_ports::noTableChooser;
}

template <>
TElementCataloguePort& DefaultPort<TElementCataloguePort>() {
  return wall_ports::noElementCatalogue;
}

template <>
TComponentEditorPort& DefaultPort<TComponentEditorPort>() {
  return wall_ports::noComponentEditor;
}

template <>
TLayerScenePort& DefaultPort<TLayerScenePort>() {
  return wall_ports::noLayerScene;
}

void ListWallPorts(TPortList& list) {
  ListPort<TTableChooserPort>(list, "TTableChooserPort", "walls");
  ListPort<TElementCataloguePort>(list, "TElementCataloguePort", "walls");
  ListPort<TComponentEditorPort>(list, "TComponentEditorPort", "walls");
  ListPort<TLayerScenePort>(list, "TLayerScenePort", "walls");
}

}  // namespace kv
