#include "files/xref/xref_services.h"

#include <string_view>

#include "database/ports/files.h"
#include "display/ports/files.h"
#include "files/open_drawing.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_insert.h"
#include "files/xref/xref_loading.h"

namespace kv {
namespace {
namespace xref_services {

class TXrefDisplay final : public TXrefDisplayPort {
 public:
  void GetXrefDisplayAttrs(const TEntityRecord& xref, TXrefDisplayAttributes& attributes) override {
    attributes = kv::GetXrefDisplayAttrs(xref);
  }
  bool XrefListsLayer(const TEntityRecord& xref, const char (&layerName)[8]) override {
    return kv::XrefListsLayer(xref, std::string_view(layerName, 8));
  }
};

// A copy or an undone deletion has no store: it is loaded again under the name it keeps. The
// swap-name attribute only records where the last copy went; the file is read by its full name.
class TReferenceReload final : public TReferenceReloadPort {
 public:
  void ReloadReferenceDrawing(TEntityRecord& record) override { RelinkXref(record, "", true); }
};

}  // namespace xref_services
}  // namespace

void InstallXrefServices() {
  static xref_services::TXrefDisplay display;
  InstallPort<TXrefDisplayPort>(&display);
  static xref_services::TReferenceReload reload;
  InstallReferenceReloadPort(&reload);
  TOpenDrawingHooks& open = OpenDrawingHooks();
  open.loadAllXrefs = [] { return LoadAllXrefs(); };
  open.warnMissingXrefs = [] { WarnMissingXrefs(); };
}

void RegisterXrefModes() { RegisterXrefInsertMode(); }

}  // namespace kv
