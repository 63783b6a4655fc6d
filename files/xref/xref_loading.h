#pragma once
// Loading reference drawings. A referenced file is never opened as a drawing: it is copied into
// the private state folder (path slot 11) and the copy is opened as a record store of its own,
// entered for the entity in the side table of loaded reference stores. The copy belongs to the
// store: closing the store deletes it. Reference drawings may hold reference drawings; those are
// loaded in turn, and one that leads back to a drawing already on the chain is refused.
//
// What a drawing from elsewhere names decides what is copied, so the copy takes only a regular
// file of whole 4 KiB blocks of at most 16 MiB, checked on the opened descriptor (a FIFO, a device
// or a folder counts as not found and nothing waits on it); the copy is created new (O_EXCL) and
// never through a link. Nesting ends at kMaxReferenceDepth and a drawing loads at most
// kMaxLoadedXrefStores stores.
//
// Names are OEM, as the core keeps them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kMaxLoadedXrefStores = 256;
inline constexpr std::int64_t kMaxXrefFileSize = 16 * 1024 * 1024;
inline constexpr std::int64_t kXrefFileBlock = 4096;

// Outcomes of LoadXref and LoadNestedXrefs.
inline constexpr int kXrefLoaded = 0;
inline constexpr int kXrefNotLoaded = 1;
inline constexpr int kXrefRefused = 2;

// The names on the way from the drawing to the reference being walked, compared without case,
// and the depth of the walk.
struct TXrefChainList {
  std::vector<std::string> names;
  std::int16_t depth = 0;
  bool Holds(std::string_view name) const;
  void Add(std::string_view name);
};
// The drawing's own full name with ".VX6", then the reference's name; depth 0.
void StartXrefChain(TXrefChainList& chain, std::int16_t& depth, std::string_view fileName);
void StartXrefChain(TXrefChainList& chain, std::string_view fileName);

// The reference file chosen last or being loaded.
TShortString& CurrentXrefFileName();

// The file exists, or its ".vx$" twin does (a drawing open elsewhere).
bool XrefFileExists(std::string_view name);
// The name to copy: the file itself, else its ".vx$" twin; empty when neither exists.
std::string XrefSourceName(std::string_view name);
// Copies the file (or its ".vx$" twin) to the new swap name under the rules above; false when it
// is not a file to copy or the copy failed (then nothing is left behind).
bool CopyXrefToSwap(std::string_view name, std::string_view swapName);
// The swap folder + the drawing's base name + "." + the reference's base name, made unique.
std::string MakeXrefSwapName(std::string_view referenceName);
// The name itself when no file has it, else the name with "(1)", "(2)", ... appended.
std::string MakeUniqueFileName(std::string_view name);

// The drawing's full name with ".VX6" (the first name of a chain).
std::string DrawingChainName();

int LoadXref(TEntityRecord& entity);
// The nested references of a loaded reference: 0 all loaded, 1 one was not, 2 one was refused
// (the outcome of the last one met).
int LoadNestedXrefs(TEntityRecord& entity, TXrefChainList& chain);
// Every reference of the drawing after it was opened; false when a top-level file is missing.
bool LoadAllXrefs();
// Loads a loaded or refused reference again; unless keepLayers its shown layers become the
// visible layers of the file and its extents are computed anew.
void ReloadXref(TEntityRecord& entity, bool keepLayers);
// Every reference on a layer the user may edit, erased and drawn again around its reload.
void ReloadAllXrefs(bool keepLayers);
// Loads a reference that is not loaded: from folder + its file name, or (keepName) under its own
// stored name, as after a copy or an undo.
void RelinkXref(TEntityRecord& entity, std::string_view folder, bool keepName);

// No layer of the drawing holds a reference-drawing entity.
bool DrawingHasNoXrefs();

// The boxes of the reference drawings.
void WarnMissingXrefs();
void ReportXrefCycle(std::string_view name);
void WarnXrefIncompatible();

// Closes a store that was opened in vain (its swap copy deleted) and forgets it for the entity.
void DropXrefStore(TEntityRecord& entity);

}  // namespace kv
