#pragma once
// The engine harness with the reference drawings' services and mode 603, a host drawing named
// HOST in the test's folder, and the reference-drawing entities of the drawing at hand.
#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "files/testing/xref_files.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_insert.h"
#include "files/xref/xref_loading.h"
#include "files/xref/xref_services.h"
#include "foundation/modes/function_keys.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"

namespace kv::testing {

class TXrefHarness : public TEngineHarness {
 public:
  TXrefHarness() {
    InstallXrefServices();
    RegisterXrefModes();
    DrawingFileState().drawingPath = TShortString(Folder().Path("HOST"));
    platform::HeadlessFileDialog().script.clear();
    platform::HeadlessFileDialog().shown.clear();
    InitUndoJournals();
    ClearUndoJournals();
  }
  ~TXrefHarness() override {
    CloseUndoJournals();
    CloseAllReferenceStores();
    platform::HeadlessFileDialog().script.clear();
  }

  std::string Ref(const std::string& name) const { return Folder().Path(name); }
  // Mode 603 with the file chosen in its dialog and the script given before.
  void Insert(const std::string& file) {
    platform::HeadlessFileDialog().Choose(file);
    Run(kXrefInsertMode);
  }
  static std::int16_t F(int n) { return FunctionKeyCode(n); }

  // The reference-drawing entities of the drawing, in layer and chain order.
  static std::vector<TEntityRecord> Xrefs() {
    std::vector<TEntityRecord> found;
    WalkStoreLayers(DrawingStore(), [&](TLayerRecord& layer) {
      WalkLayerEntities(DrawingStore(), layer, [&](TEntityRecord& e) {
        if (e.type == TEntityType::xref) found.push_back(e);
        return true;
      });
      return true;
    });
    return found;
  }
  static std::string Attribute(const TEntityRecord& e, std::string_view name) {
    TAttributeRecord a;
    return FindXrefAttribute(e, name, a) ? a.str.Str() : std::string("<none>");
  }
  // The boxes shown with the caption (UTF-8).
  std::vector<std::string> BoxesCaptioned(std::string_view caption) {
    std::vector<std::string> texts;
    for (const auto& box : MessageBoxes().boxes)
      if (box.caption == platform::Utf8ToAnsi(caption)) texts.push_back(box.text);
    return texts;
  }
  // The swap copies left in the private folder.
  int SwapCopies() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateFolder()))
      if (entry.path().filename().string().rfind(Sys().drawingName.Str() + ".", 0) == 0) ++n;
    return n;
  }
};

}  // namespace kv::testing
