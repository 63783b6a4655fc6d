// The catalogue's port defaults and listing.
#include "catalogue/ports/links.h"
#include "catalogue/ports/port_list.h"
#include "catalogue/ports/seams.h"

namespace kv {
namespace {
namespace catalogue_ports {

class TNoCatalogueEditor final : public TCatalogueEditorPort {
 public:
  // The two editors answer 0, so an edit cycle run without an installed editor ends as not
  // accepted and the working folder stays untouched.
  int EditWindowDoor3DSymbol(int, const std::string&) override { return 0; }
  int RunComponentEditor(int, const std::string&) override { return 0; }
};

// One stateless object lives for the whole run, so the reference DefaultPort hands out stays
// valid.
TNoCatalogueEditor noCatalogueEditor;

class TNoDownload final : public TDownloadPort {
 public:
  // The callback is dropped uncalled: after false, a caller must not wait for it.
  bool StartDownload(std::string_view, std::string_view, std::function<void()>) override { return false; }
};

TNoDownload noDownload;

}  // namespace catalogue_ports
}  // namespace

template <>
TCatalogueEditorPort& DefaultPort<TCatalogueEditorPort>() {
  return catalogue_ports::noCatalogueEditor;
}

template <>
TDownloadPort& DefaultPort<TDownloadPort>() {
  return catalogue_ports::noDownload;
}

void ListCataloguePorts(TPortList& list) {
  ListPort<TCatalogueEditorPort>(list, "TCatalogueEditorPort", "catalogue");
  ListPort<TDownloadPort>(list, "TDownloadPort", "catalogue");
}

}  // namespace kv
