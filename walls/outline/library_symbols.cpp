/*
 * Turns a catalogue component into symbol names, and a symbol name into a definition. A lookup
 * tries the drawing's definitions first, then the list of names known to be missing, and opens a
 * file last. The list lives in the context's state and belongs to the two symbol folder paths it
 * was built under, so the first lookup after a folder change starts with an empty list.
 */
#include "walls/outline/library_symbols.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/text/text_builders.h"
#include "symbols/library/symbol_files.h"

namespace kv {

namespace {

// Names are compared as the definitions compare them: ASCII letters without case.
struct TMissingSymbols {
  std::vector<std::string> names;
  std::string folder, folderNoProject;  // the symbol folder the names were missed in
};

TMissingSymbols& MissingSymbols() { return Ctx().State<TMissingSymbols>(); }

std::string FoldName(std::string_view name) {
  std::string folded(name.substr(0, kSymbolNameMax));
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

// A changed symbol folder may hold the files that were missing.
TMissingSymbols& CurrentMissingSymbols() {
  TMissingSymbols& missing = MissingSymbols();
  std::string folder = GetConfiguredPath(kPathSlotSymbols);
  std::string folderNoProject = GetConfiguredPathNoProject(kPathSlotSymbols);
  if (folder != missing.folder || folderNoProject != missing.folderNoProject) {
    missing.names.clear();
    missing.folder = std::move(folder);
    missing.folderNoProject = std::move(folderNoProject);
  }
  return missing;
}

}  // namespace

bool ElementSymbolNames(const TEntityRecord& element, std::int16_t attributeMessage, TCatalogueSymbolNames& names) {
  names = {};
  TShortString attribute;
  AssignMessageText(attribute, kShortStringMax, attributeMessage);
  TRecordStore& store = element.store != nullptr ? *element.store : DrawingStore();
  const std::int32_t key = CataloguePort().GetNamedAttributeInt(element.attrHead, store, attribute.View());
  return CataloguePort().GetCatalogueSymbolNames(key, store, names);
}

bool FindLibrarySymbol(std::string_view name, TSymbolDefRecord& def) {
  if (name.empty() || name.size() > kSymbolNameMax) return false;
  if (FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), name, def)) return true;
  // The drawing is searched before this list, so a symbol defined meanwhile is found even if its
  // file was missed earlier.
  TMissingSymbols& missing = CurrentMissingSymbols();
  const std::string folded = FoldName(name);
  if (std::find(missing.names.begin(), missing.names.end(), folded) != missing.names.end()) return false;
  // Reading the file is not enough: the definition must then turn up under the asked name, and
  // this second search fills def. A file that reads but gives no such definition is remembered as
  // missing too.
  if (ReadSymbolFile(def, name, name) == kSymbolFileRead &&
      FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), name, def)) {
    return true;
  }
  missing.names.push_back(folded);
  return false;
}

void ForgetMissingSymbols() { MissingSymbols().names.clear(); }

}  // namespace kv
